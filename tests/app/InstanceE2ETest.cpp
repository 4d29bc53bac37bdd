// Real processes: a second start hands over to the running instance, and the
// install mode replaces an old installation and starts the new one.

#include "core/IniFile.h"
#include "Peers.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

QProcessEnvironment Environment(const std::string &runtime, const std::string &display)
{
    // Each program gets the test's runtime folder, so its instance socket lies there. Without a
    // display it runs offscreen; with one it uses xcb on that display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime));
    if (display.empty()) {
        env.insert("QT_QPA_PLATFORM", "offscreen");
    } else {
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", QString::fromStdString(display));
    }
    return env;
}

bool MainWindowVisible(const std::string &display)
{
    // xdotool prints an id for each visible window titled exactly Orvane. Its errors are
    // discarded, so empty output means there is no such window.
    return !RunCommand("DISPLAY=" + display + " xdotool search --onlyvisible --name '^Orvane$' 2>/dev/null").empty();
}

} // namespace

TEST(SingleInstanceE2E, SecondStartBringsTheHiddenFirstToTheFrontAndEnds)
{
    XvfbServer x;
    ASSERT_TRUE(x.Running());
    // Hidden at start means hidden in the tray: without one it would be minimised.
    TChild trayer({"env", "DISPLAY=" + x.Display(), "trayer", "--edge", "bottom", "--align", "right", "--height", "24"});
    // The program is started only once a tray host shows.
    ASSERT_TRUE(WaitUntil([&] { return TrayHostShown(x.Display()); }, 10000)) << "no tray host";
    ProgramFolder pf;
    // Only a skinned main window can be shown.
    fs::copy(std::string(ORVANE_PROGRAM_DIR) + "/Skins", pf.dir / "Skins", fs::copy_options::recursive);
    // Lines end in CR LF; AutoHide makes the first start begin hidden.
    WriteFileBytes(pf.dir / "User.ini", "[Options]\r\nAutoHide=1\r\n");

    QProcess first;
    first.setProcessEnvironment(Environment(pf.Runtime(), x.Display()));
    first.start(QString::fromStdString(pf.Exe()), {});
    ASSERT_TRUE(first.waitForStarted(5000));
    // The socket appearing marks the first process as the one instance.
    ASSERT_TRUE(WaitUntil([&] { return FileExists(InstanceSocketIn(pf.Runtime())); }, 15000));
    EXPECT_FALSE(MainWindowVisible(x.Display()));

    QProcess second;
    second.setProcessEnvironment(Environment(pf.Runtime(), x.Display()));
    second.start(QString::fromStdString(pf.Exe()), {});
    // The second start must end by itself, with code 0, within 10 s.
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);

    EXPECT_TRUE(WaitUntil([&] { return MainWindowVisible(x.Display()); }, 10000));
    EXPECT_EQ(first.state(), QProcess::Running);

    // Log-out or kill: the program closes as "Exit" does and saves its settings.
    kill(static_cast<pid_t>(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(10000));
    IniFile user(pf.dir / "User.ini");
    // Settings saved on the way out: 22 entries under Hotkeys, plus the window position and the
    // volume.
    EXPECT_EQ(user.ReadSection("Hotkeys").size(), 22u);
    EXPECT_TRUE(user.ValueExists("frmMain", "Left"));
    EXPECT_TRUE(user.ValueExists("Player", "Volume"));
    // The instance socket is gone after the exit.
    EXPECT_FALSE(FileExists(InstanceSocketIn(pf.Runtime())));
}

TEST(InstallModeE2E, EndsTheOldProgramCopiesTheListsAndStartsTheNewOne)
{
    TempDir target;
    const std::string installed = target / "orvane";
    // A copy of sleep under the installed name runs for 300 s as the old program that the
    // installer must end.
    fs::copy_file("/bin/sleep", installed);
    QProcess old;
    old.start(QString::fromStdString(installed), {"300"});
    ASSERT_TRUE(old.waitForStarted(5000));

    const std::string source = target / "temp/bin/";
    fs::create_directories(source);
    fs::copy_file(std::string(ORVANE_PROGRAM_DIR) + "/orvane", source + "orvane");
    // The lists use backslashes and CR LF; the test expects lib/codec.so copied into the target.
    WriteFileBytes(source + "dll.txt", "lib\\\r\nlib\\codec.so\r\n");
    WriteFileBytes(source + "bin.txt", "orvane\r\n");
    WriteFileBytes(source + "lib/codec.so", "codec");
    const std::string runtime = target / "run";
    fs::create_directories(runtime);
    // Owner-only, as a user's runtime folder is meant to be.
    fs::permissions(runtime, fs::perms::owner_all);

    QProcess installer;
    installer.setProcessEnvironment(Environment(runtime, ""));
    // Install mode is given the old program's process id and the target folder, and it is started
    // from temp/bin beneath that folder.
    installer.start(QString::fromStdString(source + "orvane"),
                    {QString::number(old.processId()), QString::fromStdString(target.Path())});
    ASSERT_TRUE(installer.waitForFinished(15000));
    EXPECT_EQ(installer.exitCode(), 0);

    ASSERT_TRUE(old.waitForFinished(2000));
    // QProcess reports a process ended by a signal as CrashExit.
    EXPECT_EQ(old.exitStatus(), QProcess::CrashExit); // ended by the installer
    EXPECT_EQ(ReadFileBytes(target / "lib/codec.so"), "codec");
    // The program at the target now matches the new one byte for byte.
    EXPECT_EQ(ReadFileBytes(installed), ReadFileBytes(source + "orvane"));

    // The installed program is running as the one instance.
    EXPECT_TRUE(WaitUntil([&] { return FileExists(InstanceSocketIn(runtime)); }, 15000));
    // Ends every process running the installed program, so none outlives the test.
    for (int pid : ProcessesOf(installed))
        kill(pid, SIGTERM);
    EXPECT_TRUE(WaitUntil([&] { return ProcessesOf(installed).empty(); }, 10000));
}

TEST(InstallModeE2E, LeavesAProcessOfAnotherProgramAlone)
{
    TempDir target;
    QProcess other;
    other.start("/bin/sleep", {"300"});
    ASSERT_TRUE(other.waitForStarted(5000));
    const std::string source = target / "temp/bin/";
    fs::create_directories(source);
    fs::copy_file(std::string(ORVANE_PROGRAM_DIR) + "/orvane", source + "orvane");
    WriteFileBytes(source + "bin.txt", "../escape\r\n"); // fails, so nothing is started

    QProcess installer;
    installer.setProcessEnvironment(Environment(target / "run", ""));
    installer.start(QString::fromStdString(source + "orvane"),
                    {QString::number(other.processId()), QString::fromStdString(target.Path())});
    ASSERT_TRUE(installer.waitForFinished(15000));
    // The process id handed over belongs to sleep, not to a program at the target, so that process
    // must still run, and the failed list leaves no program installed.
    EXPECT_EQ(other.state(), QProcess::Running);
    EXPECT_FALSE(FileExists(target / "orvane"));
    other.kill();
    other.waitForFinished(2000);
}
