// The desktop's media controls drive real playback: an icecast stream plays,
// its now-playing title is changed on the server while it plays, and the
// name shown and the metadata on a session bus the test starts follow it;
// gdbus pauses, stops, plays again and sets the volume through the play
// commands.

#include "Peers.h"
#include "PlaybackFixture.h"
#include "TestSupport.h"
#include "app/DesktopControls.h"
#include "core/MessageTable.h"
#include "playback/PlaybackController.h"

#include <gtest/gtest.h>

#include <QDBusConnection>

namespace {

constexpr const char *Station = "Orvane Test Radio"; // the name the stream gives itself

class DesktopControlsE2E : public SilentEngineTest {
protected:
    void SetUp() override
    {
        SilentEngineTest::SetUp();
        // The bus, the stream and the offer must all succeed before a test runs. Offer gets a
        // connection named e2e, which TearDown drops by that same name.
        ASSERT_TRUE(bus_.Running());
        ASSERT_TRUE(stream_.Started());
        ASSERT_TRUE(controls_.Offer(QDBusConnection::connectToBus(QString::fromStdString(bus_.Address()), "e2e")));
    }
    void TearDown() override
    {
        QDBusConnection::disconnectFromBus("e2e");
        SilentEngineTest::TearDown();
    }

    // Builds a method call to the player's MPRIS object and returns what bus_.Call gives back, the
    // text that the tests search.
    std::string Call(const std::string &method, const std::vector<std::string> &arguments = {})
    {
        std::vector<std::string> all{"--dest", "org.mpris.MediaPlayer2.orvane", "--object-path",
                                     "/org/mpris/MediaPlayer2", "--method", method};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return bus_.Call(all);
    }
    std::string Get(const std::string &property)
    {
        return Call("org.freedesktop.DBus.Properties.Get", {"org.mpris.MediaPlayer2.Player", property});
    }
    bool StatusBecomes(const std::string &status)
    {
        // Looks for the status in quotes, as the reply prints it, and asks again for up to 20 s
        // while events run.
        return WaitRunningEvents([&] { return Get("PlaybackStatus").find("'" + status + "'") != std::string::npos; },
                                 20000);
    }
    void PlayStream()
    {
        playback_.PlayAddress(stream_.Url(), std::string(), '0');
        // Playback counts as started once the display has been given message 34.
        ASSERT_TRUE(WaitRunningEvents([&] { return display_.Count(Msg(34)) > 0; }, 30000)) << "never played";
    }

    TSessionBus bus_;
    TIcecastStream stream_;
    TRecordingPlayDisplay display_;
    // Members are built in declaration order: display_ before playback_, which is handed it, and
    // playback_ before controls_, which is handed playback_ in turn.
    TPlaybackController playback_{display_};
    int volumeShown_ = -1;
    // The volume callback records the value for the test and also passes it to the controller.
    TDesktopControls controls_{playback_, {{}, {}, [this](int v) {
                                               volumeShown_ = v;
                                               playback_.SetVolume(v);
                                           }}};
};

TEST_F(DesktopControlsE2E, TheNowPlayingTitleFollowsTheStreamInTheNameAndTheMetadata)
{
    PlayStream();
    for (const std::string song : {"First Song", "Second Song"}) {
        SCOPED_TRACE(song);
        ASSERT_TRUE(stream_.SetTitle(song));
        // The shown name is the station's name, a spaced dash and then the song.
        EXPECT_TRUE(WaitRunningEvents([&] { return display_.title == std::string(Station) + " - " + song; }, 20000))
            << display_.title;
        const std::string metadata = Get("Metadata");
        EXPECT_NE(metadata.find("'xesam:title': <'" + song + "'>"), std::string::npos) << metadata;
        EXPECT_NE(metadata.find("'xesam:artist': <['" + std::string(Station) + "']>"), std::string::npos) << metadata;
    }
    EXPECT_NE(Get("PlaybackStatus").find("'Playing'"), std::string::npos);

    // Stopped, the name is the station's again and the song is no more.
    EXPECT_EQ(Call("org.mpris.MediaPlayer2.Player.Stop").rfind("failed", 0), std::string::npos);
    EXPECT_TRUE(StatusBecomes("Stopped"));
    EXPECT_EQ(display_.title, Station);
    EXPECT_NE(Get("Metadata").find("'xesam:title': <'" + std::string(Station) + "'>"), std::string::npos);
}

TEST_F(DesktopControlsE2E, TransportAndVolumeGoThroughThePlayCommands)
{
    PlayStream();
    Call("org.mpris.MediaPlayer2.Player.Pause");
    EXPECT_TRUE(StatusBecomes("Paused"));
    // The faces seen here are 1 while playing, 2 when paused and 3 when stopped.
    EXPECT_EQ(display_.face, 2);
    Call("org.mpris.MediaPlayer2.Player.Play");
    EXPECT_TRUE(StatusBecomes("Playing"));
    EXPECT_TRUE(WaitRunningEvents([&] { return display_.face == 1; }, 20000));
    Call("org.mpris.MediaPlayer2.Player.PlayPause");
    EXPECT_TRUE(StatusBecomes("Paused"));
    Call("org.mpris.MediaPlayer2.Player.Stop");
    EXPECT_TRUE(StatusBecomes("Stopped"));
    EXPECT_EQ(display_.face, 3);
    // Play after a stop starts the stream again from its address.
    Call("org.mpris.MediaPlayer2.Player.Play");
    EXPECT_TRUE(WaitRunningEvents([&] { return display_.face == 1; }, 30000));

    // An MPRIS volume of 0.25 must reach the controller, and the callback, as 25.
    Call("org.freedesktop.DBus.Properties.Set", {"org.mpris.MediaPlayer2.Player", "Volume", "<0.25>"});
    EXPECT_TRUE(WaitRunningEvents([&] { return playback_.Volume() == 25; }, 5000));
    EXPECT_EQ(volumeShown_, 25);
    EXPECT_NE(Get("Volume").find("0.25"), std::string::npos);
}

} // namespace
