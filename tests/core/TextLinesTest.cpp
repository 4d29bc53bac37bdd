// Text files as lines: every line break read, CR LF written, a failed write
// leaving the old file whole.
#include "TestSupport.h"
#include "core/TextLines.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

TEST(TextLines, AnyLineBreakEndsALine)
{
    TempDir dir;
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n\n", {"a", ""}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"", {}},
        {"\r\n", {""}},
    };
    for (const auto &c : cases) {
        WriteFileBytes(dir / "f.txt", c.bytes);
        EXPECT_EQ(TextFileLines(dir / "f.txt"), c.lines) << c.bytes;
        EXPECT_EQ(SplitLines(c.bytes), c.lines) << c.bytes;
    }
}

TEST(TextLines, CrLfAcrossTheReadBuffer)
{
    TempDir dir;
    // The reader takes 64 KiB at a time: put a CR LF pair across the seam.
    const std::string first(65535, 'x');
    WriteFileBytes(dir / "f.txt", first + "\r\nsecond\r\n");
    EXPECT_EQ(TextFileLines(dir / "f.txt"), (std::vector<std::string>{first, "second"}));
}

TEST(TextLines, MissingFileOrFolderReadsNothing)
{
    TempDir dir;
    std::vector<std::string> lines{"kept"};
    EXPECT_FALSE(ReadTextLines(dir / "missing.dat", lines));
    EXPECT_FALSE(ReadTextLines(dir.Path(), lines));
    EXPECT_EQ(lines, std::vector<std::string>{"kept"});
}

TEST(TextLines, WrittenWithCrLf)
{
    TempDir dir;
    ASSERT_TRUE(WriteTextLines(dir / "f.txt", {"a", "", "\xe4\xb8\xad"}));
    EXPECT_EQ(ReadFileBytes(dir / "f.txt"), "a\r\n\r\n\xe4\xb8\xad\r\n");
    EXPECT_EQ(EntryCount(dir.Path()), 1u);
}

TEST(TextLines, FailedWriteLeavesTheOldFileWhole)
{
    TempDir dir;
    WriteFileBytes(dir / "f.txt", "old\r\n");
    // A file size limit makes the write fail halfway, as a full disk would.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = WriteTextLines(dir / "f.txt", std::vector<std::string>(1000, std::string(100, 'n')));
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadFileBytes(dir / "f.txt"), "old\r\n");
    EXPECT_EQ(EntryCount(dir.Path()), 1u); // no temporary file left behind
}

TEST(TextLines, WriteIntoMissingFolderFails)
{
    TempDir dir;
    EXPECT_FALSE(WriteTextLines(dir / "no/such/f.txt", {"a"}));
}

TEST(TextLines, ARewrittenFileKeepsItsPermissions)
{
    TempDir dir;
    WriteFileBytes(dir / "f.txt", "old\r\n");
    chmod((dir / "f.txt").c_str(), 0640);
    ASSERT_TRUE(WriteTextLines(dir / "f.txt", {"new"}));
    struct stat st {};
    ASSERT_EQ(stat((dir / "f.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}
