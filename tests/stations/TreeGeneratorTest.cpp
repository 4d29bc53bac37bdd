// The tree generator: stations of the maker's and the user's tables filed
// under chains of sub-groups named after their fields.

#include "ProgramFolderTest.h"
#include "StationTreeSupport.h"
#include "core/GlobalUnit.h"
#include "stations/RadioTextDB.h"
#include "stations/TreeCommands.h"
#include "stations/TreeGenerator.h"
#include "stations/StationData.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using Lines = std::vector<std::string>;

// ID, name, genre, country, format, speed; the other columns empty.
std::string Station(int id, const std::string &name, const std::string &genre, const std::string &country,
                    const std::string &format = "", const std::string &speed = "")
{
    // Only columns 0 to 3, 7, 9 and 14 are filled; every other column stays empty.
    TStationColumns c;
    c[0] = std::to_string(id);
    c[1] = name;
    c[2] = genre;
    c[3] = country;
    c[7] = format;
    c[9] = speed;
    c[14] = "http://" + std::to_string(id) + "/";
    // false gives the plain line; WriteSystemTable splits such lines again and recomposes them in
    // the maker's form with true.
    return ComposeStationLine(c, false);
}

// Each test gets a fresh program folder holding the small station tree, which is loaded into c
// before the test body runs.
class TreeGeneratorTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        WriteSmallStationTree(DataPath());
        // The tree files are written first, so the reload reads them; the tests then look up
        // "Mine" and "M1" in c.
        c.ReloadTree(-1, -1);
    }

    // The maker's table is enciphered after the ID, with its index files.
    static void WriteSystemTable(const Lines &plain)
    {
        Lines lines;
        for (const std::string &line : plain) {
            TStationColumns columns;
            std::size_t at = 0;
            for (std::string &column : columns) {
                // Splits on tabs into the fixed set of columns; once no tab is left, at moves to
                // the end and every remaining column gets empty text. For "x\tNo ID\tg" this gives
                // "x", "No ID" and "g", and all later columns are empty.
                const std::size_t tab = line.find('\t', at);
                column = line.substr(at, tab - at);
                at = tab == std::string::npos ? line.size() : tab + 1;
            }
            lines.push_back(ComposeStationLine(columns, true));
        }
        std::string error;
        // A failure here ends only this helper, not the test; the error text is added to the
        // failure message.
        ASSERT_TRUE(WriteTableFiles(DataFileName(), lines, 0, error)) << error;
    }
    static void WriteUserTable(const Lines &lines)
    {
        std::string bytes;
        // Every line, the last one included, ends with CR LF; an empty list writes an empty file.
        for (const auto &l : lines)
            bytes += l + "\r\n";
        WriteFileBytes(UserDataFileName(), bytes);
    }

    // A new group before "Mine" filled by the generator; its dump below it.
    Lines Generate(const TGeneratorLevels &levels, TGeneratorTables tables, TRunEnd expected = rsDone,
                   const TLongRun &run = {})
    {
        // Placed before "Mine", the new group is a top-level user group, as the first test checks.
        TStationNode *group = c.InsertGroupBefore(FindNode(c, "Mine"), "New Group");
        // EXPECT rather than ASSERT, so the dump is still built and compared when the run ends
        // another way.
        EXPECT_EQ(GenerateTree(c, group, levels, tables, run), expected);
        Lines dump;
        // Children of the group have depth 1 and no indent; a station inside a first-level
        // sub-group has depth 2 and one space, as in " Jazz One 1". Groups show the number -1 in
        // the expected dumps.
        ForEachDescendant(group, [&](const TStationNode *n, int depth) {
            dump.push_back(std::string(static_cast<std::size_t>(depth - 1), ' ') + n->Caption() + " " +
                           std::to_string(n->Number()));
            return true;
        });
        return dump;
    }

    // The command object that owns the tree every helper and test works on.
    TTreeCommands c;
};

TEST_F(TreeGeneratorTest, TheNewGroupIsAUserGroupAtTheTopLevelAndASubgroupBelowIt)
{
    TStationNode *top = c.InsertGroupBefore(FindNode(c, "Mine"), "Top");
    EXPECT_TRUE(top->IsTopLevel());
    std::string file;
    // The group file name comes back through the pointer argument.
    EXPECT_EQ(top->GroupKind(&file), -101);
    EXPECT_EQ(file, "tree_user2.dat");
    // The new group takes the row "Mine" had, which moves "Mine" down by one.
    EXPECT_EQ(top->Row() + 1, FindNode(c, "Mine")->Row());
    // Inserting before a child puts the new group inside that child's parent, at the child's
    // former row 0.
    TStationNode *sub = c.InsertGroupBefore(FindNode(c, "M1"), "Inner");
    EXPECT_EQ(sub->Parent(), FindNode(c, "Mine"));
    EXPECT_EQ(sub->Row(), 0);
    EXPECT_EQ(sub->Number(), -1);
    EXPECT_EQ(sub->ImageIndex(), 1);
}

// One parameterized case: the plain lines of the maker's and the user's tables, the five level
// fields, the tables to read and the expected dump.
struct TGeneratorCase {
    const char *Name;
    Lines System, User;
    TGeneratorLevels Levels;
    TGeneratorTables Tables;
    Lines Expected;
};

// gtest prints a parameter through this overload, so failure output names the case instead of
// dumping its fields.
void PrintTo(const TGeneratorCase &t, std::ostream *os) { *os << t.Name; }

class TreeGeneratorCaseTest : public TreeGeneratorTest, public ::testing::WithParamInterface<TGeneratorCase> {};

TEST_P(TreeGeneratorCaseTest, FilesTheStations)
{
    const TGeneratorCase &t = GetParam();
    WriteSystemTable(t.System);
    WriteUserTable(t.User);
    EXPECT_EQ(Generate(t.Levels, t.Tables), t.Expected);
}

// Marks an unused level slot; each case passes five slots, and unused slots may sit between used
// ones.
constexpr TLevelField N = lfNone;

// Sub-groups and stations appear in the order they are first met, the maker's table before the
// user's; an empty country or speed files under "Unknown"; captions compare case-sensitively, so
// "Rock" and "rock" make two groups; format 4, 3 and empty file under WMP, RP and Auto; user
// records with no numeric ID, with ID 7 or with ID 0 give nothing; gtUser skips the maker's table.
INSTANTIATE_TEST_SUITE_P(
    Cases, TreeGeneratorCaseTest,
    ::testing::Values(
        TGeneratorCase{"NoCountryIsUnknown",
                       {Station(1, "Jazz One", "Jazz", ""), Station(2, "Jazz Two", "Jazz", "France")},
                       {},
                       {lfGenre, N, lfCountry, N, N},
                       gtSystem,
                       {"Jazz -1", " Unknown -1", "  Jazz One 1", " France -1", "  Jazz Two 2"}},
        TGeneratorCase{"NoLevelsTakeEveryStationOfBothTablesInOrder",
                       {Station(2, "Two", "g", "c"), Station(1, "", "g", "c")},
                       {Station(100001, "Mine", "", "")},
                       {N, N, N, N, N},
                       gtAll,
                       {"Two 2", " 1", "Mine 100001"}},
        TGeneratorCase{"CaptionsCompareExactly",
                       {Station(1, "A", "Rock", ""), Station(2, "B", "rock", ""), Station(3, "C", "Rock", "")},
                       {},
                       {lfGenre, N, N, N, N},
                       gtSystem,
                       {"Rock -1", " A 1", " C 3", "rock -1", " B 2"}},
        TGeneratorCase{"FormatByName",
                       {Station(1, "A", "", "", "4"), Station(2, "B", "", "", "3"), Station(3, "C", "", "", "")},
                       {},
                       {lfFormat, N, N, N, N},
                       gtSystem,
                       {"WMP -1", " A 1", "RP -1", " B 2", "Auto -1", " C 3"}},
        TGeneratorCase{"NamelessAndUnusableRecordsAreLeftOut",
                       {Station(1, "", "g", ""), Station(2, "Good", "g", "")},
                       {Station(100001, "User", "g", ""), "x\tNo ID\tg", Station(7, "Maker's ID", "g", ""),
                        Station(0, "Zero", "g", "")},
                       {lfGenre, N, N, N, N},
                       gtAll,
                       {"g -1", " Good 2", " User 100001"}},
        TGeneratorCase{"UserDataOnly",
                       {Station(1, "Maker", "g", "")},
                       {Station(100002, "U2", "g", "", "", "64K"), Station(100001, "U1", "g", "", "", "")},
                       {lfSpeed, N, N, N, N},
                       gtUser,
                       {"64K -1", " U2 100002", "Unknown -1", " U1 100001"}}));

TEST_F(TreeGeneratorTest, TenThousandStationsUnderGenreCountryAndSpeed)
{
    const Lines lines = GenerateSyntheticLines(10000, 7, 1, false);
    WriteSystemTable(lines);
    WriteUserTable({});
    TStationNode *group = c.InsertGroupBefore(nullptr, "Generated");
    // ASSERT stops the test when the run does not finish, because the checks below need the whole
    // tree.
    ASSERT_EQ(GenerateTree(c, group, {lfGenre, lfCountry, lfSpeed, N, N}, gtSystem), rsDone);
    // Each station once, at the end of the chain of its own fields.
    std::map<int, std::string> expectedPath, filedPath;
    // Expected paths come from parsing the same plain lines the maker's table was written from,
    // keyed by station ID.
    TRadioTable t;
    for (const std::string &line : lines) {
        t.ParseRecord(line);
        expectedPath[std::stoi(t.VID)] = t.VGenre + "/" + t.VCountry + "/" + t.VSpeed;
    }
    std::set<std::string> groupPaths;
    ForEachDescendant(group, [&](const TStationNode *n, int depth) {
        // Groups carry negative numbers; with three levels they sit at depths 1 to 3.
        if (n->Number() < 0) {
            EXPECT_LE(depth, 3);
            return true;
        }
        // A station at depth 4 has its speed, country and genre sub-groups above it, read back
        // through three Parent steps.
        EXPECT_EQ(depth, 4);
        const TStationNode *speed = n->Parent(), *country = speed->Parent(), *genre = country->Parent();
        // emplace fails when the number is already in the map, so a station filed twice is
        // reported with its ID.
        EXPECT_TRUE(filedPath.emplace(n->Number(), genre->Caption() + "/" + country->Caption() + "/" +
                                                       speed->Caption()).second)
            << n->Number();
        groupPaths.insert(genre->Caption() + "/" + country->Caption() + "/" + speed->Caption());
        return true;
    });
    // Equal maps mean every station was filed once, under exactly its own genre, country and
    // speed.
    EXPECT_EQ(filedPath, expectedPath);
    // One sub-group per distinct value under its parent.
    int chains = 0;
    // Stations are expected only at depth 4, so each depth-3 node is a speed sub-group; one per
    // distinct path means no value was split over two sibling groups.
    ForEachDescendant(group, [&](const TStationNode *, int depth) {
        chains += depth == 3 ? 1 : 0;
        return true;
    });
    EXPECT_EQ(chains, static_cast<int>(groupPaths.size()));
}

TEST_F(TreeGeneratorTest, CancelDuringTheMakersTableKeepsWhatWasFiledAndSkipsTheUserTable)
{
    WriteSystemTable({Station(1, "A", "g", ""), Station(2, "B", "g", ""), Station(3, "C", "g", "")});
    WriteUserTable({Station(100001, "U", "g", "")});
    int asked = 0;
    TLongRun run;
    // The first two calls answer false and the third true: A and B are filed, C and the user's U
    // are not, and the run reports rsCancelled.
    run.Cancelled = [&] { return ++asked == 3; };
    EXPECT_EQ(Generate({N, N, N, N, N}, gtAll, rsCancelled, run), (Lines{"A 1", "B 2"}));
}

TEST_F(TreeGeneratorTest, AGroupRemovedDuringTheRunGetsNothing)
{
    WriteSystemTable({Station(1, "A", "g", ""), Station(2, "B", "g", "")});
    TStationNode *group = c.InsertGroupBefore(nullptr, "Doomed");
    TLongRun run;
    // GenerateTree already holds the group pointer; the first call deletes that group and clears
    // the local copy through std::exchange, so later calls delete nothing. The callback never asks
    // to cancel.
    run.Cancelled = [&] {
        if (group)
            c.Delete(std::exchange(group, nullptr));
        return false;
    };
    // The run reports rsFailed instead of filing stations into the removed group.
    EXPECT_EQ(GenerateTree(c, group, {N, N, N, N, N}, gtSystem, run), rsFailed);
    EXPECT_EQ(FindNode(c, "Doomed"), nullptr);
}

TEST_F(TreeGeneratorTest, UnreadableTablesLeaveTheGroupEmpty)
{
    // A folder at the table's path makes the table unreadable; Generate still expects its default
    // rsDone, and the group stays empty.
    std::filesystem::create_directories(DataFileName()); // a folder where the table should be
    EXPECT_EQ(Generate({lfGenre, N, N, N, N}, gtSystem), Lines{});
}

} // namespace
