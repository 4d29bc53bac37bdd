/*
 * Tests for the file helpers in core/Funs.h. They cover reading and comparing embedded version
 * markers, file sizes and timestamps, listing, copying and emptying folders, and turning hotkey
 * codes and modifier flags into text and back. Each file test works inside a TempDir from
 * TestSupport.h and builds its inputs with WriteFileBytes, relying on it to create missing parent
 * folders. ElfWithVersionSection assembles a minimal 64-bit ELF image so that both the section
 * lookup and the fallback scan of the whole file are reached. TUndeletable blocks one deletion to
 * exercise the failure path of DeleteFolderContents.
 */
#include "core/Funs.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <elf.h>
#include <filesystem>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// --- Versions -------------------------------------------------------------

TEST(GetFileVersionTextTest, ReadsTheVersionBuiltIntoTheProgram)
{
    // Both the built program and the running test executable must report the version the build was
    // configured with.
    EXPECT_EQ(GetFileVersionText(ORVANE_PROGRAM_DIR "/orvane"), ORVANE_VERSION);
    EXPECT_EQ(GetFileVersionText(ExecutableFileName()), ORVANE_VERSION);
}

TEST(GetFileVersionTextTest, SkipsMalformedMarkersAndNormalisesNumbers)
{
    TempDir dir;
    const std::string marker = "ORVANE_FILE_VERSION:";
    // The file starts with the ELF magic followed by junk, so no usable section table exists and
    // the bytes are searched for the marker. Markers with empty or non-numeric text, with three or
    // five numbers, or with a number too large are passed over. Only the last one counts, and its
    // "03" comes back as "3".
    WriteFileBytes(dir / "a.bin", std::string("\x7F" "ELF junk ", 9) + marker + std::string("\0", 1) + "x" + marker +
                                      "1.2.3" + std::string("\0", 1) + marker + "1.2.3.4.5" +
                                      std::string("\0", 1) + marker + "1.2.3.70000" + std::string("\0", 1) + marker +
                                      "2.03.0.17" + std::string("\0tail", 5));
    EXPECT_EQ(GetFileVersionText(dir / "a.bin"), "2.3.0.17");
}

// A 64-bit ELF file whose section ".orvane_version" holds `inSection`, after
// `before` in the file; `shoffDelta` moves the section table off its place.
std::string ElfWithVersionSection(const std::string &before, const std::string &inSection, uint64_t shoffDelta = 0)
{
    // The version section name starts at offset 1 and ".shstrtab" at offset 17; these are the
    // sh_name values below. Offset 0 is the empty name of the null section.
    const std::string names = std::string("\0.orvane_version\0.shstrtab\0", 27);
    std::string body = before;
    // Offsets are counted from the start of the file, past the header that is put in front of the
    // body at the end.
    const size_t versionAt = sizeof(Elf64_Ehdr) + body.size();
    body += inSection;
    const size_t namesAt = sizeof(Elf64_Ehdr) + body.size();
    body += names;
    Elf64_Ehdr header{};
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = ELFCLASS64;
    // The section table follows the body. Adding shoffDelta pushes its end past the end of the
    // file.
    header.e_shoff = sizeof header + body.size() + shoffDelta;
    header.e_shentsize = sizeof(Elf64_Shdr);
    header.e_shnum = 3;
    header.e_shstrndx = 2;
    // Entry 0 stays zeroed as the null section, and entry 2 is the string table that names the
    // sections.
    Elf64_Shdr sections[3]{};
    // Fields follow Elf64_Shdr order: name offset, type, flags, address, file offset, size, link,
    // info, alignment and entry size.
    sections[1] = {1, SHT_PROGBITS, 0, 0, versionAt, inSection.size(), 0, 0, 1, 0};
    sections[2] = {17, SHT_STRTAB, 0, 0, namesAt, names.size(), 0, 0, 1, 0};
    return std::string(reinterpret_cast<const char *>(&header), sizeof header) + body +
           std::string(reinterpret_cast<const char *>(sections), sizeof sections);
}

TEST(GetFileVersionTextTest, AProgramsVersionSectionWinsOverLookAlikesAnywhereElse)
{
    TempDir dir;
    const std::string marker = "ORVANE_FILE_VERSION:";
    const std::string decoy = "text " + marker + "2.3.4.5" + std::string("\0", 1);
    const std::string real = marker + "1.6.0.3" + std::string("\0", 1);
    WriteFileBytes(dir / "program", ElfWithVersionSection(decoy, real));
    EXPECT_EQ(GetFileVersionText(dir / "program"), "1.6.0.3");
    // A section table that runs off the end of the file: scanned whole.
    WriteFileBytes(dir / "cut", ElfWithVersionSection(decoy, real, 8));
    // The decoy comes first in the file and is what the whole-file scan returns.
    EXPECT_EQ(GetFileVersionText(dir / "cut"), "2.3.4.5");
}

TEST(GetFileVersionTextTest, EmptyForFilesWithoutVersion)
{
    TempDir dir;
    WriteFileBytes(dir / "plain.txt", "no version here ORVANE_FILE_VERSION:");
    WriteFileBytes(dir / "empty", "");
    // A marker with nothing after it, an empty file, a missing path and a folder all give empty
    // text.
    EXPECT_EQ(GetFileVersionText(dir / "plain.txt"), "");
    EXPECT_EQ(GetFileVersionText(dir / "empty"), "");
    EXPECT_EQ(GetFileVersionText(dir / "missing"), "");
    EXPECT_EQ(GetFileVersionText(dir.Path()), "");
}

TEST(CompareFileVersionsTest, ComparesEmbeddedVersionsAndTreatsNoneAsZero)
{
    TempDir dir;
    auto versioned = [&](const std::string &name, const std::string &version) {
        // Each file holds only the marker, a four-number version and a terminating NUL, which is
        // enough for the scan without any ELF structure.
        WriteFileBytes(dir / name, "head ORVANE_FILE_VERSION:" + version + std::string("\0", 1));
        return dir / name;
    };
    const std::string v1009 = versioned("a", "1.0.0.9");
    const std::string v1010 = versioned("b", "1.0.0.10");
    const std::string v2000 = versioned("c", "2.0.0.0");
    const std::string zero = versioned("d", "0.0.0.0");
    WriteFileBytes(dir / "none", "nothing");
    EXPECT_EQ(CompareFileVersions(v1010, v1009), 1);
    EXPECT_EQ(CompareFileVersions(v1009, v1010), -1);
    EXPECT_EQ(CompareFileVersions(v2000, v1010), 1);
    EXPECT_EQ(CompareFileVersions(v1009, v1009), 0);
    EXPECT_EQ(CompareFileVersions(dir / "none", v1009), -1);
    EXPECT_EQ(CompareFileVersions(dir / "none", zero), 0);
    EXPECT_EQ(CompareFileVersions(dir / "missing", dir / "none"), 0);
}

struct VersionCase {
    std::string a, b;
    int result;
};

class CompareVersionTextTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(CompareVersionTextTest, ComparesNumberByNumber)
{
    const auto &c = GetParam();
    EXPECT_EQ(CompareVersionText(c.a, c.b), c.result) << c.a << " vs " << c.b;
    // Each row is also checked with its operands swapped, so the comparison must give the negated
    // result.
    EXPECT_EQ(CompareVersionText(c.b, c.a), -c.result) << c.b << " vs " << c.a;
}

// Missing numbers count as 0, and a non-numeric part such as "x" reads as 0. Parts compare as
// integers, so 10 beats 9 and "3" beats "2.99.99".
INSTANTIATE_TEST_SUITE_P(Cases, CompareVersionTextTest,
                         ::testing::Values(VersionCase{"1.2", "1.2.0.0", 0}, VersionCase{"1.10", "1.9", 1},
                                           VersionCase{"2008.10.1", "2008.9.1", 1}, VersionCase{"1.0.0.1", "1", 1},
                                           VersionCase{"1.x.5", "1.0.5", 0}, VersionCase{"", "0.0", 0},
                                           VersionCase{"", "0.0.1", -1}, VersionCase{"3", "2.99.99", 1},
                                           // the 34th number still counts, the 35th does not
                                           VersionCase{std::string(33, '.') + "1", "", 1},
                                           VersionCase{std::string(34, '.') + "1", "", 0}));

// --- Files and folders ----------------------------------------------------

std::vector<std::string> Sorted(std::vector<std::string> list)
{
    // ListFiles gives no order, so listings are sorted before they are compared.
    std::sort(list.begin(), list.end());
    return list;
}

TEST(FileSizeByNameTest, SizeOfFilesAndMinusOneOtherwise)
{
    TempDir dir;
    WriteFileBytes(dir / "five", "12345");
    WriteFileBytes(dir / "empty", "");
    // A folder gives -1 just as a missing path does, while an empty file is 0.
    EXPECT_EQ(FileSizeByName(dir / "five"), 5);
    EXPECT_EQ(FileSizeByName(dir / "empty"), 0);
    EXPECT_EQ(FileSizeByName(dir / "missing"), -1);
    EXPECT_EQ(FileSizeByName(dir.Path()), -1);
}

TEST(FileSizeByNameTest, SizesBeyond2GiBAreNotCut)
{
    TempDir dir;
    WriteFileBytes(dir / "big", "");
    // 3 GiB plus 7 bytes does not fit a 32-bit signed size, so a truncated result would show.
    const std::int64_t size = 3LL * 1024 * 1024 * 1024 + 7;
    fs::resize_file(dir / "big", size); // sparse: takes no disk space
    EXPECT_EQ(FileSizeByName(dir / "big"), size);
}

TEST(FileDateTimeTest, SetTimesReadBackInLocalTime)
{
    TempDir dir;
    const std::string file = dir / "f.txt";
    WriteFileBytes(file, "x");
    const TDateTime write = EncodeDateTime(2008, 10, 1, 18, 30, 15);
    const TDateTime access = EncodeDateTime(2009, 1, 2, 3, 4, 5);
    // The times are given and read back in local time as identical TDateTime values.
    ASSERT_TRUE(SetFileDateTimes(file, write, access, write));
    EXPECT_DOUBLE_EQ(GetFileDateTime(file, ftLastWrite), write);
    EXPECT_DOUBLE_EQ(GetFileDateTime(file, ftLastAccess), access);

    const TDateTime both = EncodeDateTime(2015, 6, 30, 23, 59, 59);
    // SetFileDateTime with one value sets both the write time and the access time.
    ASSERT_TRUE(SetFileDateTime(file, both));
    EXPECT_DOUBLE_EQ(GetFileDateTime(file, ftLastWrite), both);
    EXPECT_DOUBLE_EQ(GetFileDateTime(file, ftLastAccess), both);
}

TEST(FileDateTimeTest, CreationTimeIsRecentOrUnknown)
{
    TempDir dir;
    WriteFileBytes(dir / "new", "x");
    const TDateTime created = GetFileDateTime(dir / "new", ftCreation);
    // A result of 0 means no creation time is available, so the test is skipped rather than
    // failed. Otherwise the time must be within a minute of now.
    if (created == 0)
        GTEST_SKIP() << "this file system keeps no creation time";
    EXPECT_NEAR(created, NowDateTime(), 60.0 / 86400);
}

TEST(FileDateTimeTest, MissingFilesAndUnknownKindsGiveZeroOrFailure)
{
    TempDir dir;
    WriteFileBytes(dir / "f", "x");
    EXPECT_EQ(GetFileDateTime(dir / "missing", ftLastWrite), 0);
    // 3 is not one of the ft kinds and gives 0, as a missing file does.
    EXPECT_EQ(GetFileDateTime(dir / "f", 3), 0);
    EXPECT_FALSE(SetFileDateTime(dir / "missing", EncodeDateTime(2008, 1, 1, 0, 0, 0)));
}

TEST(ListFilesTest, AddsFilesButNotFoldersOrDotNames)
{
    TempDir dir;
    WriteFileBytes(dir / "a.mp3", "a");
    WriteFileBytes(dir / "b.wma", "b");
    WriteFileBytes(dir / ".hidden", "h");
    WriteFileBytes(dir / "sub/c.mp3", "c");
    fs::create_symlink(dir / "sub", dir / "linked-folder");

    std::vector<std::string> list = {"already there"};
    // ListFiles appends without clearing, so the entry already in the list stays first. Dot names,
    // the subfolder and the symbolic link to it are skipped, and no folder is entered.
    ListFiles(dir / "", list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], "already there");
    EXPECT_EQ(Sorted({list[1], list[2]}), (std::vector<std::string>{dir / "a.mp3", dir / "b.wma"}));

    std::vector<std::string> withoutSlash;
    // The folder path also works without a trailing '/', and full paths come back.
    ListFiles(dir / "sub", withoutSlash);
    EXPECT_EQ(withoutSlash, (std::vector<std::string>{dir / "sub/c.mp3"}));

    std::vector<std::string> missing;
    ListFiles(dir / "missing", missing);
    EXPECT_TRUE(missing.empty());
}

TEST(CopyFolderTest, CopiesTheTreeWithoutDotNamesOverwritingReadOnlyCopies)
{
    TempDir dir;
    const std::string src = dir / "src/";
    WriteFileBytes(src + "skin.ini", "new ini");
    WriteFileBytes(src + "Images/face.bmp", "bmp");
    WriteFileBytes(src + "Images/deep/x.txt", "x");
    WriteFileBytes(src + ".git/config", "no");
    WriteFileBytes(src + ".note", "no");
    // The source is made read-only to show that its copy can still be replaced by a second copy.
    fs::permissions(src + "skin.ini", fs::perms::owner_read, fs::perm_options::replace);

    const std::string dst = dir / "a/b/dst/";
    WriteFileBytes(dst + "old.txt", "stays");
    // CopyFolder merges into the existing destination and keeps old.txt. It copies subfolders
    // recursively and leaves out names starting with a dot at every level.
    ASSERT_TRUE(CopyFolder(src, dst));
    EXPECT_EQ(ReadFileBytes(dst + "skin.ini"), "new ini");
    EXPECT_EQ(ReadFileBytes(dst + "Images/face.bmp"), "bmp");
    EXPECT_EQ(ReadFileBytes(dst + "Images/deep/x.txt"), "x");
    EXPECT_EQ(ReadFileBytes(dst + "old.txt"), "stays");
    EXPECT_FALSE(FileExists(dst + ".git"));
    EXPECT_FALSE(FileExists(dst + ".note"));

    // The copy of a read-only file is writable, so a second copy overwrites it.
    fs::permissions(src + "skin.ini", fs::perms::owner_write, fs::perm_options::add);
    WriteFileBytes(src + "skin.ini", "newer ini");
    ASSERT_TRUE(CopyFolder(src, dst));
    EXPECT_EQ(ReadFileBytes(dst + "skin.ini"), "newer ini");
}

TEST(CopyFolderTest, MissingSourceIsReportedAsFailure)
{
    TempDir dir;
    // A missing source makes CopyFolder report false.
    EXPECT_FALSE(CopyFolder(dir / "missing/", dir / "dst/"));
}

class DeleteFolderContentsTest : public ::testing::Test {
protected:
    TempDir dir;
};

TEST_F(DeleteFolderContentsTest, EmptiesTheFolderButKeepsIt)
{
    const std::string folder = dir / "cache/";
    WriteFileBytes(folder + "1", "a");
    WriteFileBytes(folder + ".hidden", "b");
    WriteFileBytes(folder + "sub/2", "c");
    WriteFileBytes(folder + "sub/deeper/3", "d");
    fs::create_directories(folder + "sub/emptysub");

    // Hidden files and nested folders, empty ones included, are all removed, while the folder
    // itself stays.
    EXPECT_TRUE(DeleteFolderContents(folder));
    ASSERT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(DeleteFolderContentsTest, RemovesAFolderThatHeldNothingAndReportsFalse)
{
    const std::string folder = dir / "empty/";
    fs::create_directories(folder);
    // A folder that held nothing is itself removed, and the result is false, unlike a folder that
    // had contents.
    EXPECT_FALSE(DeleteFolderContents(folder));
    EXPECT_FALSE(FileExists(folder));
}

TEST_F(DeleteFolderContentsTest, NothingHappensForEmptyTextOrMissingFolder)
{
    // Empty text and a missing folder both give false, and the surrounding temp folder must
    // survive.
    EXPECT_FALSE(DeleteFolderContents(""));
    EXPECT_FALSE(DeleteFolderContents(dir / "missing/"));
    EXPECT_TRUE(fs::is_directory(dir.Path()));
}

TEST_F(DeleteFolderContentsTest, RemovesLinksWithoutTouchingTheirTargets)
{
    const std::string keep = dir / "keep/";
    WriteFileBytes(keep + "precious", "p");
    const std::string folder = dir / "work/";
    WriteFileBytes(folder + "f", "x");
    fs::create_directory_symlink(keep, folder + "folder-link");
    fs::create_symlink(keep + "precious", folder + "file-link");

    // Links to a folder and to a file are removed as links: the target folder and its file must be
    // untouched afterwards.
    EXPECT_TRUE(DeleteFolderContents(folder));
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_EQ(ReadFileBytes(keep + "precious"), "p");
}

// Keeps the files of a folder from being deleted while alive: the folder
// loses its write permission, or, for root, whom permissions do not stop, the
// file gets the immutable flag. Active() is false when neither is possible.
class TUndeletable {
public:
    TUndeletable(const std::string &folder, const std::string &file) : folder_(folder), file_(file)
    {
        // Root ignores permission bits, so for root the immutable flag is tried instead. Otherwise
        // the folder keeps read and search permission but loses write, which blocks removing
        // entries in it. The comma expression applies the permissions and then yields success from
        // ec_.
        active_ = geteuid() == 0 ? SetImmutable(true)
                                 : (fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec,
                                                    fs::perm_options::replace, ec_),
                                    !ec_);
    }
    ~TUndeletable()
    {
        // The destructor undoes the block so the temp folder can be cleaned up. For non-root
        // users, owner_all restores read, write and search permission.
        if (geteuid() == 0)
            SetImmutable(false);
        else
            fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::replace, ec_);
    }
    bool Active() const { return active_; }

private:
    bool SetImmutable(bool on)
    {
        const int fd = open(file_.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            return false;
        int flags = 0;
        // The flags are read first and only FS_IMMUTABLE_FL is changed, so other attributes keep
        // their values. Any failing ioctl gives false, and the descriptor is closed either way.
        bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        close(fd);
        return ok;
    }
    std::string folder_, file_;
    std::error_code ec_;
    bool active_ = false;
};

TEST_F(DeleteFolderContentsTest, AnyFailedDeletionMakesTheResultFalseAndTheRestIsStillDeleted)
{
    const std::string folder = dir / "work/";
    WriteFileBytes(folder + "locked/inner", "x");
    WriteFileBytes(folder + "zz-last", "y");
    {
        // The lock lives in this inner scope so that permissions are restored before the checks
        // below and before TempDir is removed.
        const TUndeletable lock(folder + "locked", folder + "locked/inner");
        if (!lock.Active())
            GTEST_SKIP() << "cannot make a file undeletable here";
        EXPECT_FALSE(DeleteFolderContents(folder));
    }
    // zz-last being gone shows that deletion went on after the failure, while the locked file is
    // still there.
    EXPECT_FALSE(FileExists(folder + "zz-last"));
    EXPECT_TRUE(FileExists(folder + "locked/inner"));
}

// --- Hotkey texts ---------------------------------------------------------

TEST(KeyToTextTest, NamesOfTheTable)
{
    // Named codes fall into groups: navigation keys 33–40, digits, letters, numeric-pad keys
    // 96–111 without 108, F1–F12 from 112, and punctuation at 186–192 and 219–222.
    const std::vector<std::pair<int, std::string>> cases = {
        {33, "Page Up"}, {34, "Page Down"}, {35, "End"},    {36, "Home"},   {37, "Left"},  {38, "Up"},
        {39, "Right"},   {40, "Down"},      {48, "0"},      {57, "9"},      {65, "A"},     {90, "Z"},
        {96, "Num 0"},   {103, "Num 7"},    {105, "Num 9"}, {106, "Num *"}, {107, "Num +"}, {109, "Num -"},
        {110, "Num ."},  {111, "Num /"},    {112, "F1"},    {123, "F12"},   {186, ";"},    {187, "="},
        {188, ","},      {189, "-"},        {190, "."},     {191, "/"},     {192, "`"},    {219, "["},
        {220, "\\"},     {221, "]"},        {222, "'"}};
    for (const auto &[key, name] : cases)
        EXPECT_EQ(KeyToText(key), name) << key;
    // Codes between or beside the named groups have no name and give empty text.
    for (const int unnamed : {0, 8, 13, 32, 41, 47, 58, 64, 91, 108, 124, 185, 193, 218, 223, 255})
        EXPECT_EQ(KeyToText(unnamed), "") << unnamed;
}

TEST(TextToKeyTest, RoundTripsEveryNamedKey)
{
    int named = 0;
    for (int key = 0; key < 256; ++key) {
        const std::string name = KeyToText(key);
        if (name.empty())
            continue;
        ++named;
        EXPECT_EQ(TextToKey(name), key) << name;
    }
    // The total is 8 navigation keys, 10 digits, 26 letters, 10 numeric-pad digits, 5 numeric-pad
    // operators, 12 function keys and 11 punctuation keys. Every named code must round-trip, and
    // no other code may have a name.
    EXPECT_EQ(named, 8 + 10 + 26 + 10 + 5 + 12 + 11);
}

TEST(TextToKeyTest, SingleLetterFIsTheLetterNotAFunctionKey)
{
    // F is read as a function key only when a number from 1 to 12 follows it.
    EXPECT_EQ(TextToKey("F"), 70);
    EXPECT_EQ(TextToKey("F1"), 112);
    EXPECT_EQ(TextToKey("Num 7"), 103);
    EXPECT_EQ(TextToKey("Page Up"), 33);
}

TEST(TextToKeyTest, UnknownNamesGiveZero)
{
    // Matching is exact and case-sensitive. Lower-case names, a leading space, "Num" with no
    // suffix or a wrong one, and F0, F13 or Fx all give 0.
    for (const std::string name : {"", "a", "#", "Num x", "Num ", "F0", "F13", "Fx", "Space", "page up", " A"})
        EXPECT_EQ(TextToKey(name), 0) << name;
}

TEST(ModifiersTest, TextAndFlagsConvertBothWays)
{
    // Alt has value 1, Ctrl 2 and Shift 4. The text always lists Ctrl, Alt, Shift in that order,
    // each followed by " + ".
    const std::vector<std::pair<int, std::string>> cases = {{0, ""},
                                                            {1, "Alt + "},
                                                            {2, "Ctrl + "},
                                                            {3, "Ctrl + Alt + "},
                                                            {4, "Shift + "},
                                                            {5, "Alt + Shift + "},
                                                            {6, "Ctrl + Shift + "},
                                                            {7, "Ctrl + Alt + Shift + "}};
    for (const auto &[flags, text] : cases) {
        EXPECT_EQ(ModifiersToText(flags), text) << flags;
        EXPECT_EQ(TextToModifiers(text), flags) << text;
    }
    // each piece of a hotkey text is given on its own
    EXPECT_EQ(TextToModifiers("Ctrl"), 2);
    EXPECT_EQ(TextToModifiers("Shift"), 4);
    // A key name is not a modifier, so "P" gives 0.
    EXPECT_EQ(TextToModifiers("P"), 0);
}

} // namespace
