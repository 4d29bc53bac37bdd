// The whole upgrade on real processes: an update server on loopback offers a
// newer build of the program; the automatic check fetches it into temp/bin
// but, with automatic updates off, offers nothing; "Up&grade.." offers it,
// the user accepts, and the install mode copies it over this copy of the
// program folder and starts it there.

#include "Peers.h"
#include "ProgramFolderTest.h"

#include "app/frmMainU.h"
#include "appearance/MessageBoxes.h"
#include "core/CommonU.h"
#include "core/Funs.h"
#include "core/IniFile.h"
#include "core/MessageTable.h"
#include "network/ThreadsManagerU.h"
#include "network/UpdateDescription.h"

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The built program with its embedded version raised in place, as a newer
// release carries it. Returns that version, empty when it cannot be raised.
std::string WriteNewerProgram(const std::string &path)
{
    std::string newer = ORVANE_VERSION;
    // One digit raised keeps the file's layout and makes the version higher.
    const auto digit = newer.find_last_of("012345678");
    if (digit == std::string::npos)
        return {};
    ++newer[digit];
    const std::string marker = "ORVANE_FILE_VERSION:";
    const std::string from = marker + ORVANE_VERSION + '\0';
    const std::string to = marker + newer + '\0';
    std::string bytes = ReadFileBytes(std::string(ORVANE_PROGRAM_DIR) + "/orvane");
    int raised = 0;
    for (auto at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size()), ++raised)
        bytes.replace(at, from.size(), to);
    if (raised == 0)
        return {};
    WriteFileBytes(path, bytes);
    chmod(path.c_str(), 0755);
    return newer;
}

class MainWindowUpgrade : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // A copy of the built program folder, the executable included, less
        // what a run of the program wrote there. This process plays the
        // running program in it.
        for (const auto &entry : fs::directory_iterator(ORVANE_PROGRAM_DIR)) {
            const std::string name = entry.path().filename();
            if (name != "temp" && name != "User.ini" && entry.path().extension() != ".log")
                fs::copy(entry.path(), dir_ / name, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        }
        fs::copy_file(dir_ / "Orvane.ini", dir_ / "User.ini");
        IniFile(dir_ / "User.ini").WriteInteger("Options", "AutoUpdate", 0);
        fs::create_directories(server_ / "eng");
        // The started program is the one instance in a runtime folder of its own.
        fs::create_directories(Runtime());
        chmod(Runtime().c_str(), 0700);
        if (const char *runtime = getenv("XDG_RUNTIME_DIR"))
            savedRuntime_ = runtime;
        setenv("XDG_RUNTIME_DIR", Runtime().c_str(), 1);
        SetMessageBoxHandler([this](const std::string &, const std::string &text) {
            asked_.push_back(text);
            return text == offer_;
        });
    }
    void TearDown() override
    {
        // The started program runs from this folder: it goes before the folder does.
        for (int pid : ProcessesOf(Installed()))
            kill(pid, SIGKILL);
        EXPECT_TRUE(WaitUntil([&] { return ProcessesOf(Installed()).empty(); }, 10000));
        SetMessageBoxHandler(nullptr);
        setenv("ORVANE_UPDATE_SERVERS", "", 1);
        setenv("XDG_RUNTIME_DIR", savedRuntime_.c_str(), 1);
        ProgramFolderTest::TearDown();
    }
    std::string Runtime() const { return dir_ / "run"; }
    std::string Installed() const { return dir_ / "orvane"; }
    bool Asked(const std::string &text) const { return std::count(asked_.begin(), asked_.end(), text) > 0; }

    TempDir server_;
    std::string offer_;
    std::vector<std::string> asked_;

private:
    std::string savedRuntime_;
};

TEST_F(MainWindowUpgrade, UpgradeOffersTheFetchedProgramWhichIsInstalledOverTheFolderAndStarted)
{
    TempDir staging;
    const std::string newer = WriteNewerProgram(staging / "orvane");
    ASSERT_FALSE(newer.empty()) << "no version marker in the built program";
    const std::string package = server_ / "eng/bin.zip";
    RunCommand("cd '" + staging.Path() + "' && /usr/bin/python3 -m zipfile -c '" + package + "' orvane");
    ASSERT_TRUE(FileExists(package));
    WriteFileBytes(server_ / "eng/index.html",
                   "[bin]\r\nVer=" + newer + "\r\nUrl=bin.zip\r\nMD5=" + FileMD5(package) + "\r\n");
    THttpFolder http(server_.Path());
    ASSERT_TRUE(http.Started());
    setenv("ORVANE_UPDATE_SERVERS", http.Url("").c_str(), 1);
    offer_ = FormatMessage(Msg(141), {newer});
    const std::string tree = ReadFileBytes(dir_ / "Data/eng/treesys.dat");
    ASSERT_FALSE(tree.empty());

    TfrmMain frmMain;
    // The automatic check two seconds after start fetches the program and
    // reports; with automatic updates off nothing is offered.
    ASSERT_TRUE(WaitRunningEvents(
        [&] {
            return IniFile(dir_ / "User.ini").ReadString("Update", "bin", "") == newer &&
                   ThreadsManager().Threads().empty();
        },
        60000));
    EXPECT_EQ(ReadFileBytes(dir_ / "temp/bin/orvane"), ReadFileBytes(staging / "orvane"));
    EXPECT_FALSE(Asked(offer_));
    EXPECT_TRUE(frmMain.UpgradeReady());
    EXPECT_EQ(GetFileVersionText(Installed()), ORVANE_VERSION);

    // By hand it is offered with its version; the user says Yes, this
    // program shuts down and hands over to the copy in temp/bin.
    auto *nUpgrade = frmMain.MainMenu()->findChild<QAction *>("nUpgrade");
    ASSERT_NE(nUpgrade, nullptr);
    nUpgrade->trigger();
    ASSERT_TRUE(WaitRunningEvents([&] { return Asked(offer_); }, 60000));

    // The install mode leaves this process alone (it is not the installed
    // program), copies the new program over the old one and starts it.
    ASSERT_TRUE(WaitUntil([&] { return FileExists(InstanceSocketIn(Runtime())); }, 30000))
        << ReadFileBytes(dir_ / "orvaneE.log");
    const std::vector<int> running = ProcessesOf(Installed());
    ASSERT_EQ(running.size(), 1u);
    EXPECT_EQ(GetFileVersionText("/proc/" + std::to_string(running[0]) + "/exe"), newer);
    EXPECT_EQ(ReadFileBytes(Installed()), ReadFileBytes(staging / "orvane"));
    EXPECT_EQ(ReadFileBytes(dir_ / "Data/eng/treesys.dat"), tree);
    EXPECT_EQ(std::count(asked_.begin(), asked_.end(), offer_), 1);

    // It is a working program: asked to end, it closes as "Exit" does.
    kill(running[0], SIGTERM);
    EXPECT_TRUE(WaitUntil([&] { return ProcessesOf(Installed()).empty(); }, 15000));
    EXPECT_FALSE(FileExists(InstanceSocketIn(Runtime())));
}

} // namespace
