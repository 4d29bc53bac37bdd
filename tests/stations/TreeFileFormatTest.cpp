// The station tree's text files without widgets: group list and group file
// lines, nesting by indentation, group file names and the conversion of the
// older "tree.dat".
#include "TestSupport.h"
#include "stations/TreeFileFormat.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

// ParseTreeNumber returns its second argument, here 9, unless the whole text is one decimal number
// that fits a signed 32-bit int. A leading "+" is accepted, but a lone sign, trailing letters or
// an inner space give the fallback.
TEST(TreeNumber, OnlyWholeDecimal32BitNumbers)
{
    EXPECT_EQ(ParseTreeNumber("0", 9), 0);
    EXPECT_EQ(ParseTreeNumber("-101", 9), -101);
    EXPECT_EQ(ParseTreeNumber("+7", 9), 7);
    EXPECT_EQ(ParseTreeNumber("2147483647", 9), 2147483647);
    // 2147483648 is one past the largest signed 32-bit value, so it yields the fallback rather
    // than a wrapped or clamped number.
    EXPECT_EQ(ParseTreeNumber("2147483648", 9), 9);
    EXPECT_EQ(ParseTreeNumber("", 9), 9);
    EXPECT_EQ(ParseTreeNumber("+", 9), 9);
    EXPECT_EQ(ParseTreeNumber("12a", 9), 9);
    EXPECT_EQ(ParseTreeNumber("1 2", 9), 9);
    EXPECT_EQ(ParseTreeNumber("abc", 9), 9);
}

// A group-list line splits at its first three slashes into image, state, kind and "caption=file".
// Image and state become -1 when they are not numbers, while the kind is kept as raw text for
// callers to judge.
TEST(GroupListLine, Parse)
{
    struct Case {
        const char *line;
        int image, state;
        const char *kind, *caption, *file;
    };
    // Only the first three slashes split, so "Countries/Regions" stays whole. A line with one
    // field fills only the image, and an empty line gives -1 for both numbers.
    const Case cases[] = {
        {"6/-1/1/Genres=tree_genre.dat", 6, -1, "1", "Genres", "tree_genre.dat"},
        {"7/3/2/Countries/Regions=c.dat", 7, 3, "2", "Countries/Regions", "c.dat"},
        {"11/-1/-96/Manually update data=", 11, -1, "-96", "Manually update data", ""},
        // The caption ends at its first "=": the rest is the file name.
        {"5/-1/-101/a=b=c.dat", 5, -1, "-101", "a", "b=c.dat"},
        // No "=": empty caption, the rest is the file name.
        {"5/-1/-101/only.dat", 5, -1, "-101", "", "only.dat"},
        {"x/1.5/abc/Cap=f", -1, -1, "abc", "Cap", "f"},
        {"8", 8, -1, "", "", ""},
        {"", -1, -1, "", "", ""},
    };
    // SCOPED_TRACE attaches the input line to any failing expectation inside this pass.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        const TGroupListEntry e = ParseGroupListLine(c.line);
        EXPECT_EQ(e.ImageIndex, c.image);
        EXPECT_EQ(e.StateIndex, c.state);
        EXPECT_EQ(e.KindText, c.kind);
        EXPECT_EQ(e.Caption, c.caption);
        EXPECT_EQ(e.FileName, c.file);
    }
}

// For well-formed lines, composing a parsed entry gives the same bytes back, and non-ASCII caption
// bytes pass through unchanged. Only numbers that failed to parse change, since they are stored
// and written as -1.
TEST(GroupListLine, ComposeGivesTheLineBack)
{
    for (const char *line : {"6/-1/1/Genres=tree_genre.dat", "7/3/2/Countries/Regions=c.dat", "11/-1/-96/x=",
                             "5/-1/-101/\xe6\x94\xb6\xe8\x97\x8f=tree_user1.dat"})
        EXPECT_EQ(ComposeGroupListLine(ParseGroupListLine(line)), line);
    // Malformed numbers are written back as -1.
    EXPECT_EQ(ComposeGroupListLine(ParseGroupListLine("x/y/abc/Cap=f")), "-1/-1/abc/Cap=f");
}

// Traced from the expectations: kinds -11, -99, 1 and -100 land in the maker's list, and -101,
// -250 and the non-numeric "abc" land in the user list. The -96 line lands in neither list.
TEST(GroupListLine, SplitByKind)
{
    const std::vector<std::string> lines = {
        "9/-1/-11/Channels=ch.dat", "2/-1/-99/Fav=fav.dat",   "5/-1/-101/Mine=tree_user1.dat",
        "11/-1/-96/Update=",        "6/-1/1/Genres=g.dat",    "5/-1/-100/Edge=e.dat",
        "5/-1/abc/NoKind=n.dat",    "5/-1/-250/Deep=d.dat",
    };
    std::vector<std::string> sys, user;
    SplitGroupLists(lines, sys, user);
    // lines[3], the -96 entry, is missing from both results.
    EXPECT_EQ(sys, (std::vector<std::string>{lines[0], lines[1], lines[4], lines[5]}));
    // A kind that is no number counts as a user group.
    EXPECT_EQ(user, (std::vector<std::string>{lines[2], lines[6], lines[7]}));
}

// Each leading tab or space counts as one level, so "  " and " \t" both give depth 2. Number
// fields that are not numbers or exceed 32 bits become -1. The caption is everything after the
// third slash, slashes and outer spaces included.
TEST(GroupFileLine, Parse)
{
    struct Case {
        const char *line;
        int depth, image, state, number;
        const char *caption;
    };
    const Case cases[] = {
        {"6/-1/1/Genres", 0, 6, -1, 1, "Genres"},
        {"\t1/-1/-1/Rock", 1, 1, -1, -1, "Rock"},
        {"\t\t0/-1/123/AC/DC Radio", 2, 0, -1, 123, "AC/DC Radio"},
        {"  0/4/5/two spaces", 2, 0, 4, 5, "two spaces"},
        {" \t0/-1/5/mixed", 2, 0, -1, 5, "mixed"},
        {"\tx/y/z/bad numbers", 1, -1, -1, -1, "bad numbers"},
        {"\t0/-1/99999999999/too big", 1, 0, -1, -1, "too big"},
        {"\t0/-1", 1, 0, -1, -1, ""},
        {"\t0/-1/7/", 1, 0, -1, 7, ""},
        {"\t0/-1/7/ lead and trail ", 1, 0, -1, 7, " lead and trail "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        const TGroupFileLine l = ParseGroupFileLine(c.line);
        EXPECT_EQ(l.Depth, c.depth);
        EXPECT_EQ(l.ImageIndex, c.image);
        EXPECT_EQ(l.StateIndex, c.state);
        EXPECT_EQ(l.Number, c.number);
        EXPECT_EQ(l.Caption, c.caption);
    }
}

// Fields are depth, image, state, number and caption, and the depth is written as that many tabs.
// Each CR or LF in the caption becomes one space, so "two\r\nlines\n" turns into "two  lines ".
TEST(GroupFileLine, ComposeKeepsOneNodeOnOneLine)
{
    EXPECT_EQ(ComposeGroupFileLine({2, 0, -1, 123, "AC/DC"}), "\t\t0/-1/123/AC/DC");
    EXPECT_EQ(ComposeGroupFileLine({0, 6, 3, -11, "Channels"}), "6/3/-11/Channels");
    EXPECT_EQ(ComposeGroupFileLine({1, 0, -1, 5, "two\r\nlines\n"}), "\t0/-1/5/two  lines ");
}

// The nesting as (parent index, caption) pairs.
std::vector<std::pair<int, std::string>> Shape(const TSubtree &tree)
{
    std::vector<std::pair<int, std::string>> shape;
    // Parent is an index into Nodes, and -1 marks a direct child of the head line, which is not
    // itself in Nodes.
    for (const auto &n : tree.Nodes)
        shape.emplace_back(n.Parent, n.Line.Caption);
    return shape;
}

// The first line becomes Head, the group itself. Every later line becomes a node whose Parent
// points at the nearest earlier kept node one level up.
TEST(NestGroupFile, OneSubGroupWithOneStation)
{
    const TSubtree t = NestGroupFile({"6/-1/1/Genres", "\t1/-1/-1/Rock", "\t\t0/-1/42/Rock FM"});
    ASSERT_TRUE(t.HasHead);
    EXPECT_EQ(t.Head.ImageIndex, 6);
    EXPECT_EQ(t.Head.Number, 1);
    EXPECT_EQ(Shape(t), (std::vector<std::pair<int, std::string>>{{-1, "Rock"}, {0, "Rock FM"}}));
    EXPECT_EQ(t.Nodes[1].Line.Number, 42);
}

// b1 at depth 3 hangs under B (index 2). a2 at depth 2 climbs back to A (index 0), and top at
// depth 1 climbs to the head (-1).
TEST(NestGroupFile, SiblingsChildrenAndClimbing)
{
    const TSubtree t = NestGroupFile({
        "6/-1/1/G",
        "\t1/-1/-1/A",   // 0
        "\t\t0/-1/1/a1", // 1
        "\t\t1/-1/-1/B", // 2
        "\t\t\t0/-1/2/b1", // 3
        "\t\t0/-1/3/a2", // 4: climbs one level
        "\t0/-1/4/top",  // 5: climbs two levels
        "\t0/-1/5/top2", // 6: sibling
    });
    EXPECT_EQ(Shape(t), (std::vector<std::pair<int, std::string>>{
                            {-1, "A"}, {0, "a1"}, {0, "B"}, {2, "b1"}, {0, "a2"}, {-1, "top"}, {-1, "top2"}}));
}

// A line may sit at most one level below the previous kept line. "two deeper" jumps from depth 1
// to 3 and is dropped, and its depth-4 child is dropped too, until a1 at depth 2 reattaches to A.
TEST(NestGroupFile, TooDeepLinesAreSkippedWithTheirChildren)
{
    const TSubtree t = NestGroupFile({
        "6/-1/1/G",
        "\t1/-1/-1/A",
        "\t\t\t1/-1/-1/two deeper", // skipped
        "\t\t\t\t0/-1/1/its child", // still too deep: skipped
        "\t\t0/-1/2/a1",            // child of A
    });
    EXPECT_EQ(Shape(t), (std::vector<std::pair<int, std::string>>{{-1, "A"}, {0, "a1"}}));
}

// " 1" is depth 1, while "  0" and "\t 0" are both depth 2, so a1 and a2 become siblings under A.
TEST(NestGroupFile, LeadingSpacesCountAsLevels)
{
    const TSubtree t = NestGroupFile({"6/-1/1/G", " 1/-1/-1/A", "  0/-1/1/a1", "\t 0/-1/2/a2"});
    EXPECT_EQ(Shape(t), (std::vector<std::pair<int, std::string>>{{-1, "A"}, {0, "a1"}, {0, "a2"}}));
}

// Lines at depth 0 after the head, including the blank one, are dropped. The later depth-1 line b
// still attaches to the head.
TEST(NestGroupFile, LinesAtTheGroupsOwnLevelStayOutside)
{
    // A blank line and a second unindented line would stand beside the group.
    const TSubtree t = NestGroupFile({"6/-1/1/G", "\t0/-1/1/a", "", "0/-1/2/beside", "\t0/-1/3/b"});
    EXPECT_EQ(Shape(t), (std::vector<std::pair<int, std::string>>{{-1, "a"}, {-1, "b"}}));
}

// With no lines there is no head and no nodes, so callers must check HasHead before reading Head.
TEST(NestGroupFile, EmptyFileHasNoHead)
{
    const TSubtree t = NestGroupFile({});
    EXPECT_FALSE(t.HasHead);
    EXPECT_TRUE(t.Nodes.empty());
}

// Builds a chain that goes one level deeper on each line, five levels past MaxGroupDepth. Only L1
// through L(MaxGroupDepth) are kept. The 100000-tab line is dropped, and the final depth-1 line
// returns to the head, giving MaxGroupDepth + 1 nodes.
TEST(NestGroupFile, NestingStopsAtTheMaximumDepth)
{
    std::vector<std::string> lines{"6/-1/1/G"};
    for (int d = 1; d <= MaxGroupDepth + 5; ++d)
        lines.push_back(std::string(static_cast<size_t>(d), '\t') + "1/-1/-1/L" + std::to_string(d));
    lines.push_back(std::string(100000, '\t') + "0/-1/1/absurd");
    lines.push_back("\t0/-1/2/back at the top");
    const TSubtree t = NestGroupFile(lines);
    ASSERT_EQ(t.Nodes.size(), static_cast<size_t>(MaxGroupDepth) + 1);
    EXPECT_EQ(t.Nodes[MaxGroupDepth - 1].Line.Caption, "L" + std::to_string(MaxGroupDepth));
    EXPECT_EQ(t.Nodes.back().Line.Caption, "back at the top");
    EXPECT_EQ(t.Nodes.back().Parent, -1);
}

// GroupFilePath joins a name onto the data folder and turns backslashes into slashes. It returns
// "" for an empty name, any ".." component that leaves the folder, an absolute path, or a name
// ending in a separator. "..dat" is only a file name and is kept.
TEST(GroupFileNames, PathsStayInsideTheDataFolder)
{
    const std::string data = "/app/Data/eng/";
    struct Case {
        const char *name;
        const char *path;
    };
    const Case cases[] = {
        {"tree_genre.dat", "/app/Data/eng/tree_genre.dat"},
        {"sys/genre.dat", "/app/Data/eng/sys/genre.dat"},
        {"sys\\genre.dat", "/app/Data/eng/sys/genre.dat"},
        {"..dat", "/app/Data/eng/..dat"},
        {"", ""},
        {"../User.ini", ""},
        {"..\\..\\x", ""},
        {"a/../../b", ""},
        {"/etc/passwd", ""},
        {"sub/", ""},
        {"..", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GroupFilePath(data, c.name), c.path) << c.name;
}

// The result is tree_userN.dat with the smallest N from 1 not already listed. Other names and the
// order of the list do not matter.
TEST(GroupFileNames, NewUserGroupTakesTheFirstFreeNumber)
{
    EXPECT_EQ(NewUserGroupFileName({}), "tree_user1.dat");
    EXPECT_EQ(NewUserGroupFileName({"tree_user1.dat", "tree_user3.dat", "x.dat"}), "tree_user2.dat");
    EXPECT_EQ(NewUserGroupFileName({"tree_user2.dat", "tree_user1.dat"}), "tree_user3.dat");
}

// Each test gets its own temporary folder, and Path joins a file name onto it.
class MigrateTest : public ::testing::Test {
protected:
    std::string Path(const char *name) const { return dir / name; }
    TempDir dir;
};

// When treesys.dat exists, only the -101 and -102 user lines move to treeuser.dat, and the -10 and
// -99 lines are dropped. treesys.dat is left byte for byte, tree.dat is removed, and the output
// uses CRLF endings.
TEST_F(MigrateTest, BesideTreesysOnlyUserGroupsMove)
{
    WriteFileBytes(Path("treesys.dat"), "6/-1/1/Genres=g.dat\r\n");
    WriteFileBytes(Path("tree.dat"), "6/-1/-10/Old=o.dat\r\n5/-1/-101/Mine=tree_user1.dat\r\n"
                                     "5/-1/-102/Second=tree_user2.dat\r\n2/-1/-99/Fav=f.dat\r\n");
    MigrateTreeFile(dir.Path());
    EXPECT_FALSE(FileExists(Path("tree.dat")));
    EXPECT_EQ(ReadFileBytes(Path("treeuser.dat")),
              "5/-1/-101/Mine=tree_user1.dat\r\n5/-1/-102/Second=tree_user2.dat\r\n");
    EXPECT_EQ(ReadFileBytes(Path("treesys.dat")), "6/-1/1/Genres=g.dat\r\n");
}

// tree.dat is still removed when it holds no user group, and no empty treeuser.dat is created.
TEST_F(MigrateTest, WithoutUserGroupsNoUserListIsWritten)
{
    WriteFileBytes(Path("treesys.dat"), "6/-1/1/Genres=g.dat\r\n");
    WriteFileBytes(Path("tree.dat"), "6/-1/-10/Old=o.dat\n");
    MigrateTreeFile(dir.Path());
    EXPECT_FALSE(FileExists(Path("tree.dat")));
    EXPECT_FALSE(FileExists(Path("treeuser.dat")));
}

// Without treesys.dat, every line of tree.dat, the user group included, becomes treesys.dat with
// LF rewritten as CRLF. No user list is split off.
TEST_F(MigrateTest, WithoutTreesysTheOldListBecomesIt)
{
    WriteFileBytes(Path("tree.dat"), "6/-1/1/Genres=g.dat\n5/-1/-101/Mine=tree_user1.dat\n");
    MigrateTreeFile(dir.Path());
    EXPECT_FALSE(FileExists(Path("tree.dat")));
    EXPECT_EQ(ReadFileBytes(Path("treesys.dat")), "6/-1/1/Genres=g.dat\r\n5/-1/-101/Mine=tree_user1.dat\r\n");
    EXPECT_FALSE(FileExists(Path("treeuser.dat")));
}

// With no tree.dat the folder keeps only its single treesys.dat.
TEST_F(MigrateTest, NothingToDoWithoutTreeDat)
{
    WriteFileBytes(Path("treesys.dat"), "6/-1/1/Genres=g.dat\r\n");
    MigrateTreeFile(dir.Path());
    EXPECT_EQ(EntryCount(dir.Path()), 1u);
}

// A folder named tree.dat cannot be read as a list. It stays in place, and no treesys.dat is
// written.
TEST_F(MigrateTest, UnreadableOldListIsKept)
{
    std::filesystem::create_directory(Path("tree.dat"));
    MigrateTreeFile(dir.Path());
    EXPECT_TRUE(std::filesystem::is_directory(Path("tree.dat")));
    EXPECT_FALSE(FileExists(Path("treesys.dat")));
}

// Because treeuser.dat cannot be written, tree.dat is kept unchanged, so its user group line is
// not lost.
TEST_F(MigrateTest, FailedWriteKeepsTheOldList)
{
    WriteFileBytes(Path("treesys.dat"), "6/-1/1/Genres=g.dat\r\n");
    WriteFileBytes(Path("tree.dat"), "5/-1/-101/Mine=tree_user1.dat\n");
    // A folder in the way of treeuser.dat makes the write fail.
    std::filesystem::create_directories(Path("treeuser.dat/x"));
    MigrateTreeFile(dir.Path());
    EXPECT_EQ(ReadFileBytes(Path("tree.dat")), "5/-1/-101/Mine=tree_user1.dat\n");
}
