// Playback without any window against a real stream: failover between a
// station's addresses, rating of user stations, reconnection after a drop
// however the stream was started, the user's stop, failures that say why and
// a music list that fails throughout. icecast2 fed by ffmpeg on loopback; the
// engine plays into its null audio output.

#include "Peers.h"
#include "PlaybackFixture.h"
#include "TestSupport.h"
#include "core/GlobalUnit.h"
#include "appearance/LanguageU.h"
#include "platform/WMPControl.h"
#include "playback/PlayListSource.h"
#include "playback/PlaybackController.h"
#include "playback/StreamUrlParserUnit.h"
#include "playback/VideoSurface.h"
#include "stations/RadioTextDB.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <regex>

namespace {

// A music list that goes round its entries, counting the moves.
class TMusicList : public TPlayListSource {
public:
    // Playback starts at the first entry; CurrentMusicPath reads the entry at the current
    // position.
    explicit TMusicList(std::vector<std::string> entries) : entries_(std::move(entries)) {}
    int NextItem(int) override
    {
        // Every move is counted, so a test can tell how many steps playback took through the list.
        ++moves;
        // Wraps after the last entry, so a list of three entries is back at index 0 after the
        // third move.
        at_ = (at_ + 1) % entries_.size();
        return -1;
    }
    int PrevItem() override { return 0; }
    std::string CurrentMusicPath() override { return entries_[at_]; }
    int moves = 0;

private:
    std::vector<std::string> entries_;
    size_t at_ = 0;
};

// A surface that records what playback asks of it.
class TRecordingSurface : public TVideoSurface {
public:
    // Lent as the player's parent: the video test expects the player inside this panel.
    QWidget *VideoPanel() override { return &panel; }
    // Counts how often playback showed and hid video; the test compares the hidden count before
    // and after a sound-only file.
    void ShowVideo(TPlayer &) override { ++shown; }
    void HideVideo() override { ++hidden; }
    void SetVideoTitle(const std::string &t) override { title = t; }
    QWidget panel;
    int shown = 0, hidden = 0;
    std::string title;
};

// A WAV file of 16-bit stereo at 44100 Hz without a single sample.
std::string WaveHeader()
{
    // Both helpers write little-endian bytes, lowest first.
    const auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    const auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    // The sizes follow from the format: RIFF size 36 is the header after its first eight bytes
    // with no data, 176400 bytes per second is 44100 × 2 channels × 2 bytes, block size 4 is 2
    // channels × 2 bytes, and data size 0 leaves no samples.
    return "RIFF" + u32(36) + "WAVEfmt " + u32(16) + u16(1) + u16(2) + u32(44100) + u32(176400) + u16(4) + u16(16) +
           "data" + u32(0);
}

// Each test runs in the fresh program folder and silent engine that SilentEngineTest sets up, and
// reads what playback shows from display_.
class PlaybackControllerE2E : public SilentEngineTest {
protected:
    // A user station with the given addresses.
    void AddUserStation(int id, const std::string &name, const std::vector<std::string> &addresses)
    {
        TRadioTable t;
        // The id is selected first; Open and AppendRecord then add a new record under it.
        t.SelectById(id);
        ASSERT_TRUE(t.Open());
        t.ClearFields();
        t.VID = std::to_string(id);
        t.VRadioName = name;
        t.VFormat = "2";
        // The addresses are joined in the given order; the failover test reads the field back to
        // see how playback reordered it.
        t.VStreamURL = TRadioTable::JoinAddresses(addresses);
        ASSERT_TRUE(t.AppendRecord());
        t.Close();
    }
    struct TStored {
        std::string VStreamURL, VValidity, VSpeed;
    };
    TStored Stored(int id)
    {
        // Reopens the table after playback to read the three fields playback writes back: address
        // order, validity and speed.
        TRadioTable t;
        t.SelectById(id);
        EXPECT_TRUE(t.Open());
        t.LoadById(id);
        t.Close();
        return {t.VStreamURL, t.VValidity, t.VSpeed};
    }
    // A loopback port found free, so connecting to it is refused, the quickest failure an address
    // can give.
    static std::string DeadAddress() { return "http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/dead.mp3"; }
    // What the program wrote to its logs in this test's folder.
    std::string Logged() const
    {
        std::string text;
        // Every .log file in the folder is read, in the order the directory lists them, and joined
        // into one text.
        for (const auto &entry : std::filesystem::directory_iterator(dir_.Path()))
            if (entry.path().extension() == ".log") {
                std::ostringstream content;
                content << std::ifstream(entry.path()).rdbuf();
                text += content.str();
            }
        return text;
    }

    // Shared by most tests; tests that make several controllers in a loop give each its own
    // display.
    TRecordingPlayDisplay display_;
};

} // namespace

TEST_F(PlaybackControllerE2E, DeadFirstAddressFailsOverToTheSecondWhichIsMovedToTheFront)
{
    TIcecastStream radio;
    ASSERT_TRUE(radio.Started());
    const std::string dead = DeadAddress(), third = DeadAddress();
    // Dead, live, dead: the first failure must lead on to the second address, and the third is
    // never needed.
    AddUserStation(100001, "Test FM", {dead, radio.Url(), third});

    TPlaybackController playback(display_);
    std::string codes;
    // Records each state code playback handles, as text, so the order after the failover can be
    // checked.
    QObject::connect(&playback, &TPlaybackController::StateCodeHandled, [&](int code) {
        codes += std::to_string(code) + " ";
    });
    playback.PlayById(100001);
    // WaitRunningEvents keeps the event loop turning, so the failover and its timers run while the
    // test waits.
    ASSERT_TRUE(WaitRunningEvents([&] { return display_.Count(Msg(34)) > 0; }, 30000)) << "never played";
    EXPECT_EQ(playback.CurPlayID(), 100001);
    ASSERT_NE(playback.Player(), nullptr);
    // No video surface was lent, so the player has no parent widget and stays hidden.
    EXPECT_EQ(playback.Player()->parentWidget(), nullptr) << "no window lent a panel";
    EXPECT_FALSE(playback.Player()->isVisible());
    EXPECT_EQ(display_.title, "Test FM(1)"); // renamed after the address moved to the front
    EXPECT_EQ(display_.face, 1);

    const TStored stored = Stored(100001);
    // Only the live address moves: {dead, live, third} is stored as {live, dead, third}, the
    // others keeping their order.
    EXPECT_EQ(stored.VStreamURL, TRadioTable::JoinAddresses({radio.Url(), dead, third}));
    EXPECT_EQ(stored.VValidity, "4"); // connected within nine seconds
    std::cout << "state codes of the failover: " << codes << std::endl;
    // rfind with position 0 is a prefix test on the recorded codes.
    EXPECT_EQ(codes.rfind("3 99 ", 0), 0u) << codes; // the dead first address fails at once
    // The engine's first bit-rate estimate is all there is at that moment.
    EXPECT_TRUE(std::regex_match(stored.VSpeed, std::regex("[1-9][0-9]*K"))) << stored.VSpeed;
    playback.StopPlaying();
}

// How a stream was started: a station, a dropped link, the settings' user address.
enum class TStart { Station, Address, UserAddress };

struct TReconnectCase {
    const char *Name;
    TStart Start;
    const char *Title; // shown while it plays
};
// Makes gtest print a case by its name instead of its bytes.
void PrintTo(const TReconnectCase &c, std::ostream *os) { *os << c.Name; }

class PlaybackControllerReconnectE2E : public PlaybackControllerE2E, public ::testing::WithParamInterface<TReconnectCase> {
protected:
    void Start(TPlaybackController &playback, const std::string &url)
    {
        // Starts the stream the way the parameter names; the limit test calls this twice.
        switch (GetParam().Start) {
        case TStart::Station:
            // The station record is added only on the first call, so the second start in the limit
            // test plays the same record.
            if (!stationAdded_)
                AddUserStation(100002, "Drop FM", {url});
            stationAdded_ = true;
            playback.PlayById(100002);
            break;
        case TStart::Address:
            // An empty name and kind '0'.
            playback.PlayAddress(url, std::string(), '0');
            break;
        case TStart::UserAddress:
            // The address is kept as the user address first, and Play starts whatever is kept.
            playback.SetUserAddress({'0', url});
            playback.Play();
            break;
        }
    }
    bool stationAdded_ = false;
};

TEST_P(PlaybackControllerReconnectE2E, DroppedStreamReconnectsWhenTheSourceReturns)
{
    TIcecastStream radio;
    ASSERT_TRUE(radio.Started());
    TPlaybackController playback(display_);
    std::string codes;
    QObject::connect(&playback, &TPlaybackController::StateCodeHandled, [&](int code) {
        codes += std::to_string(code) + " ";
    });
    // Reconnection on with at most five retries; a limit of 0 means unlimited, as the never-played
    // test notes.
    playback.SetReconnect(true, 5, 1);
    Start(playback, radio.Url());
    ASSERT_TRUE(WaitRunningEvents([&] { return display_.Count(Msg(34)) == 1; }, 30000));
    // The station's own name for a station; otherwise the name the stream itself announces.
    EXPECT_EQ(display_.title, GetParam().Title);
    // The rate the stream is sent at (128 kbit/s), never a guess from its first packets.
    ASSERT_TRUE(WaitRunningEvents([&] { return !display_.speed.empty(); }, 10000));
    EXPECT_TRUE(std::regex_match(display_.speed, std::regex("12[0-9] Kbps"))) << display_.speed;

    radio.StopSource();
    // Either a running countdown or a counted retry shows the drop was noticed; which one is seen
    // first depends on timing.
    ASSERT_TRUE(WaitRunningEvents([&] { return playback.RetryCountdown() > 0 || playback.RetryCount() > 0; }, 30000))
        << "the drop was not noticed: " << codes;
    EXPECT_GT(display_.Count(Msg(35) + ": connection lost"), 0) << display_.Last();
    EXPECT_EQ(display_.speed, "") << "no rate while nothing arrives";
    ASSERT_TRUE(radio.StartSource());
    // A second Msg(34) text means playback came back by itself, without any start from the test.
    ASSERT_TRUE(WaitRunningEvents([&] { return display_.Count(Msg(34)) >= 2; }, 40000)) << "did not reconnect: " << codes;
    if (GetParam().Start != TStart::Station) {
        // For starts by address, what was played stays kept as the user address with kind '0',
        // ready for the next start.
        const TPlayAddress kept = playback.UserAddress();
        EXPECT_EQ(std::string(1, kept.Kind) + "," + kept.Address, "0," + radio.Url()) << "kept as chosen, for the next start";
    }
    // At least one retry was needed, and no more than the limit of five.
    EXPECT_GE(playback.RetryCount(), 1);
    EXPECT_LE(playback.RetryCount(), 5);
    EXPECT_TRUE(playback.HasPlayed());
    std::cout << "state codes of the reconnection: " << codes << std::endl;
    playback.StopPlaying();
    EXPECT_EQ(display_.speed, "");
}

TEST_P(PlaybackControllerReconnectE2E, ReconnectionIsLimitedAndTheUserStopCancelsIt)
{
    TIcecastStream radio;
    ASSERT_TRUE(radio.Started());
    TPlaybackController playback(display_);
    // A limit of two retries.
    playback.SetReconnect(true, 2, 1);
    Start(playback, radio.Url());
    ASSERT_TRUE(WaitRunningEvents([&] { return display_.Count(Msg(34)) == 1; }, 30000));
    radio.StopSource();
    // Two reconnections, then it stays stopped.
    ASSERT_TRUE(WaitRunningEvents([&] { return playback.RetryCount() == 2 && playback.RetryCountdown() == 0 &&
                                     playback.Player() && playback.Player()->PlayState() != psConnecting &&
                                     playback.Player()->PlayState() != psOpening; },
                        60000));
    // Events run for 2.5 s more to show that no third retry starts.
    PumpEvents(2500);
    EXPECT_EQ(playback.RetryCount(), 2);
    EXPECT_EQ(playback.RetryCountdown(), 0);
    if (GetParam().Start == TStart::Station) {
        // A station that dropped and did not return is stored with validity "1", the same value
        // the never-played station gets.
        EXPECT_EQ(Stored(100002).VValidity, "1");
    }

    // Played again and dropped: the stop command cancels the pending reconnection.
    ASSERT_TRUE(radio.StartSource());
    // For a station this plays the same record again.
    Start(playback, radio.Url());
    ASSERT_TRUE(WaitRunningEvents([&] { return display_.Count(Msg(34)) == 2; }, 30000));
    radio.StopSource();
    // The stop below comes while this countdown is running.
    ASSERT_TRUE(WaitRunningEvents([&] { return playback.RetryCountdown() > 0; }, 30000));
    ASSERT_TRUE(radio.StartSource());
    playback.StopPlaying();
    // The stop clears the countdown at once.
    EXPECT_EQ(playback.RetryCountdown(), 0);
    PumpEvents(3000);
    // Still two plays after three seconds with the source back: the cancelled reconnection never
    // ran.
    EXPECT_EQ(display_.Count(Msg(34)), 2);
}

// One run per start form, each named after its case.
INSTANTIATE_TEST_SUITE_P(
    HoweverStarted, PlaybackControllerReconnectE2E,
    ::testing::Values(TReconnectCase{"Station", TStart::Station, "Drop FM"},
                      TReconnectCase{"DroppedLink", TStart::Address, "Orvane Test Radio"},
                      TReconnectCase{"UserAddress", TStart::UserAddress, "Orvane Test Radio"}),
    [](const auto &info) { return std::string(info.param.Name); });


TEST_F(PlaybackControllerE2E, StationThatNeverPlayedIsNotReconnectedAndMissingStationsPlayNothing)
{
    AddUserStation(100004, "Never FM", {DeadAddress(), DeadAddress()});
    TPlaybackController playback(display_);
    playback.SetReconnect(true, 0, 1); // unlimited, yet a station that never played stays stopped
    playback.PlayById(100004);
    // The wait ends once the failure is written to the record as validity "1".
    ASSERT_TRUE(WaitRunningEvents([&] { return Stored(100004).VValidity == "1"; }, 30000));
    PumpEvents(2500);
    // With no successful play, no countdown and no retry are expected even though the limit is
    // unlimited.
    EXPECT_EQ(playback.RetryCountdown(), 0);
    EXPECT_EQ(playback.RetryCount(), 0);
    EXPECT_EQ(display_.Count(Msg(34)), 0);
    // The address index is 0 when playback gives up.
    EXPECT_EQ(playback.AddressIndex(), 0);

    playback.PlayById(100099); // no such record
    // A missing record leaves the current station id unchanged.
    EXPECT_EQ(playback.CurPlayID(), 100004);
    playback.PlayById(5); // a maker's station, and this folder has no maker's data
    EXPECT_EQ(playback.CurPlayID(), 100004);
}

TEST_F(PlaybackControllerE2E, FailureSoundComesFromTheChineseFolderWhenTheLanguageHasNone)
{
    PulseServer pulse;
    ASSERT_TRUE(pulse.Running());
    // Only the chs folder gets an error sound and the xyz language has none, so a sound heard here
    // can only be the chs one.
    std::filesystem::create_directories(SoundPath() + "chs");
    std::filesystem::copy_file(std::string(ORVANE_SOURCE_DIR) + "/data/Sound/chs/error.wav",
                               SoundPath() + "chs/error.wav");
    AddUserStation(100005, "Silent FM", {DeadAddress()});
    SetCurLng("xyz"); // a language without a sound folder
    std::filesystem::create_directories(DataPath());
    // The station above was written while the language was "eng"; its user data file is copied to
    // where UserDataFileName now points, so the record is still found.
    std::filesystem::copy_file(dir_ / "Data/eng/datauser.dat", UserDataFileName());

    TPlaybackController playback(display_);
    playback.EnableSounds(true);
    ASSERT_TRUE(playback.SoundsOn());
    // Records the sound server's output while the station fails.
    MonitorRecorder rec(pulse);
    playback.PlayById(100005);
    PumpEvents(5000);
    EXPECT_GT(rec.StopAndPeak(), 3000) << "no error sound reached the sound server";
    EXPECT_GT(display_.Count(Msg(35)), 0); // shown as stopped
    // The language is put back for the tests that follow.
    SetCurLng("eng");
}

TEST_F(PlaybackControllerE2E, FailureShowsAndLogsWhy)
{
    const std::string dead = DeadAddress();
    TPlaybackController playback(display_);
    // A refused loopback connection gives the reason "connection refused" after the Msg(35) text.
    playback.PlayAddress(dead, std::string(), '0');
    ASSERT_TRUE(WaitRunningEvents([&] { return display_.Count(Msg(35) + ": connection refused") == 1; }, 15000))
        << display_.Last();
    const std::string log = Logged();
    // The log names the reason together with the address, and also keeps the engine's own message.
    EXPECT_NE(log.find("connection refused: " + dead), std::string::npos) << log;
    EXPECT_NE(log.find("Connection refused)"), std::string::npos) << "the engine's own words: " << log;
}

TEST_F(PlaybackControllerE2E, MusicListWhoseEveryEntryFailsStopsAfterOnePassAndSaysSo)
{
    struct TCase {
        const char *Name;
        std::vector<std::string> Entries;
        int EngineTimeout; // a negative time-out keeps the engine from starting
        const char *Reason; // none: the engine's own (they start and end at once)
    };
    // The reason decides the files below: none gives each entry the empty WAV header, "not found"
    // creates no file, and any other reason writes a one-byte file holding "x".
    const TCase cases[] = {
        {"one entry without a player", {"a.m4a"}, 3, "unsupported format"},
        {"entries without players", {"a.ra", "b.m4a", "c.pls"}, 3, "unsupported format"},
        {"engine that cannot start", {"a.mp3", "b.mp3"}, -5, "the media engine could not start"},
        {"missing files", {"gone.mp3", "lost.wav"}, 3, "not found"},
        {"files without a sound", {"empty.wav", "void.wav", "none.wav"}, 3, nullptr},
    };
    // The message expected exactly once at the end of a failed pass.
    const std::string giveUp = Msg(35) + ": no entry of the music list could be played";
    for (const auto &c : cases) {
        std::vector<std::string> paths;
        for (const auto &name : c.Entries) {
            paths.push_back(dir_ / name);
            if (!c.Reason)
                WriteFileBytes(paths.back(), WaveHeader());
            else if (std::string(c.Reason) != "not found")
                std::ofstream(paths.back()) << "x";
        }
        // Each case sets its own engine time-out; the line after the loop puts back the fixture's
        // options.
        WMPControl::SetDefaultOptions({"null", c.EngineTimeout});
        TMusicList list(paths);
        TRecordingPlayDisplay display;
        // A fresh controller and display per case, so every count starts at zero.
        TPlaybackController playback(display);
        playback.SetPlayList(&list);
        playback.PlayMusicEntry();
        ASSERT_TRUE(WaitRunningEvents([&] { return display.Count(giveUp) == 1; }, 10000)) << c.Name << ": " << display.Last();
        // Turning the loop twenty more times lets any queued move run before the counts are
        // checked.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(); // nothing more is queued
        // One move per entry: the pass ends after the last entry fails, without starting a second
        // round.
        EXPECT_EQ(list.moves, static_cast<int>(paths.size())) << c.Name << ": one pass, each entry once";
        if (c.Reason) {
            // Each entry shows its reason once.
            EXPECT_EQ(display.Count(Msg(35) + ": " + c.Reason), static_cast<int>(paths.size())) << c.Name;
        }
        EXPECT_EQ(display.Last(), giveUp) << c.Name;
    }
    WMPControl::SetDefaultOptions({"null", 3});
    EXPECT_NE(Logged().find("no entry of the music list could be played"), std::string::npos);
}

TEST_F(PlaybackControllerE2E, MusicListWithOnePlayableEntryGoesRoundPastTheOthers)
{
    // A one-second tone, so the list soon comes round to it again.
    ASSERT_TRUE(MakeToneFile(dir_ / "short.mp3", 1.0));
    std::ofstream(dir_ / "bad.ra") << "x";
    TMusicList list({dir_ / "short.mp3", dir_ / "bad.ra"});
    TPlaybackController playback(display_);
    playback.SetPlayList(&list);
    playback.PlayMusicEntry();
    // Two plays of short.mp3 mean playback went past bad.ra and round to it once more.
    ASSERT_TRUE(WaitRunningEvents([&] { return display_.Count(Msg(34)) == 2; }, 20000)) << display_.Last();
    // bad.ra fails once in that time, and the list never gives up because one entry plays.
    EXPECT_EQ(display_.Count(Msg(35) + ": unsupported format"), 1);
    EXPECT_EQ(display_.Count(Msg(35) + ": no entry of the music list could be played"), 0);
    playback.StopPlaying();
}

TEST_F(PlaybackControllerE2E, MusicListOfM4aFilesPlaysThroughInTheRealPlayer)
{
    std::vector<std::string> files;
    for (const char *name : {"one.m4a", "two.m4a", "three.m4a"}) {
        files.push_back(dir_ / name);
        // Real tone files, unlike the one-byte m4a file of the failing list, which gave
        // "unsupported format".
        ASSERT_TRUE(MakeToneFile(files.back(), 1.0));
    }
    TMusicList list(files);
    TPlaybackController playback(display_);
    playback.SetPlayList(&list);
    playback.PlayMusicEntry();
    ASSERT_TRUE(WaitRunningEvents([&] { return display_.Count(Msg(34)) >= 3; }, 30000)) << display_.Last();
    EXPECT_GE(list.moves, 2);
    // These entries are expected to play in the pkReal kind of player.
    EXPECT_EQ(playback.PlayerKind(), pkReal);
    EXPECT_EQ(display_.Count(Msg(35) + ": unsupported format"), 0);
    playback.StopPlaying();
}

TEST_F(PlaybackControllerE2E, VideoGoesToTheLentSurfaceWhichSoundAloneHides)
{
    const std::string clip = dir_ / "clip.mkv", tone = dir_ / "tone.mp3";
    // ffmpeg makes a 20-second 160×120 test picture at ten frames a second, encoded as mpeg4 into
    // a Matroska file.
    RunCommand("ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc=size=160x120:rate=10 -t 20 -c:v mpeg4 '" +
               clip + "' 2>&1");
    ASSERT_TRUE(FileExists(clip));
    ASSERT_TRUE(MakeToneFile(tone, 20.0));
    TRecordingSurface surface;
    TPlaybackController playback(display_);
    playback.SetVideoSurface(&surface);

    playback.PlayAddress(clip, "Clip", '0');
    ASSERT_TRUE(WaitRunningEvents([&] { return surface.shown > 0; }, 15000)) << display_.Last();
    ASSERT_NE(playback.Player(), nullptr);
    // The player lives in the panel the surface lent.
    EXPECT_EQ(playback.Player()->parentWidget(), &surface.panel);
    EXPECT_EQ(surface.title, display_.title) << "the surface carries the shown name";

    const int hiddenBefore = surface.hidden;
    // A sound without a picture, played by the same controller.
    playback.PlayAddress(tone, "Tone", '0');
    ASSERT_TRUE(WaitRunningEvents([&] { return display_.Count(Msg(34)) >= 2; }, 15000)) << display_.Last();
    EXPECT_GT(surface.hidden, hiddenBefore) << "a sound without a picture hides the video";

    playback.SetVideoSurface(nullptr);
    EXPECT_EQ(playback.Player(), nullptr) << "the player goes with the panel it lived in";
}
