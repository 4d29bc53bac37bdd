// Set Channel from the station list window puts a station on a channel
// button of the main window.

#include "app/frmMainU.h"
#include "core/GlobalUnit.h"
#include "core/IniFile.h"
#include "listwindow/frmPlayListU.h"
#include "listwindow/frmSetChannelU.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

class MainWindowChannels : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = AppPath();
        SetAppPath(dir_.Path());
    }
    void TearDown() override { SetAppPath(saved_); }
    TempDir dir_;
    std::string saved_;
};

} // namespace

TEST_F(MainWindowChannels, SetChannelWritesTheChannelListAndTheButtonsFollow)
{
    TfrmMain frmMain;
    ASSERT_EQ(frmMain.ChannelCaption(2), "3");
    TfrmSetChannel &dialog = frmMain.PlayListWindow()->SetChannelDialog();
    dialog.Open("100001-My Station");
    dialog.NumCmb->setCurrentIndex(2);
    dialog.btnSet->click();
    IniFile user(UserIniFileName());
    EXPECT_EQ(user.ReadString("Channel", "3", ""), "100001-My Station");
    EXPECT_EQ(user.ReadInteger("Channel", "LastNum", -1), 2);
    EXPECT_EQ(frmMain.ChannelTag(2), 100001);
    EXPECT_EQ(frmMain.ChannelHint(2), "My Station");
    // With a list of its own the other buttons hold nothing.
    EXPECT_EQ(frmMain.ChannelTag(0), 0);

    dialog.NewEdit->setText("100002-Second");
    dialog.btnSet->click(); // channel 4, the next one
    EXPECT_EQ(frmMain.ChannelTag(3), 100002);
    EXPECT_EQ(frmMain.ChannelHint(3), "Second");
    frmMain.close();
}
