// TTextTable: the table file, its offset and ID index files, the index check
// with its stamp, and every operation, including bad input.
#include "StationTestSupport.h"
#include "TestSupport.h"
#include "stations/TextDB.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Each test gets its own TempDir and one TTextTable, and the table file there is always data.dat.
// The path helpers let tests read and overwrite the raw bytes of the table and of the two index
// files that sit beside it.
class TextTableTest : public ::testing::Test {
protected:
    std::string Name() const { return dir / "data.dat"; }
    std::string Idp() const { return dir / "data.idp"; }
    std::string Idi() const { return dir / "data.idi"; }

    // A table holding `lines`, opened through the index check.
    void MakeTable(const std::vector<std::string> &lines)
    {
        // The file is written before the table is named, so Open finds existing lines and indexes
        // them. The count check makes every test that uses this helper start from a table whose
        // record count equals the number of given lines.
        WriteFileBytes(Name(), JoinCrLf(lines));
        table.SetTableName(Name());
        ASSERT_TRUE(table.Open());
        ASSERT_EQ(table.RecordCount(), static_cast<int>(lines.size()));
    }

    TempDir dir;
    TTextTable table;
};

// Writes v least significant byte first by shifting the unsigned value right by 8 * i. The cast to
// uint32 makes negatives come out as two's complement: 11 gives 0B 00 00 00 and -5 gives FB FF FF
// FF.
std::string Le32(std::int32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[static_cast<std::size_t>(i)] = static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
    return s;
}

// The 8-byte stamp written as its low 32 bits, then its high 32 bits, so 0x0000000100000002
// becomes Le32(2) + Le32(1).
std::string Le64(std::uint64_t v) { return Le32(static_cast<std::int32_t>(v)) + Le32(static_cast<std::int32_t>(v >> 32)); }

} // namespace

// LineId reads the text before the first TAB, allowing blanks around it and one sign. It returns 0
// for anything that is not a plain decimal int32: no TAB, an empty field, an inner space, hex, a
// lone sign, or an out-of-range value.
TEST(TextTableStatic, LineId)
{
    EXPECT_EQ(TTextTable::LineId("12\tname"), 12);
    EXPECT_EQ(TTextTable::LineId("  100001 \tx\ty"), 100001);
    EXPECT_EQ(TTextTable::LineId("-5\tx"), -5);
    EXPECT_EQ(TTextTable::LineId("+7\tx"), 7);
    EXPECT_EQ(TTextTable::LineId("2147483647\tx"), 2147483647);
    EXPECT_EQ(TTextTable::LineId("-2147483648\tx"), INT32_MIN);
    // One past INT32_MAX gives 0 rather than a wrapped negative number.
    EXPECT_EQ(TTextTable::LineId("2147483648\tx"), 0);
    EXPECT_EQ(TTextTable::LineId("99999999999999999999\tx"), 0);
    EXPECT_EQ(TTextTable::LineId("12"), 0);          // no TAB
    EXPECT_EQ(TTextTable::LineId("abc\t1"), 0);      // not a number
    EXPECT_EQ(TTextTable::LineId("1 2\tx"), 0);
    EXPECT_EQ(TTextTable::LineId("\tx"), 0);
    EXPECT_EQ(TTextTable::LineId("-\tx"), 0);
    EXPECT_EQ(TTextTable::LineId("0x10\tx"), 0);
    EXPECT_EQ(TTextTable::LineId(""), 0);
}

// UnixTimeToFileTime(sec, nsec) adds the fixed offset of 116444736000000000 ticks to sec *
// 10000000 plus nsec / 100, so (1, 999) gives the offset + 10000000 + 9, because the 999 ns are
// cut down to 9 whole 100 ns ticks.
TEST(TextTableStatic, FileTime)
{
    EXPECT_EQ(TTextTable::UnixTimeToFileTime(0, 0), 116444736000000000ULL);
    EXPECT_EQ(TTextTable::UnixTimeToFileTime(1, 999), 116444736010000009ULL);
    EXPECT_EQ(TTextTable::UnixTimeToFileTime(1735689600, 0), 133801632000000000ULL); // 2025-01-01
    // A path that cannot be read gives stamp 0.
    EXPECT_EQ(TTextTable::FileStamp("/nonexistent/file"), 0u);
}

// Naming a missing table does not open it. Open then creates an empty table file, an offsets file
// holding only the end offset 0 and the stamp, and an empty ID file.
TEST_F(TextTableTest, MissingTableIsCreatedEmpty)
{
    table.SetTableName(Name());
    EXPECT_EQ(table.IdpFileName(), dir / "data.idp");
    EXPECT_EQ(table.IdiFileName(), dir / "data.idi");
    EXPECT_FALSE(table.Active());
    EXPECT_TRUE(table.Open());
    EXPECT_TRUE(table.Active());
    EXPECT_TRUE(FileExists(Name()));
    EXPECT_EQ(table.RecordCount(), 0);
    EXPECT_EQ(ReadFileBytes(Name()), "");
    EXPECT_EQ(CheckTableFiles(Name(), {}), "");
    EXPECT_EQ(ReadFileBytes(Idp()), Le32(0) + Le64(TTextTable::FileStamp(Name())));
    EXPECT_EQ(ReadFileBytes(Idi()), "");
}

// Only the last extension of the file name is replaced, so a dot in a folder name is left alone
// and a name without an extension just gets one added.
TEST_F(TextTableTest, IndexName)
{
    table.SetTableName(dir / "a.b/list");
    EXPECT_EQ(table.IdpFileName(), dir / "a.b/list.idp");
    table.SetTableName(dir / "x.tar.dat");
    EXPECT_EQ(table.IdiFileName(), dir / "x.tar.idi");
}

// The offsets are the running byte lengths of the CR LF lines. "30\tthirty\r\n" is 11 bytes,
// "10\tten\r\n" adds 8 to make 19, "no tab here\r\n" adds 13 to make 32, and "20\ttwenty\r\n" adds
// 11 to make 43, which is the file size.
TEST_F(TextTableTest, ExactFileLayout)
{
    MakeTable({});
    ASSERT_TRUE(table.AppendLine("30\tthirty"));
    ASSERT_TRUE(table.AppendLine("10\tten"));
    ASSERT_TRUE(table.AppendLine("no tab here"));
    ASSERT_TRUE(table.AppendLine("20\ttwenty"));
    EXPECT_EQ(ReadFileBytes(Name()), "30\tthirty\r\n10\tten\r\nno tab here\r\n20\ttwenty\r\n");
    // Offsets 0, 11, 19, 32, 43, then the stamp: the table's last-write time
    // as 100 ns ticks since 1601, low half first.
    struct stat st;
    ASSERT_EQ(stat(Name().c_str(), &st), 0);
    // The table's mtime is turned into ticks the same way UnixTimeToFileTime does, so the stored
    // stamp must equal the file time to the 100 ns tick.
    const std::uint64_t ft =
        (static_cast<std::uint64_t>(st.st_mtim.tv_sec) + 11644473600ULL) * 10000000ULL + st.st_mtim.tv_nsec / 100;
    EXPECT_EQ(ReadFileBytes(Idp()), Le32(0) + Le32(11) + Le32(19) + Le32(32) + Le32(43) + Le64(ft));
    EXPECT_EQ(table.Stamp(), ft);
    // ID entries sorted by ID: (0,3) (10,2) (20,4) (30,1).
    EXPECT_EQ(ReadFileBytes(Idi()), Le32(0) + Le32(3) + Le32(10) + Le32(2) + Le32(20) + Le32(4) + Le32(30) + Le32(1));
    EXPECT_EQ(table.RecordCount(), 4);
    // A new object on the same files trusts them as they are.
    TTextTable other;
    other.SetTableName(Name());
    ASSERT_TRUE(other.Open());
    // Taken after Open, so the comparison shows that a read by ID leaves the offsets file
    // unchanged.
    const std::string idpBefore = ReadFileBytes(Idp());
    EXPECT_EQ(other.ReadById(10), "10\tten");
    EXPECT_EQ(ReadFileBytes(Idp()), idpBefore);
}

TEST_F(TextTableTest, ReadsByLineAndId)
{
    MakeTable({"5\tfive", "3\tthree", "9\tnine"});
    EXPECT_EQ(table.ReadLine(1), "5\tfive");
    EXPECT_EQ(table.ReadLine(3), "9\tnine");
    EXPECT_EQ(table.ReadLine(0), "");
    EXPECT_EQ(table.ReadLine(4), "");
    EXPECT_EQ(table.ReadLine(-1), "");
    EXPECT_EQ(table.ReadById(3), "3\tthree");
    EXPECT_EQ(table.ReadById(4), "");
    EXPECT_EQ(table.LineOfId(9), 3);
    EXPECT_EQ(table.LineOfId(1), -1);
    EXPECT_EQ(table.LineOfId(100), -1);
}

// An empty line is still a record, with ID 0. Its text "" looks the same as the answer for a bad
// line number, so LineOfId is what shows that it exists.
TEST_F(TextTableTest, EmptyLineReadsEmpty)
{
    MakeTable({"1\ta", "", "3\tc"});
    EXPECT_EQ(table.ReadLine(2), "");
    EXPECT_EQ(table.LineOfId(0), 2);
    EXPECT_EQ(table.ReadLine(3), "3\tc");
}

TEST_F(TextTableTest, LineWithoutTabOrNumberHasIdZero)
{
    // Both "just text" and "abc\tdef" get ID 0. The test accepts their entries in either order, so
    // the order among equal IDs is left open.
    MakeTable({"7\tseven", "just text", "abc\tdef", "8\teight"});
    const auto e = IdiEntries(Idi());
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].first, 0);
    EXPECT_EQ(e[1].first, 0);
    EXPECT_EQ(std::min(e[0].second, e[1].second), 2);
    EXPECT_EQ(std::max(e[0].second, e[1].second), 3);
    EXPECT_NE(table.LineOfId(0), -1);
}

// Without the ID file, Open leaves both index files empty. The table text is still reachable, and
// after a read by ID the files match the two lines again.
TEST_F(TextTableTest, DeletingIdiAloneEmptiesIdpAtNextOpening)
{
    MakeTable({"1\ta", "2\tb"});
    table.Close();
    std::filesystem::remove(Idi());
    ASSERT_TRUE(table.Open());
    EXPECT_EQ(ReadFileBytes(Idp()), "");
    EXPECT_EQ(ReadFileBytes(Idi()), "");
    EXPECT_EQ(table.ReadById(2), "2\tb");
    EXPECT_EQ(CheckTableFiles(Name(), {"1\ta", "2\tb"}), "");
}

// "3\tthree\r\n\n5" is one CR LF break followed by an LF break, so it contains an empty fourth
// record and the table has five. Opening rewrites every break as CR LF, and no .tmp file is left
// beside the table.
TEST_F(TextTableTest, OutsideEditIsNormalisedAndReindexed)
{
    MakeTable({"1\ta"});
    table.Close();
    // Another program writes LF, CR and CR LF line breaks and no final one.
    WriteFileBytes(Name(), "1\tone\n2\ttwo\r3\tthree\r\n\n5\tfive");
    // The table's time moves away from the stamp stored in the offsets file, which is what makes
    // Open see the table as changed.
    TouchLater(Name());
    ASSERT_TRUE(table.Open());
    EXPECT_EQ(table.RecordCount(), 5);
    const std::vector<std::string> lines = {"1\tone", "2\ttwo", "3\tthree", "", "5\tfive"};
    EXPECT_EQ(CheckTableFiles(Name(), lines), "");
    EXPECT_EQ(table.ReadById(5), "5\tfive");
    EXPECT_FALSE(FileExists(Name() + ".tmp"));
}

// After the rewrite even the last line ends in CR LF, so each line's end offset is the next line's
// start.
TEST_F(TextTableTest, MissingFinalLineBreakIsAdded)
{
    MakeTable({});
    table.Close();
    WriteFileBytes(Name(), "1\tone\r\n2\ttwo");
    TouchLater(Name());
    ASSERT_TRUE(table.Open());
    EXPECT_EQ(table.ReadLine(2), "2\ttwo");
    EXPECT_EQ(ReadFileBytes(Name()), "1\tone\r\n2\ttwo\r\n");
}

// Without this rule, a CR and an LF read in separate buffers would be taken as two breaks and
// create a phantom empty record.
TEST_F(TextTableTest, CrLfSplitAcrossReadsStaysOneBreak)
{
    // A CR LF across the reader's 1 MiB buffer boundary ends one line only.
    std::string first(1024 * 1024 - 1, 'x');
    // The first line is 1048575 bytes, so its CR is the last byte of the first 1 MiB chunk and its
    // LF is the first byte of the next. The leading "1\t" lets ReadById(1) return the whole long
    // line.
    first[0] = '1';
    first[1] = '\t';
    MakeTable({});
    table.Close();
    WriteFileBytes(Name(), first + "\r\n2\ttwo\n");
    TouchLater(Name());
    ASSERT_TRUE(table.Open());
    EXPECT_EQ(table.RecordCount(), 2);
    EXPECT_EQ(table.ReadById(2), "2\ttwo");
    EXPECT_EQ(table.ReadById(1), first);
}

TEST_F(TextTableTest, UnchangedOutsideTimeWithNormalFileKeepsBytes)
{
    // The bytes are already CR LF, so only the stamp changes to the new file time and the table
    // text stays byte for byte the same.
    MakeTable({"1\ta", "2\tb"});
    table.Close();
    TouchLater(Name()); // touched, not changed: the index is rebuilt, the table stays
    const std::string before = ReadFileBytes(Name());
    ASSERT_TRUE(table.Open());
    EXPECT_EQ(table.RecordCount(), 2);
    EXPECT_EQ(ReadFileBytes(Name()), before);
    EXPECT_EQ(IdpStamp(Idp()), TTextTable::FileStamp(Name()));
}

TEST_F(TextTableTest, SameLengthModifyChangesOnlyTheStamp)
{
    MakeTable({"1\taaa", "2\tbbb", "3\tccc"});
    TouchLater(Name(), -100); // so that the change gives a new last-write time
    // The rebuild stamps the files with the backdated time, so the write by ModifyLine must
    // produce a different last 8 bytes.
    ASSERT_TRUE(table.RebuildIndex());
    const std::string idp = ReadFileBytes(Idp());
    const std::string idi = ReadFileBytes(Idi());
    ASSERT_TRUE(table.ModifyLine(2, "2\tBBB"));
    const std::string idp2 = ReadFileBytes(Idp());
    ASSERT_EQ(idp2.size(), idp.size());
    // Everything but the last 8 bytes is the offsets. Those match because the new text has the
    // same length, while the trailing stamp must differ.
    EXPECT_EQ(idp2.substr(0, idp.size() - 8), idp.substr(0, idp.size() - 8));
    EXPECT_NE(idp2.substr(idp.size() - 8), idp.substr(idp.size() - 8));
    EXPECT_EQ(ReadFileBytes(Idi()), idi);
    EXPECT_EQ(CheckTableFiles(Name(), {"1\taaa", "2\tBBB", "3\tccc"}), "");
}

TEST_F(TextTableTest, ModifyGrowsAndShrinksInPlace)
{
    MakeTable({"1\ta", "2\tb", "3\tc"});
    ASSERT_TRUE(table.ModifyLine(2, "2\ta much longer second line"));
    EXPECT_EQ(CheckTableFiles(Name(), {"1\ta", "2\ta much longer second line", "3\tc"}), "");
    ASSERT_TRUE(table.ModifyLine(2, "2\t"));
    EXPECT_EQ(CheckTableFiles(Name(), {"1\ta", "2\t", "3\tc"}), "");
    ASSERT_TRUE(table.ModifyLine(3, "3\tlast line grows at the end"));
    ASSERT_TRUE(table.ModifyLine(1, ""));
    EXPECT_EQ(CheckTableFiles(Name(), {"", "2\t", "3\tlast line grows at the end"}), "");
    EXPECT_EQ(table.ReadById(3), "3\tlast line grows at the end");
    EXPECT_EQ(table.LineOfId(1), -1);
    EXPECT_EQ(table.LineOfId(0), 1);
}

TEST_F(TextTableTest, ModifyMovesTheIdEntry)
{
    MakeTable({"10\ta", "20\tb", "30\tc", "40\td", "50\te"});
    // New ID lands right where the old one was (P = Q).
    ASSERT_TRUE(table.ModifyLine(3, "35\tc"));
    EXPECT_EQ(CheckTableFiles(Name(), {"10\ta", "20\tb", "35\tc", "40\td", "50\te"}), "");
    // Moving toward the end (P < Q).
    ASSERT_TRUE(table.ModifyLine(1, "45\ta"));
    EXPECT_EQ(CheckTableFiles(Name(), {"45\ta", "20\tb", "35\tc", "40\td", "50\te"}), "");
    // Moving toward the start (P > Q).
    ASSERT_TRUE(table.ModifyLine(5, "5\te"));
    EXPECT_EQ(CheckTableFiles(Name(), {"45\ta", "20\tb", "35\tc", "40\td", "5\te"}), "");
    // Past the last and before the first entry.
    ASSERT_TRUE(table.ModifyLine(2, "99\tb"));
    ASSERT_TRUE(table.ModifyLine(4, "1\td"));
    EXPECT_EQ(CheckTableFiles(Name(), {"45\ta", "99\tb", "35\tc", "1\td", "5\te"}), "");
    EXPECT_EQ(table.ReadById(99), "99\tb");
    EXPECT_EQ(table.ReadById(1), "1\td");
    // ID 20 was overwritten by 99, so it no longer exists.
    EXPECT_EQ(table.ReadById(20), "");
}

TEST_F(TextTableTest, ModifyAmongEqualIdsMovesTheRightEntry)
{
    MakeTable({"text a", "text b", "text c", "text d", "7\tx"});
    ASSERT_TRUE(table.ModifyLine(4, "3\td"));
    EXPECT_EQ(CheckTableFiles(Name(), {"text a", "text b", "text c", "3\td", "7\tx"}), "");
    ASSERT_TRUE(table.ModifyLine(1, "9\ta"));
    EXPECT_EQ(CheckTableFiles(Name(), {"9\ta", "text b", "text c", "3\td", "7\tx"}), "");
    ASSERT_TRUE(table.ModifyLine(4, "no id"));
    EXPECT_EQ(CheckTableFiles(Name(), {"9\ta", "text b", "text c", "no id", "7\tx"}), "");
}

// ModifyById fails for an ID that is not in the index, and the files then hold only the one
// successful change.
TEST_F(TextTableTest, ModifyById)
{
    MakeTable({"100001\ta", "100002\tb"});
    EXPECT_TRUE(table.ModifyById(100002, "100002\tchanged"));
    EXPECT_FALSE(table.ModifyById(100003, "100003\tnone"));
    EXPECT_EQ(CheckTableFiles(Name(), {"100001\ta", "100002\tchanged"}), "");
}

// Appends accept a repeated ID (5 twice) and an empty line, and the ID file keeps an entry for
// each of them.
TEST_F(TextTableTest, AppendToEmptyAndFull)
{
    MakeTable({});
    EXPECT_TRUE(table.AppendLine("5\tfive"));
    EXPECT_EQ(table.RecordCount(), 1);
    EXPECT_TRUE(table.AppendLine("2\ttwo"));
    EXPECT_TRUE(table.AppendLine("5\tfive again"));
    EXPECT_TRUE(table.AppendLine(""));
    EXPECT_EQ(CheckTableFiles(Name(), {"5\tfive", "2\ttwo", "5\tfive again", ""}), "");
}

TEST_F(TextTableTest, InsertLine)
{
    MakeTable({"1\ta", "3\tc"});
    ASSERT_TRUE(table.InsertLine(2, "2\tb"));
    ASSERT_TRUE(table.InsertLine(1, "0\tzero"));
    EXPECT_EQ(CheckTableFiles(Name(), {"0\tzero", "1\ta", "2\tb", "3\tc"}), "");
    EXPECT_EQ(table.LineOfId(3), 4);
    EXPECT_FALSE(table.InsertLine(0, "x\t"));
    EXPECT_FALSE(table.InsertLine(6, "x\t"));
    ASSERT_TRUE(table.InsertLine(5, "4\td"));
    EXPECT_EQ(CheckTableFiles(Name(), {"0\tzero", "1\ta", "2\tb", "3\tc", "4\td"}), "");
}

TEST_F(TextTableTest, InsertIntoEmptyTable)
{
    MakeTable({});
    ASSERT_TRUE(table.InsertLine(1, "1\tfirst"));
    EXPECT_EQ(CheckTableFiles(Name(), {"1\tfirst"}), "");
}

// Inserting at count + 1 must give the same table and ID file as AppendLine on a fresh copy. Only
// the stamps may differ, because the two copies were written at different times.
TEST_F(TextTableTest, InsertAtEndGivesTheSameFilesAsAppend)
{
    const std::vector<std::string> lines = {"4\td", "1\ta", "9\ti"};
    MakeTable(lines);
    ASSERT_TRUE(table.InsertLine(4, "5\te"));
    const std::string t1 = ReadFileBytes(Name()), p1 = ReadFileBytes(Idp()), i1 = ReadFileBytes(Idi());
    table.Close();

    // A second directory, so the copy gets its own data.idp and data.idi.
    TempDir other;
    WriteFileBytes(other / "data.dat", JoinCrLf(lines));
    TTextTable t;
    t.SetTableName(other / "data.dat");
    ASSERT_TRUE(t.Open());
    ASSERT_TRUE(t.AppendLine("5\te"));
    EXPECT_EQ(ReadFileBytes(other / "data.dat"), t1);
    EXPECT_EQ(ReadFileBytes(other / "data.idi"), i1);
    const std::string p2 = ReadFileBytes(other / "data.idp");
    ASSERT_EQ(p2.size(), p1.size());
    EXPECT_EQ(p2.substr(0, p2.size() - 8), p1.substr(0, p1.size() - 8)); // all but the stamps
}

TEST_F(TextTableTest, DeleteLine)
{
    MakeTable({"1\ta", "2\tb", "3\tc", "4\td"});
    ASSERT_TRUE(table.DeleteLine(2));
    EXPECT_EQ(table.RecordCount(), 3);
    const auto e = IdiEntries(Idi());
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0], std::make_pair(1, 1));
    EXPECT_EQ(e[1], std::make_pair(3, 2));
    EXPECT_EQ(e[2], std::make_pair(4, 3));
    EXPECT_EQ(CheckTableFiles(Name(), {"1\ta", "3\tc", "4\td"}), "");
    EXPECT_FALSE(table.DeleteLine(0));
    EXPECT_FALSE(table.DeleteLine(4));
    ASSERT_TRUE(table.DeleteLine(3));
    ASSERT_TRUE(table.DeleteLine(1));
    ASSERT_TRUE(table.DeleteLine(1));
    EXPECT_EQ(CheckTableFiles(Name(), {}), "");
    EXPECT_FALSE(table.DeleteLine(1));
}

// NextFreeId returns the first ID not in use above where its walk starts. With 100001, 100002 and
// 100004 present it gives 100003, and once 100003 and 100005 are added it gives 100006.
TEST_F(TextTableTest, NextFreeId)
{
    MakeTable({});
    EXPECT_EQ(table.NextFreeId(100000), 100001);
    ASSERT_TRUE(table.AppendLine("100001\ta"));
    ASSERT_TRUE(table.AppendLine("100004\td"));
    ASSERT_TRUE(table.AppendLine("100002\tb"));
    EXPECT_EQ(table.NextFreeId(100000), 100003);
    ASSERT_TRUE(table.AppendLine("100003\tc"));
    ASSERT_TRUE(table.AppendLine("100005\te"));
    EXPECT_EQ(table.NextFreeId(100000), 100006);
    // An ID below the floor in the index moves the walk down to it.
    ASSERT_TRUE(table.AppendLine("7\tlow"));
    // The walk starts from 7, so the answer is 8, below the floor of 100000.
    EXPECT_EQ(table.NextFreeId(100000), 8);
    table.Close();
    // A closed table answers -1.
    EXPECT_EQ(table.NextFreeId(100000), -1);
}

// There is no int32 above 2147483647, so the walk gives -1 rather than a wrapped value.
TEST_F(TextTableTest, NextFreeIdAtTheTopOfTheRange)
{
    MakeTable({"2147483647\tmax"});
    EXPECT_EQ(table.NextFreeId(2147483646), -1);
}

// A closed table reads as "", 0 or -1 and refuses every change, and turning the index check off
// does not change that.
TEST_F(TextTableTest, ClosedTableAnswersEmpty)
{
    MakeTable({"1\ta"});
    table.Close();
    EXPECT_FALSE(table.Active());
    EXPECT_EQ(table.RecordCount(), 0);
    EXPECT_EQ(table.ReadLine(1), "");
    EXPECT_EQ(table.ReadById(1), "");
    EXPECT_EQ(table.LineOfId(1), -1);
    EXPECT_FALSE(table.AppendLine("2\tb"));
    EXPECT_FALSE(table.ModifyLine(1, "1\tb"));
    EXPECT_FALSE(table.InsertLine(1, "1\tb"));
    EXPECT_FALSE(table.DeleteLine(1));
    EXPECT_FALSE(table.CheckIndex());
    table.SetNeedCheckIndex(false);
    EXPECT_EQ(table.ReadLine(1), "");
    EXPECT_EQ(table.LineOfId(1), -1);
    EXPECT_EQ(table.RecordCount(), 0);
}

// Setting the name the table already has keeps it open. A new name closes it and points the index
// names at the new file, and SetActive(true) then opens the missing other.dat as an empty table.
TEST_F(TextTableTest, NewTableNameClosesTheTable)
{
    MakeTable({"1\ta"});
    table.SetTableName(Name()); // same name: stays open
    EXPECT_TRUE(table.Active());
    table.SetTableName(dir / "other.dat");
    EXPECT_FALSE(table.Active());
    EXPECT_EQ(table.IdpFileName(), dir / "other.idp");
    table.SetActive(true);
    EXPECT_TRUE(table.Active());
    EXPECT_EQ(table.RecordCount(), 0);
    table.SetActive(false);
    EXPECT_FALSE(table.Active());
}

// Open fails with no name, with a missing folder, and with the temp directory's path with its
// final character dropped.
TEST_F(TextTableTest, EmptyNameOrFolderFailsToOpen)
{
    EXPECT_FALSE(table.Open());
    table.SetTableName(dir / "missing-folder/data.dat");
    EXPECT_FALSE(table.Open());
    table.SetTableName(dir.Path().substr(0, dir.Path().size() - 1));
    EXPECT_FALSE(table.Open());
}

// With the check off, missing index files are not rebuilt. The table reads as empty, and
// NextFreeId starts from floor + 1.
TEST_F(TextTableTest, WithoutIndexCheckMissingIndexesGiveAnEmptyTable)
{
    WriteFileBytes(Name(), "1\ta\r\n2\tb\r\n");
    table.SetTableName(Name());
    table.SetNeedCheckIndex(false);
    ASSERT_TRUE(table.Open());
    EXPECT_EQ(table.RecordCount(), 0);
    EXPECT_EQ(table.ReadLine(1), "");
    EXPECT_EQ(table.ReadById(1), "");
    EXPECT_EQ(table.NextFreeId(100000), 100001);
    EXPECT_FALSE(table.AppendLine("3\tc")); // the index does not match the table: nothing is written
    EXPECT_EQ(ReadFileBytes(Name()), "1\ta\r\n2\tb\r\n");
    EXPECT_EQ(ReadFileBytes(Idp()), "");
}

// With the check off, a stamp that no longer matches is accepted and nothing is rewritten. Turning
// the check on makes the next read rebuild and restamp the index.
TEST_F(TextTableTest, WithoutIndexCheckAStaleStampIsTrusted)
{
    MakeTable({"1\ta", "2\tb"});
    TouchLater(Name());
    table.SetNeedCheckIndex(false);
    const std::string idp = ReadFileBytes(Idp());
    EXPECT_EQ(table.ReadById(2), "2\tb");
    EXPECT_EQ(ReadFileBytes(Idp()), idp);
    table.SetNeedCheckIndex(true);
    EXPECT_EQ(table.ReadById(2), "2\tb");
    EXPECT_NE(ReadFileBytes(Idp()), idp); // restamped by the rebuild
}

// ---- Bad input -----------------------------------------------------------

TEST_F(TextTableTest, TruncatedIdpIsRepaired)
{
    MakeTable({"1\ta", "2\tb", "3\tc"});
    const std::string idp = ReadFileBytes(Idp());
    // Three lines give 4 offsets (16 bytes) plus an 8-byte stamp. The cuts leave the file empty or
    // stop inside each offset in turn and inside the stamp, and each case must be rebuilt.
    for (std::size_t cut : {0u, 3u, 7u, 11u, 13u, 17u}) {
        table.Close();
        WriteFileBytes(Idp(), idp.substr(0, cut));
        ASSERT_TRUE(table.Open());
        EXPECT_EQ(table.ReadLine(3), "3\tc") << cut;
        EXPECT_EQ(CheckTableFiles(Name(), {"1\ta", "2\tb", "3\tc"}), "") << cut;
    }
}

TEST_F(TextTableTest, ForeignIndexFilesAreRepaired)
{
    MakeTable({"1\ta", "2\tb", "3\tc"});
    // A fixed seed makes any failing round repeat. Each round writes 0 to 63 random bytes into
    // both index files, and Open must still end with a correct index.
    std::mt19937 rng(3);
    for (int round = 0; round < 20; ++round) {
        table.Close();
        std::string junkP(rng() % 64, '\0'), junkI(rng() % 64, '\0');
        for (char &c : junkP)
            c = static_cast<char>(rng());
        for (char &c : junkI)
            c = static_cast<char>(rng());
        WriteFileBytes(Idp(), junkP);
        WriteFileBytes(Idi(), junkI);
        ASSERT_TRUE(table.Open());
        EXPECT_EQ(table.ReadById(2), "2\tb");
        EXPECT_EQ(CheckTableFiles(Name(), {"1\ta", "2\tb", "3\tc"}), "");
    }
}

TEST_F(TextTableTest, TruncatedIdiIsRepaired)
{
    MakeTable({"1\ta", "2\tb", "3\tc"});
    table.Close();
    const std::string idi = ReadFileBytes(Idi());
    // With three lines the ID file holds 24 bytes, so 13 bytes is one full pair and part of the
    // next.
    WriteFileBytes(Idi(), idi.substr(0, 13));
    TouchLater(Idi(), 0);
    ASSERT_TRUE(table.Open());
    EXPECT_EQ(table.LineOfId(3), 3);
    EXPECT_EQ(CheckTableFiles(Name(), {"1\ta", "2\tb", "3\tc"}), "");
}

TEST_F(TextTableTest, IndexWhoseStampLiesIsRepairedWhenItsSizesDisagree)
{
    MakeTable({"1\ta", "2\tb"});
    table.Close();
    // Another program appends a line; the stamp is put back so it still matches.
    const std::uint64_t stamp = IdpStamp(Idp());
    WriteFileBytes(Name(), "1\ta\r\n2\tb\r\n3\tc\r\n");
    // The table time is set back to the stored stamp: the offset is removed, whole seconds are
    // split off, and the remaining ticks times 100 give nanoseconds. The stamp then matches, yet
    // Open still rebuilds because the offsets no longer fit the larger table.
    const std::uint64_t ticks = stamp - 116444736000000000ULL;
    SetFileTime(Name(), static_cast<std::int64_t>(ticks / 10000000ULL), static_cast<long>(ticks % 10000000ULL) * 100);
    ASSERT_EQ(TTextTable::FileStamp(Name()), stamp);
    ASSERT_TRUE(table.Open());
    EXPECT_EQ(table.RecordCount(), 3);
    EXPECT_EQ(table.ReadById(3), "3\tc");
}

TEST_F(TextTableTest, IndexWhoseStampLiesWithMatchingSizes)
{
    // Same sizes, but the offsets and IDs point elsewhere (lines swapped
    // outside, stamp kept): reads stay inside the file, writes notice the
    // mismatch, repair the index and then do their work.
    MakeTable({"1\taaaa", "2\tbb", "3\tcccccc"});
    table.Close();
    const std::uint64_t stamp = IdpStamp(Idp());
    // The swapped lines keep the file size, so the stored end offset still equals the table size
    // and only the line starts are wrong.
    WriteFileBytes(Name(), "3\tcccccc\r\n1\taaaa\r\n2\tbb\r\n");
    const std::uint64_t ticks = stamp - 116444736000000000ULL;
    SetFileTime(Name(), static_cast<std::int64_t>(ticks / 10000000ULL), static_cast<long>(ticks % 10000000ULL) * 100);
    ASSERT_TRUE(table.Open());
    EXPECT_EQ(table.RecordCount(), 3);
    (void)table.ReadLine(1); // text from the wrong place, but from inside the file
    (void)table.ReadById(3);
    ASSERT_TRUE(table.ModifyLine(2, "1\tAAAA changed"));
    EXPECT_EQ(CheckTableFiles(Name(), {"3\tcccccc", "1\tAAAA changed", "2\tbb"}), "");
    EXPECT_EQ(table.ReadById(3), "3\tcccccc");
}

TEST_F(TextTableTest, ForeignIndexWithoutCheckNeverWritesOutsideTheTable)
{
    MakeTable({"1\ta", "2\tb", "3\tc"});
    table.Close();
    const std::string text = ReadFileBytes(Name());
    // Offsets far beyond the table, negative ones, and a wrong order.
    WriteFileBytes(Idp(), Le32(0) + Le32(1000000) + Le32(-5) + Le32(3) + Le64(0));
    WriteFileBytes(Idi(), Le32(1) + Le32(2) + Le32(2) + Le32(99) + Le32(3) + Le32(-1));
    table.SetNeedCheckIndex(false);
    ASSERT_TRUE(table.Open());
    EXPECT_EQ(table.RecordCount(), 3);
    for (int k = -1; k <= 5; ++k)
        EXPECT_EQ(table.ReadLine(k), "") << k;
    EXPECT_EQ(table.ReadById(2), "");
    EXPECT_FALSE(table.ModifyLine(1, "1\tx"));
    EXPECT_FALSE(table.ModifyLine(2, "1\tx"));
    EXPECT_FALSE(table.ModifyLine(3, "1\tx"));
    EXPECT_FALSE(table.DeleteLine(1));
    EXPECT_FALSE(table.DeleteLine(2));
    EXPECT_FALSE(table.InsertLine(2, "9\tx"));
    EXPECT_FALSE(table.AppendLine("9\tx"));
    EXPECT_EQ(ReadFileBytes(Name()), text);
    // With the check on again the next operation repairs everything.
    table.SetNeedCheckIndex(true);
    EXPECT_EQ(table.ReadLine(2), "2\tb");
    EXPECT_EQ(CheckTableFiles(Name(), {"1\ta", "2\tb", "3\tc"}), "");
}

TEST_F(TextTableTest, ChangeCutShortLeavesAStampThatForcesARebuild)
{
    MakeTable({"1\ta", "2\tb"});
    // The stamp a change writes first, before touching the table, never
    // matches a table's time.
    const std::string idp = ReadFileBytes(Idp());
    // Eight 0xFF bytes stand for the stamp a change writes first. The table is then changed behind
    // the object's back.
    WriteFileBytes(Idp(), idp.substr(0, idp.size() - 8) + std::string(8, '\xFF'));
    WriteFileBytes(Name(), "1\ta\r\n2\tb\r\n3\tc\r\n"); // the change itself, same second maybe
    // With the check on, RecordCount sees that the stamp does not match the table, rebuilds, and
    // counts three lines.
    EXPECT_EQ(table.RecordCount(), 3);
    EXPECT_EQ(CheckTableFiles(Name(), {"1\ta", "2\tb", "3\tc"}), "");
}

// A disk that fills up in the middle of an append (a file size limit stands
// in for it): the line cut short must not come back as a record when the
// dirty stamp has the index rebuilt.
TEST_F(TextTableTest, AppendThatRunsOutOfSpaceLeavesTheTableAsItWas)
{
    const std::string a = "1\t" + std::string(200, 'a'), b = "2\t" + std::string(200, 'b');
    MakeTable({a, b});
    const auto size = std::filesystem::file_size(Name());
    // The old limit is saved for restoring. SIGXFSZ is ignored so that going over the limit makes
    // the write fail instead of ending the process.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto previousHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit tight = old;
    // Only 10 bytes above the current size are allowed, and the new line needs 104 ("3\t", 100
    // letters, CR LF).
    tight.rlim_cur = size + 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    const bool appended = table.AppendLine("3\t" + std::string(100, 'c'));
    // The limit and the handler are restored before any check, so later writes in the run are not
    // limited.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(appended);
    // The partly written line must be gone, and a fresh object must read two records and a
    // matching index.
    EXPECT_EQ(std::filesystem::file_size(Name()), size);
    TTextTable reopened;
    reopened.SetTableName(Name());
    ASSERT_TRUE(reopened.Open());
    EXPECT_EQ(reopened.RecordCount(), 2);
    EXPECT_EQ(CheckTableFiles(Name(), {a, b}), "");
}

TEST_F(TextTableTest, NormaliseLeavesNoTemporaryFile)
{
    // The table is not indexed yet, so Open rewrites the LF breaks as CR LF and leaves no .tmp
    // file.
    WriteFileBytes(Name(), "a\nb\n");
    table.SetTableName(Name());
    ASSERT_TRUE(table.Open());
    EXPECT_EQ(table.RecordCount(), 2);
    EXPECT_FALSE(FileExists(Name() + ".tmp"));
    EXPECT_EQ(ReadFileBytes(Name()), "a\r\nb\r\n");
}

TEST_F(TextTableTest, TablePermissionsSurviveNormalising)
{
    WriteFileBytes(Name(), "a\nb");
    // Only the permission bits are checked. They must still be 0640 after the LF-only file is
    // rewritten and given a final break.
    ASSERT_EQ(chmod(Name().c_str(), 0640), 0);
    table.SetTableName(Name());
    ASSERT_TRUE(table.Open());
    EXPECT_EQ(table.RecordCount(), 2);
    struct stat st;
    ASSERT_EQ(stat(Name().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// ---- Against a model ------------------------------------------------------

TEST_F(TextTableTest, RandomOperationsMatchAModel)
{
    // Each step applies the same random append, insert, modify or modify-by-ID, or delete to the
    // table and to a vector of lines. After each step the three files must describe exactly that
    // vector.
    MakeTable({});
    std::vector<std::string> model;
    std::mt19937 rng(12345);
    auto randomText = [&](int id) {
        // One text in ten has no TAB and so gets ID 0. The others start with the given ID and a
        // TAB, followed by 0 to 39 lowercase letters.
        std::string s = (rng() % 10 == 0) ? "no id here" : std::to_string(id) + "\t";
        const std::size_t len = rng() % 40;
        for (std::size_t i = 0; i < len; ++i)
            s += static_cast<char>('a' + rng() % 26);
        return s;
    };
    for (int step = 0; step < 600; ++step) {
        const int n = static_cast<int>(model.size());
        // IDs run from -5 to 54 across 600 steps, so repeated and negative IDs are common.
        const int id = static_cast<int>(rng() % 60) - 5; // duplicates and negatives too
        switch (rng() % 6) {
        case 0: {
            const std::string t = randomText(id);
            ASSERT_TRUE(table.AppendLine(t));
            model.push_back(t);
            break;
        }
        case 1: {
            // k runs from 1 to n + 1, so inserts hit every position, including the end.
            const int k = 1 + static_cast<int>(rng() % (n + 1));
            const std::string t = randomText(id);
            ASSERT_TRUE(table.InsertLine(k, t));
            model.insert(model.begin() + (k - 1), t);
            break;
        }
        case 2:
        case 3:
            if (n > 0) {
                const int k = 1 + static_cast<int>(rng() % n);
                // Two times in three the line gets a new ID. Otherwise it keeps its ID with new
                // text, so its entry should stay where it is.
                const std::string t = rng() % 3 ? randomText(id) : randomText(TTextTable::LineId(model[k - 1]));
                ASSERT_TRUE(table.ModifyLine(k, t));
                model[static_cast<std::size_t>(k - 1)] = t;
            }
            break;
        case 4:
            if (n > 0) {
                const int k = 1 + static_cast<int>(rng() % n);
                ASSERT_TRUE(table.DeleteLine(k));
                model.erase(model.begin() + (k - 1));
            }
            break;
        case 5:
            if (n > 0) {
                // The ID may be shared by several lines, so the model is updated at the line
                // LineOfId returns, after checking that this model line has the same ID.
                // ModifyById must change that same line.
                const std::string &target = model[rng() % model.size()];
                const int tid = TTextTable::LineId(target);
                const int line = table.LineOfId(tid);
                ASSERT_GE(line, 1);
                ASSERT_EQ(TTextTable::LineId(model[static_cast<std::size_t>(line - 1)]), tid);
                const std::string t = std::to_string(tid) + "\tby id " + std::to_string(step);
                ASSERT_TRUE(table.ModifyById(tid, t));
                model[static_cast<std::size_t>(line - 1)] = t;
            }
            break;
        }
        // Checked after every step and tagged with the step number, so the first step that goes
        // wrong is the one reported.
        ASSERT_EQ(CheckTableFiles(Name(), model), "") << "step " << step;
        ASSERT_EQ(table.RecordCount(), static_cast<int>(model.size()));
    }
    // A final pass reads every line back through the offsets and compares it with the model.
    for (std::size_t k = 0; k < model.size(); ++k)
        EXPECT_EQ(table.ReadLine(static_cast<int>(k + 1)), model[k]);
}
