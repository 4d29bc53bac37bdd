// The task list: which tasks the once-a-second check starts and stops at the
// times it is given (once, daily, weekly with a wrapping weekday range, two
// tasks at once, a clock set back, a computer that slept), and "plan.dat"
// written and read back, damaged, huge, or not writable.

#include "schedule/PlanListU.h"
#include "ProgramFolderTest.h"
#include "TestSupport.h"
#include "core/LogU.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

#include <filesystem>
#include <ostream>

namespace {

// 2024-01-04 is a Thursday.
TDateTime At(int day, int hour, int minute, int second = 0)
{
    // Day is the day of January, so day 5 is a Friday and day 8 the Monday after. The ticks below
    // use these days to fall on chosen weekdays.
    return EncodeDateTime(2024, 1, day, hour, minute, second);
}
// A time of day alone, on day zero of the TDateTime scale, so the value is just the fraction of a
// day: Daily(8, 0) is 8/24 ≈ 0.3333. The saved file writes such values on that zero day.
TDateTime Daily(int hour, int minute, int second = 0) { return EncodeDateTime(1899, 12, 30, hour, minute, second); }
// Adds whole days to the time, so Weekly(Friday, 10, 0) is 4 + 10/24 ≈ 4.4167. Saving Weekly(6,
// 22, 15) writes a date six days past day zero.
TDateTime Weekly(int weekday, int hour, int minute) { return weekday + Daily(hour, minute); }
// Weekdays count from Monday = 0, the same numbering PlanWeekday returns.
enum { Monday = 0, Friday = 4 };

// Volume is 40 + id, so a volume call names its task: task 2 shows up as "v42". Action defaults to
// paPlay, which never records.
TPlanItem Task(int id, std::uint8_t frequency, TDateTime start, TDateTime end, std::uint8_t action = paPlay)
{
    TPlanItem item;
    item.StationId = id;
    item.StationName = "Station " + std::to_string(id);
    item.Frequency = frequency;
    item.StartTime = start;
    item.EndTime = end;
    item.Action = action;
    item.Volume = 40 + id;
    return item;
}

// One tick and what it should do, the calls written as "v41 p1 r" for: the
// recording stopped ("s"), volume 41, station 1 played, recording started,
// playing stopped ("x").
struct Tick {
    // The time handed to CheckPlan on this tick.
    TDateTime now;
    // The calls expected on this tick alone, in the "v41 p1 r" form.
    std::string calls;
};

// The tasks go into one list in this order and the ticks run through that same list, so a task
// started on one tick is still running on the next.
struct CheckCase {
    std::string name;
    std::vector<TPlanItem> tasks;
    std::vector<Tick> ticks;
};

// Makes a failure print the case name instead of a dump of the struct's bytes.
void PrintTo(const CheckCase &c, std::ostream *os) { *os << c.name; }

class CheckPlanTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckPlanTest, StartsAndStopsTasksAtTheirTimes)
{
    TPlanList list;
    for (const TPlanItem &task : GetParam().tasks)
        list.Add(std::make_unique<TPlanItem>(task));
    std::string calls;
    // Joins the calls with single spaces and puts no space before the first, which gives the "s
    // v41 p1 r" form.
    auto note = [&calls](const std::string &call) { calls += (calls.empty() ? "" : " ") + call; };
    // Every target only records its call, so the string shows the order in which CheckPlan calls
    // them.
    TPlanTargets targets;
    targets.StopRecording = [&] { note("s"); };
    targets.SetVolume = [&](int volume) { note("v" + std::to_string(volume)); };
    targets.PlayById = [&](int id) { note("p" + std::to_string(id)); };
    targets.StartRecording = [&] { note("r"); };
    targets.StopPlaying = [&] { note("x"); };
    int n = 0;
    for (const Tick &tick : GetParam().ticks) {
        // Cleared before each tick so an expectation sees only that tick's calls.
        calls.clear();
        list.CheckPlan(tick.now, targets);
        EXPECT_EQ(calls, tick.calls) << "tick " << n << " at " << DateTimeToText(tick.now);
        ++n;
    }
}

// A start sends "s" first and adds "r" only for paPlayAndRecord; a stop sends "s" only for a task
// that records. A once task starts only while more than 50 seconds remain: with end 10:01,
// 10:00:10 (50 s left) does nothing and 10:00:09 (51 s) starts it. A daily end before its start,
// and frequency 3, never start. Ticks that go back in time stand for a clock set back. A tick past
// an unseen end still stops the task.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckPlanTest,
    ::testing::Values(
        CheckCase{"OnceBetweenTwoDateTimes",
                  {Task(1, pfOnce, At(5, 10, 0), At(5, 10, 30), paPlayAndRecord)},
                  {{At(5, 9, 59, 59), ""},
                   {At(5, 10, 0), "s v41 p1 r"},
                   {At(5, 10, 0, 1), ""},
                   {At(5, 10, 29, 59), ""},
                   {At(5, 10, 30), "s x"},
                   {At(5, 10, 30, 1), ""},
                   {At(6, 10, 0), ""}}},
        CheckCase{"OnceStartsOnlyWhile50SecondsRemain",
                  {Task(1, pfOnce, At(5, 10, 0), At(5, 10, 1))},
                  {{At(5, 10, 0, 10), ""}, {At(5, 10, 0, 9), "s v41 p1"}, {At(5, 10, 1), "x"}}},
        CheckCase{"OnceWithUnreadableTimesNeverStarts",
                  {Task(1, pfOnce, 0, 0)},
                  {{0, ""}, {At(5, 10, 0), ""}}},
        CheckCase{"DailyOnTwoDays",
                  {Task(2, pfDaily, Daily(8, 0), Daily(9, 0))},
                  {{At(5, 7, 59, 59), ""},
                   {At(5, 8, 0), "s v42 p2"},
                   {At(5, 8, 30), ""},
                   {At(5, 9, 0), "x"},
                   {At(6, 8, 0), "s v42 p2"},
                   {At(6, 9, 0), "x"}}},
        CheckCase{"DailyAcrossMidnightNeverStarts",
                  {Task(2, pfDaily, Daily(23, 0), Daily(1, 0))},
                  {{At(5, 23, 0), ""}, {At(5, 23, 30), ""}, {At(6, 0, 0), ""}, {At(6, 0, 30), ""}}},
        CheckCase{"WeeklyFridayToMondayWrapsPastSunday",
                  {Task(3, pfWeekly, Weekly(Friday, 10, 0), Weekly(Monday, 12, 0))},
                  {{At(4, 10, 30), ""}, // Thursday
                   {At(5, 10, 0), "s v43 p3"},
                   {At(5, 12, 0), "x"},
                   {At(6, 10, 0), "s v43 p3"}, // Saturday
                   {At(6, 12, 0), "x"},
                   {At(7, 11, 0), "s v43 p3"}, // Sunday
                   {At(7, 12, 0), "x"},
                   {At(8, 11, 59), "s v43 p3"}, // Monday
                   {At(8, 12, 0), "x"},
                   {At(9, 10, 30), ""}}}, // Tuesday
        CheckCase{"WeeklyStopsWhenTheWeekdayRangeEndsUnseen",
                  {Task(3, pfWeekly, Weekly(Friday, 10, 0), Weekly(Monday, 12, 0))},
                  {{At(8, 11, 0), "s v43 p3"}, {At(9, 11, 0), "x"}}},
        CheckCase{"DailyStopsWhenTheComputerSleptPastItsEnd",
                  {Task(2, pfDaily, Daily(22, 0), Daily(23, 0), paPlayAndRecord)},
                  {{At(5, 22, 30), "s v42 p2 r"}, {At(6, 8, 0), "s x"}, {At(6, 22, 0), "s v42 p2 r"}}},
        CheckCase{"OnceGoesOnWhenTheClockIsSetBackAndStopsOnceAtItsEnd",
                  {Task(1, pfOnce, At(5, 10, 0), At(5, 11, 0))},
                  {{At(5, 10, 30), "s v41 p1"}, {At(5, 9, 0), ""}, {At(5, 10, 0), ""}, {At(5, 11, 0), "x"}}},
        CheckCase{"DailySetBackBeforeItsStartStopsAndStartsAgainAtTheStart",
                  {Task(2, pfDaily, Daily(8, 0), Daily(9, 0))},
                  {{At(5, 8, 30), "s v42 p2"},
                   {At(5, 8, 10), ""},
                   {At(5, 7, 50), "x"},
                   {At(5, 8, 0), "s v42 p2"},
                   {At(5, 9, 0), "x"}}},
        CheckCase{"OverlappingTasksBothStartTheLaterOnePlaysAndTheEarlierEndLeavesItAlone",
                  {Task(1, pfOnce, At(5, 10, 0), At(5, 11, 0)),
                   Task(2, pfOnce, At(5, 10, 30), At(5, 11, 30), paPlayAndRecord)},
                  {{At(5, 10, 0), "s v41 p1"},
                   {At(5, 10, 30), "s v42 p2 r"},
                   {At(5, 11, 0), ""},
                   {At(5, 11, 30), "s x"}}},
        CheckCase{"TasksDueTogetherStartInListOrderTheLastOnePlays",
                  {Task(1, pfDaily, Daily(8, 0), Daily(9, 0), paPlayAndRecord), Task(2, pfDaily, Daily(8, 0), Daily(8, 30))},
                  {{At(5, 8, 0), "s v41 p1 r s v42 p2"}, {At(5, 8, 30), "x"}, {At(5, 9, 0), ""}}},
        CheckCase{"AnUnknownFrequencyNeverStarts",
                  {Task(1, 3, 0, At(9, 0, 0)), Task(2, 3, Daily(0, 0), Daily(23, 0))},
                  {{At(5, 10, 0), ""}, {At(6, 10, 0), ""}}},
        CheckCase{"VolumeIsClampedToPercent",
                  {[] {
                      // A volume above 100 checks the clamp: 250 is sent as "v100".
                      TPlanItem t = Task(1, pfDaily, Daily(8, 0), Daily(9, 0));
                      t.Volume = 250;
                      return t;
                  }()},
                  {{At(5, 8, 0), "s v100 p1"}}}),
    [](const ::testing::TestParamInfo<CheckCase> &info) { return info.param.name; });

// The last case checks a negative value, half a day before day zero: it must still give Friday
// (4), so the weekday does not go below 0.
TEST(PlanWeekdayTest, CountsFromMonday)
{
    EXPECT_EQ(PlanWeekday(0), 5) << "1899-12-30 was a Saturday";
    // The last second of Monday is still Monday; the time of day must not push it to the next
    // weekday.
    EXPECT_EQ(PlanWeekday(At(8, 23, 59, 59)), Monday);
    EXPECT_EQ(PlanWeekday(At(5, 0, 0)), Friday);
    EXPECT_EQ(PlanWeekday(EncodeDateTime(1899, 12, 29, 12, 0, 0)), 4) << "before day 0";
}

TEST(PlanItemTest, AssignCopiesTheStoredFieldsAndSameAsComparesThem)
{
    // Every stored field is set away from its default, so SameAs can only pass if Assign copied
    // each of them.
    TPlanItem a = Task(7, pfWeekly, Weekly(1, 6, 0), Weekly(2, 7, 0), paPlayAndRecord);
    TPlanItem b;
    // Set before Assign, to show afterwards that Assign leaves it alone.
    b.Running = true;
    EXPECT_FALSE(b.SameAs(a));
    b.Assign(a);
    EXPECT_TRUE(b.SameAs(a));
    EXPECT_TRUE(b.Running) << "Running is not copied";
    // One millisecond, as a fraction of a day (1/86400/1000).
    b.EndTime += 1.0 / 86400 / 1000;
    EXPECT_FALSE(b.SameAs(a)) << "times compare exactly";
}

// Files this process writes may grow to `bytes` while it lives; a write
// beyond fails (as on a full disk) instead of raising a signal.
class TFileSizeLimit {
public:
    // Saves the current limit and sets SIGXFSZ to be ignored before lowering the soft limit. Once
    // past the limit, a write then fails instead of ending the process. Only rlim_cur changes; the
    // hard limit stays as saved.
    explicit TFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Puts back the saved limit and the old handler, so the limit lasts only for this object's
    // scope.
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    // The limits as they were before, put back by the destructor.
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

class PlanFileTest : public ProgramFolderTest {
protected:
    // The plan file inside this test's own program folder.
    std::string File() const { return dir_ / "plan.dat"; }
    // The error log of this test program, whatever its name.
    std::string ErrorLog() const
    {
        // Joins every file in the folder whose name ends in "E.log".
        std::string log;
        for (const auto &entry : std::filesystem::directory_iterator(dir_.Path()))
            if (entry.path().string().ends_with("E.log"))
                log += ReadFileBytes(entry.path());
        return log;
    }
    // Counts every folder entry that has no ".log" extension, folders included. The failed-save
    // test compares this count before and after to find a left-behind temporary file.
    size_t FilesBesideLogs() const
    {
        size_t n = 0;
        for (const auto &entry : std::filesystem::directory_iterator(dir_.Path()))
            n += entry.path().extension() != ".log";
        return n;
    }
    static size_t Count(const std::string &text, const std::string &what)
    {
        size_t n = 0;
        // Each search starts one character past the last match, so overlapping matches count: "aa"
        // is found twice in "aaa".
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }
};

TEST_F(PlanFileTest, SavedTasksLoadBackExactlyToTheSecond)
{
    TPlanList list(File());
    // Volume 40 + 100001 is written to the file as 100041: Save writes the stored volume without
    // clamping it.
    list.Add(std::make_unique<TPlanItem>(Task(100001, pfOnce, At(5, 10, 0, 7), At(31, 23, 59, 59), paPlayAndRecord)));
    list.Add(std::make_unique<TPlanItem>(Task(2, pfDaily, Daily(0, 0, 1), Daily(23, 59, 59))));
    list.Add(std::make_unique<TPlanItem>(Task(3, pfWeekly, Weekly(6, 22, 15), Weekly(0, 1, 30))));
    // A non-ASCII name with an ampersand and quotes must come back byte for byte.
    list.Item(1).StationName = "中文 & \"quoted\"";
    list.Item(2).Volume = 0;
    ASSERT_TRUE(list.Save());

    // Seven tab-separated fields per line: ID, name, frequency (pfOnce 0, pfDaily 1, pfWeekly 2),
    // start, end, action (paPlayAndRecord 1), volume. Lines end in CRLF.
    EXPECT_EQ(ReadFileBytes(File()),
              "100001\tStation 100001\t0\t2024-01-05 10:00:07\t2024-01-31 23:59:59\t1\t100041\r\n"
              "2\t中文 & \"quoted\"\t1\t1899-12-30 00:00:01\t1899-12-30 23:59:59\t0\t42\r\n"
              "3\tStation 3\t2\t1900-01-05 22:15:00\t1899-12-30 01:30:00\t0\t0\r\n");

    // Set after saving. The loop then shows that SameAs ignores Running and that loaded tasks
    // start out not running.
    list.Item(0).Running = true;
    TPlanList again(File());
    const TPlanLoadResult result = again.Load();
    EXPECT_EQ(result.Loaded, 3);
    EXPECT_EQ(result.Skipped, 0);
    ASSERT_EQ(again.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(again.Item(i).SameAs(list.Item(i))) << PlanLine(again.Item(i));
        EXPECT_FALSE(again.Item(i).Running);
    }
}

struct DamagedCase {
    std::string name;
    std::string file;
    // Each loaded task as PlanLine writes it back.
    std::vector<std::string> lines; // the tasks loaded, as written back
    // How many lines Load rejected.
    int skipped;
};

void PrintTo(const DamagedCase &c, std::ostream *os) { *os << c.name; }

class DamagedPlanTest : public PlanFileTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedPlanTest, LoadsWhatReadsAndReportsTheRestOnce)
{
    // The raw bytes, written as given, with no line ending added.
    WriteFileBytes(File(), GetParam().file);
    TPlanList list(File());
    const TPlanLoadResult result = list.Load();
    std::vector<std::string> lines;
    for (int i = 0; i < list.Count(); ++i)
        lines.push_back(PlanLine(list.Item(i)));
    EXPECT_EQ(lines, GetParam().lines);
    EXPECT_EQ(result.Skipped, GetParam().skipped);
    // However many lines were skipped, the log names plan.dat once per load, or not at all when
    // none were.
    EXPECT_EQ(Count(ErrorLog(), "plan.dat"), GetParam().skipped > 0 ? 1u : 0u) << ErrorLog();
}

// A valid daily task, in the same format Save writes: frequency 1, action 1, volume 70.
const std::string Good = "5\tFive\t1\t1899-12-30 08:00:00\t1899-12-30 09:00:00\t1\t70";

// A frequency that is not an integer rejects the line. Bad values in the other fields read as zero
// instead. Good.substr(0, 30) stops at "\t1", so its end field "1" reads as zero. A frequency of
// 300 becomes 255, action -1 becomes 0, and an overflowing volume becomes 0. A surplus field stays
// in the volume field and makes it "50\textra", which reads as 0. Dates read as zero for day 30 of
// February, hour 24, slashes, or a leading space.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedPlanTest,
    ::testing::Values(
        DamagedCase{"Empty", "", {}, 0},
        DamagedCase{"OnlyBlankLines", "\r\n  \r\n\t\n\r\n", {}, 0},
        DamagedCase{"BlanksAndControlsAroundALine", " \t" + Good + "\x01 \r\n", {Good}, 0},
        DamagedCase{"AnyLineBreakAndNoneAtTheEnd", Good + "\n" + Good + "\r" + Good, {Good, Good, Good}, 0},
        // Only tabs trim away to a blank line: no error.
        DamagedCase{"GarbageLines",
                    "hello\r\n\x7f\x80\xff\r\n" + Good + "\r\nx\ty\r\n\t\t\t\t\t\t\t\t\r\n",
                    {Good},
                    3},
        DamagedCase{"FrequencyNotAnInteger",
                    "1\tA\tdaily\t1899-12-30 08:00:00\t1899-12-30 09:00:00\t0\t50\r\n" + Good + "\r\n" +
                        "2\tB\t1.5\t1899-12-30 08:00:00\t1899-12-30 09:00:00\t0\t50\r\n",
                    {Good},
                    2},
        DamagedCase{"TruncatedLinesReadMissingFieldsAsEmpty",
                    "7\tSeven\t0\t2024-01-05 10:00:00\r\n8\tEight\t2\r\n" + Good.substr(0, 30),
                    {"7\tSeven\t0\t2024-01-05 10:00:00\t1899-12-30 00:00:00\t0\t0",
                     "8\tEight\t2\t1899-12-30 00:00:00\t1899-12-30 00:00:00\t0\t0",
                     "5\tFive\t1\t1899-12-30 08:00:00\t1899-12-30 00:00:00\t0\t0"},
                    0},
        DamagedCase{"DatesThatDoNotParseReadAsZero",
                    "9\tNine\t0\t2024-02-30 10:00:00\t2024/01/05 10:00:00\t1\t10\r\n"
                    "9\tNine\t0\t2024-01-05 24:00:00\t 2024-01-05 10:00:00\t1\t10\r\n",
                    {"9\tNine\t0\t1899-12-30 00:00:00\t1899-12-30 00:00:00\t1\t10",
                     "9\tNine\t0\t1899-12-30 00:00:00\t1899-12-30 00:00:00\t1\t10"},
                    0},
        DamagedCase{"NumbersThatDoNotReadAreZeroAndTooManyFieldsStayInTheLast",
                    "x\tN\t1\t1899-12-30 08:00:00\t1899-12-30 09:00:00\ty\t50\textra\r\n"
                    "1\tN\t300\t1899-12-30 08:00:00\t1899-12-30 09:00:00\t-1\t99999999999\r\n",
                    {"0\tN\t1\t1899-12-30 08:00:00\t1899-12-30 09:00:00\t0\t0",
                     "1\tN\t255\t1899-12-30 08:00:00\t1899-12-30 09:00:00\t0\t0"},
                    0}),
    [](const ::testing::TestParamInfo<DamagedCase> &info) { return info.param.name; });

// Every tenth line, where i % 10 == 3, is broken: 1000 of the 10000 lines.
TEST_F(PlanFileTest, TenThousandLinesLoadTheValidOnesAndReportOnce)
{
    std::string file;
    for (int i = 0; i < 10000; ++i)
        file += i % 10 == 3 ? "broken line " + std::to_string(i) + "\r\n"
                            : std::to_string(i) + "\tS\t1\t1899-12-30 08:00:00\t1899-12-30 09:00:00\t0\t50\r\n";
    WriteFileBytes(File(), file);
    TPlanList list(File());
    const TPlanLoadResult result = list.Load();
    EXPECT_EQ(result.Loaded, 9000);
    EXPECT_EQ(result.Skipped, 1000);
    EXPECT_EQ(result.FirstSkippedLine, 4);
    ASSERT_EQ(list.Count(), 9000);
    // The last valid line, i = 9999, is the last item, so the valid lines keep their order.
    EXPECT_EQ(list.Item(8999).StationId, 9999);
    EXPECT_EQ(Count(ErrorLog(), "plan.dat"), 1u);
    EXPECT_NE(ErrorLog().find("1000 line(s) left out"), std::string::npos) << ErrorLog();
    // A second load reports again, once.
    list.Load();
    EXPECT_EQ(Count(ErrorLog(), "plan.dat"), 2u);
}

TEST_F(PlanFileTest, AFailedSaveKeepsTheOldFileWhole)
{
    TPlanList list(File());
    list.Add(std::make_unique<TPlanItem>(Task(1, pfDaily, Daily(8, 0), Daily(9, 0))));
    // A first good save gives the bytes to compare after the failed one.
    ASSERT_TRUE(list.Save());
    const std::string before = ReadFileBytes(File());
    // Counted before the failing save, to show afterwards that the save left no extra file behind.
    const size_t entries = FilesBesideLogs();

    // The disk fills up halfway through: files may grow to 4 KiB only.
    for (int i = 0; i < 1000; ++i)
        list.Add(std::make_unique<TPlanItem>(Task(i, pfDaily, Daily(8, 0), Daily(9, 0))));
    {
        // At well over 40 bytes a line, 1001 lines go past 4096 bytes, so the write fails partway
        // through.
        TFileSizeLimit limit(4096);
        EXPECT_FALSE(list.Save());
    }
    EXPECT_EQ(ReadFileBytes(File()), before);
    EXPECT_EQ(FilesBesideLogs(), entries) << "no temporary file left behind";
    EXPECT_NE(ErrorLog().find("could not be written"), std::string::npos) << ErrorLog();

    // No folder to write in at all.
    WriteFileBytes(dir_ / "blocked", "a file, not a folder");
    // A path whose folder part is a regular file, so the folder can neither be created nor opened.
    list.SetFileName(dir_ / "blocked/plan.dat");
    EXPECT_FALSE(list.Save());
}

TEST_F(PlanFileTest, TheProgramsListIsPlanDatInTheProgramFolderLoadedAtFirstUse)
{
    WriteFileBytes(File(), Good + "\r\n");
    // The shared list takes plan.dat from the program folder and reads it on this first call.
    TPlanList &list = PlanList();
    EXPECT_EQ(list.FileName(), File());
    ASSERT_EQ(list.Count(), 1);
    // Every call gives the same object.
    EXPECT_EQ(&PlanList(), &list);
    list.Add(std::make_unique<TPlanItem>(Task(2, pfDaily, Daily(8, 0), Daily(9, 0))));
    EXPECT_EQ(PlanList().Count(), 2) << "not loaded again while the folder stays";
    // Leaves the shared list empty, so its tasks do not carry over into later tests.
    list.Clear();
}

TEST_F(PlanFileTest, AMissingFileGivesAnEmptyList)
{
    TPlanList list(File());
    // Added before Load, to show that Load empties the list even when there is no file to read.
    list.Add(std::make_unique<TPlanItem>());
    const TPlanLoadResult result = list.Load();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(result.Loaded + result.Skipped, 0);
    // A missing file is not an error: nothing is logged.
    EXPECT_EQ(ErrorLog(), "");
}

TEST(PlanLineTest, ANameWithTabsOrLineBreaksStaysOneLineOfSevenFields)
{
    TPlanItem task = Task(4, pfDaily, Daily(8, 0), Daily(9, 0));
    task.StationName = "A\tB\r\nC";
    const std::string line = PlanLine(task);
    // The tab, CR and LF each become a space, so "\r\n" gives the two spaces between B and C.
    EXPECT_EQ(line, "4\tA B  C\t1\t1899-12-30 08:00:00\t1899-12-30 09:00:00\t0\t44");
    TPlanItem read;
    ASSERT_TRUE(ParsePlanLine(line, read));
    EXPECT_EQ(read.StationName, "A B  C");
    EXPECT_EQ(read.Volume, 44);
}

TEST(PlanListTest, DeleteAndRemoveFreeTheirTaskAndRemoveIgnoresStrangers)
{
    TPlanList list;
    for (int id = 1; id <= 3; ++id)
        list.Add(std::make_unique<TPlanItem>(Task(id, pfOnce, 0, 0)));
    TPlanItem stranger;
    // A pointer that is not in the list leaves it unchanged.
    list.Remove(&stranger);
    EXPECT_EQ(list.Count(), 3);
    // Removes the middle task by pointer; Delete(0) then removes the first by index, which leaves
    // task 3.
    list.Remove(&list.Item(1));
    list.Delete(0);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Item(0).StationId, 3);
    EXPECT_EQ(list.IndexOf(&list.Item(0)), 0);
    // An object that is not in the list gives -1.
    EXPECT_EQ(list.IndexOf(&stranger), -1);
}

} // namespace
