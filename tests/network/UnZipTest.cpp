// Unpacking packages: every entry lands inside the folder or the whole
// package is refused with the folder left as it was.

#include "TestSupport.h"
#include "ZipFixtures.h"

#include "network/UnZipUnit.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Every file under the folder, relative, with its bytes.
std::vector<std::pair<std::string, std::string>> FilesUnder(const std::string &folder)
{
    // Only non-directories are listed, as paths relative to the folder, and the list is sorted so
    // comparisons ignore the order of traversal.
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto &entry : fs::recursive_directory_iterator(folder))
        if (!entry.is_directory())
            files.emplace_back(fs::relative(entry.path(), folder).string(), ReadFileBytes(entry.path().string()));
    std::sort(files.begin(), files.end());
    return files;
}

struct TUnZipCase {
    const char *Name;
    // Each bad entry comes after keep.txt and first.txt, so refusing it must also undo or prevent
    // those two good entries.
    TZipEntry Bad; // follows a good entry, which must not land either
};

class UnZipRefused : public ::testing::TestWithParam<TUnZipCase> {};

TEST_P(UnZipRefused, LeavesTargetAndSurroundingsAsTheyWere)
{
    TempDir dir;
    // The target is nested two levels down, so an entry escaping with ../.. would still land
    // inside dir and be found.
    const std::string target = dir / "box/deep/target/";
    fs::create_directories(target);
    // The package holds keep.txt with other content, so the old text still being there proves
    // nothing was written.
    WriteFileBytes(target + "keep.txt", "old");
    const std::string zip = dir / "p.zip";
    ASSERT_TRUE(MakeZip(zip, {{"file", "keep.txt", "new"}, {"file", "first.txt", "first"}, GetParam().Bad}));

    // The first limit is 1 << 20 bytes, the 1 MiB cap the ZipBomb case exceeds.
    const TUnZipResult result = UnZipFile(zip, target, {std::uint64_t{1} << 20, 100});

    EXPECT_FALSE(result.Ok);
    EXPECT_FALSE(result.Error.empty());
    // A refused package lists no entries, not even the good ones before the bad one.
    EXPECT_TRUE(result.Entries.empty());
    const std::vector<std::pair<std::string, std::string>> onlyOld{{"keep.txt", "old"}};
    EXPECT_EQ(FilesUnder(target), onlyOld);
    // Nothing above the target either: box holds the target's folder alone.
    EXPECT_EQ(FilesUnder(dir / "box"), (std::vector<std::pair<std::string, std::string>>{{"deep/target/keep.txt", "old"}}));
    // This is the exact absolute path the AbsolutePath case names, checked in case it was written
    // outside the test folder.
    EXPECT_FALSE(FileExists("/tmp/orvane-unzip-escape"));
}

INSTANTIATE_TEST_SUITE_P(
    BadEntries, UnZipRefused,
    ::testing::Values(TUnZipCase{"ParentFolder", {"file", "../evil.txt", "x"}},
                      TUnZipCase{"ParentFolderDeep", {"file", "a/../../../evil.txt", "x"}},
                      TUnZipCase{"BackslashParent", {"file", "a\\..\\..\\evil.txt", "x"}},
                      TUnZipCase{"AbsolutePath", {"file", "/tmp/orvane-unzip-escape", "x"}},
                      TUnZipCase{"DriveLetter", {"file", "C:/evil.txt", "x"}},
                      TUnZipCase{"Symlink", {"symlink", "link", "/tmp"}},
                      TUnZipCase{"SymlinkToParent", {"symlink", "up", "../.."}},
                      TUnZipCase{"CharacterDevice", {"chardev", "null", ""}},
                      TUnZipCase{"BlockDevice", {"blockdev", "disk", ""}},
                      // 16 MiB of zeros packs into a few kilobytes; the cap is 1 MiB.
                      TUnZipCase{"ZipBomb", {"file", "zeros.bin", std::string(1 << 16, '\0'), 256}}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST(UnZip, UnpacksFilesAndFoldersReplacingOldFilesAndListsThem)
{
    TempDir dir;
    const std::string target = dir / "prog/";
    fs::create_directories(target + "Data");
    WriteFileBytes(target + "Data/old.dat", "old");
    WriteFileBytes(target + "keep.txt", "stays");
    const std::string zip = dir / "p.zip";
    // This covers a folder entry, a backslash path, an executable given with a leading "./", and a
    // file named twice.
    ASSERT_TRUE(MakeZip(zip, {{"dir", "Data/eng/", ""},
                              {"file", "Data/eng/treesys.dat", "tree"},
                              {"file", "Data\\old.dat", "new"},
                              {"exec", "./orvane", "program"},
                              {"file", "Data/eng/treesys.dat", "tree again"}}));

    const TUnZipResult result = UnZipFile(zip, target);

    ASSERT_TRUE(result.Ok) << result.Error;
    // The twice-named file is listed once, and names appear in their cleaned-up form.
    EXPECT_EQ(result.Entries, (std::vector<std::string>{"Data/eng/", "Data/eng/treesys.dat", "Data/old.dat", "orvane"}));
    // The later of the two identical entries wins; keep.txt, which the package does not name,
    // stays.
    EXPECT_EQ(FilesUnder(target), (std::vector<std::pair<std::string, std::string>>{
                                       {"Data/eng/treesys.dat", "tree again"},
                                       {"Data/old.dat", "new"},
                                       {"keep.txt", "stays"},
                                       {"orvane", "program"}}));
    // An executable entry must unpack with its execute permission.
    EXPECT_EQ(access((target + "orvane").c_str(), X_OK), 0);
    struct stat st {};
    ASSERT_EQ(stat((target + "Data/old.dat").c_str(), &st), 0);
    // 0022 masks the group and other write bits, which must both be clear.
    EXPECT_EQ(st.st_mode & 0022, 0u) << "no file becomes writable for others";
}

TEST(UnZip, RefusesToWriteThroughALinkAlreadyInTheFolder)
{
    TempDir dir;
    const std::string target = dir / "target/";
    fs::create_directories(target);
    fs::create_directories(dir / "outside");
    // Data is already a link pointing outside the target, so writing Data/treesys.dat would land
    // outside.
    fs::create_symlink(dir / "outside", target + "Data");
    const std::string zip = dir / "p.zip";
    ASSERT_TRUE(MakeZip(zip, {{"file", "Data/treesys.dat", "x"}}));

    const TUnZipResult result = UnZipFile(zip, target);

    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(EntryCount(dir / "outside"), 0u);
}

// Zip has no hard-link entries (the unpacker refuses links of any kind), but a
// file in the folder may share its data with one outside: it is replaced,
// never written through.
TEST(UnZip, ReplacesAHardLinkedFileWithoutWritingThroughIt)
{
    TempDir dir;
    const std::string target = dir / "target/";
    fs::create_directories(target);
    WriteFileBytes(dir / "outside.txt", "outside");
    // The file inside the target shares its data with outside.txt, so writing into it in place
    // would change outside.txt too.
    fs::create_hard_link(dir / "outside.txt", target + "treesys.dat");
    const std::string zip = dir / "p.zip";
    ASSERT_TRUE(MakeZip(zip, {{"file", "treesys.dat", "new"}}));

    const TUnZipResult result = UnZipFile(zip, target);

    ASSERT_TRUE(result.Ok) << result.Error;
    EXPECT_EQ(ReadFileBytes(target + "treesys.dat"), "new");
    EXPECT_EQ(ReadFileBytes(dir / "outside.txt"), "outside");
}

TEST(UnZip, RefusesAFileInTheWayOfAFolder)
{
    TempDir dir;
    const std::string target = dir / "target/";
    fs::create_directories(target);
    WriteFileBytes(target + "Data", "a file");
    const std::string zip = dir / "p.zip";
    // first.txt comes first and is valid, yet the listing below shows it was not written either,
    // since the later entry is refused.
    ASSERT_TRUE(MakeZip(zip, {{"file", "first.txt", "x"}, {"file", "Data/treesys.dat", "x"}}));

    const TUnZipResult result = UnZipFile(zip, target);

    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(FilesUnder(target), (std::vector<std::pair<std::string, std::string>>{{"Data", "a file"}}));
}

// Packages that are no zip or are damaged.
TEST(UnZip, RefusesBrokenPackages)
{
    TempDir dir;
    const std::string good = dir / "good.zip";
    // Bytes that do not pack, so a.txt's deflated data spans offset 60.
    std::string noise(5000, '\0');
    // The bytes are the high byte of a multiply-and-add sequence seeded with 1: the same in every
    // run, yet not compressible.
    unsigned state = 1;
    for (char &c : noise)
        c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
    ASSERT_TRUE(MakeZip(good, {{"file", "a.txt", noise}, {"file", "b.txt", "b"}}));
    const std::string bytes = ReadFileBytes(good);
    std::string flipped = bytes;
    // The xor flips bits in the middle of the compressed data, so the package still parses and
    // only the data check fails.
    flipped[60] ^= 0x55; // inside a.txt's deflated data
    const std::vector<std::pair<std::string, std::string>> cases{
        {"garbage", "this is no zip package at all"},
        {"empty", ""},
        {"truncated", bytes.substr(0, bytes.size() / 2)},
        {"damaged", flipped},
    };
    for (const auto &[name, content] : cases) {
        const std::string zip = dir / (name + ".zip");
        WriteFileBytes(zip, content);
        const std::string target = dir / (name + "/");
        const TUnZipResult result = UnZipFile(zip, target);
        EXPECT_FALSE(result.Ok) << name;
        EXPECT_FALSE(result.Error.empty()) << name;
        // No case may leave any entry in its target.
        EXPECT_EQ(EntryCount(target), 0u) << name;
    }
    // A package that does not exist is refused too.
    EXPECT_FALSE(UnZipFile(dir / "missing.zip", dir / "missing/").Ok);
}

TEST(UnZip, SafeEntryPaths)
{
    // Backslashes become slashes, and "." parts, empty parts and a trailing slash go away. Any
    // ".." part, an absolute path, a share or drive prefix, or nothing left at all gives the empty
    // string. "a..b" is an ordinary name.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"a/b.txt", "a/b.txt"},     {"a\\b.txt", "a/b.txt"}, {"./a//b/", "a/b"}, {"a/./b", "a/b"},
        {"../a", ""},               {"a/../b", ""},          {"/etc/passwd", ""}, {"\\\\server\\x", ""},
        {"C:\\Windows\\x", ""},     {"", ""},                {"./", ""},          {"a..b/c", "a..b/c"},
    };
    for (const auto &[name, expected] : cases)
        EXPECT_EQ(SafeEntryPath(name), expected) << name;
}

} // namespace
