// The main window's global hotkeys on a real X server: xdotool presses the
// default combinations and the matching action happens, with two songs of
// the music list playing silently; a combination another X client holds is
// reported by name and the rest still act.

#include "PlaybackFixture.h"
#include "Peers.h"
#include "TestSupport.h"
#include "app/frmMainU.h"
#include "listwindow/MyListBox.h"
#include "listwindow/frmPlayListU.h"
#include "platform/GlobalHotkeys.h"
#include "playback/PlaybackController.h"

#include <gtest/gtest.h>

#include <QSystemTrayIcon>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

class MainHotkeysE2E : public SilentEngineTest {
protected:
    void SetUp() override
    {
        SilentEngineTest::SetUp();
        if (!HaveProgram("Xvfb") || !HaveProgram("xdotool") || !HaveProgram("ffmpeg"))
            GTEST_SKIP() << "Xvfb, xdotool and ffmpeg are needed";
        x_ = std::make_unique<XvfbServer>();
        ASSERT_TRUE(x_->Running());
        // The main window's hotkeys connect to $DISPLAY; the widgets stay offscreen.
        setenv("DISPLAY", x_->Display().c_str(), 1);
        for (const char *name : {"one", "two"}) {
            const std::string song = dir_ / (std::string(name) + ".wav");
            RunCommand("ffmpeg -hide_banner -loglevel error -y -f lavfi -i sine=frequency=440:duration=60 '" + song +
                       "' 2>&1");
            ASSERT_TRUE(FileExists(song)) << song;
            songs_.push_back(song);
        }
    }
    void TearDown() override
    {
        unsetenv("DISPLAY");
        SilentEngineTest::TearDown();
    }
    void Press(const std::string &keys) const { RunCommand("DISPLAY=" + x_->Display() + " xdotool key " + keys + " 2>&1"); }
    // Waits, running events, until the condition holds.
    static bool After(const std::function<bool()> &condition) { return WaitRunningEvents(condition, 15000); }

    std::unique_ptr<XvfbServer> x_;
    std::vector<std::string> songs_;
};

std::string Playing(TPlaybackController &p)
{
    return p.IsPlaying() && !p.Addresses().empty() ? p.Addresses()[p.AddressIndex()] : std::string();
}

} // namespace

TEST_F(MainHotkeysE2E, EachDefaultHotkeyRunsItsAction)
{
    TfrmMain main;
    ASSERT_EQ(main.HotkeyReport(), "");
    TPlaybackController &playback = main.Playback();
    TMyListBox &music = main.PlayListWindow()->MusicList();
    main.PlayFilesAsMusic(songs_);
    ASSERT_TRUE(After([&] { return Playing(playback) == songs_[0]; }));

    Press("ctrl+alt+s");
    EXPECT_TRUE(After([&] { return !playback.IsPlaying(); })) << "Stop";
    Press("ctrl+alt+p");
    EXPECT_TRUE(After([&] { return Playing(playback) == songs_[0]; })) << "Play";

    playback.SetVolume(50);
    Press("ctrl+alt+Up");
    EXPECT_TRUE(After([&] { return playback.Volume() > 50; })) << "Increase Volume";
    Press("ctrl+alt+Down ctrl+alt+Down");
    EXPECT_TRUE(After([&] { return playback.Volume() < 50; })) << "Decrease Volume";
    Press("ctrl+alt+m");
    EXPECT_TRUE(After([&] { return playback.Muted(); })) << "Mute";
    Press("ctrl+alt+m");
    EXPECT_TRUE(After([&] { return !playback.Muted(); })) << "Mute again";

    // The next entry of the music list, and back.
    Press("ctrl+alt+Right");
    EXPECT_TRUE(After([&] { return Playing(playback) == songs_[1]; })) << "Next";
    Press("ctrl+alt+Left");
    EXPECT_TRUE(After([&] { return Playing(playback) == songs_[0]; })) << "Preview";

    // In music mode a channel number is the list entry of that number.
    Press("ctrl+alt+KP_2");
    EXPECT_TRUE(After([&] { return Playing(playback) == songs_[1] && music.SelectedIndex() == 1; })) << "Channel 2";
    Press("ctrl+alt+Next");
    EXPECT_TRUE(After([&] { return main.ChannelCaption(0) == "11"; })) << "Next Page Radios";
    Press("ctrl+alt+Prior");
    EXPECT_TRUE(After([&] { return main.ChannelCaption(0) == "1"; })) << "Previous Page Radios";

    // Hide All hides everything, the tray icon too; again shows the window.
    main.show();
    ASSERT_TRUE(main.isVisible());
    Press("ctrl+alt+h");
    EXPECT_TRUE(After([&] { return !main.isVisible(); })) << "Hide All";
    EXPECT_FALSE(main.TrayIcon()->isVisible());
    Press("ctrl+alt+h");
    EXPECT_TRUE(After([&] { return main.isVisible(); })) << "Hide All again";

    // Switched off, a hotkey reaches nothing of ours.
    main.SetHotkeysEnabled(false);
    Press("ctrl+alt+s");
    PumpEvents(500);
    EXPECT_EQ(Playing(playback), songs_[1]);
    main.SetHotkeysEnabled(true);
    Press("ctrl+alt+s");
    EXPECT_TRUE(After([&] { return !playback.IsPlaying(); })) << "Stop after switching on again";
    main.close();
}

TEST_F(MainHotkeysE2E, ACombinationAnotherClientHoldsIsReportedByNameAndTheRestAct)
{
    GlobalHotkeys other(x_->Display()); // a connection of its own: another X client
    int otherHeard = 0;
    other.OnHotkey = [&otherHeard](int, int) { ++otherHeard; };
    std::string why;
    ASSERT_GT(other.Register(3, 83, why), 0) << why;

    TfrmMain main;
    const std::string report = main.HotkeyReport();
    EXPECT_NE(report.find("Ctrl + Alt + S (\"Stop\")"), std::string::npos) << report;
    EXPECT_NE(report.find("another program holds it"), std::string::npos) << report;
    EXPECT_EQ(report.find("\"Play/Pause\""), std::string::npos) << report;

    TPlaybackController &playback = main.Playback();
    main.PlayFilesAsMusic(songs_);
    ASSERT_TRUE(After([&] { return Playing(playback) == songs_[0]; }));
    // The stop goes to the client that holds it; playing goes on.
    Press("ctrl+alt+s");
    ASSERT_TRUE(After([&] { return otherHeard == 1; }));
    EXPECT_EQ(Playing(playback), songs_[0]);
    Press("ctrl+alt+p");
    EXPECT_TRUE(After([&] { return !playback.IsPlaying(); })) << "Pause";
    Press("ctrl+alt+p");
    EXPECT_TRUE(After([&] { return Playing(playback) == songs_[0]; }));

    // Once the other client lets go, the next registration takes it.
    other.UnregisterAll();
    main.SetHotkeysEnabled(true);
    EXPECT_EQ(main.HotkeyReport(), "");
    Press("ctrl+alt+s");
    EXPECT_TRUE(After([&] { return !playback.IsPlaying(); }));
    EXPECT_EQ(otherHeard, 1);
    main.close();
}
