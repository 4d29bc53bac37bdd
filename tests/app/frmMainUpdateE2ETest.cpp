// The main window and an update server on loopback: a start without station
// data fetches them and reloads the tree, the first periodic check fills the
// info bar, and "&Update Data..." says that the data are current. (The
// bulletin, which needs a web engine on a display, has a test of its own.)
// With no server answering, "&Update Data..." says so and stays usable.

#include "Peers.h"
#include "ProgramFolderTest.h"

#include "app/InfoBarU.h"
#include "app/UpdateNotify.h"
#include "app/frmMainU.h"
#include "appearance/MessageBoxes.h"
#include "core/CommonU.h"
#include "core/Funs.h"
#include "core/IniFile.h"
#include "core/MessageTable.h"
#include "listwindow/frmPlayListU.h"
#include "network/UpdateDescription.h"
#include "stations/TreeCommands.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

class MainWindowUpdates : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        std::filesystem::create_directories(server_ / "eng");
        SetMessageBoxHandler([this](const std::string &, const std::string &text) {
            messages_.push_back(text);
            return false;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHandler(nullptr);
        setenv("ORVANE_UPDATE_SERVERS", "", 1);
        ProgramFolderTest::TearDown();
    }
    bool Said(const std::string &text) const { return std::count(messages_.begin(), messages_.end(), text) > 0; }

    TempDir server_;
    std::vector<std::string> messages_;
};

TEST_F(MainWindowUpdates, StartWithoutDataFetchesThemAndTheFirstCheckFillsTheInfoBar)
{
    // The shipped English station data as the package.
    const std::string package = server_ / "eng/data.zip";
    RunCommand("cd " ORVANE_SOURCE_DIR "/data && /usr/bin/python3 -c \"import os, sys, zipfile\n"
               "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
               "    for folder, _, files in os.walk('Data/eng'):\n"
               "        for f in files: z.write(os.path.join(folder, f))\" '" +
               package + "'");
    ASSERT_TRUE(FileExists(package));
    QImage picture(40, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString(server_ / "eng/ad.png"), "PNG"));
    WriteFileBytes(server_ / "eng/index.html", "[bin]\r\n[Data]\r\nVer=2011.10.2\r\nUrl=data.zip\r\nMD5=" +
                                                   FileMD5(package) +
                                                   "\r\n[ad]\r\ncount=1\r\n1=ad.png|2020/01/02 03:04:05|http://link/\r\n");
    THttpFolder http(server_.Path());
    ASSERT_TRUE(http.Started());
    setenv("ORVANE_UPDATE_SERVERS", http.Url("").c_str(), 1);

    TfrmMain frmMain;
    TfrmPlayList &list = *frmMain.PlayListWindow();
    ASSERT_TRUE(WaitRunningEvents([&] { return Said(FormatMessage(Msg(53), {"2011.10.2"})); }, 30000))
        << ReadFileBytes(dir_ / "orvaneE.log") << ReadFileBytes(dir_ / "test_app_e2eE.log") << messages_.size();
    EXPECT_GE(list.Commands().Tree().NodeCount(), 2);
    EXPECT_EQ(IniFile(dir_ / "User.ini").ReadString("Update", "data_eng", ""), "2011.10.2");

    ASSERT_TRUE(WaitRunningEvents([&] { return !frmMain.InfoBar()->Picture().isNull(); }, 30000));
    // Shown on the main window (which the test never shows itself).
    EXPECT_TRUE(frmMain.InfoBar()->isVisibleTo(&frmMain));
    EXPECT_EQ(frmMain.InfoBar()->Picture().pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(frmMain.InfoBar()->Deck().Entry(1), "Fhttp://link/");
    // By hand: the entry is disabled until its report, which says the data
    // are current.
    auto *nUpdateData = frmMain.MainMenu()->findChild<QAction *>("nUpdateData");
    ASSERT_NE(nUpdateData, nullptr);
    nUpdateData->trigger();
    EXPECT_TRUE(frmMain.Updates().DataUpdateRunning());
    ASSERT_TRUE(WaitRunningEvents([&] { return Said(Msg(54)); }, 30000));
    EXPECT_FALSE(frmMain.Updates().DataUpdateRunning());
    frmMain.close();
}

TEST_F(MainWindowUpdates, UpdateDataWithNoServerAnsweringSaysSoAndCanBeAskedAgain)
{
    setenv("ORVANE_UPDATE_SERVERS", ("http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/").c_str(), 1);
    TfrmMain frmMain;
    auto *nUpdateData = frmMain.MainMenu()->findChild<QAction *>("nUpdateData");
    ASSERT_NE(nUpdateData, nullptr);
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        messages_.clear();
        nUpdateData->trigger();
        ASSERT_TRUE(WaitRunningEvents([&] { return Said(Msg(55)); }, 30000)) << messages_.size();
        EXPECT_FALSE(frmMain.Updates().DataUpdateRunning());
    }
    frmMain.close();
}

} // namespace
