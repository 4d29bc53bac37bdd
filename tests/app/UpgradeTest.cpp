/*
 * Tests CopyListedFiles, which reads a list file named after a package in the source folder and
 * copies each listed path into the destination folder, and the argument checks of InstallUpgrade.
 * Each case builds fresh folders with TempDir, writes their bytes, makes the call and reads the
 * results back, so no case sees files left by another.
 */
#include "app/Upgrade.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

TEST(CopyListedFiles, CreatesFoldersAndCopiesFilesOverwriting)
{
    TempDir src, dst;
    // Lines end in CR LF, LF or a lone CR.
    WriteFileBytes(src / "bin.txt", "Skins\\new\\\r\n\r\norvane\r\nSkins/new/skin.ini\nLanguage/eng.ini\rREADME\r\n");
    WriteFileBytes(src / "orvane", "new program");
    WriteFileBytes(src / "README", "read me");
    WriteFileBytes(src / "Skins/new/skin.ini", "[Main]");
    WriteFileBytes(src / "Language/eng.ini", "[Info]");
    // An old copy already in the destination shows that listed files overwrite what is there.
    WriteFileBytes(dst / "orvane", "old program");
    // A folder that already exists must not count as a failure.
    fs::create_directories(dst / "Language");

    EXPECT_TRUE(CopyListedFiles(src.Path(), dst.Path(), "bin"));
    EXPECT_EQ(ReadFileBytes(dst / "orvane"), "new program");
    EXPECT_EQ(ReadFileBytes(dst / "Skins/new/skin.ini"), "[Main]");
    EXPECT_EQ(ReadFileBytes(dst / "Language/eng.ini"), "[Info]");
    EXPECT_EQ(ReadFileBytes(dst / "README"), "read me");
    EXPECT_EQ(ReadFileBytes(src / "bin.txt").substr(0, 11), "Skins\\new\\\r"); // the list is not rewritten
}

TEST(CopyListedFiles, MissingOrEmptyListCountsAsDone)
{
    TempDir src, dst;
    EXPECT_TRUE(CopyListedFiles(src.Path(), dst.Path(), "dll"));
    // A list of nothing but line breaks has no entries, so it is done as well.
    WriteFileBytes(src / "dll.txt", "\r\n\r\n\n");
    EXPECT_TRUE(CopyListedFiles(src.Path(), dst.Path(), "dll"));
}

TEST(CopyListedFiles, FailsOnUnsafeOrImpossibleLinesButDoesTheRest)
{
    // Each line leaves the destination, is absolute, names a missing source file, or meets a
    // folder where the file must go; any one of these makes the call return false.
    struct Case { const char *line; } cases[] = {
        {"../outside.txt"}, {"/etc/passwd"}, {"sub/../../x"}, {"C:\\x.dll"}, {"missing.dll"}, {"blocked"},
    };
    for (const auto &c : cases) {
        TempDir src, dst;
        WriteFileBytes(src / "bin.txt", std::string(c.line) + "\r\ngood.dll\r\n");
        WriteFileBytes(src / "good.dll", "ok");
        WriteFileBytes(src / "blocked", "file");
        fs::create_directories(dst / "blocked/inner"); // a folder where the file should go
        EXPECT_FALSE(CopyListedFiles(src.Path(), dst.Path(), "bin")) << c.line;
        // The good line after the bad one is still copied.
        EXPECT_EQ(ReadFileBytes(dst / "good.dll"), "ok") << c.line;
        EXPECT_FALSE(FileExists(dst.Path() + "../outside.txt")) << c.line;
    }
}

TEST(InstallUpgrade, WrongArgumentsEndWithoutDoingAnything)
{
    TempDir dst;
    // The first argument must be a positive number and the second an existing folder; "abc", "0"
    // and a missing folder each fail.
    EXPECT_FALSE(InstallUpgrade({"abc", dst.Path()}));
    EXPECT_FALSE(InstallUpgrade({"0", dst.Path()}));
    EXPECT_FALSE(InstallUpgrade({"12345", dst.Path() + "no-such-folder/"}));
}
