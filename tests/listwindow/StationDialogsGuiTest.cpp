// The station list window's small dialogs and its data tool: group editor,
// Set Channel, rename of a music file, import and export through the data
// tool, the tree generator, which commands the menu offers, and where dropped
// data packages go.

#include "PlayListFixture.h"
#include "StationTreeSupport.h"
#include "appearance/MessageBoxes.h"
#include "core/IniFile.h"
#include "listwindow/MyListBox.h"
#include "listwindow/RadioTreeViewU.h"
#include "listwindow/frmDataU.h"
#include "listwindow/frmGroupU.h"
#include "listwindow/frmRenameU.h"
#include "listwindow/frmSetChannelU.h"
#include "listwindow/frmTreeGeneratorU.h"
#include "stations/ExchangeFile.h"
#include "stations/RadioTextDB.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>

#include <functional>

namespace {

using Lines = std::vector<std::string>;

// Sends a press and a release straight to the widget with no modifier, so its own key handling
// runs at once, without the event queue or window focus.
void PressKey(QWidget *widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier), release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

// Presses Esc on the window once its long run is under way (its bar past
// the second step), however slowly the run starts; `atEsc` runs just before.
void EscapeOnceUnderway(QTimer &timer, QWidget *window, const QProgressBar *bar, std::function<void()> atEsc)
{
    // The window is the connection's context, so the slot stops firing if the window is destroyed;
    // the timer is captured by reference and must outlive the run.
    QObject::connect(&timer, &QTimer::timeout, window, [&timer, window, bar, atEsc] {
        // A value of 1 or less means the run has not yet passed its second step, so the timer
        // keeps polling.
        if (bar->value() <= 1)
            return;
        // Stopped before anything else, so that a later timeout cannot send a second Esc.
        timer.stop();
        atEsc();
        PressKey(window, Qt::Key_Escape);
    });
    // A zero interval fires whenever the event loop runs, so the bar is checked for as long as the
    // run lets events through.
    timer.start(0);
}

// Builds a left-button click at a point in widget coordinates, with the global position taken from
// the widget's place on screen; the release carries no held buttons.
void Click(QWidget *widget, const QPoint &at)
{
    const QPointF local(at), global(widget->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

class StationDialogs : public PlayListFixture {
protected:
    bool Enabled(const char *action)
    {
        // The menu sets its actions' states when it is about to show, so emitting the signal
        // refreshes them for the current selection before one is read.
        Q_EMIT list_->findChild<QMenu *>("pmTreeMenu")->aboutToShow();
        return list_->findChild<QAction *>(action)->isEnabled();
    }
    // Reads the Channel section of the user ini file; "?" comes back when the key is absent, as
    // for a slot never set.
    std::string Channel(const std::string &key) { return IniFile(UserIniFileName()).ReadString("Channel", key, "?"); }
    // User stations 100001 ... in the user table.
    void WriteUserStations(int count)
    {
        // Each record is the id, a tab, the name, thirteen more tabs, then the URL and CRLF; a
        // count of 2 writes 100001 User 1 and 100002 User 2.
        std::string bytes;
        for (int i = 1; i <= count; ++i)
            bytes += std::to_string(100000 + i) + "\tUser " + std::to_string(i) + std::string(12, '\t') + "\thttp://u" +
                     std::to_string(i) + "/\r\n";
        WriteFileBytes(UserDataFileName(), bytes);
    }
};

} // namespace

TEST_F(StationDialogs, GroupEditorAddsByTheSelectionAndRenamesTheSelectedGroup)
{
    Select("Mine");
    Trigger("nAddGroup");
    TfrmGroup &group = list_->GroupDialog();
    ASSERT_TRUE(group.isVisible());
    EXPECT_EQ(group.Mode, "A");
    group.edtInput->setText("Added");
    PressKey(group.edtInput, Qt::Key_Return); // Enter acts as OK
    EXPECT_FALSE(group.isVisible());
    ASSERT_NE(Node("Added"), nullptr);
    EXPECT_TRUE(Node("Added")->IsTopLevel()); // before a collapsed group with content

    Select("Sub");
    Trigger("nModifyGroup");
    EXPECT_EQ(group.Mode, "M");
    EXPECT_EQ(group.edtInput->text(), "Sub");
    group.edtInput->setText("   ");
    group.btnOk->click(); // a blank name changes nothing
    EXPECT_NE(Node("Sub"), nullptr);
    Trigger("nModifyGroup");
    group.edtInput->setText("Renamed");
    group.btnOk->click();
    EXPECT_EQ(Node("Sub"), nullptr);
    EXPECT_EQ(Node("Renamed")->Number(), -1);
}

TEST_F(StationDialogs, GroupEditorFollowsTheSelectedEditableGroup)
{
    list_->show();
    Select("Sub");
    Trigger("nModifyGroup");
    TfrmGroup &group = list_->GroupDialog();
    Node("Mine");
    list_->Commands().Tree().SetExpanded(Node("Mine"), true);
    list_->Commands().Tree().SetExpanded(Node("Genre"), true);
    // Clicks the row's centre in the viewport, so the selection changes through the view as a
    // user's would, not through the tree.
    auto click = [&](const std::string &caption) {
        const QRect at = list_->Tree()->visualRect(list_->Tree()->IndexOf(Node(caption)));
        Click(list_->Tree()->viewport(), at.center());
    };
    click("Mine");
    EXPECT_EQ(group.edtInput->text(), "Mine");
    click("Jazz"); // a maker's group: not editable, the input stays
    EXPECT_EQ(group.edtInput->text(), "Mine");
}

TEST_F(StationDialogs, SetChannelStoresTheStationAndMovesOnWrappingAfterNinety)
{
    Select("J1");
    Trigger("nSetChannel");
    TfrmSetChannel &dialog = list_->SetChannelDialog();
    ASSERT_TRUE(dialog.isVisible());
    // The new-station field starts with the selected station's entry, here "3-J1".
    EXPECT_EQ(dialog.NewEdit->text(), "3-J1");
    EXPECT_EQ(dialog.NumCmb->currentText(), "1"); // nothing set yet
    // Padded with spaces; the stored value below shows they are trimmed.
    dialog.NewEdit->setText("  3-J1  ");
    dialog.btnSet->click();
    EXPECT_EQ(Channel("1"), "3-J1");
    // LastNum holds zero after slot 1 is set, while the number box moves on to slot 2.
    EXPECT_EQ(Channel("LastNum"), "0");
    EXPECT_EQ(main_.ChannelsChangedCount, 1);
    EXPECT_EQ(dialog.NumCmb->currentText(), "2");
    // Slot 2 holds nothing, so the old-station field is empty.
    EXPECT_EQ(dialog.OldEdit->text(), "");

    dialog.NumCmb->setCurrentIndex(0);
    // setCurrentIndex alone does not emit activated, so the signal is sent by hand to make the
    // dialog load slot 1's station into OldEdit.
    Q_EMIT dialog.NumCmb->activated(0);
    EXPECT_EQ(dialog.OldEdit->text(), "3-J1");
    // Selecting another station while the dialog is shown updates the name.
    Select("J2");
    list_->show();
    Node("Genre");
    list_->Commands().Tree().SetExpanded(Node("Genre"), true);
    list_->Commands().Tree().SetExpanded(Node("Jazz"), true);
    const QRect at = list_->Tree()->visualRect(list_->Tree()->IndexOf(Node("J2")));
    Click(list_->Tree()->viewport(), at.center());
    EXPECT_EQ(dialog.NewEdit->text(), "4-J2");

    // Index 89 is slot 90, the last; after it is set the box wraps back to 1 and the dialog stays
    // open.
    dialog.NumCmb->setCurrentIndex(89);
    dialog.btnSet->click();
    EXPECT_EQ(Channel("90"), "4-J2");
    EXPECT_EQ(dialog.NumCmb->currentText(), "1");
    EXPECT_TRUE(dialog.isVisible());
    dialog.close();
    dialog.Open("5-Rock1");
    EXPECT_EQ(dialog.NumCmb->currentIndex(), -1); // nothing after 90
    // With no slot chosen the click stores nothing: slot 1 is unchanged, and the count of two
    // covers only the sets of slots 1 and 90.
    dialog.btnSet->click();
    EXPECT_EQ(Channel("1"), "3-J1");
    EXPECT_EQ(main_.ChannelsChangedCount, 2);
}

TEST_F(StationDialogs, EnterInSetChannelMovesToTheNextField)
{
    Select("J1");
    Trigger("nSetChannel");
    TfrmSetChannel &dialog = list_->SetChannelDialog();
    // Focus moves only inside the active window, so the dialog is made active before the edit is
    // focused and Enter is pressed.
    QApplication::setActiveWindow(&dialog);
    dialog.NewEdit->setFocus();
    PressKey(dialog.NewEdit, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), dialog.OldEdit);
    // Channel 1 is still absent, so Enter moved focus instead of acting as Set.
    EXPECT_EQ(Channel("1"), "?");
}

TEST_F(StationDialogs, RenameMovesTheFileAndTheEntryButNeverOverAnotherFile)
{
    // Rename works on the music list, so the window leaves radio mode first.
    list_->SetRadioMode(false);
    const std::string a = dir_ / "a.mp3", b = dir_ / "b.mp3", c = dir_ / "c.mp3";
    WriteFileBytes(a, "A");
    WriteFileBytes(b, "B");
    TMyListBox &music = list_->MusicList();
    music.AddFiles({a});
    music.setCurrentIndex(music.model()->index(0, 0));
    ASSERT_TRUE(list_->findChild<QAction *>("nRename")->isEnabled());
    Trigger("nRename");
    TfrmRename &rename = list_->RenameDialog();
    EXPECT_EQ(rename.OldEdit->text().toStdString(), a);
    rename.NewEdit->setText(QString::fromStdString(b));
    // The target b already exists, so the list keeps a and b keeps its content "B", yet the dialog
    // closes all the same.
    rename.btnOk->click();
    EXPECT_FALSE(rename.isVisible());
    EXPECT_EQ(music.List().Entries(), Lines{a});
    EXPECT_EQ(ReadFileBytes(b), "B");

    Trigger("nRename");
    rename.NewEdit->setText(QString::fromStdString(c));
    PressKey(rename.NewEdit, Qt::Key_Return);
    EXPECT_EQ(music.List().Entries(), Lines{c});
    EXPECT_EQ(ReadFileBytes(c), "A");
    EXPECT_FALSE(FileExists(a));
    EXPECT_TRUE(music.List().Changed()); // the next start finds the new name
}

// One menu check: the node to select, the action's object name, and the enabled state expected
// once the menu refreshes.
struct TMenuCase {
    const char *Selected; // nullptr: nothing
    const char *Action;
    bool Enabled;
};

class StationDialogsMenu : public StationDialogs, public ::testing::WithParamInterface<TMenuCase> {};

TEST_P(StationDialogsMenu, OffersTheCommandWhereItApplies)
{
    const TMenuCase &t = GetParam();
    if (t.Selected)
        Select(t.Selected);
    EXPECT_EQ(Enabled(t.Action), t.Enabled) << (t.Selected ? t.Selected : "-") << " " << t.Action;
}

// For example, Set Channel applies to a station (J1) but not a group (Jazz), and Export All is on
// with any selection but off with none.
INSTANTIATE_TEST_SUITE_P(
    Cases, StationDialogsMenu,
    ::testing::Values(TMenuCase{"J1", "nSetChannel", true}, TMenuCase{"Jazz", "nSetChannel", false},
                      TMenuCase{"One", "nTreeGenerator", false}, TMenuCase{"Channels", "nTreeGenerator", true},
                      TMenuCase{"Jazz", "nTreeGenerator", true}, TMenuCase{nullptr, "nTreeGenerator", false},
                      TMenuCase{"Channels", "nImportData", false}, TMenuCase{"Mine", "nImportData", true},
                      TMenuCase{"One", "nExportData", false}, TMenuCase{"Sub", "nExportData", true},
                      TMenuCase{"One", "nExportAllData", true}, TMenuCase{nullptr, "nExportAllData", false}));

TEST_F(StationDialogs, DataToolExportsAndImportsAndTellsOnlyACompletedRun)
{
    // Two user stations exist in the table, but only User 1 is put under Sub, so the export writes
    // one line.
    WriteUserStations(2);
    TStationNode *sub = Node("Sub");
    list_->Commands().Tree().Insert(sub, 0, std::make_unique<TStationNode>("User 1", 0, -1, 100001));
    TfrmData tool(list_->Commands(), list_.get());
    const std::string file = dir_ / "out.txt";
    EXPECT_EQ(tool.RunExport(file, sub), rsDone);
    EXPECT_EQ(TextFileLines(file), Lines{"100001\tUser 1" + std::string(12, '\t') + "\thttp://u1/"});
    EXPECT_EQ(boxes_, Lines{"Information: Successfully done, Congratulations!"});
    // A completed run shows the success box and hides the tool; the failed import at the end shows
    // no box.
    EXPECT_FALSE(tool.isVisible());
    boxes_.clear();
    EXPECT_EQ(tool.RunImport(file, Node("Favorites")), rsDone);
    EXPECT_EQ(ChildNumbers(list_->Commands(), "Favorites"), std::vector<int>{100001});
    EXPECT_EQ(boxes_.size(), 1u);
    // Saved at once: a reload shows it.
    Reload();
    EXPECT_EQ(ChildNumbers(list_->Commands(), "Favorites"), std::vector<int>{100001});
    boxes_.clear();
    // A first line that starts with a tab is rejected: the import fails and shows nothing.
    WriteFileBytes(dir_ / "bad.txt", "\tindented first\thttp://x/\r\n");
    EXPECT_EQ(tool.RunImport(dir_ / "bad.txt", Node("Favorites")), rsFailed);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(StationDialogs, EscStopsAnImportAndKeepsWhatItDid)
{
    std::string bytes;
    for (int i = 0; i < 30000; ++i)
        bytes += "Station " + std::to_string(i) + "\thttp://h" + std::to_string(i) + "/\r\n";
    WriteFileBytes(dir_ / "big.txt", bytes);
    TfrmData tool(list_->Commands(), list_.get());
    bool protectedWhileRunning = false;
    QTimer escape;
    EscapeOnceUnderway(escape, &tool, tool.ProgressBar, [&] {
        // While the import runs, neither the target group nor a station already in it can be
        // removed.
        protectedWhileRunning = !list_->Commands().IsRemovable(Node("Mine")) &&
                                !list_->Commands().IsRemovable(Node("M1"));
    });
    EXPECT_EQ(tool.RunImport(dir_ / "big.txt", Node("Mine")), rsCancelled);
    EXPECT_TRUE(protectedWhileRunning);
    EXPECT_TRUE(boxes_.empty());
    // Mine starts with two children, so the remainder is what the import added before Esc.
    const int imported = Node("Mine")->ChildCount() - 2;
    EXPECT_GT(imported, 0);
    EXPECT_LT(imported, 30000);
    TRadioTable table;
    table.SelectById(100001);
    ASSERT_TRUE(table.Open());
    // The user table holds exactly as many records as the group gained, so the stopped run kept
    // its work in both.
    EXPECT_EQ(table.RecordCount(), imported);
    // Once the run is over the group is removable again.
    EXPECT_TRUE(list_->Commands().IsRemovable(Node("Mine")));
}

TEST_F(StationDialogs, TheNodeIsGuardedWhileTheFileIsChosen)
{
    bool guarded = false;
    // This runs once the save dialog's loop handles events: it records the guard, then rejects the
    // dialog as a cancel.
    QTimer::singleShot(0, [&] {
        guarded = !list_->Commands().IsRemovable(Node("Sub"));
        if (TfrmData *tool = list_->DataTool())
            tool->dlgSave->reject();
    });
    Select("Sub");
    Trigger("nExportData");
    EXPECT_TRUE(guarded);
    // After the cancelled choice the tool is gone, the guard is lifted and no box appears.
    EXPECT_EQ(list_->DataTool(), nullptr);
    EXPECT_TRUE(list_->Commands().IsRemovable(Node("Sub")));
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(StationDialogs, TreeGeneratorBuildsTheGroupBeforeTheSelectionAndCloses)
{
    WriteUserStations(3);
    Select("Mine");
    Trigger("nTreeGenerator");
    TfrmTreeGenerator &generator = list_->TreeGeneratorDialog();
    ASSERT_TRUE(generator.isVisible());
    EXPECT_EQ(generator.edtGroup->text(), "New Group");
    EXPECT_EQ(generator.cbbTable->currentText(), "System Data");
    for (QComboBox *level : generator.cbbLevel)
        EXPECT_EQ(level->currentText(), "None");
    generator.edtGroup->setText("Generated");
    // User table at level 1 by genre; the other levels stay None.
    generator.cbbTable->setCurrentIndex(gtUser);
    generator.cbbLevel[1]->setCurrentIndex(lfGenre);
    generator.btnStart->click();
    EXPECT_FALSE(generator.isVisible());
    EXPECT_EQ(boxes_, Lines{"Information: Successfully done, Congratulations!"});
    const Lines dump = Dump();
    const auto at = std::find(dump.begin(), dump.end(), "Generated");
    ASSERT_NE(at, dump.end());
    // The new group is placed before Mine, the selection, and its stations sit under Unknown -1
    // because the user records leave the genre field empty.
    EXPECT_EQ(Lines(at, at + 6),
              (Lines{"Generated", " Unknown -1", "  User 1 100001", "  User 2 100002", "  User 3 100003", "Mine"}));
}

TEST_F(StationDialogs, EscapeFromTheGeneratorWhileItRunsAsksAndStops)
{
    // 40000 stations make the run long enough to be stopped midway.
    WriteUserStations(40000);
    std::vector<std::string> asked;
    // Answers yes to every question and records each one, so the abort goes ahead.
    SetMessageBoxHandler([&](const std::string &caption, const std::string &text) {
        asked.push_back(caption + ": " + text);
        return true;
    });
    Select("Mine");
    TfrmTreeGenerator &generator = list_->TreeGeneratorDialog();
    generator.show();
    generator.cbbTable->setCurrentIndex(gtUser);
    QTimer escape;
    // The start button is off while the run goes on and is on again afterwards.
    EscapeOnceUnderway(escape, &generator, generator.pbProBar, [&] { EXPECT_FALSE(generator.btnStart->isEnabled()); });
    EXPECT_EQ(generator.StartClick(), rsCancelled);
    EXPECT_EQ(asked, Lines{"Question: Executing a task, really want to abort?"});
    EXPECT_FALSE(generator.isVisible());
    EXPECT_TRUE(generator.btnStart->isEnabled());
    // New Group is the default name; it holds only part of the stations.
    const int filed = Node("New Group")->ChildCount();
    EXPECT_GT(filed, 0);
    EXPECT_LT(filed, 40000);
}

TEST_F(StationDialogs, ADroppedPackageGoesToTheManualUpdateUnlessOneRuns)
{
    QStringList requested;
    QObject::connect(list_.get(), &TfrmPlayList::ManualUpdateRequested,
                     [&](const QString &package) { requested << package; });
    QMimeData zip;
    // The upper-case ZIP extension still counts as a package.
    zip.setUrls({QUrl::fromLocalFile("/tmp/stations.ZIP")});
    QMimeData text;
    text.setUrls({QUrl::fromLocalFile("/tmp/exchange.txt")});
    list_->DropOnTree(zip); // English trees have no manual update node
    EXPECT_TRUE(requested.isEmpty());

    // With the chs language the tree carries the manual update node, so the data path is created
    // and the tree reloaded.
    SetCurLng("chs");
    std::filesystem::create_directories(DataPath());
    Reload();
    // A text file is not a package and raises no request.
    list_->DropOnTree(text);
    EXPECT_TRUE(requested.isEmpty());
    list_->DropOnTree(zip);
    // A package dropped on the music list raises the same request as one dropped on the tree.
    Q_EMIT list_->MusicList().PackageDropped("/tmp/music.zip");
    EXPECT_EQ(requested, (QStringList{"/tmp/stations.ZIP", "/tmp/music.zip"}));
    TStationNode *marker = list_->Commands().Tree().GroupOfKind(-96);
    // Appending dots to the caption of the group of kind -96 marks an update as running, after
    // which a drop raises no request.
    list_->Commands().Tree().SetCaption(marker, marker->Caption() + "......");
    list_->DropOnTree(zip);
    EXPECT_EQ(requested.size(), 2);
    // The language is restored for the tests that follow.
    SetCurLng("eng");
}

TEST_F(StationDialogs, AnsweringNoKeepsTheGeneratorRunning)
{
    WriteUserStations(20000);
    Select("Mine");
    TfrmTreeGenerator &generator = list_->TreeGeneratorDialog();
    generator.show();
    generator.cbbTable->setCurrentIndex(gtUser);
    // Closing mid-run asks first; after the No the run goes on, so all 20000 stations are filed
    // and the success box follows the question.
    QTimer::singleShot(0, &generator, [&] { generator.close(); }); // the fixture answers No
    EXPECT_EQ(generator.StartClick(), rsDone);
    EXPECT_EQ(boxes_, (Lines{"Question: Executing a task, really want to abort?",
                             "Information: Successfully done, Congratulations!"}));
    EXPECT_EQ(Node("New Group")->ChildCount(), 20000);
}
