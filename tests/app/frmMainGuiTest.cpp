/*
 * Tests the main window against a fresh temporary program folder. Each test writes settings files
 * there, builds a TfrmMain, and checks what the window reads at start and what it leaves on disk
 * afterwards. The cases are: a first start from the shipped Orvane.ini, a read-only User.ini, an
 * auto-hidden start, the first clock tick, and the upgrade hand-over to a copied executable. SetUp
 * must point the global application path at the temporary folder before any window is built, and
 * TearDown puts the old path back.
 */
#include "appearance/MessageBoxes.h"
#include "core/GlobalUnit.h"
#include "app/frmMainU.h"
#include "appearance/MyScrollLabel.h"
#include "core/IniFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace {

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Kept so TearDown can restore the global path; otherwise later tests would resolve files
        // in a deleted folder.
        saved_ = AppPath();
        SetAppPath(dir_.Path());
    }
    void TearDown() override { SetAppPath(saved_); }
    TempDir dir_;
    std::string saved_;
};

} // namespace

TEST_F(MainWindowTest, FirstStartCopiesShippedSettingsAndCloseWritesEveryKey)
{
    // Only Orvane.ini exists here, so there is no User.ini yet and this run is a first start.
    WriteFileBytes(dir_ / "Orvane.ini", "[Options]\r\nRetryNum=7\r\n[Update]\r\nbin=1.2\r\n[Language]\r\nCurLng=chs\r\n");
    {
        // The window lives in its own scope so that it is destroyed, and its settings written,
        // before User.ini is read back.
        TfrmMain frmMain;
        EXPECT_EQ(frmMain.Settings().RetryNum, 7);
        EXPECT_EQ(CurLng(), "chs");
        frmMain.show();
        // The move to x = 40 is what the Left == 40 check reads back from the saved settings.
        frmMain.move(40, 50);
        frmMain.close();
    }
    IniFile user(dir_ / "User.ini");
    EXPECT_EQ(user.ReadString("Update", "bin", ""), "1.2");
    EXPECT_TRUE(user.ValueExists("Update", "data_chs"));
    EXPECT_EQ(user.ReadInteger("frmMain", "Left", -1), 40);
    EXPECT_EQ(user.ReadInteger("Options", "RetryNum", -1), 7);
    EXPECT_EQ(user.ReadString("Language", "CurLng", ""), "chs");
    // Close writes one Hotkeys key per hotkey and seven keys each to the frmPlayList and Player
    // sections.
    EXPECT_EQ(user.ReadSection("Hotkeys").size(), size_t(HotkeyCount));
    EXPECT_EQ(user.ReadSection("frmPlayList").size(), 7u);
    EXPECT_EQ(user.ReadSection("Player").size(), 7u);
    // The current language is global state, so it is put back to "eng" for later tests.
    SetCurLng("eng");
}

TEST_F(MainWindowTest, ReadOnlyUserIniIsLeftAsItIs)
{
    WriteFileBytes(dir_ / "Orvane.ini", "[Options]\r\nRetryNum=7\r\n");
    WriteFileBytes(dir_ / "User.ini", "[Options]\r\nRetryNum=5\r\n");
    // Mode 0444 makes the file read-only. RetryNum = 5 is still read over the shipped 7, and the
    // byte-for-byte comparison afterwards shows that closing left the file unchanged.
    chmod((dir_ / "User.ini").c_str(), 0444);
    {
        TfrmMain frmMain;
        EXPECT_EQ(frmMain.Settings().RetryNum, 5);
        frmMain.close();
    }
    EXPECT_EQ(ReadFileBytes(dir_ / "User.ini"), "[Options]\r\nRetryNum=5\r\n");
}

TEST_F(MainWindowTest, AutoHideStartsHiddenAndActivationBringsItBack)
{
    WriteFileBytes(dir_ / "User.ini", "[Options]\r\nAutoHide=1\r\n");
    // Only a skinned window can be shown.
    std::filesystem::create_directories(dir_ / "Skins");
    std::filesystem::copy(std::string(ORVANE_SOURCE_DIR) + "/data/Skins/default", dir_ / "Skins/default",
                          std::filesystem::copy_options::recursive);
    TfrmMain frmMain;
    // With AutoHide=1 the window reports that it should not show at start.
    EXPECT_FALSE(frmMain.ShowAtStart());
    frmMain.BringToFront();
    EXPECT_TRUE(frmMain.isVisible());
    frmMain.close();
}

TEST_F(MainWindowTest, FirstTickRunsAsSoonAsTheEventLoopDoes)
{
    TfrmMain frmMain;
    frmMain.show(); // the clock shows on a visible window only
    auto *clock = frmMain.findChild<TScrollLabel *>("slblClock");
    ASSERT_NE(clock, nullptr);
    // The caption is still empty here because the event loop has not run the first tick yet.
    EXPECT_TRUE(clock->Caption().isEmpty());
    QElapsedTimer waited;
    waited.start();
    // Events are processed in 10 ms slices for at most 2 s; the check below wants the first
    // caption well within 500 ms.
    while (clock->Caption().isEmpty() && waited.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Well before the one-second interval: the auto-play of the same tick
    // starts the stream without waiting for it.
    EXPECT_LT(waited.elapsed(), 500);
    // Five characters, such as "09:05".
    EXPECT_EQ(clock->Caption().size(), 5); // hh:nn
    frmMain.close();
}

TEST_F(MainWindowTest, LaunchUpgradeOffersTheCopysVersionAndHandsOverWithPidAndFolder)
{
    const std::string copy = dir_ / "temp/bin/orvane";
    WriteFileBytes(copy, std::string("#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/args.txt\"\nexit 0\n"
                                     "ORVANE_FILE_VERSION:2.3.4.5") + '\0' + "\n");
    chmod(copy.c_str(), 0755);
    std::vector<std::string> asked;
    bool answer = false;
    // The handler stands in for the dialog: it records "caption|text" and returns the current
    // answer, so the test can say No and then Yes.
    SetMessageBoxHandler([&](const std::string &caption, const std::string &text) {
        asked.push_back(caption + "|" + text);
        return answer;
    });
    TfrmMain frmMain;
    frmMain.show();

    frmMain.LaunchUpgrade(); // the user says No: nothing happens
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Information|Upgrade to the newer version : 2.3.4.5");
    EXPECT_TRUE(frmMain.isVisible());
    // No frmMain section means nothing was saved on the No answer.
    EXPECT_FALSE(IniFile(dir_ / "User.ini").SectionExists("frmMain"));

    answer = true;
    frmMain.LaunchUpgrade();
    EXPECT_FALSE(frmMain.isVisible());
    EXPECT_TRUE(IniFile(dir_ / "User.ini").SectionExists("frmMain")); // saved before the hand-over
    ASSERT_TRUE(WaitUntil([&] { return FileExists(dir_ / "temp/bin/args.txt"); }, 5000));
    // The script should receive this process's pid, then the program folder, separated by a space;
    // echo adds the newline.
    EXPECT_EQ(ReadFileBytes(dir_ / "temp/bin/args.txt"), std::to_string(getpid()) + " " + dir_.Path() + "\n");
    // Cleared so later tests are not answered by a lambda that refers to this test's locals.
    SetMessageBoxHandler(nullptr);
}
