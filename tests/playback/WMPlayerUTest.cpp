/*
 * Unit tests for TWMPlayer and its free helpers FileTitleOf, VolumeAmplitude and FailureOfMessage.
 * Each fixture test builds a player on a QWidget panel and drives its WMPControl's events directly
 * through OnOpenStateChange, OnPlayStateChange and OnMediaError. It then reads back the control's
 * settings or the state codes that Attach records. Codes arrive only once the Qt event loop runs,
 * so tests call processEvents between raising an event and checking the codes.
 */
#include "playback/WMPlayerU.h"
#include "platform/WMPControl.h"

#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct WMPlayer : ::testing::Test {
    void SetUp() override { WMPControl::SetDefaultOptions({"null", 3}); }
    QWidget panel;
    // State codes in delivery order; tests clear it before each step they check.
    std::vector<int> codes;

    void Attach(TPlayer &player)
    {
        // The player pointer passed to the callback is ignored; only the code is kept.
        player.SetOnStateChange([this](TPlayer *, int code) { codes.push_back(code); });
    }
};

TEST_F(WMPlayer, CreationSetsUpTheControl)
{
    TWMPlayer player(&panel);
    ASSERT_TRUE(player.IsReady());
    WMPControl &wmp = *player.Control();
    EXPECT_TRUE(wmp.isHidden());
    EXPECT_EQ(wmp.uiMode(), "none");
    EXPECT_TRUE(wmp.stretchToFit());
    EXPECT_FALSE(wmp.settings().enableErrorDialogs());
    EXPECT_TRUE(wmp.settings().autoStart());
    EXPECT_FALSE(player.isEnabled());
    EXPECT_FALSE(player.HasVideo());
}

TEST_F(WMPlayer, ControlThatCannotBeCreatedMakesEveryOperationANoOp)
{
    WMPControl::SetDefaultOptions({"null", -5}); // the engine refuses a negative time-out
    TWMPlayer player(&panel);
    EXPECT_FALSE(player.IsReady());
    player.SetVolume(30);
    player.SetMute(true);
    player.SetUrl("http://127.0.0.1:9/x.mp3");
    player.Play();
    player.Stop();
    // Without a control the player still reports the volume and mute it was given, while position,
    // bit rate and the capability queries fall to zero or false.
    EXPECT_EQ(player.Volume(), 30);
    EXPECT_TRUE(player.Mute());
    EXPECT_EQ(player.Position(), 0);
    EXPECT_EQ(player.BitRate(), 0);
    EXPECT_FALSE(player.CanPause());
    EXPECT_FALSE(player.HasVideo());
}

struct TMapCase {
    bool Open; // open-state event, else play-state event
    int State;
    std::vector<int> Codes;
};

TEST_F(WMPlayer, ControlStatesBecomeStateCodes)
{
    // Each case pairs one control event and state number with the codes expected after the loop
    // runs; an empty list means that state posts nothing. For example, open state 11 posts
    // nothing, while play states 7 and 11 both become psConnecting.
    const TMapCase cases[] = {
        {true, 9, {psConnecting}},   {true, 10, {psConnecting}}, {true, 12, {psOpening}},
        {true, 13, {psMediaOpened}}, {true, 11, {}},             {true, 0, {}},
        {false, 1, {psStopped}},     {false, 2, {psPaused}},     {false, 3, {psPlaying}},
        {false, 6, {psBuffering}},   {false, 7, {psConnecting}}, {false, 11, {psConnecting}},
        {false, 8, {psMediaEnded}},  {false, 4, {}},             {false, 9, {}},
    };
    TWMPlayer player(&panel);
    Attach(player);
    for (const auto &c : cases) {
        codes.clear();
        if (c.Open)
            player.Control()->OnOpenStateChange(c.State);
        else
            player.Control()->OnPlayStateChange(c.State);
        // Checked before processEvents: the code must be posted, not called back from within the
        // control's own event.
        EXPECT_TRUE(codes.empty()) << "delivered inside the control's event";
        QCoreApplication::processEvents();
        EXPECT_EQ(codes, c.Codes) << (c.Open ? "open state " : "play state ") << c.State;
    }
    codes.clear();
    player.Control()->OnMediaError();
    QCoreApplication::processEvents();
    EXPECT_EQ(codes, std::vector<int>{psFailed});
}

TEST_F(WMPlayer, MediaOpenWithoutTitleTagTakesTheFileTitle)
{
    TWMPlayer player(&panel);
    Attach(player);
    player.SetUrl("/nonexistent/folder/My Song.mp3");
    // No event pump is needed here, because the title is filled in during the open event itself.
    player.Control()->OnOpenStateChange(WMPControl::wmposMediaOpen);
    // The title comes from the file name with its folder and ".mp3" removed, since the clip
    // carries no title tag.
    EXPECT_EQ(player.ClipTitle, "My Song");
    EXPECT_EQ(player.ClipAuthor, "");
    EXPECT_EQ(player.Duration(), 0);
}

TEST_F(WMPlayer, VolumeWaitsWhileMuted)
{
    TWMPlayer player(&panel);
    WMPControl::TSettings &settings = player.Control()->settings();
    player.SetVolume(70);
    EXPECT_EQ(settings.volume(), 70);
    player.SetMute(true);
    EXPECT_TRUE(settings.mute());
    player.SetVolume(40);
    EXPECT_EQ(settings.volume(), 70) << "a muted control keeps its volume";
    EXPECT_EQ(player.Volume(), 40);
    player.SetBalance(-30);
    EXPECT_EQ(settings.balance(), -30) << "balance goes through also while muted";
    player.SetMute(false);
    EXPECT_FALSE(settings.mute());
    EXPECT_EQ(settings.volume(), 40);
}

TEST_F(WMPlayer, PlayingWithoutVideoHidesTheControl)
{
    TWMPlayer player(&panel);
    WMPControl &wmp = *player.Control();
    wmp.show();
    player.SetVideoVisible(true); // wanted, but the clip has no picture
    player.SetVolume(55);
    wmp.settings().SetVolume(5);
    wmp.OnPlayStateChange(WMPControl::wmppsPlaying);
    EXPECT_EQ(wmp.uiMode(), "Invisible");
    EXPECT_TRUE(wmp.isHidden());
    EXPECT_FALSE(player.HasVideo());
    EXPECT_EQ(wmp.settings().volume(), 55) << "playing set-up passes the stored volume again";
}

TEST_F(WMPlayer, FullScreenTurnsStretchingOff)
{
    TWMPlayer player(&panel);
    player.SetFullScreen(true);
    EXPECT_TRUE(player.FullScreen());
    EXPECT_FALSE(player.Control()->stretchToFit());
    player.SetFullScreen(false);
    EXPECT_FALSE(player.FullScreen());
    EXPECT_TRUE(player.Control()->stretchToFit());
}

TEST_F(WMPlayer, TransportWithNothingLoadedDoesNothing)
{
    TWMPlayer player(&panel);
    Attach(player);
    EXPECT_FALSE(player.CanPause());
    player.Pause();
    player.Stop();
    player.Next();
    player.Previous();
    // The loop is pumped repeatedly so that any code posted by the transport calls would have
    // arrived before the check.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(codes.empty());
}

TEST(FileTitleOf, TextAfterTheLastSeparatorWithoutExtension)
{
    EXPECT_EQ(FileTitleOf("C:\\Music\\a.mp3"), "a");
    EXPECT_EQ(FileTitleOf("http://host/live.mp3"), "//host/live");
    EXPECT_EQ(FileTitleOf("/home/u/Music/song.ogg"), "song");
    EXPECT_EQ(FileTitleOf("noext"), "noext");
    // A dot in a folder name is not taken for an extension: "/a.b/c" keeps "c" whole.
    EXPECT_EQ(FileTitleOf("/a.b/c"), "c");
    // Empty input gives an empty title rather than failing.
    EXPECT_EQ(FileTitleOf(""), "");
}

// The level a listener hears for a volume.
double HeardDecibels(int volume)
{
    // Converts amplitude to decibels: amplitude 1 gives 0 dB, and amplitude 0.5 gives about -6 dB.
    return 20 * std::log10(VolumeAmplitude(volume));
}

TEST(VolumeAmplitude, EachHalvingOfTheScaleHalvesTheLoudness)
{
    struct TCase {
        int Volume;
        double Decibels; // half as loud is about 10 dB down
    };
    // Each halving of the volume should lower the level by about 10 dB, within 0.5 dB. For 50 that
    // needs an amplitude near 10^(-0.5), about 0.316, and not 0.5.
    const TCase cases[] = {{100, 0}, {50, -10}, {25, -20}, {12, -30.6}, {6, -40.6}};
    for (const auto &c : cases)
        EXPECT_NEAR(HeardDecibels(c.Volume), c.Decibels, 0.5) << c.Volume;
}

TEST(VolumeAmplitude, RunsFromSilenceToFullWithoutSteps)
{
    EXPECT_EQ(VolumeAmplitude(0), 0);
    // Volumes below 0 give silence and volumes above 100 give full amplitude, so out-of-range
    // input is clamped.
    EXPECT_EQ(VolumeAmplitude(-5), 0);
    EXPECT_EQ(VolumeAmplitude(130), 1) << "never louder than the clip itself";
    EXPECT_GT(HeardDecibels(15), -30) << "15 % is still plainly audible";
    EXPECT_LT(HeardDecibels(1), -60) << "1 % is nearly silent";
    // Strictly rising from 0 to 100, so no two neighbouring volumes share one amplitude.
    for (int v = 1; v <= 100; ++v)
        EXPECT_GT(VolumeAmplitude(v), VolumeAmplitude(v - 1)) << "each step is louder: " << v;
}

TEST(FailureOfMessage, EngineMessagesNameTheirCauseAndAddressesNameNone)
{
    struct TCase {
        const char *Message;
        TMediaFailure Reason;
    };
    // Engine error texts map to a cause. The last two cases contain words such as "timeout", "not
    // found" and "refused" only inside an address, and must still give None, so words inside URLs
    // are not matched.
    const TCase cases[] = {
        {"source: Could not connect to 127.0.0.1: Connection refused", TMediaFailure::Refused},
        {"source: Not Found (gstsouphttpsrc.c(1683): Not Found (404), URL: http://127.0.0.1:44091/a.mp3)",
         TMediaFailure::NotFound},
        {"source: Resource not found. (gstfilesrc.c(553): No such file \"/tmp/none.mp3\")", TMediaFailure::NotFound},
        {"source: Error resolving \u201cradio.invalid\u201d: Name or service not known", TMediaFailure::NotFound},
        {"source: Socket I/O timed out", TMediaFailure::TimedOut},
        {"typefind: Could not determine type of stream.", TMediaFailure::Unsupported},
        {"uridecodebin0: No URI handler implemented for \"mms\".", TMediaFailure::Unsupported},
        {"decodebin1: This appears to be a text file", TMediaFailure::Unsupported},
        {"source: Internal data stream error. (http://127.0.0.1:40427/a.mp3)", TMediaFailure::None},
        {"source: Internal data stream error. (http://host/timeout/not%20found/refused.mp3)", TMediaFailure::None},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FailureOfMessage(c.Message), c.Reason) << c.Message;
}

} // namespace
