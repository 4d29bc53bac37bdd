// The skinned main window offscreen: its buttons, hints, volume and balance
// sliders, channel pages, skins menu, tray icon and drops, with the shipped
// skins, the shipped English station data and the station list window.

#include "appearance/MessageBoxes.h"
#include "core/GlobalUnit.h"
#include "app/frmMainU.h"
#include "app/frmOpenUrlU.h"
#include "listwindow/MyListBox.h"
#include "listwindow/frmPlayListU.h"
#include "appearance/LanguageU.h"
#include "appearance/MyScrollLabel.h"
#include "core/IniFile.h"
#include "stations/RadioTextDB.h"
#include "Peers.h"
#include "ProgramFolderTest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QPushButton>
#include <QGuiApplication>
#include <QScreen>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrl>

#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Copies the shipped default and Amber skins and the English station data into the test's program
// folder, so each window reads only these copies.
class MainFace : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        fs::create_directories(dir_ / "Skins");
        for (const char *skin : {"default", "Amber"})
            fs::copy(std::string(ORVANE_SOURCE_DIR) + "/data/Skins/" + skin, dir_ / "Skins/" + skin,
                     fs::copy_options::recursive);
        fs::copy(std::string(ORVANE_SOURCE_DIR) + "/data/Data/eng", DataPath(), fs::copy_options::recursive);
    }

    // User.ini is written before the window is built, because the window takes its skin, channels,
    // options and positions from it while starting.
    std::unique_ptr<TfrmMain> Open(const std::string &userIni)
    {
        WriteFileBytes(dir_ / "User.ini", userIni);
        auto w = std::make_unique<TfrmMain>();
        w->show();
        return w;
    }
    // Middle of a skin slot's rectangle, in window coordinates. For example, Left 10, Right 30,
    // Top 4, Bottom 14 gives (20, 9).
    static QPoint Centre(const TfrmMain &w, int slot)
    {
        const TSkinRect &r = w.Skin().Ini().MainSlots[slot];
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    // Sends a left-button event synchronously, at a point local to `w` together with its global
    // position. Press and move say the left button is held; release says none is.
    static void Mouse(QWidget &w, QEvent::Type type, QPoint at, Qt::MouseButtons held)
    {
        QMouseEvent e(type, QPointF(at), w.mapToGlobal(QPointF(at)), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(&w, &e);
    }
    static void Press(QWidget &w, QPoint at) { Mouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton); }
    static void MoveTo(QWidget &w, QPoint at) { Mouse(w, QEvent::MouseMove, at, Qt::LeftButton); }
    static void Release(QWidget &w, QPoint at) { Mouse(w, QEvent::MouseButtonRelease, at, Qt::NoButton); }
    // Press and release at the same centre make one click on the slot.
    static void Click(TfrmMain &w, int slot)
    {
        Press(w, Centre(w, slot));
        Release(w, Centre(w, slot));
    }
    static TScrollLabel *Label(TfrmMain &w, const char *name) { return w.findChild<TScrollLabel *>(name); }
    static std::string Caption(TfrmMain &w, const char *name) { return Label(w, name)->Caption().toStdString(); }
    // Appends a station record with this id, the name "Station <id>", format "2" and the given
    // address to the radio table, so channels can play it.
    void AddUserStation(int id, const std::string &address)
    {
        TRadioTable t;
        t.SelectById(id);
        ASSERT_TRUE(t.Open());
        t.ClearFields();
        t.VID = std::to_string(id);
        t.VRadioName = "Station " + t.VID;
        t.VFormat = "2";
        t.VStreamURL = address;
        ASSERT_TRUE(t.AppendRecord());
        t.Close();
    }
    // A loopback port found free, so the address has no server behind it and a play never gets a
    // stream.
    static std::string DeadAddress() { return "http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/x.mp3"; }

    static TPlayListWindow &List(TfrmMain &w) { return *w.PlayListWindow(); }

};

} // namespace

// Size and mask both come from the chosen skin, Amber here, and the mask colour at the corner is
// cut out of the window.
TEST_F(MainFace, TakesTheSkinsSizeAndOutline)
{
    auto w = Open("[Skin]\r\nSkinName=Amber\r\n");
    ASSERT_TRUE(w->SkinLoaded());
    EXPECT_EQ(w->Skin().SkinName(), "Amber");
    EXPECT_EQ(w->size(), w->Skin().MainFace().size());
    EXPECT_EQ(w->mask(), w->Skin().MainOutline());
    EXPECT_FALSE(w->mask().contains(QPoint(0, 0))); // the mask colour is cut at the corner
}

// The pressed face shows while the button is held. Moving off the button cancels the press
// (PressedSlot -1), so the release runs nothing. Only a press and release on the button runs stop.
TEST_F(MainFace, PressedButtonShowsThePressedFaceUntilReleased)
{
    auto w = Open("");
    const QPoint stop = Centre(*w, msStop);
    const QRgb idle = w->Skin().MainFace().pixel(stop), down = w->Skin().MainFaceDown().pixel(stop);
    ASSERT_NE(idle, down);
    Press(*w, stop);
    EXPECT_EQ(w->grab().toImage().pixel(stop), down);
    MoveTo(*w, QPoint(2, 60)); // leaving the button lets it go
    EXPECT_EQ(w->Face().PressedSlot, -1);
    EXPECT_EQ(w->grab().toImage().pixel(stop), idle);
    Release(*w, QPoint(2, 60));
    EXPECT_EQ(Caption(*w, "slblState"), ""); // no stop ran
    Click(*w, msStop);
    EXPECT_EQ(Caption(*w, "slblState"), "Stopped");
}

// Each case clicks one slot and checks the effect. A slot listed twice toggles, so the second case
// checks that the first was undone.
TEST_F(MainFace, ButtonsRunTheirActions)
{
    auto w = Open("[Player]\r\nVolume=50\r\n");
    TPlaybackController &playback = w->Playback();
    const int step = w->Skin().Ini().VolumeStep(); // the default skin has 50 steps
    ASSERT_EQ(step, 2);

    struct {
        int slot;
        std::function<bool()> done;
    } cases[] = {
        {msMute, [&] { return playback.Muted(); }},
        {msMute, [&] { return !playback.Muted(); }},
        {msAddVolume, [&] { return playback.Volume() == 52; }},
        {msDecVolume, [&] { return playback.Volume() == 50; }},
        {msPageDown, [&] { return w->ChannelCaption(0) == "11" && w->ChannelCaption(9) == "20"; }},
        {msPageUp, [&] { return w->ChannelCaption(0) == "1"; }},
        {msMP3, [&] { return !List(*w).IsRadioMode(); }},
        {msMP3, [&] { return List(*w).IsRadioMode(); }},
        {msPlayListFormShow, [&] { return !List(*w).ListVisible(); }},
        {msPlayListFormShow, [&] { return List(*w).ListVisible(); }},
        // No tray here to hide in: the window minimises, taking the list along.
        {msHide, [&] { return w->isMinimized() && !List(*w).ListVisible(); }},
    };
    for (const auto &c : cases) {
        Click(*w, c.slot);
        // A failure names the slot's key.
        EXPECT_TRUE(c.done()) << MainSlotKeys[c.slot];
    }
}

// Channel 1's hint is the text after the dash in its setting; msMulti has no hint.
TEST_F(MainFace, HintsFollowTheState)
{
    auto w = Open("[Channel]\r\n1=100001-Jazz FM\r\n");
    const std::pair<int, std::string> hints[] = {
        {msNum1, "Jazz FM"},       {msPageUp, "Page Up Radio"}, {msClose, "Exit Orvane"},
        {msAbout, "About Orvane"}, {msMute, "Mute"},            {msPlayListFormShow, "Hide PlayList"},
        {msMP3, "Switch to Music Mode"}, {msRecord, "Start Record"}, {msMulti, ""},
    };
    for (const auto &[slot, hint] : hints)
        EXPECT_EQ(w->SlotHint(slot), hint) << MainSlotKeys[slot];

    // Mute on, list hidden and music mode swap the three hints, and in music mode a channel button
    // has no hint at all.
    w->nMuteClick();
    List(*w).SetListVisible(false);
    List(*w).SetRadioMode(false);
    EXPECT_EQ(w->SlotHint(msMute), "Cancel Mute");
    EXPECT_EQ(w->SlotHint(msPlayListFormShow), "Show PlayList");
    EXPECT_EQ(w->SlotHint(msMP3), "Switch to Radio Mode");
    EXPECT_EQ(w->SlotHint(msNum1), ""); // music mode: channels are list entries

    // The window's hint follows the mouse: a track, a button, nothing.
    List(*w).SetRadioMode(true);
    const TSkinRect &volume = w->Skin().Ini().Bars[skVolume].BoundsRect;
    MoveTo(*w, QPoint(volume.Left + 3, volume.Top + 3));
    EXPECT_EQ(w->toolTip().toStdString(), "Volume Tune");
    MoveTo(*w, Centre(*w, msNum1));
    EXPECT_EQ(w->toolTip().toStdString(), "Jazz FM");
    MoveTo(*w, QPoint(w->width() / 2, 3));
    EXPECT_EQ(w->toolTip().toStdString(), "");
}

// Holding volume up swaps the radio name for the volume label and repeats the step. After 450 ms,
// at least three repeats take 50 to 56 or more.
TEST_F(MainFace, HeldVolumeButtonRepeatsAndShowsTheVolume)
{
    auto w = Open("[Player]\r\nVolume=50\r\n");
    TPlaybackController &playback = w->Playback();
    Press(*w, Centre(*w, msAddVolume));
    EXPECT_TRUE(Label(*w, "slblVolume")->isVisibleTo(w.get()));
    EXPECT_FALSE(Label(*w, "slblRadioName")->isVisibleTo(w.get()));
    PumpEvents(450);
    const int held = playback.Volume();
    EXPECT_GE(held, 56); // a step every 100 ms
    EXPECT_EQ(Caption(*w, "slblVolume"), "Volume:" + std::to_string(held) + "%");
    Release(*w, Centre(*w, msAddVolume));
    // The release runs one more step of 2, and no repeat follows it.
    EXPECT_EQ(playback.Volume(), held + 2); // the release is one more press
    EXPECT_FALSE(Label(*w, "slblVolume")->isVisibleTo(w.get()));
    PumpEvents(250);
    EXPECT_EQ(playback.Volume(), held + 2);

    // Clamped at both ends.
    playback.SetVolume(99);
    w->nIncVolClick();
    EXPECT_EQ(playback.Volume(), 100);
    w->nIncVolClick();
    EXPECT_EQ(playback.Volume(), 100);
    playback.SetVolume(1);
    w->nDecVolClick();
    EXPECT_EQ(playback.Volume(), 0);
}

// The thumb's travel is the track width minus the thumb width. With an even travel, for example
// 40, the middle is pixel 20 and reads Center.
TEST_F(MainFace, BalanceThumbAtTheMiddleIsCentreAndAPixelLeftIsLeft)
{
    auto w = Open("");
    TPlaybackController &playback = w->Playback();
    const TSkinSlider &slider = w->Face().Sliders[skBalance];
    const TSkinRect thumb = slider.Thumb();
    const int range = slider.Track().Width() - thumb.Width();
    ASSERT_EQ(range % 2, 0) << "the middle is a pixel";
    const QPoint grab(thumb.Left + thumb.Width() / 2, (thumb.Top + thumb.Bottom) / 2);

    Press(*w, grab);
    EXPECT_EQ(Caption(*w, "slblVolume"), "Equation:Center");
    MoveTo(*w, grab - QPoint(1, 0));
    // One pixel left puts the thumb at 19 of 40: (0.5 - 19/40) * 200 = 5, shown as "5%Left", with
    // the balance at -5.
    const int v = static_cast<int>(std::lrint((0.5 - (range / 2 - 1) / double(range)) * 200));
    EXPECT_EQ(Caption(*w, "slblVolume"), "Equation:" + std::to_string(v) + "%Left");
    EXPECT_EQ(playback.Balance(), -v);
    // A whole travel to the right of the middle goes past the end and clamps at 100% right.
    MoveTo(*w, grab + QPoint(range, 0)); // clamped at the right end
    EXPECT_EQ(Caption(*w, "slblVolume"), "Equation:100%Right");
    EXPECT_EQ(playback.Balance(), 100);
    Release(*w, grab + QPoint(range, 0));
    EXPECT_FALSE(Label(*w, "slblVolume")->isVisibleTo(w.get()));

    // A press on the volume track puts the thumb under the pointer at once.
    const TSkinRect &track = w->Face().Sliders[skVolume].Track();
    Press(*w, QPoint(track.Left + 1, (track.Top + track.Bottom) / 2));
    Release(*w, QPoint(track.Left + 1, (track.Top + track.Bottom) / 2));
    EXPECT_EQ(playback.Volume(), 0);
}

// Each setting splits at its first dash. "100001-Jazz - FM" gives tag 100001 and hint "Jazz - FM".
// "abc-Bad" gives tag 0 and hint "Bad". "123" gives tag 123 and no hint. Channel 4 has no setting
// and reads 0.
TEST_F(MainFace, ChannelPagesReadTheirStationsFromTheSettings)
{
    auto w = Open("[Channel]\r\n1=100001-Jazz - FM\r\n2=abc-Bad\r\n3=123\r\n11=5-Eleven\r\n");
    EXPECT_EQ(w->ChannelTag(0), 100001);
    EXPECT_EQ(w->ChannelHint(0), "Jazz - FM");
    EXPECT_EQ(w->ChannelTag(1), 0);
    EXPECT_EQ(w->ChannelHint(1), "Bad");
    EXPECT_EQ(w->ChannelTag(2), 123);
    EXPECT_EQ(w->ChannelHint(2), "");
    EXPECT_EQ(w->ChannelTag(3), 0);

    // Page up on the first page stays there.
    w->PageUp(); // page 1 stays
    EXPECT_EQ(w->ChannelCaption(0), "1");
    w->PageDown();
    EXPECT_EQ(w->ChannelCaption(0), "11");
    EXPECT_EQ(w->ChannelTag(0), 5);
    EXPECT_EQ(w->ChannelHint(0), "Eleven");
    // Twenty page-downs stop at the ninth and last page.
    for (int i = 0; i < 20; ++i)
        w->PageDown();
    EXPECT_EQ(w->ChannelCaption(0), "81"); // the last page: 81 to 90
    EXPECT_EQ(w->ChannelCaption(9), "90");
}

// Without channel settings, channel n plays the channel group's station at index n - 1 in the
// shipped tree. Channel 11, for example, is index 10.
TEST_F(MainFace, WithoutChannelSettingsEachPageShowsItsOwnStationsOfTheTreesChannels)
{
    auto w = Open("");
    const TChannelStation first = List(*w).ChannelStation(0), tenth = List(*w).ChannelStation(9);
    ASSERT_GT(first.ID, 0); // the shipped tree has a channels group
    EXPECT_EQ(w->ChannelTag(0), first.ID);
    EXPECT_EQ(w->ChannelHint(9), tenth.Name);
    for (int page = 11; page <= 21; page += 10) {
        w->PageDown();
        ASSERT_EQ(w->ChannelCaption(0), std::to_string(page));
        for (int i = 0; i < 10; ++i) {
            const TChannelStation expected = List(*w).ChannelStation(page - 1 + i); // none past the group's end
            EXPECT_EQ(w->ChannelTag(i), expected.ID) << "channel " << page + i;
            EXPECT_EQ(w->ChannelHint(i), expected.Name) << "channel " << page + i;
            if (expected.ID != 0) {
                // A station found on a later page differs from the one at the same place on page
                // 1, so pages do not repeat the first ten.
                EXPECT_NE(expected.ID, List(*w).ChannelStation(i).ID);
            }
        }
    }
    // Two page-ups return from page 3 to page 1.
    w->PageUp();
    w->PageUp();
    EXPECT_EQ(w->ChannelTag(0), first.ID);
}

// After one page-down, the second button (msNum1 + 1) is channel 12. It plays the user station
// with the dead address, and stopping lets the next part start clean.
TEST_F(MainFace, ChannelPlaysItsStationInRadioModeAndAListEntryInMusicMode)
{
    const std::string address = DeadAddress();
    AddUserStation(100001, address);
    auto w = Open("[Channel]\r\n12=100001-Mine\r\n");
    TPlaybackController &playback = w->Playback();
    w->PageDown();
    Click(*w, msNum1 + 1); // channel 12
    EXPECT_EQ(playback.CurPlayID(), 100001);
    ASSERT_EQ(playback.Addresses().size(), 1u);
    EXPECT_EQ(playback.Addresses()[0], address);
    playback.StopPlaying();

    List(*w).SetRadioMode(false);
    // In music mode, button 1 on page 2 means entry 12. The empty list has none, so the current
    // play id keeps its radio value.
    w->PlayChannel(1);
    EXPECT_EQ(playback.CurPlayID(), 100001); // the music list has no entry 12: nothing plays

    // Twelve files make entry 12 exist: it plays files[11], and the id -1 marks music.
    std::vector<std::string> files;
    for (int i = 1; i <= 12; ++i) {
        files.push_back(dir_ / ("music/" + std::to_string(i) + ".mp3"));
        WriteFileBytes(files.back(), "not really music");
    }
    ASSERT_EQ(w->PlayListWindow()->MusicList().AddFiles(files), 12);
    w->PlayChannel(1);
    EXPECT_EQ(playback.CurPlayID(), -1);
    ASSERT_EQ(playback.Addresses().size(), 1u);
    EXPECT_EQ(playback.Addresses()[0], files[11]);
    playback.StopPlaying();
}

// The Broken skin folder has an ini with an empty Skin section. It is listed like the others, and
// a failure only shows when it is chosen.
TEST_F(MainFace, SkinsMenuListsCheckedSkinsAndSwitches)
{
    fs::create_directories(dir_ / "Skins/Broken");
    WriteFileBytes(dir_ / "Skins/Broken/skin.ini", "[Skin]\r\n");
    auto w = Open("");
    auto entries = [&] {
        // The menu is refilled on aboutToShow, so the helper emits that signal before reading the
        // entries.
        Q_EMIT w->MainMenu()->aboutToShow();
        std::vector<std::string> out;
        for (QAction *a : w->MainMenu()->findChild<QMenu *>("nSkins")->actions())
            out.push_back(a->isSeparator() ? "-" : (a->isChecked() ? "*" : "") + a->text().toStdString());
        return out;
    };
    auto choose = [&](const char *name) {
        for (QAction *a : w->MainMenu()->findChild<QMenu *>("nSkins")->actions())
            if (a->text() == name)
                a->trigger();
        // Gives the skin switch's queued work 20 ms to run before the checks.
        PumpEvents(20);
    };
    EXPECT_EQ(entries(), (std::vector<std::string>{"Amber", "Broken", "*default", "-", "<< Get more skins! >>"}));

    choose("Amber");
    EXPECT_EQ(w->Skin().SkinName(), "Amber");
    EXPECT_EQ(w->size(), QImage(QString::fromStdString(dir_ / "Skins/Amber/main.png")).size());
    EXPECT_EQ(entries()[0], "*Amber");

    // The list window takes the new skin with the main window.
    EXPECT_EQ(w->PlayListWindow()->grab().toImage().pixelColor(30, 8),
              QImage(QString::fromStdString(dir_ / "Skins/Amber/playlist.png")).pixelColor(30, 8));
    // The station tree's base colour comes from the new skin's tree colour.
    const QWidget *tree = w->PlayListWindow()->findChild<QWidget *>("rtvRadio");
    EXPECT_EQ(tree->palette().color(QPalette::Base), ToQColor(w->Skin().Ini().Tree.Color));

    std::vector<std::string> told;
    // Collects the message the broken skin raises.
    SetMessageBoxHandler([&](const std::string &, const std::string &text) {
        told.push_back(text);
        return true;
    });
    choose("Broken"); // said so; the look and the choice stay Amber
    SetMessageBoxHandler(nullptr);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("Skins/Broken/"), std::string::npos) << told[0];
    EXPECT_EQ(w->Skin().SkinName(), "Amber");
    EXPECT_EQ(w->size(), QImage(QString::fromStdString(dir_ / "Skins/Amber/main.png")).size());
    // Closing saves the skin that is in use, Amber, not the one that failed.
    w->close();
    EXPECT_EQ(IniFile(dir_ / "User.ini").ReadString("Skin", "SkinName", ""), "Amber");
}

// With every skin folder removed, the built-in face matches the shipped default's size. The user's
// saved skin name and list visibility still come through a close unchanged.
TEST_F(MainFace, WithoutAnySkinTheBuiltInFaceShowsAndTheUsersChoicesAreKept)
{
    const QImage shipped(QString::fromStdString(std::string(ORVANE_SOURCE_DIR) + "/data/Skins/default/main.png"));
    fs::remove_all(dir_ / "Skins");
    WriteFileBytes(dir_ / "User.ini", "[Skin]\r\nSkinName=Amber\r\n[frmPlayList]\r\nVisible=1\r\n");
    {
        TfrmMain w;
        EXPECT_TRUE(w.SkinLoaded());
        ASSERT_TRUE(w.ShowAtStart());
        w.show();
        EXPECT_EQ(w.size(), shipped.size());
        EXPECT_TRUE(w.PlayListWindow()->ListVisible());
        w.close();
    }
    IniFile user(dir_ / "User.ini");
    EXPECT_EQ(user.ReadString("Skin", "SkinName", ""), "Amber");
    EXPECT_TRUE(user.ReadBool("frmPlayList", "Visible", false));
}

// After the switch, the state caption shows string 34 from the Chinese file and the list window
// takes its title from there. Switching back gives English again.
TEST_F(MainFace, ALanguageSwitchSaysTheStateAndTitlesInTheNewLanguage)
{
    fs::copy(std::string(ORVANE_SOURCE_DIR) + "/data/Language", dir_ / "Language", fs::copy_options::recursive);
    auto w = Open("");
    w->ShowPlayState(1);
    w->SetStateText(Msg(34));
    ASSERT_EQ(Caption(*w, "slblState"), "Playing");
    ASSERT_TRUE(SwitchLanguage("chs"));
    EXPECT_EQ(Caption(*w, "slblState"), TLanguageSection(LanguageFileName("chs"), "Strings").Text("34").value());
    EXPECT_EQ(w->PlayListWindow()->windowTitle().toStdString(),
              TLanguageSection(LanguageFileName("chs"), "frmPlayList").Text("frmPlayList").value());
    SwitchLanguage("eng");
    EXPECT_EQ(Caption(*w, "slblState"), "Playing");
}

// Saved places off every screen are pulled onto the available area. A list window with no saved
// place docks right beside the main window: its left edge is the main window's right edge plus
// one.
TEST_F(MainFace, SavedPlacesOffEveryScreenComeBackOnScreen)
{
    auto w = Open("[frmMain]\r\nLeft=5000\r\nTop=-3000\r\n[frmPlayList]\r\nLeft=-4000\r\nTop=200\r\n");
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(w->geometry())) << w->x() << "," << w->y();
    EXPECT_TRUE(screen.intersects(w->PlayListWindow()->geometry()));
    w->close();

    // The list window docked beside it comes back with it, still beside it.
    auto docked = Open("[frmMain]\r\nLeft=5000\r\nTop=100\r\n");
    const QRect main = docked->geometry(), list = docked->PlayListWindow()->geometry();
    EXPECT_TRUE(screen.contains(main.topLeft()));
    EXPECT_TRUE(screen.contains(list.topLeft()));
    EXPECT_FALSE(main.intersects(list));
    EXPECT_EQ(list.left(), main.right() + 1);
}

// The offscreen platform has no tray, so closing to the tray minimises the window and hides the
// list. Showing brings both back, and the saved visibility stays true because the user never hid
// the list.
TEST_F(MainFace, ClosingToTheTrayWithoutATrayMinimisesAndTheListComesBackWithTheWindow)
{
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()); // offscreen: no tray host
    auto w = Open("[Options]\r\nCloseToTray=1\r\nNotShowCloseForm=1\r\n");
    ASSERT_TRUE(List(*w).ListVisible());
    Click(*w, msClose);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->isMinimized());
    EXPECT_FALSE(List(*w).ListVisible());
    w->nShowClick();
    EXPECT_FALSE(w->isMinimized());
    EXPECT_TRUE(List(*w).ListVisible());
    w->close();
    EXPECT_TRUE(IniFile(dir_ / "User.ini").ReadBool("frmPlayList", "Visible", false));
}

// Hiding the window hides the list with it, but the saved visibility stays true for the next
// start.
TEST_F(MainFace, HidingKeepsTheListsVisibilityForTheNextStart)
{
    auto w = Open("");
    ASSERT_TRUE(List(*w).ListVisible());
    w->hide();
    EXPECT_FALSE(List(*w).ListVisible());
    w->close();
    EXPECT_TRUE(IniFile(dir_ / "User.ini").ReadBool("frmPlayList", "Visible", false));
}

// The face gets the press and the label gets the release. A later move with no button held must
// not drag the window.
TEST_F(MainFace, ClickingTheNameDoesNotLeaveTheWindowFollowingThePointer)
{
    auto w = Open("");
    auto *name = Label(*w, "slblRadioName");
    const QPoint on = name->geometry().center();
    Press(*w, on);                  // the face takes the press...
    Release(*name, on - name->pos()); // ...the label the release
    const QPoint before = w->pos();
    Mouse(*w, QEvent::MouseMove, on + QPoint(30, 20), Qt::NoButton);
    EXPECT_EQ(w->pos(), before);
}

// Going from music back to radio mode stops the music: the id becomes 0, no address is left and
// the state shows Stopped.
TEST_F(MainFace, LeavingMusicModeStopsTheMusicAndTheNextStartPlaysNoMusicInRadioMode)
{
    const std::string song = dir_ / "music/song.mp3";
    WriteFileBytes(song, "not really music");
    auto w = Open("");
    TPlaybackController &playback = w->Playback();
    w->PlayFilesAsMusic({song});
    ASSERT_EQ(playback.CurPlayID(), -1);
    Click(*w, msMP3); // back to radio mode
    EXPECT_TRUE(List(*w).IsRadioMode());
    EXPECT_EQ(playback.CurPlayID(), 0);
    EXPECT_TRUE(playback.Addresses().empty());
    EXPECT_EQ(Caption(*w, "slblState"), "Stopped");
    w->close();

    // A run saved before in music mode but radio mode shown.
    WriteFileBytes(dir_ / "User.ini", "[Player]\r\nCurPlayID=-1\r\n[frmPlayList]\r\nTreeVisible=1\r\n");
    TfrmMain again;
    EXPECT_EQ(again.Playback().CurPlayID(), 0);
}

// With animation on, activating the tray changes the icon until it is deactivated. With animation
// off, activating never starts it.
TEST_F(MainFace, TrayIconAnimatesOnlyWhileActiveWithAnimationOn)
{
    auto w = Open("[Options]\r\nEnabledAnimate=1\r\n");
    const qint64 still = w->TrayIcon()->icon().cacheKey();
    w->SetTrayActive(true, 100);
    EXPECT_TRUE(w->TrayAnimating());
    EXPECT_TRUE(WaitUntil([&] {
        PumpEvents(20);
        return w->TrayIcon()->icon().cacheKey() != still;
    }, 2000));
    w->SetTrayActive(false, 0);
    EXPECT_FALSE(w->TrayAnimating());

    w->SetTrayAnimation(false);
    w->SetTrayActive(true, 100);
    EXPECT_FALSE(w->TrayAnimating());
}

TEST_F(MainFace, TrayClickWaitsForADoubleClickBeforeTheStationMenu)
{
    auto w = Open("[Options]\r\nTrayClickTree=1\r\n");
    w->hide();
    // A double click arriving within the double-click interval cancels the single click's station
    // menu and shows the window instead.
    Q_EMIT w->TrayIcon()->activated(QSystemTrayIcon::Trigger);
    Q_EMIT w->TrayIcon()->activated(QSystemTrayIcon::DoubleClick);
    PumpEvents(QApplication::doubleClickInterval() + 200);
    QMenu *menu = w->findChild<QMenu *>("pmTreeMenu");
    EXPECT_FALSE(menu->isVisible());
    EXPECT_TRUE(w->isVisible());

    // A single click opens the menu only once the double-click interval has passed with no second
    // click.
    Q_EMIT w->TrayIcon()->activated(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(menu->isVisible());
    PumpEvents(QApplication::doubleClickInterval() + 200);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_FALSE(menu->actions().isEmpty()); // the shipped tree's groups
    menu->close();
}

TEST_F(MainFace, DroppedLinksPlayAsAddressesAndDroppedFilesAsMusic)
{
    auto w = Open("");
    TPlaybackController &playback = w->Playback();
    auto drop = [&](const QList<QUrl> &urls) {
        QMimeData data;
        data.setUrls(urls);
        w->DropItem(data);
    };
    drop({QUrl::fromLocalFile(QString::fromStdString(dir_ / "stations.ZIP"))});
    // A link no player can be told from is offered in the open-location
    // dialog: cancelled, nothing plays; taken with a format, it plays so.
    const std::string page = "http://127.0.0.1:9/page.html";
    std::string offered;
    // The zero timer runs inside the modal dialog's own event loop, after the drop has opened the
    // dialog. It records the address offered, then cancels for a negative format or picks that
    // format and confirms. `format` is copied because the timer fires after `answer` has returned.
    auto answer = [&](int format) {
        QTimer::singleShot(0, [&, format] {
            auto *dialog = qobject_cast<TfrmOpenUrl *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            offered = dialog->Url();
            if (format < 0)
                return dialog->btnCancel->click();
            dialog->rgFormatItems->button(format)->click();
            dialog->btnOk->click();
        });
    };
    answer(-1);
    drop({QUrl(QString::fromStdString(page))});
    EXPECT_EQ(offered, page);
    EXPECT_TRUE(playback.Addresses().empty());
    offered.clear();
    answer(2);
    drop({QUrl(QString::fromStdString(page))});
    EXPECT_EQ(offered, page);
    EXPECT_EQ(playback.Addresses(), std::vector<std::string>{page});
    // The player kind is the chosen format as a character.
    EXPECT_EQ(playback.PlayerKind(), '2');
    playback.StopPlaying();

    const std::string link = DeadAddress();
    // When a local file and a link are dropped together, the link plays as a radio address with id
    // 0.
    drop({QUrl::fromLocalFile("/tmp/a.mp3"), QUrl(QString::fromStdString(link))});
    ASSERT_EQ(playback.Addresses().size(), 1u);
    EXPECT_EQ(playback.Addresses()[0], link);
    EXPECT_EQ(playback.CurPlayID(), 0);
    playback.StopPlaying();

    // Files: music mode, a list of just these files, the first one playing.
    const std::string one = dir_ / "drop/one.mp3", two = dir_ / "drop/two.wma";
    WriteFileBytes(one, "x");
    WriteFileBytes(two, "x");
    drop({QUrl::fromLocalFile(QString::fromStdString(one)), QUrl::fromLocalFile(QString::fromStdString(two))});
    EXPECT_FALSE(List(*w).IsRadioMode());
    EXPECT_EQ(w->PlayListWindow()->MusicList().List().Entries(), (std::vector<std::string>{one, two}));
    EXPECT_EQ(playback.CurPlayID(), -1);
    ASSERT_EQ(playback.Addresses().size(), 1u);
    EXPECT_EQ(playback.Addresses()[0], one);
    playback.StopPlaying();
}
