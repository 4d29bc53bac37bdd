// The exchange file: export of a group and of every user station, import
// under a node with merging, and bad files that must leave the user table and
// the tree in step.

#include "ProgramFolderTest.h"
#include "StationTreeSupport.h"
#include "core/GlobalUnit.h"
#include "stations/ExchangeFile.h"
#include "stations/RadioTextDB.h"
#include "stations/TreeCommands.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using Lines = std::vector<std::string>;

// A user-table line of 15 tab-separated columns: ID, name, genre, fixed middle columns, and the
// address last.
std::string Record(int id, const std::string &name, const std::string &url, const std::string &genre = "Jazz")
{
    return std::to_string(id) + "\t" + name + "\t" + genre + "\tFrance\t\tParis\tFrench\t2\t3\t128K\t\t\thttp://home/\t\t" +
           url;
}

// An installation: a maker's group, a user group "Mine" holding a sub-group
// with two user stations and a maker's station, a user station of its own,
// and an empty user group "Empty".
class ExchangeFileTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // Each tree line is four slash-separated fields with the caption last; "=file" names the
        // file that holds a group, and tabs give the depth.
        WriteFileBytes(DataPath() + "treesys.dat", "7/-1/-5/Genre=genre.dat\r\n");
        WriteFileBytes(DataPath() + "genre.dat", "7/-1/-5/Genre\r\n\t0/-1/5/Rock1\r\n");
        WriteFileBytes(DataPath() + "treeuser.dat",
                       "5/-1/-101/Mine=tree_user1.dat\r\n5/-1/-102/Empty=tree_user2.dat\r\n");
        // Rock1 keeps the maker's number 5 even inside the user group, among user stations 100001
        // and 100002.
        WriteFileBytes(DataPath() + "tree_user1.dat", "5/-1/-101/Mine\r\n\t1/-1/-1/Sub\r\n\t\t0/-1/100001/A\r\n"
                                                      "\t\t0/-1/100002/B\r\n\t\t0/-1/5/Rock1\r\n\t0/-1/100003/C\r\n");
        WriteFileBytes(DataPath() + "tree_user2.dat", "5/-1/-102/Empty\r\n");
        WriteUserTable({Record(100001, "A", "http://a/live"), Record(100002, "B", "http://b/live"),
                        Record(100003, "C", "http://c/live")});
        // Reads all the files just written into c.
        c.ReloadTree(-1, -1);
    }

    static void WriteUserTable(const Lines &records)
    {
        std::string bytes;
        for (const auto &r : records)
            bytes += r + "\r\n";
        WriteFileBytes(UserDataFileName(), bytes);
    }

    // The user table's records by ID.
    static std::map<int, std::string> Table()
    {
        std::map<int, std::string> records;
        TRadioTable t;
        // Selecting an ID above MaxSystemStationId opens the user table.
        t.SelectById(MaxSystemStationId + 1);
        EXPECT_TRUE(t.Open());
        for (int k = 1, n = t.RecordCount(); k <= n; ++k) {
            const std::string line = t.ReadLine(k);
            // Keyed by the line's ID, so a repeated ID keeps only its last line.
            records[TTextTable::LineId(line)] = line;
        }
        return records;
    }

    // Every user station in the table has a node and every user station node
    // a record: what an import did is in both or in neither.
    void ExpectTableAndTreeInStep()
    {
        std::set<int> inTree, inTable;
        // Loads every group's file first, so that the walk below sees the stations of all groups.
        c.Files().LoadAllGroups();
        ForEachDescendant(c.Tree().Root(), [&](const TStationNode *n, int) {
            // Only numbers above MaxSystemStationId count as user stations; a station that appears
            // twice counts once in the set.
            if (n->IsStation() && n->Number() > MaxSystemStationId)
                inTree.insert(n->Number());
            return true;
        });
        for (const auto &[id, line] : Table()) {
            EXPECT_GT(id, MaxSystemStationId) << line;
            inTable.insert(id);
        }
        EXPECT_EQ(inTree, inTable);
    }

    TStationNode *Node(const std::string &caption) { return FindNode(c, caption); }
    std::string File(const std::string &name) { return dir_ / name; }

    TTreeCommands c;
};

TEST_F(ExchangeFileTest, ExportOfAGroupWritesItsGroupsAndUserStationsIndentedBelowItsChildren)
{
    // Rock1, a maker's station, is left out. Sub's stations get one tab more than Sub.
    ASSERT_EQ(ExportGroup(File("mine.txt"), c, Node("Mine")), rsDone);
    EXPECT_EQ(TextFileLines(File("mine.txt")),
              (Lines{"Sub", "\t" + Record(100001, "A", "http://a/live"), "\t" + Record(100002, "B", "http://b/live"),
                     Record(100003, "C", "http://c/live")}));
    ASSERT_EQ(ExportGroup(File("sub.txt"), c, Node("Sub")), rsDone);
    EXPECT_EQ(TextFileLines(File("sub.txt")),
              (Lines{Record(100001, "A", "http://a/live"), Record(100002, "B", "http://b/live")}));
    ASSERT_EQ(ExportGroup(File("a.txt"), c, Node("A")), rsDone);
    // A station node exports as just its own record with a CRLF.
    EXPECT_EQ(ReadFileBytes(File("a.txt")), Record(100001, "A", "http://a/live") + "\r\n");
}

TEST_F(ExchangeFileTest, ExportAllWritesEveryUserStationOnceWithoutGroups)
{
    // A in two more places.
    c.Tree().Select(Node("Empty"));
    // After the pastes, A has three nodes; the export still writes its record once.
    c.Copy(Node("A"));
    c.Paste(Node("Empty"));
    c.Paste(Node("Sub"));
    ASSERT_EQ(ExportAllUserStations(File("all.txt"), c), rsDone);
    EXPECT_EQ(TextFileLines(File("all.txt")),
              (Lines{Record(100001, "A", "http://a/live"), Record(100002, "B", "http://b/live"),
                     Record(100003, "C", "http://c/live")}));
}

TEST_F(ExchangeFileTest, ExportThenImportIntoAnEmptyInstallationGivesTheSameStationsAndGroups)
{
    ASSERT_EQ(ExportGroup(File("mine.txt"), c, Node("Mine")), rsDone);
    // Another installation: an empty user table and one empty user group.
    TempDir other;
    // DataPath now points into the other folder, so the tree and table there start empty apart
    // from the one group file.
    SetAppPath(other.Path());
    std::filesystem::create_directories(DataPath());
    WriteFileBytes(DataPath() + "treeuser.dat", "5/-1/-101/Theirs=tree_user1.dat\r\n");
    TTreeCommands theirs;
    theirs.ReloadTree(-1, -1);
    const TImportResult result = ImportStations(File("mine.txt"), theirs, FindNode(theirs, "Theirs"));
    EXPECT_EQ(result.End, rsDone);
    EXPECT_EQ(result.Added, 3);
    // Leading spaces give the depth; groups show -1. The IDs in the file are kept because the
    // table had none of them.
    EXPECT_EQ(DumpCaptions(theirs), (Lines{"Theirs", " Sub -1", "  A 100001", "  B 100002", " C 100003"}));
    EXPECT_EQ(Table(), (std::map<int, std::string>{{100001, Record(100001, "A", "http://a/live")},
                                                   {100002, Record(100002, "B", "http://b/live")},
                                                   {100003, Record(100003, "C", "http://c/live")}}));
    // Saved: a fresh start shows the same.
    theirs.SaveTree();
    // A new object reads only what SaveTree wrote to the files.
    TTreeCommands restarted;
    restarted.ReloadTree(-1, -1);
    EXPECT_EQ(DumpCaptions(restarted), DumpCaptions(theirs));
}

TEST_F(ExchangeFileTest, ImportingTwiceMergesWithoutDuplicates)
{
    ASSERT_EQ(ExportGroup(File("mine.txt"), c, Node("Mine")), rsDone);
    // Merged into the same installation: the names match the existing records.
    const TImportResult first = ImportStations(File("mine.txt"), c, Node("Empty"));
    EXPECT_EQ(first.End, rsDone);
    // The stations are known by name: updated in place, nothing added.
    EXPECT_EQ(first.Added, 0);
    EXPECT_EQ(first.Updated, 3);
    const Lines once = DumpCaptions(c);
    const auto table = Table();
    const TImportResult second = ImportStations(File("mine.txt"), c, Node("Empty"));
    EXPECT_EQ(second.End, rsDone);
    EXPECT_EQ(second.Added, 0);
    EXPECT_EQ(DumpCaptions(c), once);
    EXPECT_EQ(Table(), table);
    // The second import merged into the Sub made by the first instead of adding another.
    EXPECT_EQ(ChildNumbers(c, "Empty"), (std::vector<int>{-1, 100003}));
    ExpectTableAndTreeInStep();
}

TEST_F(ExchangeFileTest, AStationFoundByAddressKeepsItsIdAndEveryNodeTakesTheImportedName)
{
    // The address is matched without regard to case. In a short line the last column is the
    // address and the one before it the schedule.
    WriteFileBytes(File("in.txt"), "Renamed A\tJazz\tHTTP://A/LIVE\r\n");
    const TImportResult result = ImportStations(File("in.txt"), c, Node("Empty"));
    EXPECT_EQ(result.Updated, 1);
    // Four columns: name, schedule and address.
    EXPECT_EQ(Table().at(100001), "100001\tRenamed A" + std::string(12, '\t') + "Jazz\tHTTP://A/LIVE");
    EXPECT_EQ(ChildNumbers(c, "Empty"), (std::vector<int>{100001}));
    // No node keeps the old caption "A".
    EXPECT_EQ(Node("A"), nullptr);
    // The renamed node in Sub keeps its place.
    EXPECT_EQ(ChildNumbers(c, "Sub"), (std::vector<int>{100001, 100002, 5}));
    EXPECT_EQ(Node("Sub")->Child(0)->Caption(), "Renamed A");
}

TEST_F(ExchangeFileTest, ItemsImportedNextToASelectedStationGoBeforeIt)
{
    // C lies in Mine, so New One and Folder go into Mine just before C. New IDs follow the table's
    // highest, 100003.
    WriteFileBytes(File("in.txt"), "New One\thttp://n1/\r\nFolder\r\n\tNew Two\thttp://n2/\r\n");
    ASSERT_EQ(ImportStations(File("in.txt"), c, Node("C")).End, rsDone);
    EXPECT_EQ(ChildNumbers(c, "Mine"), (std::vector<int>{-1, 100004, -1, 100003}));
    EXPECT_EQ(ChildNumbers(c, "Folder"), (std::vector<int>{100005}));
    ExpectTableAndTreeInStep();
}

TEST_F(ExchangeFileTest, CancelKeepsWhatWasImportedInTableAndTree)
{
    WriteFileBytes(File("in.txt"), "S1\thttp://s1/\r\nS2\thttp://s2/\r\nS3\thttp://s3/\r\n");
    int asked = 0;
    TLongRun run;
    // The third ask cancels, after two stations are in.
    run.Cancelled = [&] { return ++asked == 3; };
    const TImportResult result = ImportStations(File("in.txt"), c, Node("Empty"), run);
    EXPECT_EQ(result.End, rsCancelled);
    EXPECT_EQ(ChildNumbers(c, "Empty"), (std::vector<int>{100004, 100005}));
    ExpectTableAndTreeInStep();
}

TEST_F(ExchangeFileTest, TheTargetDeletedWhileTheRunWaitsStopsItAsFailed)
{
    WriteFileBytes(File("in.txt"), "S1\thttp://s1/\r\nS2\thttp://s2/\r\n");
    TLongRun run;
    int asked = 0;
    run.Cancelled = [&] {
        if (++asked == 2)
            c.Delete(Node("Empty"));
        return false;
    };
    const TImportResult result = ImportStations(File("in.txt"), c, Node("Empty"), run);
    EXPECT_EQ(result.End, rsFailed);
    EXPECT_EQ(Node("Empty"), nullptr);
    EXPECT_EQ(Node("S2"), nullptr);
    // S2 would have taken 100005; the table must not have it.
    EXPECT_EQ(Table().count(100005), 0u);
}

TEST_F(ExchangeFileTest, ANodeGuardedByAWindowCannotBeCutOrDeleted)
{
    TStationNode *sub = Node("Sub");
    // Refuses removal of Sub, of anything inside it, and of anything that holds it; C is outside
    // all of these.
    const int key = c.AddGuard([sub](const TStationNode *n) { return n->IsIn(sub) || sub->IsIn(n); });
    EXPECT_FALSE(c.IsRemovable(Node("A")));
    EXPECT_FALSE(c.IsRemovable(Node("Mine")));
    EXPECT_TRUE(c.IsRemovable(Node("C")));
    EXPECT_FALSE(c.Delete(Node("Sub")));
    c.RemoveGuard(key);
    EXPECT_TRUE(c.Delete(Node("Sub")));
}

TEST_F(ExchangeFileTest, ImportIntoALockedGroupOrTheManualUpdateNodeIsRefused)
{
    // A maker's group holding Inner, put in place of the other maker's groups.
    WriteFileBytes(DataPath() + "treesys.dat", "7/-1/-20/Locked=locked.dat\r\n");
    WriteFileBytes(DataPath() + "locked.dat", "7/-1/-20/Locked\r\n\t1/-1/-1/Inner\r\n");
    c.ReloadTree(-1, -1);
    WriteFileBytes(File("in.txt"), "S1\thttp://s1/\r\n");
    EXPECT_EQ(ImportStations(File("in.txt"), c, Node("Inner")).End, rsFailed);
    // The refused import adds nothing to the three records.
    EXPECT_EQ(Table().size(), 3u);
}

// --- Bad files ----------------------------------------------------------------------

struct TBadFile {
    const char *Name;
    std::string Bytes;
    TRunEnd End;
    // Each as caption, a space, then the number.
    Lines Children;                    // captions and numbers under "Empty"
    std::map<int, std::string> Added; // records that must be in the table afterwards
};

void PrintTo(const TBadFile &f, std::ostream *os) { *os << f.Name; }

class ExchangeBadFileTest : public ExchangeFileTest, public ::testing::WithParamInterface<TBadFile> {};

TEST_P(ExchangeBadFileTest, EndsAsDesignedWithTableAndTreeInStep)
{
    const TBadFile &f = GetParam();
    WriteFileBytes(File("in.txt"), f.Bytes);
    const TImportResult result = ImportStations(File("in.txt"), c, Node("Empty"));
    EXPECT_EQ(result.End, f.End);
    Lines children;
    for (int i = 0; i < Node("Empty")->ChildCount(); ++i)
        children.push_back(Node("Empty")->Child(i)->Caption() + " " +
                           std::to_string(Node("Empty")->Child(i)->Number()));
    EXPECT_EQ(children, f.Children);
    const auto table = Table();
    for (const auto &[id, line] : f.Added) {
        ASSERT_TRUE(table.count(id)) << id;
        EXPECT_EQ(table.at(id), line);
    }
    // Only the listed records may be added.
    EXPECT_EQ(table.size(), 3 + f.Added.size());
    ExpectTableAndTreeInStep();
}

// With one more tab before the last column, this leaves every middle column empty, including the
// schedule.
const std::string Tail12 = "\t\t\t\t\t\t\t\t\t\t\t\t";

// A leading number is taken as an ID and dropped, and the station gets the next free ID:
// "5\tNew2\tJaz" becomes 100005, with "Jaz" read as its address. With twenty columns, x1 to x5 are
// dropped and the last two are kept as schedule and address. An indented first line fails the
// whole import. In BinaryGarbage the "\r\r\n" and "\t\t\t\n" lines are blank, and the NUL byte
// stays in the address.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExchangeBadFileTest,
    ::testing::Values(
        TBadFile{"TruncatedInTheLastRecord", "New1\thttp://n1/\r\n5\tNew2\tJaz", rsDone,
                 {"New1 100004", "New2 100005"},
                 {{100004, "100004\tNew1" + Tail12 + "\thttp://n1/"}, {100005, "100005\tNew2" + Tail12 + "\tJaz"}}},
        TBadFile{"TwoColumnsOnly", "777\tOnly Name\r\n", rsDone, {"Only Name 100004"},
                 {{100004, "100004\tOnly Name" + Tail12 + "\t"}}},
        TBadFile{"TwentyColumns", "N\tg\tc\ts\tci\tl\t1\t2\t64K\tf\tp\th\tx1\tx2\tx3\tx4\tx5\tsch\thttp://u/\r\n",
                 rsDone, {"N 100004"}, {{100004, "100004\tN\tg\tc\ts\tci\tl\t1\t2\t64K\tf\tp\th\tsch\thttp://u/"}}},
        // An ID of 0 is no ID: the column is the name, and the new station
        // still takes an ID above the maker's.
        TBadFile{"IdZero", "0\tZero\thttp://z/\r\n", rsDone, {"0 100004"},
                 {{100004, "100004\t0" + Tail12 + "Zero\thttp://z/"}}},
        TBadFile{"IndentedFirstLine", "\tS1\thttp://s1/\r\nS2\thttp://s2/\r\n", rsFailed, {}, {}},
        // Two levels deeper than the item before: neither record nor node.
        TBadFile{"TooDeep", "G\r\n\t\t\tLost\thttp://lost/\r\nKept\thttp://kept/\r\n", rsDone,
                 {"G -1", "Kept 100004"}, {{100004, "100004\tKept" + Tail12 + "\thttp://kept/"}}},
        TBadFile{"BinaryGarbage", std::string("\x01\x02\xff\t\x00\x7f\r\r\n\t\t\t\n", 13), rsDone,
                 {"\x01\x02\xff 100004"}, {{100004, std::string("100004\t\x01\x02\xff", 10) + Tail12 + "\t" +
                                                    std::string("\x00\x7f", 2)}}},
        TBadFile{"EmptyFile", "", rsDone, {}, {}}));

TEST_F(ExchangeFileTest, AUserTableLineWithIdZeroNeverMakesTheNextIdOne)
{
    // The line without a tab and the ID 0 record must not hold the next ID back: it still follows
    // 100003.
    WriteUserTable({"garbage line without tab", Record(0, "Zero", "http://zero/"), Record(100001, "A", "http://a/live"),
                    Record(100002, "B", "http://b/live"), Record(100003, "C", "http://c/live")});
    WriteFileBytes(File("in.txt"), "New\thttp://new/\r\nZero\thttp://other/\r\n");
    const TImportResult result = ImportStations(File("in.txt"), c, Node("Empty"));
    EXPECT_EQ(result.End, rsDone);
    EXPECT_EQ(result.Added, 2);
    // "Zero" gets a new ID instead of matching the ID 0 line by name.
    EXPECT_EQ(ChildNumbers(c, "Empty"), (std::vector<int>{100004, 100005}));
    // The line with ID 0 is no user station: never replaced.
    EXPECT_EQ(Table().at(0), Record(0, "Zero", "http://zero/"));
}

TEST_F(ExchangeFileTest, AHundredThousandLinesImportWhole)
{
    std::string bytes;
    // One group every 100 lines: 1000 groups and 99000 stations, each station one level below its
    // group.
    constexpr int LineCount = 100000, GroupEvery = 100;
    int stations = 0;
    for (int i = 0; i < LineCount; ++i) {
        if (i % GroupEvery == 0) {
            bytes += "Group " + std::to_string(i / GroupEvery) + "\r\n";
        } else {
            bytes += "\tStation " + std::to_string(i) + "\thttp://host" + std::to_string(i) + ".example/live\r\n";
            ++stations;
        }
    }
    WriteFileBytes(File("in.txt"), bytes);
    const TImportResult result = ImportStations(File("in.txt"), c, Node("Empty"));
    EXPECT_EQ(result.End, rsDone);
    EXPECT_EQ(result.Added, stations);
    // Every group is a direct child of Empty: 100000 / 100 = 1000.
    EXPECT_EQ(Node("Empty")->ChildCount(), LineCount / GroupEvery);
    EXPECT_EQ(Table().size(), 3u + stations);
    ExpectTableAndTreeInStep();
}

TEST(ExchangeLine, Parse)
{
    // The leading space and the tab each count as one level, giving depth 2. The numeric ID column
    // is dropped from Record.
    TExchangeItem item = ParseExchangeLine(" \t100007\tName\tg\turl");
    EXPECT_EQ(item.Kind, TExchangeItem::ikStation);
    EXPECT_EQ(item.Depth, 2);
    EXPECT_EQ(item.Caption, "Name");
    EXPECT_EQ(item.Address, "url");
    EXPECT_EQ(item.Record, "Name\tg\turl");
    item = ParseExchangeLine("Name only\turl");
    EXPECT_EQ(item.Caption, "Name only");
    EXPECT_EQ(item.Record, "Name only\turl");
    item = ParseExchangeLine("\tA group");
    EXPECT_EQ(item.Kind, TExchangeItem::ikGroup);
    EXPECT_EQ(item.Caption, "A group");
    // A line of only spaces and tabs is blank.
    EXPECT_EQ(ParseExchangeLine(" \t ").Kind, TExchangeItem::ikBlank);
    EXPECT_EQ(ExportFileName("a\\b/c:d*e?f\"g<h>i|j"), "abcdefghij.txt");
}

} // namespace
