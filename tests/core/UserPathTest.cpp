// A program folder the user cannot write to (installed system-wide) keeps
// the user's files in a folder of their own under $XDG_DATA_HOME, its data
// folder seeded from the shipped one; a writable, portable folder keeps
// everything as before. The read-only cases run in a child process that,
// when the tests run as root, becomes the user nobody (root writes anywhere).

#include "TestSupport.h"
#include "core/GlobalUnit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr uid_t Nobody = 65534;

class UserPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = AppPath();
        ::chmod(dir_.Path().c_str(), 0755); // the unprivileged child must get through
        fs::create_directories(program_ + "Data/eng");
        WriteFileBytes(program_ + "Orvane.ini", "[Options]\r\n");
        WriteFileBytes(program_ + "Data/eng/tree_favorites.dat", "shipped");
        fs::create_directories(home_);
        if (getuid() == 0)
            ASSERT_EQ(::chown(home_.c_str(), Nobody, Nobody), 0);
        ::setenv("XDG_DATA_HOME", home_.c_str(), 1);
        SetCurLng("eng");
    }
    void TearDown() override
    {
        ::chmod(program_.c_str(), 0755);
        ::unsetenv("XDG_DATA_HOME");
        SetAppPath(saved_);
    }

    // Runs `check` with the program folder read-only, in a child that cannot
    // write to it; `check` answers what did not hold, or nothing.
    void ExpectReadOnly(const std::function<std::string()> &check)
    {
        ::chmod(program_.c_str(), 0555);
        EXPECT_EXIT(
            {
                if (getuid() == 0 && (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)) {
                    std::fputs("could not become nobody", stderr);
                    std::_Exit(2);
                }
                SetAppPath(program_);
                const std::string failed = check();
                std::fputs(failed.c_str(), stderr);
                std::_Exit(failed.empty() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }

    TempDir dir_;
    std::string program_ = dir_ / "program/", home_ = dir_ / "home";
    std::string saved_;
};

// What does not hold in `expected == actual`, for the child's answer.
std::string Unequal(const char *what, const std::string &expected, const std::string &actual)
{
    return expected == actual ? std::string() : std::string(what) + ": " + actual + " instead of " + expected + "\n";
}

TEST_F(UserPathTest, AWritableProgramFolderKeepsEverything)
{
    SetAppPath(program_);
    EXPECT_EQ(UserPath(), program_);
    EXPECT_EQ(UserIniFileName(), program_ + "User.ini");
    EXPECT_EQ(UserDataFileName(), program_ + "Data/eng/datauser.dat");
    EXPECT_EQ(CachePath(), program_ + "temp/cache/");
    EXPECT_FALSE(fs::exists(home_ + "/orvane"));
}

TEST_F(UserPathTest, AReadOnlyProgramFolderSendsTheUsersFilesToTheirOwnFolder)
{
    const std::string user = home_ + "/orvane/";
    ExpectReadOnly([&] {
        std::string failed = Unequal("user folder", user, UserPath()) +
                             Unequal("settings", user + "User.ini", UserIniFileName()) +
                             Unequal("user stations", user + "Data/eng/datauser.dat", UserDataFileName()) +
                             Unequal("cache", user + "temp/cache/", CachePath()) +
                             // What ships is still read where it ships.
                             Unequal("defaults", program_ + "Orvane.ini", DefaultIniFileName()) +
                             Unequal("languages", program_ + "Language/", LanguagePath()) +
                             Unequal("seeded tree", "shipped", ReadFileBytes(DataPath() + "tree_favorites.dat"));
        WriteFileBytes(UserIniFileName(), "[Language]\r\nLanguage=eng\r\n");
        WriteFileBytes(UserDataFileName(), "100001\tMine\r\n");
        if (!FileExists(UserIniFileName()) || !FileExists(UserDataFileName()))
            failed += "the user's files could not be written\n";
        return failed;
    });
    EXPECT_EQ(EntryCount(program_), 2u) << "the program folder was written to";
    EXPECT_EQ(ReadFileBytes(user + "Data/eng/datauser.dat"), "100001\tMine\r\n");
}

TEST_F(UserPathTest, TheUsersDataFolderIsSeededOnceAndNeverOverwritten)
{
    const std::string tree = home_ + "/orvane/Data/eng/tree_favorites.dat";
    fs::create_directories(home_ + "/orvane/Data/eng");
    WriteFileBytes(tree, "the user's own");
    if (getuid() == 0)
        for (const auto &entry : fs::recursive_directory_iterator(home_))
            ASSERT_EQ(::chown(entry.path().c_str(), Nobody, Nobody), 0);
    ExpectReadOnly([&] { return Unequal("tree", "the user's own", ReadFileBytes(DataPath() + "tree_favorites.dat")); });
}

} // namespace
