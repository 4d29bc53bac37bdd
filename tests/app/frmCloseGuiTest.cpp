// The main window's close button with the close dialog: what the user
// chooses there decides between hiding to the tray and exiting, and is saved.

#include "core/GlobalUnit.h"
#include "app/frmCloseU.h"
#include "app/frmMainU.h"
#include "core/IniFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSystemTrayIcon>
#include <QTimer>

#include <filesystem>
#include <functional>

namespace {

// Runs the real main window from a temporary program folder that holds a copy of the default skin.
// TearDown puts back the previous path, so later tests see the original folder.
class CloseChoice : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = AppPath();
        SetAppPath(dir_.Path());
        std::filesystem::create_directories(dir_ / "Skins");
        std::filesystem::copy(std::string(ORVANE_SOURCE_DIR) + "/data/Skins/default", dir_ / "Skins/default",
                              std::filesystem::copy_options::recursive);
    }
    void TearDown() override { SetAppPath(saved_); }

    // Presses the close button and lets `answer` handle the dialog, if one comes.
    void CloseButton(TfrmMain &w, const std::function<void(TfrmClose &)> &answer)
    {
        // Queued before the close button is pressed, so it runs inside the event loop of the modal
        // dialog. When no dialog appears it does nothing, and asked_ stays false.
        QTimer::singleShot(0, [&] {
            if (auto *dialog = qobject_cast<TfrmClose *>(QApplication::activeModalWidget())) {
                asked_ = true;
                answer(*dialog);
            }
        });
        w.CloseButton();
        // Lets the hide or the shutdown that follows the dialog finish before anything is checked.
        PumpEvents(10);
    }
    static void Press(TfrmClose &d, const char *button) { d.findChild<QAbstractButton *>(button)->click(); }
    // Opens the file anew on each call, so it sees what was written to disk; "absent" marks a key
    // that was never written.
    std::string Saved(const char *key) { return IniFile(dir_ / "User.ini").ReadString("Options", key, "absent"); }

    TempDir dir_;
    std::string saved_;
    bool asked_ = false;
};

} // namespace

TEST_F(CloseChoice, ExitChosenInTheDialogEndsTheProgramAndIsRemembered)
{
    // An empty User.ini gives the default settings, so the dialog opens with minimise selected and
    // the box ticked.
    WriteFileBytes(dir_ / "User.ini", "");
    TfrmMain w;
    w.show();
    CloseButton(w, [](TfrmClose &d) {
        EXPECT_TRUE(d.findChild<QRadioButton *>("rbMinimize")->isChecked()); // from CloseToTray
        EXPECT_TRUE(d.findChild<QCheckBox *>("ckbNotShow")->isChecked());
        Press(d, "rbExit");
        Press(d, "btnOK");
    });
    EXPECT_TRUE(asked_);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.TrayIcon()->isVisible()); // the shutdown ran
    EXPECT_EQ(Saved("NotShowCloseForm"), "1");
    EXPECT_EQ(Saved("CloseToTray"), "0");
}

TEST_F(CloseChoice, CancelledDialogChangesNothingAndHidesToTheTray)
{
    WriteFileBytes(dir_ / "User.ini", "");
    TfrmMain w;
    w.show();
    CloseButton(w, [](TfrmClose &d) {
        Press(d, "rbExit");
        Press(d, "btnCancel");
    });
    EXPECT_TRUE(asked_);
    EXPECT_TRUE(w.isMinimized()); // no tray offscreen: minimised, never gone
    EXPECT_TRUE(w.TrayIcon()->isVisible());
    EXPECT_FALSE(w.Settings().NotShowCloseForm);
    EXPECT_TRUE(w.Settings().CloseToTray);
    w.close();
    EXPECT_EQ(Saved("NotShowCloseForm"), "0");
    EXPECT_EQ(Saved("CloseToTray"), "absent"); // the default is not written
}

TEST_F(CloseChoice, HidingToTheTrayWithoutAskingSwitchesTheTrayIconOn)
{
    // With the dialog turned off, the stored choice of hiding to the tray applies at once. The
    // icon is shown even though the file switched it off, and closing saves it as on.
    WriteFileBytes(dir_ / "User.ini", "[Options]\r\nNotShowCloseForm=1\r\nTrayIconVisible=0\r\n");
    TfrmMain w;
    w.show();
    EXPECT_FALSE(w.TrayIcon()->isVisible());
    CloseButton(w, [](TfrmClose &) {});
    EXPECT_FALSE(asked_);
    EXPECT_TRUE(w.isMinimized()); // no tray offscreen: minimised, never gone
    EXPECT_TRUE(w.TrayIcon()->isVisible());
    w.close();
    EXPECT_EQ(Saved("TrayIconVisible"), "1");
}
