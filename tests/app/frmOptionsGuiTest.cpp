// The options dialog against a main window of its own: the hotkey box, the
// hotkey list into the running hotkeys and the settings file, the tasks and
// player pages, starting with the desktop session and bad input.
#include "app/frmOptionsU.h"

#include "app/Hints.h"
#include "app/frmMainU.h"
#include "appearance/MessageBoxes.h"
#include "core/GlobalUnit.h"
#include "core/IniFile.h"
#include "listwindow/frmPlayListU.h"
#include "playback/ProxyU.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSystemTrayIcon>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

// Each test points the program's folder at a fresh temp folder, so User.ini and the logs land
// there, and sets XDG_CONFIG_HOME inside it so the autostart entry is written there too.
class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The program folder is process-wide; saving it lets TearDown restore it for later tests.
        saved_ = AppPath();
        SetAppPath(dir_.Path());
        setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        // Every message box is recorded and answered Yes, so none waits for a user and tests can
        // count what was said.
        SetMessageBoxHandler([this](const std::string &, const std::string &text) {
            said_.push_back(text);
            return true;
        });
    }
    void TearDown() override
    {
        // Clears the handler, which captures this fixture, before the fixture goes away.
        SetMessageBoxHandler({});
        unsetenv("XDG_CONFIG_HOME");
        SetAppPath(saved_);
    }
    // Shows the main window's options dialog on a page, -1 leaving the page as it is; the
    // reference is the main window's own options window, so tests keep using o after showing it
    // again with Open(main).
    TfrmOptions &Open(TfrmMain &main, int page = -1)
    {
        main.OpenOptions(page);
        return *main.OptionsWindow();
    }
    // Sends a synthesized key event straight to the widget, with no focus or display needed.
    static void Key(QWidget *w, QEvent::Type type, int key, Qt::KeyboardModifiers mods, const QString &text = {})
    {
        QKeyEvent event(type, key, mods, text);
        QApplication::sendEvent(w, &event);
    }
    TempDir dir_;
    std::string saved_;
    std::vector<std::string> said_;
};

} // namespace

TEST_F(OptionsTest, HotkeyBoxShowsTheCombinationPressed)
{
    TfrmMain main;
    TfrmOptions &o = Open(main, 5);
    struct TCase {
        int Key;
        Qt::KeyboardModifiers Mods;
        const char *Text;
        const char *Shown;
    };
    // Worked cases: a plain letter gets Ctrl + Alt added ("p" shows "Ctrl + Alt + P"), a function
    // key alone stays "F5", a keypad digit is shown as "Num 7" with Ctrl + Alt added, and Alt +
    // Shift with ':' shows the unshifted ";".
    const std::vector<TCase> cases = {
        {Qt::Key_P, Qt::NoModifier, "p", "Ctrl + Alt + P"},
        {Qt::Key_F5, Qt::NoModifier, "", "F5"},
        {Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier, "", "Ctrl + Shift + P"},
        {Qt::Key_7, Qt::KeypadModifier, "7", "Ctrl + Alt + Num 7"},
        {Qt::Key_Colon, Qt::AltModifier | Qt::ShiftModifier, ":", "Alt + Shift + ;"},
        {Qt::Key_PageDown, Qt::AltModifier, "", "Alt + Page Down"},
    };
    for (const TCase &c : cases) {
        // Each case starts from an empty box.
        o.edtHotkey->clear();
        Key(o.edtHotkey, QEvent::KeyPress, c.Key, c.Mods, c.Text);
        EXPECT_EQ(o.edtHotkey->text().toStdString(), c.Shown) << c.Shown;
        // The release that follows must not change the combination already shown.
        Key(o.edtHotkey, QEvent::KeyRelease, c.Key, c.Mods);
        EXPECT_EQ(o.edtHotkey->text().toStdString(), c.Shown) << "kept after release: " << c.Shown;
    }
    // Only Ctrl: shown while held, gone on release; Backspace empties. A
    // modifier key comes with the state from before it, as X11 sends it.
    Key(o.edtHotkey, QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
    // With only a modifier down the box shows it with a trailing " + ", waiting for a key.
    EXPECT_EQ(o.edtHotkey->text().toStdString(), "Ctrl + ");
    Key(o.edtHotkey, QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(o.edtHotkey->text(), "");
    o.edtHotkey->setText("Ctrl + Alt + X");
    Key(o.edtHotkey, QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    EXPECT_EQ(o.edtHotkey->text(), "");
}

TEST_F(OptionsTest, AppliedHotkeysAreInEffectKeptAcrossShowingsAndRestarts)
{
    {
        TfrmMain main;
        TfrmOptions &o = Open(main, 5);
        EXPECT_FALSE(o.btnApply->isEnabled());
        // Row 0 starts with the default Ctrl + Alt + P.
        EXPECT_EQ(o.HotkeyRowText(0), "Ctrl + Alt + P");
        o.lvHotkeys->setCurrentItem(o.lvHotkeys->topLevelItem(0));
        // The pressed combination goes to the selected row only when the button is clicked, which
        // is what enables Apply.
        Key(o.edtHotkey, QEvent::KeyPress, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
        o.btnHotkey->click();
        EXPECT_TRUE(o.btnApply->isEnabled());
        o.lvHotkeys->setCurrentItem(o.lvHotkeys->topLevelItem(1));
        // Assigning an empty box clears row 1's hotkey.
        o.edtHotkey->clear();
        o.btnHotkey->click();
        o.btnApply->click();
        EXPECT_FALSE(o.btnApply->isEnabled());
        // Apply puts both rows into the running settings: row 0 holds key 80, that is 'P', and row
        // 1 holds 0 for both parts.
        EXPECT_EQ(main.Settings().Hotkeys[0].Modifiers, 6);
        EXPECT_EQ(main.Settings().Hotkeys[0].Key, 80);
        EXPECT_EQ(main.Settings().Hotkeys[1].Modifiers, 0);
        EXPECT_EQ(main.Settings().Hotkeys[1].Key, 0);
        o.close();
        // Showing the dialog again loads the running settings, and an unchanged Apply leaves them
        // as they are.
        Open(main);
        EXPECT_EQ(o.HotkeyRowText(0), "Ctrl + Shift + P");
        EXPECT_EQ(o.HotkeyRowText(1), "");
        o.btnApply->click();
        EXPECT_EQ(main.Settings().Hotkeys[0].Modifiers, 6);
        // Closing the main window at the end of this block is what the settings file is read
        // after; row 1 is stored under [Hotkeys] Stop as "0,0".
        main.close();
    }
    EXPECT_EQ(IniFile(dir_ / "User.ini").ReadString("Hotkeys", "Stop", ""), "0,0");
    // A new main window reads User.ini back, as a restart would.
    TfrmMain again;
    EXPECT_EQ(again.Settings().Hotkeys[1].Key, 0);
    EXPECT_EQ(again.Settings().Hotkeys[0].Modifiers, 6);
    again.close();
}

TEST_F(OptionsTest, TwoActionsOnOneKeyAreSaidAndTheFirstInOrderActs)
{
    TfrmMain main;
    TfrmOptions &o = Open(main, 5);
    // "Mute" comes before "Increase Volume" in the order hotkeys are tried.
    o.lvHotkeys->setCurrentItem(o.lvHotkeys->topLevelItem(5));
    o.edtHotkey->setText("Ctrl + Alt + M");
    o.btnHotkey->click();
    o.btnApply->click();
    // The clash is reported by the main window and said once in a message box.
    EXPECT_NE(main.HotkeyReport().find("Ctrl + Alt + M is given to both \"Mute\" and \"Increase Volume\""),
              std::string::npos)
        << main.HotkeyReport();
    ASSERT_EQ(said_.size(), 1u);
    EXPECT_NE(said_[0].find("Ctrl + Alt + M"), std::string::npos);
    main.Playback().SetVolume(50);
    ASSERT_FALSE(main.Playback().Muted());
    // Pressing that combination (key 77, 'M') mutes and leaves the volume at 50, so only the first
    // action in order ran.
    main.HotkeyPressed(3, 77);
    EXPECT_TRUE(main.Playback().Muted());
    EXPECT_EQ(main.Playback().Volume(), 50);
    main.close();
}

TEST_F(OptionsTest, GeneralPageTakesEffectInTheRunningWindowsOnApply)
{
    TfrmMain main;
    TfrmOptions &o = Open(main, 0);
    ASSERT_TRUE(THints::Enabled());
    ASSERT_TRUE(main.TrayIcon()->isVisible());
    ASSERT_FALSE(main.Playback().SoundsOn());
    o.chkShowHint->setChecked(false);
    o.chkTrayIconVisible->setChecked(false);
    o.chkEnableSound->setChecked(true);
    o.chkEnabledAnimate->setChecked(true);
    o.chkAutoPlay->setChecked(true);
    EXPECT_TRUE(o.btnApply->isEnabled());
    // Nothing changes before Apply.
    EXPECT_TRUE(THints::Enabled());
    EXPECT_TRUE(main.TrayIcon()->isVisible());
    o.btnApply->click();
    EXPECT_FALSE(THints::Enabled());
    EXPECT_FALSE(main.TrayIcon()->isVisible());
    EXPECT_TRUE(main.Playback().SoundsOn());
    EXPECT_TRUE(main.Settings().EnabledAnimate);
    EXPECT_TRUE(main.Settings().AutoPlay);
    main.close();
    const IniFile user(dir_ / "User.ini");
    EXPECT_EQ(user.ReadString("Options", "ShowHint", ""), "0");
    EXPECT_EQ(user.ReadString("Options", "AutoPlay", ""), "1");
    // The hint setting is process-wide; turning it back on keeps later tests unaffected.
    THints::SetEnabled(true);
}

TEST_F(OptionsTest, TasksAndPlayerPagesApplyAndAnIntervalOffTheListBecomes60)
{
    // 45 is not one of the talk clock's choices, so its box shows no selection (index -1) and OK
    // stores 60.
    WriteFileBytes(dir_ / "User.ini", "[Options]\r\nTalkClockInterval=45\r\nRetryNum=7\r\n");
    TfrmMain main;
    TfrmOptions &o = Open(main, 1);
    EXPECT_EQ(o.pgcOptions->currentIndex(), 1);
    EXPECT_EQ(o.cbbTalkClock->currentIndex(), -1);
    // The shutdown time is editable only while timed shutdown is checked.
    EXPECT_FALSE(o.dtpShutDown->isEnabled());
    o.chkTimingShutDown->setChecked(true);
    EXPECT_TRUE(o.dtpShutDown->isEnabled());
    o.dtpShutDown->setTime(QTime(23, 15, 30));
    EXPECT_EQ(o.seRetryNum->value(), 7);
    o.seRetryNum->setValue(4);
    o.rbExit->setChecked(true);
    o.btnOK->click();
    EXPECT_FALSE(o.isVisible());
    const TUserSettings &s = main.Settings();
    EXPECT_EQ(s.TalkClockInterval, 60);
    EXPECT_TRUE(s.TimingShutDown);
    // The time is kept as a fraction of a day: 23:15:30 is 83730 seconds, about 0.9691 of 86400,
    // and multiplying back compares in seconds with room for rounding.
    EXPECT_NEAR(s.ShutDownTime * 86400, 23 * 3600 + 15 * 60 + 30, 0.01);
    EXPECT_EQ(s.RetryNum, 4);
    // Choosing exit over closing to the tray turns CloseToTray off.
    EXPECT_FALSE(s.CloseToTray);
    // Cancel forgets: the next showing is the running settings again.
    Open(main);
    o.seRetryNum->setValue(9);
    o.btnCancel->click();
    Open(main);
    EXPECT_EQ(o.seRetryNum->value(), 4);
    main.close();
}

TEST_F(OptionsTest, MoreShowsTheDetailedProxyPagesAndBadProxyIsSaidAndLeftAsItWas)
{
    TfrmMain main;
    TfrmOptions &o = Open(main, 2);
    // The detailed proxy pages, tabs 3 and 4, stay hidden until More is clicked, which also turns
    // the button into Simple.
    EXPECT_FALSE(o.pgcOptions->isTabVisible(3));
    o.btnMore->click();
    EXPECT_TRUE(o.pgcOptions->isTabVisible(3) && o.pgcOptions->isTabVisible(4));
    EXPECT_FALSE(o.chkProxy->isEnabled());
    EXPECT_EQ(o.btnMore->text(), "&Simple");
    o.btnMore->click();
    EXPECT_EQ(o.btnMore->text(), "&More");

    o.chkProxy->setChecked(true);
    o.edtHost->setText("127.0.0.1");
    o.edtPort->setText("3128");
    o.chkBuffer->setChecked(true);
    // The preferences file gets 60000 as the buffer time after 90 is set here.
    o.seBuffer->setValue(90);
    o.btnApply->click();
    EXPECT_TRUE(said_.empty());
    EXPECT_EQ(EffectiveWmpProxy().Text, "127.0.0.1:3128");
    EXPECT_EQ(IniFile(PlayerPreferencesFileName()).ReadInteger("WindowsMedia", "CustomBufferTime", 0), 60000);

    // A host that cannot be parsed is said once by name, the proxy stays at the last good value,
    // and the rest of the page, here the retry count, still applies.
    o.edtHost->setText("not a host");
    o.seRetryNum->setValue(12);
    o.btnApply->click();
    ASSERT_EQ(said_.size(), 1u);
    EXPECT_NE(said_[0].find("not a host"), std::string::npos);
    EXPECT_EQ(EffectiveWmpProxy().Text, "127.0.0.1:3128");
    EXPECT_EQ(main.Settings().RetryNum, 12); // the rest still applies

    // Unchecking the proxy turns it off on Apply.
    o.chkProxy->setChecked(false);
    o.btnApply->click();
    EXPECT_FALSE(EffectiveWmpProxy().On);
    main.close();
}

TEST_F(OptionsTest, StartWithTheSystemWritesAndRemovesTheAutostartEntry)
{
    TfrmMain main;
    TfrmOptions &o = Open(main, 0);
    // The check box's text has its placeholder filled in.
    EXPECT_FALSE(o.chkAutoRun->text().contains("%s"));
    // Under the XDG_CONFIG_HOME set in SetUp, so the test touches no real autostart folder.
    const std::string entry = dir_ / "config/autostart/Orvane.desktop";
    o.chkAutoRun->setChecked(true);
    o.btnApply->click();
    ASSERT_TRUE(FileExists(entry));
    const std::string text = ReadFileBytes(entry);
    EXPECT_NE(text.find("[Desktop Entry]"), std::string::npos);
    // The Exec line quotes the program path.
    EXPECT_NE(text.find("Exec=\""), std::string::npos);
    o.close();
    Open(main);
    // Showing the dialog again reads the setting back from the existing entry.
    EXPECT_TRUE(o.chkAutoRun->isChecked());
    o.chkAutoRun->setChecked(false);
    o.btnApply->click();
    EXPECT_FALSE(FileExists(entry));
    main.close();
}

TEST_F(OptionsTest, CtrlKeysInTheMainAndListWindowsRunTheirActions)
{
    TfrmMain main;
    // Turning global hotkeys off leaves the windows' own Ctrl shortcuts working.
    main.SetHotkeysEnabled(false); // the keyboard shortcuts work regardless
    const int volume = main.Playback().Volume();
    main.Playback().SetVolume(50);
    Key(&main, QEvent::KeyPress, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_GT(main.Playback().Volume(), 50);
    const int up = main.Playback().Volume();
    // Ctrl + Alt + Up changes nothing: the shortcuts need Ctrl alone.
    Key(&main, QEvent::KeyPress, Qt::Key_Up, Qt::ControlModifier | Qt::AltModifier); // not exactly Ctrl
    EXPECT_EQ(main.Playback().Volume(), up);
    // Ctrl + Down in the play list window lowers the volume by the same step, back to 50.
    Key(main.PlayListWindow(), QEvent::KeyPress, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(main.Playback().Volume(), 50);
    EXPECT_EQ(main.ChannelCaption(0), "1");
    // Ctrl + Page Down in the list window moves the first channel's caption from "1" to "11".
    Key(main.PlayListWindow(), QEvent::KeyPress, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(main.ChannelCaption(0), "11");
    main.Playback().SetVolume(volume);
    main.close();
}

TEST_F(OptionsTest, WithoutX11HotkeysAreUnavailableSaidOnceAndTheRestWorks)
{
    // With no display the main window records why global hotkeys cannot work and reports no
    // clashes.
    TfrmMain main; // DISPLAY is not set in tests
    const std::string unavailable = main.HotkeysUnavailable();
    EXPECT_EQ(unavailable, "Global hotkeys are unavailable: no X11 display (DISPLAY is not set).");
    EXPECT_EQ(main.HotkeyReport(), "");
    TfrmOptions &o = Open(main, 5);
    EXPECT_EQ(o.lblHotkeysState->text().toStdString(), unavailable);
    // Applying registers again: the page still says it, no message box, the log has it once.
    o.seRetryNum->setValue(5);
    o.btnApply->click();
    EXPECT_TRUE(said_.empty());
    EXPECT_EQ(o.lblHotkeysState->text().toStdString(), unavailable);
    EXPECT_EQ(main.Settings().RetryNum, 5);
    std::string log;
    // Gathers every log in the program folder whose name ends in "E.log".
    for (const auto &entry : std::filesystem::directory_iterator(dir_.Path()))
        if (entry.path().string().ends_with("E.log"))
            log += ReadFileBytes(entry.path());
    size_t times = 0;
    // Counts each occurrence, starting the next search one character past the last match.
    for (size_t at = log.find("Global hotkeys are unavailable"); at != std::string::npos;
         at = log.find("Global hotkeys are unavailable", at + 1))
        ++times;
    EXPECT_EQ(times, 1u) << log;
    main.close();
}
