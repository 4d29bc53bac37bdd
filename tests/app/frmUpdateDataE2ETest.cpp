// Station data packages installed by hand, through the main window: a zip
// dropped on the main window goes through the manual update window into the
// station data folder and the tree reloads with it; a package on a loopback
// server that holds no "treesys.dat" changes nothing and says so.

#include "Peers.h"
#include "ProgramFolderTest.h"

#include "app/frmMainU.h"
#include "app/frmUpdateDataU.h"
#include "appearance/MessageBoxes.h"
#include "core/IniFile.h"
#include "core/MessageTable.h"
#include "listwindow/RadioTreeViewU.h"
#include "listwindow/frmPlayListU.h"
#include "stations/TreeCommands.h"

#include <QComboBox>
#include <QPushButton>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

// The manual update node exists in the Chinese tree only.
class ManualUpdate : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        IniFile(dir_ / "User.ini").WriteString("Language", "CurLng", "chs");
        SetMessageBoxHandler([this](const std::string &, const std::string &text) {
            said_.push_back(text);
            return false;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHandler(nullptr);
        ProgramFolderTest::TearDown();
    }
    // A zip of the files of the shipped English station data folder whose
    // names pass `keep`, at its top.
    static void Zip(const std::string &package, const std::string &keep)
    {
        RunCommand("cd " ORVANE_SOURCE_DIR "/data/Data/eng && /usr/bin/python3 -c \"import os, re, sys, zipfile\n"
                   "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                   "    for f in sorted(os.listdir('.')):\n"
                   "        if re.fullmatch(sys.argv[2], f): z.write(f)\" '" +
                   package + "' '" + keep + "'");
    }
    // Presses Update in the manual update window once it shows, noting the
    // package in its box.
    void UpdateWhenAsked(TfrmMain &main)
    {
        QTimer::singleShot(0, &main, [this, &main] {
            TfrmUpdateData *window = main.UpdateDataWindow();
            ASSERT_NE(window, nullptr);
            asked_ = window->cbbUrl->currentText().toStdString();
            window->btnOkClick();
        });
    }
    TStationNode *Marker(TfrmMain &main) { return main.PlayListWindow()->Commands().Tree().GroupOfKind(-96); }

    std::vector<std::string> said_;
    std::string asked_;
};

TEST_F(ManualUpdate, AZipDroppedOnTheMainWindowIsInstalledAndTheTreeReloads)
{
    const std::string package = dir_ / "stations.ZIP";
    Zip(package, ".*");
    ASSERT_TRUE(FileExists(package));
    TfrmMain main;
    TStationTree &tree = main.PlayListWindow()->Commands().Tree();
    ASSERT_EQ(tree.TopCount(), 1); // the manual update node alone
    QMimeData drop;
    drop.setUrls({QUrl::fromLocalFile(QString::fromStdString(package))});
    UpdateWhenAsked(main);
    main.DropItem(drop);
    EXPECT_EQ(asked_, package);
    ASSERT_NE(Marker(main), nullptr);
    EXPECT_EQ(Marker(main)->Caption(), Msg(145) + "......");
    ASSERT_TRUE(WaitRunningEvents([&] { return tree.TopCount() > 1; }, 30000)) << ReadFileBytes(dir_ / "orvaneE.log");
    EXPECT_TRUE(FileExists(DataPath() + "treesys.dat"));
    EXPECT_EQ(ReadFileBytes(DataPath() + "data.dat"), ReadFileBytes(ORVANE_SOURCE_DIR "/data/Data/eng/data.dat"));
    EXPECT_EQ(Marker(main)->Caption(), Msg(145));
    EXPECT_TRUE(said_.empty());
    EXPECT_EQ(TextFileLines(SourceFileName()), std::vector<std::string>{package});
    main.close();
}

TEST_F(ManualUpdate, APackageWithoutTreesysFromAServerChangesNothing)
{
    TempDir server;
    Zip(server / "nodata.zip", "data\\..*");
    THttpFolder http(server.Path());
    ASSERT_TRUE(http.Started());
    TfrmMain main;
    TfrmPlayList &list = *main.PlayListWindow();
    const int before = list.Commands().Tree().NodeCount();
    UpdateWhenAsked(main);
    list.ManualUpdate(nullptr, http.Url("nodata.zip"));
    EXPECT_EQ(asked_, http.Url("nodata.zip"));
    EXPECT_EQ(Marker(main)->Caption(), Msg(145) + "......");
    // Refused while it runs: the window does not open again.
    bool reopened = false;
    QTimer::singleShot(0, &main, [&] {
        reopened = main.UpdateDataWindow()->isVisible();
        if (reopened)
            main.UpdateDataWindow()->reject();
    });
    list.ManualUpdate(nullptr, http.Url("nodata.zip"));
    ASSERT_TRUE(WaitRunningEvents([&] { return !said_.empty(); }, 30000));
    EXPECT_FALSE(reopened);
    EXPECT_EQ(said_, std::vector<std::string>{Msg(55)});
    EXPECT_EQ(Marker(main)->Caption(), Msg(145));
    EXPECT_EQ(list.Commands().Tree().NodeCount(), before);
    EXPECT_FALSE(FileExists(DataPath() + "data.dat"));
    main.close();
}

TEST_F(ManualUpdate, ActivatingTheManualUpdateNodeOpensTheWindowAndCancelStartsNothing)
{
    TfrmMain main;
    TfrmPlayList &list = *main.PlayListWindow();
    list.SetClickMode(false);
    list.Commands().Tree().Select(Marker(main));
    bool opened = false;
    QTimer::singleShot(0, &main, [&] {
        TfrmUpdateData *window = main.UpdateDataWindow();
        opened = window && window->isVisible();
        if (opened) {
            EXPECT_TRUE(window->cbbUrl->currentText().isEmpty());
            window->btnCancel->click();
        }
    });
    Q_EMIT list.Tree()->doubleClicked(list.Tree()->IndexOf(Marker(main)));
    EXPECT_TRUE(opened);
    EXPECT_EQ(Marker(main)->Caption(), Msg(145));
    main.close();
}

} // namespace
