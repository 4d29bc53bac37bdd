// The task window over a task list of its own: the rows it shows, the
// controls a row fills and the task they build, and append, modify and
// delete, each written to "plan.dat" at once (or not at all).

#include "ProgramFolderTest.h"
#include "TestSupport.h"
#include "app/frmTaskU.h"
#include "appearance/LanguageU.h"
#include "appearance/MessageBoxes.h"
#include "listwindow/ListViewEx.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>

#include <filesystem>

namespace {

// Checks the task window over a TPlanList bound to plan.dat in a temporary program folder. It
// covers the rows the window lists, how selecting a row fills the controls, and how
// TaskFromControls turns the controls back into a task. It also checks that append, modify and
// delete either write the file at once or leave it untouched. Daily and weekly times sit on the
// day 1899-12-30, and weekly ones are shifted by whole days for the weekday counted from Monday as
// 0, so 5 + Daily(22, 0) is Saturday 22:00. Message boxes are caught into boxes_ and answered yes.
TDateTime Daily(int hour, int minute, int second = 0) { return EncodeDateTime(1899, 12, 30, hour, minute, second); }

// Volume is 60 plus the id, so a row's last column tells which task it is; id 1 shows 61.
TPlanItem Task(int id, std::uint8_t frequency, TDateTime start, TDateTime end)
{
    TPlanItem item;
    item.StationId = id;
    item.StationName = "Station " + std::to_string(id);
    item.Frequency = frequency;
    item.StartTime = start;
    item.EndTime = end;
    item.Volume = 60 + id;
    return item;
}

class TaskWindow : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // Each box is recorded as "caption: text" and answered true, so no dialog blocks a test.
        SetMessageBoxHandler([this](const std::string &caption, const std::string &text) {
            boxes_.push_back(caption + ": " + text);
            return true;
        });
        // The list is only filled through Add, never loaded, so the file exists only once the
        // window writes it.
        list_ = std::make_unique<TPlanList>(File());
    }
    void TearDown() override
    {
        SetMessageBoxHandler({});
        ProgramFolderTest::TearDown();
    }
    std::string File() const { return dir_ / "plan.dat"; }
    void Add(const TPlanItem &task) { list_->Add(std::make_unique<TPlanItem>(task)); }

    // The texts of a row, TAB-separated.
    static std::string Row(const TfrmTask &w, int index)
    {
        const QTreeWidgetItem *row = w.lvPlan->topLevelItem(index);
        QStringList texts;
        // One text per column, left blank where the window shows nothing, such as for an unnamed
        // frequency.
        for (int c = 0; c < w.lvPlan->columnCount(); ++c)
            texts << row->text(c);
        return texts.join('\t').toStdString();
    }
    static void Select(TfrmTask &w, std::initializer_list<int> rows)
    {
        w.lvPlan->clearSelection();
        for (int r : rows)
            w.lvPlan->setCurrentItem(w.lvPlan->topLevelItem(r), 0, QItemSelectionModel::Select);
    }
    // The station menu holds a group with one station whose name has "&".
    static void ChooseStation(TfrmTask &w)
    {
        // "&&" is how a menu shows one "&", so the window must turn it into "Rock & Roll FM"; the
        // action's data holds the station id.
        w.FillStationMenu = [](QMenu *menu) {
            menu->clear();
            QMenu *group = menu->addMenu("Group");
            group->addAction("Empty group");
            group->addAction("Rock && Roll FM")->setData(100001);
        };
        w.FillStationMenu(w.pmMenu);
        QMenu *group = w.pmMenu->actions().at(0)->menu();
        // The first action has no data, so triggering it must leave the name empty.
        group->actions().at(0)->trigger(); // no station: nothing happens
        EXPECT_EQ(w.edtName->text(), "");
        group->actions().at(1)->trigger();
    }

    std::unique_ptr<TPlanList> list_;
    std::vector<std::string> boxes_;
};

TEST_F(TaskWindow, OpensWithDefaultsAndARowPerTaskShownByItsFrequency)
{
    TPlanItem once = Task(1, pfOnce, EncodeDateTime(2024, 1, 5, 10, 0, 7), EncodeDateTime(2024, 1, 5, 11, 0, 0));
    once.Action = paPlayAndRecord;
    Add(once);
    Add(Task(2, pfDaily, Daily(8, 0), Daily(9, 30, 15)));
    Add(Task(3, pfWeekly, 5 + Daily(22, 0), 0 + Daily(1, 30))); // Saturday to Monday
    // Frequency 3 is none of Once, Daily or Weekly, and its row shows an empty frequency and empty
    // times.
    Add(Task(4, 3, Daily(8, 0), Daily(9, 0)));
    // The default start is now, so it is bounded by two clock reads taken around construction. The
    // lower bound drops milliseconds so that a value cut to whole seconds still passes.
    const QDateTime before = QDateTime::currentDateTime();
    TfrmTask w(*list_);
    const QDateTime after = QDateTime::currentDateTime();

    EXPECT_EQ(w.windowTitle(), "Play & Record Task Scheduler");
    EXPECT_EQ(w.cbbAction->currentText(), "Play");
    EXPECT_EQ(w.cbbFrequency->currentText(), "Once");
    EXPECT_EQ(w.seVolume->value(), 100);
    EXPECT_TRUE(w.dtpStartDate->date() == before.date() || w.dtpStartDate->date() == after.date());
    EXPECT_GE(w.dtpStartTime->time(), before.time().addMSecs(-before.time().msec()));
    EXPECT_LE(w.dtpStartTime->time(), after.time());
    EXPECT_EQ(w.dtpEndDate->date(), w.dtpStartDate->date());
    EXPECT_EQ(w.dtpEndTime->time(), w.dtpStartTime->time());
    EXPECT_EQ(w.cbbStartWeek->currentText(), "Monday");
    EXPECT_EQ(w.cbbEndWeek->currentText(), "Friday");
    ASSERT_EQ(w.cbbEndWeek->count(), 7);
    EXPECT_EQ(w.cbbEndWeek->itemText(6), "Sunday");
    EXPECT_TRUE(w.edtID->isHidden());

    ASSERT_EQ(w.lvPlan->topLevelItemCount(), 4);
    // A Once row shows date and time, a Daily row the time only, and a Weekly row the weekday and
    // time.
    EXPECT_EQ(Row(w, 0), "1\tRecord\tStation 1\tOnce\t2024-01-05 10:00:07\t2024-01-05 11:00:00\t61");
    EXPECT_EQ(Row(w, 1), "2\tPlay\tStation 2\tDaily\t08:00:00\t09:30:15\t62");
    EXPECT_EQ(Row(w, 2), "3\tPlay\tStation 3\tWeekly\tSaturday 22:00:00\tMonday 01:30:00\t63");
    EXPECT_EQ(Row(w, 3), "4\tPlay\tStation 4\t\t\t\t64");
    EXPECT_EQ(w.lvPlan->SortType(), TListViewEx::stText);
    EXPECT_EQ(w.lvPlan->selectionMode(), QAbstractItemView::ExtendedSelection);
}

TEST_F(TaskWindow, SelectingARowFillsTheControlsAndTheFrequencySetsWhatCanBeEdited)
{
    Add(Task(1, pfOnce, EncodeDateTime(2024, 1, 5, 10, 0, 7), EncodeDateTime(2024, 1, 6, 11, 0, 0)));
    Add(Task(3, pfWeekly, 5 + Daily(22, 0), 0 + Daily(1, 30)));
    TfrmTask w(*list_);
    w.show();

    Select(w, {0});
    EXPECT_EQ(w.edtName->text(), "Station 1");
    EXPECT_EQ(w.edtID->text(), "1");
    EXPECT_EQ(w.seVolume->value(), 61);
    EXPECT_EQ(w.dtpStartDate->date(), QDate(2024, 1, 5));
    EXPECT_EQ(w.dtpStartTime->time(), QTime(10, 0, 7));
    EXPECT_EQ(w.dtpEndDate->date(), QDate(2024, 1, 6));
    EXPECT_EQ(w.dtpEndTime->time(), QTime(11, 0, 0));
    // SameAs compares the task rebuilt from the controls with the stored one.
    EXPECT_TRUE(w.TaskFromControls().SameAs(list_->Item(0)));

    Select(w, {1});
    EXPECT_EQ(w.cbbFrequency->currentText(), "Weekly");
    EXPECT_EQ(w.cbbStartWeek->currentText(), "Saturday");
    EXPECT_EQ(w.cbbEndWeek->currentText(), "Monday");
    EXPECT_EQ(w.dtpStartTime->time(), QTime(22, 0));
    EXPECT_TRUE(w.TaskFromControls().SameAs(list_->Item(1)));

    struct State { bool dates, times, weekdays; };
    // Indexed by frequency, Once, Daily, Weekly: dates are enabled only for Once, times always,
    // and the weekday lists are visible only for Weekly.
    const State states[] = {{true, true, false}, {false, true, false}, {false, true, true}};
    for (int frequency = 0; frequency < 3; ++frequency) {
        w.cbbFrequency->setCurrentIndex(frequency);
        const State &s = states[frequency];
        EXPECT_EQ(w.dtpStartDate->isEnabled(), s.dates) << frequency;
        EXPECT_EQ(w.dtpEndDate->isEnabled(), s.dates) << frequency;
        EXPECT_EQ(w.dtpStartTime->isEnabled(), s.times) << frequency;
        EXPECT_EQ(w.dtpEndTime->isEnabled(), s.times) << frequency;
        EXPECT_EQ(w.cbbStartWeek->isVisible(), s.weekdays) << frequency;
        EXPECT_EQ(w.cbbEndWeek->isVisible(), s.weekdays) << frequency;
    }
    // A daily task keeps only the times of day.
    w.cbbFrequency->setCurrentIndex(pfDaily);
    // The weekly Saturday 22:00 task turned daily drops the five days, leaving Daily(22, 0).
    EXPECT_EQ(w.TaskFromControls().StartTime, Daily(22, 0));
    EXPECT_EQ(w.TaskFromControls().EndTime, Daily(1, 30));
}

TEST_F(TaskWindow, AppendWithoutAStationSaysSoAndAddsNothing)
{
    TfrmTask w(*list_);
    w.btnAppend->click();
    // Without a station one box is shown, and neither the list nor the file changes.
    EXPECT_EQ(boxes_, std::vector<std::string>{"提示: 请输入电台名"});
    EXPECT_EQ(w.lvPlan->topLevelItemCount(), 0);
    EXPECT_EQ(list_->Count(), 0);
    EXPECT_FALSE(FileExists(File()));
}

TEST_F(TaskWindow, AppendWritesEachTaskAtOnceIdenticalOnesToo)
{
    TfrmTask w(*list_);
    ChooseStation(w);
    EXPECT_EQ(w.edtName->text(), "Rock & Roll FM");
    EXPECT_EQ(w.edtID->text(), "100001");
    w.cbbAction->setCurrentIndex(paPlayAndRecord);
    w.seVolume->setValue(35);
    w.cbbFrequency->setCurrentIndex(pfWeekly);
    w.cbbStartWeek->setCurrentIndex(4);
    w.cbbEndWeek->setCurrentIndex(0);
    w.dtpStartTime->setTime(QTime(21, 15, 30));
    w.dtpEndTime->setTime(QTime(23, 0));
    w.btnAppend->click();
    // The line holds id, name, frequency 2, a start on weekday 4 written as 1900-01-03, an end on
    // weekday 0 written as 1899-12-30, action 1 and volume 35, and it ends in CRLF.
    const std::string line = "100001\tRock & Roll FM\t2\t1900-01-03 21:15:30\t1899-12-30 23:00:00\t1\t35\r\n";
    EXPECT_EQ(ReadFileBytes(File()), line);
    w.btnAppend->click();
    // The same task appended again is written again, not refused.
    EXPECT_EQ(ReadFileBytes(File()), line + line);
    ASSERT_EQ(w.lvPlan->topLevelItemCount(), 2);
    EXPECT_EQ(Row(w, 1), "2\tRecord\tRock & Roll FM\tWeekly\tFriday 21:15:30\tMonday 23:00:00\t35");
    EXPECT_TRUE(boxes_.empty());

    // Reading the file back gives the same second task.
    TPlanList reread(File());
    reread.Load();
    ASSERT_EQ(reread.Count(), 2);
    EXPECT_TRUE(reread.Item(1).SameAs(list_->Item(1)));
}

TEST_F(TaskWindow, ModifyWritesOnlyAChangeAndKeepsTheRunningState)
{
    Add(Task(1, pfDaily, Daily(8, 0), Daily(9, 0)));
    Add(Task(2, pfDaily, Daily(10, 0), Daily(11, 0)));
    list_->Item(1).Running = true;
    TfrmTask w(*list_);
    Select(w, {1});
    // Unchanged controls write nothing.
    WriteFileBytes(File(), "untouched");
    w.btnModify->click();
    EXPECT_EQ(ReadFileBytes(File()), "untouched");

    w.seVolume->setValue(5);
    w.dtpEndTime->setTime(QTime(11, 45));
    w.btnModify->click();
    // A change rewrites the whole list.
    EXPECT_EQ(ReadFileBytes(File()), "1\tStation 1\t1\t1899-12-30 08:00:00\t1899-12-30 09:00:00\t0\t61\r\n"
                                     "2\tStation 2\t1\t1899-12-30 10:00:00\t1899-12-30 11:45:00\t0\t5\r\n");
    EXPECT_EQ(Row(w, 1), "2\tPlay\tStation 2\tDaily\t10:00:00\t11:45:00\t5");
    // Running is kept from the stored task, not taken from the controls.
    EXPECT_TRUE(list_->Item(1).Running);

    // Without a selected row there is nothing to modify.
    w.lvPlan->clearSelection();
    w.seVolume->setValue(6);
    w.btnModify->click();
    // With nothing selected, Modify changes no task.
    EXPECT_EQ(list_->Item(1).Volume, 5);
}

TEST_F(TaskWindow, DeleteRemovesTasksThatDoNotRunAndWritesAtOnce)
{
    for (int id = 1; id <= 5; ++id)
        Add(Task(id, pfDaily, Daily(8, 0), Daily(9, 0)));
    list_->Item(2).Running = true;
    TfrmTask w(*list_);

    // One row: the row at its place is selected next.
    Select(w, {1});
    // Deleting row 1 (id 2) makes the row now in that place, id 3, current and selected.
    w.btnDelete->click();
    ASSERT_EQ(list_->Count(), 4);
    EXPECT_EQ(TextFileLines(File()).size(), 4u);
    EXPECT_EQ(w.TaskOf(w.lvPlan->currentItem())->StationId, 3);
    EXPECT_TRUE(w.lvPlan->currentItem()->isSelected());

    // A running task alone is not deleted and nothing is written.
    std::filesystem::remove(File());
    // The current row is now running task 3, which alone is kept, so nothing is written.
    w.btnDelete->click();
    EXPECT_EQ(list_->Count(), 4);
    EXPECT_FALSE(FileExists(File()));

    // Several rows through the Delete key: the running one stays.
    Select(w, {0, 1, 2, 3});
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
    w.show();
    w.lvPlan->setFocus();
    // The Delete key goes through the list view. Of ids 1, 3, 4 and 5 only the running 3 stays,
    // and the file is rewritten with its one line.
    QApplication::sendEvent(w.lvPlan, &press);
    QApplication::sendEvent(w.lvPlan, &release);
    ASSERT_EQ(list_->Count(), 1);
    EXPECT_EQ(list_->Item(0).StationId, 3);
    EXPECT_EQ(w.lvPlan->topLevelItemCount(), 1);
    EXPECT_EQ(TextFileLines(File()), std::vector<std::string>{PlanLine(list_->Item(0))});

    // The last row deleted: the one before it is selected.
    list_->Item(0).Running = false;
    // Task 9 is the last row; deleting it makes the row before it, id 3, current.
    Add(Task(9, pfOnce, 0, 0));
    TfrmTask again(*list_);
    Select(again, {1});
    again.btnDelete->click();
    EXPECT_EQ(again.TaskOf(again.lvPlan->currentItem())->StationId, 3);
}

TEST_F(TaskWindow, TranslatedWeekdaysReachBothListsAndTheRows)
{
    std::filesystem::create_directories(LanguagePath());
    // The language files are copied from the source tree into the program folder's language path.
    std::filesystem::copy_file(std::string(ORVANE_SOURCE_DIR) + "/data/Language/chs.ini", LanguagePath() + "chs.ini");
    std::filesystem::copy_file(std::string(ORVANE_SOURCE_DIR) + "/data/Language/eng.ini", LanguagePath() + "eng.ini");
    Add(Task(3, pfWeekly, 5 + Daily(22, 0), 0 + Daily(1, 30)));
    TfrmTask w(*list_);
    ASSERT_TRUE(SwitchLanguage("chs"));
    EXPECT_EQ(w.cbbStartWeek->itemText(5), "星期六");
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(w.cbbEndWeek->itemText(i), w.cbbStartWeek->itemText(i));
    // Switching language refills both weekday lists but keeps each selected index.
    EXPECT_EQ(w.cbbEndWeek->currentIndex(), 4) << "the choice stays";
    EXPECT_EQ(Row(w, 0), "1\t播放\tStation 3\t每周\t星期六 22:00:00\t星期一 01:30:00\t63");
    SwitchLanguage("eng");
    EXPECT_EQ(Row(w, 0), "1\tPlay\tStation 3\tWeekly\tSaturday 22:00:00\tMonday 01:30:00\t63");
}

} // namespace
