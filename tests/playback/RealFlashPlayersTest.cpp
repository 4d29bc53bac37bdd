// The Real and Flash players without a stream: the movie address the Flash
// player builds, what it does with the movie's calls, and the Real player's
// fixed settings.

#include "playback/FlvPlayerU.h"
#include "playback/RPlayerU.h"
#include "platform/FlashControl.h"
#include "platform/RealControl.h"
#include "platform/WMPControl.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

constexpr const char *kMovie = "/opt/orvane/Script/ovsf8.dat";

TEST(FlashMovieAddress, CarriesTheStreamAsTheMoviesQuery)
{
    // Three shapes appear in the cases. An address that starts with '?' is appended as it stands.
    // A page address with the v=.flv& marker passes on what follows the marker. Any other address
    // is percent-encoded into url=.
    const std::pair<const char *, const char *> cases[] = {
        {"?file=a.flv&streamer=rtmp://h/app", "file:///opt/orvane/Script/ovsf8.dat?file=a.flv&streamer=rtmp://h/app"},
        {"http://h/page?v=.flv&file=x&streamer=rtmp://h/a", "file:///opt/orvane/Script/ovsf8.dat?file=x&streamer=rtmp://h/a"},
        // The marker with nothing after it: the part before it is the stream.
        {"rtmp://h/app/s v=.flv&", "file:///opt/orvane/Script/ovsf8.dat?url=rtmp%3A%2F%2Fh%2Fapp%2Fs%20"},
        {"http://h/live/a.m3u8?t=1&u=2", "file:///opt/orvane/Script/ovsf8.dat?url=http%3A%2F%2Fh%2Flive%2Fa.m3u8%3Ft%3D1%26u%3D2"},
    };
    for (const auto &[address, movie] : cases)
        EXPECT_EQ(FlashMovieAddress(kMovie, address), movie) << address;
}

// One movie call: the request text given to the control, the movie state expected afterwards, and
// the codes expected to be posted.
struct FlashCallCase {
    const char *name;
    std::string request;
    int movieState;
    std::vector<int> posted;
};

// Wraps the argument in an OnStateChange request of the form FlashRequest builds.
std::string StateCall(const std::string &argument) { return FlashRequest("OnStateChange", argument); }

// Only a positive state is posted. Zero and negatives set the state but post nothing. A state that
// is not a number, has trailing text, is missing or overflows leaves the state at -1. OnError
// posts 99. Unknown or malformed calls are ignored.
const FlashCallCase kFlashCalls[] = {
    {"PlayingIsPosted", StateCall("<string>7</string>"), 7, {7}},
    {"ReadyPostsNothing", StateCall("<string>0</string>"), 0, {}},
    {"NegativeStatePostsNothing", StateCall("<string>-3</string>"), -3, {}},
    {"StateThatIsNoNumber", StateCall("<string>seven</string>"), -1, {}},
    {"StateWithTrailingText", StateCall("<string>7x</string>"), -1, {}},
    {"StateMissing", StateCall(""), -1, {}},
    {"StateTooLarge", StateCall("<string>99999999999999999999</string>"), -1, {}},
    // Without a running movie its queries answer nothing: no video.
    {"MetaDataWithoutAMovie", FlashRequest("OnRecvMetaData", ""), -1, {}},
    {"ErrorFails", FlashRequest("OnError", "<string>gone</string>"), -1, {99}},
    {"UnknownCall", FlashRequest("OnSomethingElse", ""), -1, {}},
    {"NotXml", "OnStateChange 7", -1, {}},
    {"Empty", "", -1, {}},
};

class FlashCall : public ::testing::TestWithParam<FlashCallCase> {
protected:
    // Each case starts with null audio and a 3-second time-out.
    void SetUp() override { WMPControl::SetDefaultOptions({"null", 3}); }
};

} // namespace

TEST_P(FlashCall, SetsTheMovieStateAndPostsWhatTheMovieSays)
{
    QWidget panel;
    // A fresh player for each case, so -1 is the starting movie state.
    TFlvPlayer player(&panel);
    ASSERT_TRUE(player.IsReady());
    std::vector<int> posted;
    player.SetOnStateChange([&](TPlayer *, int code) { posted.push_back(code); });
    player.Control()->OnFlashCall(GetParam().request);
    // Five event-loop turns let queued posts arrive before anything is checked.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(player.MovieState(), GetParam().movieState);
    EXPECT_EQ(posted, GetParam().posted);
    EXPECT_FALSE(player.HasVideo());
}

// Uses each case's name field as the test name in gtest's output.
INSTANTIATE_TEST_SUITE_P(Calls, FlashCall, ::testing::ValuesIn(kFlashCalls),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(FlashPlayer, WithoutARunningMovieQueriesAnswerZeroAndCommandsAreNotSent)
{
    WMPControl::SetDefaultOptions({"null", 3});
    QWidget panel;
    TFlvPlayer player(&panel);
    ASSERT_TRUE(player.IsReady());
    EXPECT_FALSE(player.isHidden()); // the frame is shown with its owner
    // These properties are set on the control even without a movie.
    EXPECT_EQ(player.Control()->BackgroundColor(), 0);
    EXPECT_EQ(player.Control()->AllowFullScreen(), "true");
    EXPECT_EQ(player.Position(), 0);
    EXPECT_EQ(player.BitRate(), 0);
    EXPECT_EQ(player.BufferingProgress(), 0);
    EXPECT_FALSE(player.CanPause());
    player.SetBalance(30);
    EXPECT_EQ(player.Balance(), 30); // stored only
    player.Pause();
    player.Play(); // no movie: nothing to resume or reload
    // Neither Pause nor Play sets a movie address.
    EXPECT_EQ(player.Control()->Movie(), "");
}

TEST(RealPlayer, TakesTheImageWindowAndIgnoresBalance)
{
    WMPControl::SetDefaultOptions({"null", 3});
    QWidget panel;
    TRPlayer player(&panel);
    ASSERT_TRUE(player.IsReady()) << "the engine plays RTSP";
    EXPECT_TRUE(RealControl::Creatable());
    // The Real player's own widget is disabled.
    EXPECT_FALSE(player.isEnabled());
    player.SetBalance(40);
    // Balance stays 0 whatever value is set.
    EXPECT_EQ(player.Balance(), 0);
    EXPECT_FALSE(player.HasVideo());
}

TEST(RealPlayer, WithoutAnEngineEveryOperationDoesNothing)
{
    WMPControl::SetDefaultOptions({"null", -5}); // the engine refuses a negative time-out
    QWidget panel;
    TRPlayer real(&panel);
    TFlvPlayer flash(&panel);
    EXPECT_FALSE(real.IsReady());
    EXPECT_FALSE(flash.IsReady());
    real.SetUrl("rtsp://127.0.0.1:1/x");
    flash.SetUrl("rtmp://127.0.0.1:1/x");
    real.Play();
    flash.Play();
    EXPECT_EQ(real.BitRate(), 0);
    EXPECT_EQ(flash.Position(), 0);
    // The defaults are process-wide, so the working options are restored for the tests that run
    // later.
    WMPControl::SetDefaultOptions({"null", 3});
}
