// The main window's ways to the tasks: the menu entry shows the task window,
// made once, whose station menu is the station tree; the one-second tick runs
// the task list at the time its clock gives. No sound server answers.

#include "RecorderFixture.h"
#include "StationTreeSupport.h"
#include "app/frmMainU.h"
#include "app/frmTaskU.h"
#include "listwindow/ListViewEx.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>

namespace {

// Fixture for the task tests; NoSoundServer keeps every sound server from answering.
class MainWindowTasks : public RecorderTest {
protected:
    NoSoundServer noServer_;

    // A task line of "plan.dat".
    static std::string Line(int id, TDateTime start, TDateTime end, int action, int volume)
    {
        // Builds one "plan.dat" line from a task with the fixed name "Station"; the action is cast
        // to its one-byte field.
        TPlanItem task;
        task.StationId = id;
        task.StationName = "Station";
        task.StartTime = start;
        task.EndTime = end;
        task.Action = static_cast<std::uint8_t>(action);
        task.Volume = volume;
        return PlanLine(task) + "\r\n";
    }
};

// Searches depth-first through the menu and its submenus for the first entry with exactly this
// caption, and returns nullptr if none matches.
QAction *FindEntry(QMenu *menu, const QString &caption)
{
    for (QAction *entry : menu->actions()) {
        if (entry->text() == caption)
            return entry;
        if (entry->menu())
            if (QAction *inner = FindEntry(entry->menu(), caption))
                return inner;
    }
    return nullptr;
}

TEST_F(MainWindowTasks, MenuEntryShowsTheTaskWindowMadeOnceWithTheStationTreeAsItsMenu)
{
    WriteSmallStationTree(DataPath());
    // A single task with zero times, action 0 and volume 50, giving lvPlan exactly one row.
    WriteFileBytes(dir_ / "plan.dat", Line(3, 0, 0, 0, 50));
    TfrmMain main;
    auto *entry = main.MainMenu()->findChild<QAction *>("nTasks");
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->isEnabled());
    entry->trigger();
    TfrmTask &tasks = main.TaskWindow();
    EXPECT_TRUE(tasks.isVisible());
    EXPECT_EQ(&main.TaskWindow(), &tasks) << "made once and kept";
    EXPECT_EQ(tasks.parent(), &main);
    EXPECT_EQ(tasks.lvPlan->topLevelItemCount(), 1) << "the rows of plan.dat";

    // The station menu callback must be set before it can fill pmMenu.
    ASSERT_TRUE(tasks.FillStationMenu);
    tasks.FillStationMenu(tasks.pmMenu);
    // "Two" is a station in the small tree, with ID 2.
    QAction *station = FindEntry(tasks.pmMenu, "Two");
    ASSERT_NE(station, nullptr);
    station->trigger();
    EXPECT_EQ(tasks.edtName->text(), "Two");
    EXPECT_EQ(tasks.edtID->text(), "2");
    tasks.hide();
    // Triggering the entry again shows the same hidden window instead of making a new one.
    entry->trigger();
    EXPECT_TRUE(tasks.isVisible());
    main.close();
}

TEST_F(MainWindowTasks, TheTickRunsATaskWhoseStationHasNoAddressesAndNothingPlays)
{
    // A user station line whose address fields are all empty.
    WriteFileBytes(UserDataFileName(), "100001\tSilent FM" + std::string(13, '\t') + "\r\n");
    const TDateTime start = EncodeDateTime(2024, 1, 5, 10, 0, 0);
    // 120.0 / 86400 is two minutes expressed as a fraction of a day, so the task runs 10:00:00 to
    // 10:02:00 at volume 30.
    WriteFileBytes(dir_ / "plan.dat", Line(100001, start, start + 120.0 / 86400, 0, 30));
    TDateTime now = start - 1.0 / 86400;
    TfrmMain main;
    main.SetClock([&now] { return now; });
    main.Playback().SetVolume(90);
    // 1.2 s lets at least one one-second tick pass while the clock still reads one second before
    // the start.
    PumpEvents(1200);
    EXPECT_FALSE(PlanList().Item(0).Running) << "not yet due";
    EXPECT_EQ(main.Playback().Volume(), 90);

    now = start;
    ASSERT_TRUE(WaitRunningEvents([] { return PlanList().Count() == 1 && PlanList().Item(0).Running; }, 5000));
    // The running task sets the volume it carries, so 90 becomes 30.
    EXPECT_EQ(main.Playback().Volume(), 30);
    EXPECT_NE(main.Playback().CurPlayID(), 100001) << "a station without addresses plays nothing";
    EXPECT_FALSE(main.IsRecording());

    // At the end time the next tick stops the task.
    now = start + 120.0 / 86400;
    ASSERT_TRUE(WaitRunningEvents([] { return !PlanList().Item(0).Running; }, 5000));
    EXPECT_EQ(main.PlayStateFace(), 3) << "shown stopped";
    EXPECT_TRUE(messages_.empty()) << Said();
    main.close();
}

} // namespace
