// The Debian package as a user meets it: made by CPack, unpacked into a
// scratch root, its declared dependencies real packages of this system, and
// the installed program started as an unprivileged user under Xvfb. It plays
// a loopback stream it is told to auto-play and writes nothing outside that
// user's home and runtime folder.

#include "Peers.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <filesystem>
#include <set>
#include <sstream>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t User = 65534; // nobody
constexpr gid_t Group = 65534;

std::string Quoted(const std::string &s) { return "'" + s + "'"; }

// The package's dependency names, alternatives and versions set aside.
std::vector<std::string> DependencyNames(const std::string &depends)
{
    std::vector<std::string> names;
    std::stringstream all(depends);
    for (std::string item; std::getline(all, item, ',');) {
        std::stringstream alternatives(item);
        for (std::string name; std::getline(alternatives, name, '|');) {
            name = name.substr(0, name.find('('));
            name.erase(0, name.find_first_not_of(" \n"));
            name.erase(name.find_last_not_of(" \n") + 1);
            if (!name.empty())
                names.push_back(name);
        }
    }
    return names;
}

// Every file and folder the user owns on the machine's own file systems.
std::set<std::string> OwnedByUser()
{
    std::set<std::string> paths;
    std::stringstream found(
        RunCommand("find / /tmp /var/tmp /dev/shm /run -xdev -user " + std::to_string(User) + " 2>/dev/null"));
    for (std::string line; std::getline(found, line);)
        paths.insert(line);
    return paths;
}

// A folder the user owns, reachable by it through its parents.
void GiveToUser(const std::string &folder)
{
    std::filesystem::create_directories(folder);
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder))
        ASSERT_EQ(lchown(entry.path().c_str(), User, Group), 0) << entry.path();
    ASSERT_EQ(chown(folder.c_str(), User, Group), 0);
    chmod(folder.c_str(), 0700);
}

} // namespace

TEST(DebPackageE2E, InstalledProgramPlaysAsAnUnprivilegedUserAndWritesOnlyUnderItsHome)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "starting the program as another user needs root (CI runs as root)";
    TempDir work;
    chmod(work.Path().c_str(), 0755); // the user reaches its home and the scratch root through it

    // The package.
    const std::string packages = work / "packages";
    const std::string made = RunCommand(std::string(ORVANE_CPACK) + " --config " +
                                        Quoted(std::string(ORVANE_BUILD_DIR) + "/CPackConfig.cmake") +
                                        " -G DEB -B " + Quoted(packages) + " 2>&1");
    std::string deb;
    for (const auto &entry : std::filesystem::directory_iterator(packages))
        if (entry.path().extension() == ".deb")
            deb = entry.path();
    ASSERT_FALSE(deb.empty()) << made;

    // What it declares to need is there to be installed: each name a package
    // this machine has installed (the tests' machine runs the program).
    const std::string depends = RunCommand("dpkg-deb -f " + Quoted(deb) + " Depends");
    EXPECT_NE(depends.find("libqt6widgets6"), std::string::npos) << depends; // found by dpkg-shlibdeps
    EXPECT_NE(depends.find("gstreamer1.0-pulseaudio"), std::string::npos) << depends; // loaded at run time
    for (const std::string &name : DependencyNames(depends)) {
        const std::string status = RunCommand("dpkg-query -W -f='${Status}' " + Quoted(name) + " 2>/dev/null");
        EXPECT_EQ(status, "install ok installed") << name;
    }

    const std::string root = work / "root";
    ASSERT_EQ(RunCommand("dpkg-deb -x " + Quoted(deb) + " " + Quoted(root) + " 2>&1; echo $?"), "0\n");
    const std::string command = root + "/usr/bin/orvane";
    ASSERT_EQ(std::filesystem::canonical(command), std::filesystem::canonical(root + "/usr/lib/orvane/orvane"));

    // The user's session: a home holding only its settings (auto-play the
    // stream), a runtime folder, an X server and a sound server it may use.
    TIcecastStream radio;
    ASSERT_TRUE(radio.Started());
    PulseServer pulse;
    ASSERT_TRUE(pulse.Running());
    const std::string pulseSocket = pulse.Server().substr(std::string("unix:").size());
    chmod(std::filesystem::path(pulseSocket).parent_path().c_str(), 0755);
    chmod(pulseSocket.c_str(), 0777);
    XvfbServer x;
    ASSERT_TRUE(x.Running());
    const std::string home = work / "home";
    const std::string runtime = work / "run";
    const std::string userFolder = home + "/.local/share/orvane";
    std::filesystem::create_directories(userFolder);
    WriteFileBytes(userFolder + "/User.ini", PlayingUserIni(radio.Url()));
    GiveToUser(home);
    GiveToUser(runtime);
    const std::set<std::string> ownedBefore = OwnedByUser();

    QProcessEnvironment env;
    env.insert("HOME", QString::fromStdString(home));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime));
    env.insert("DISPLAY", QString::fromStdString(x.Display()));
    env.insert("PULSE_SERVER", QString::fromStdString(pulse.Server()));
    env.insert("PATH", "/usr/bin:/bin");
    env.insert("LANG", "C.UTF-8");
    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(QString::fromStdString(home));
    program.setChildProcessModifier([] {
        if (setgroups(0, nullptr) != 0 || setgid(Group) != 0 || setuid(User) != 0)
            _exit(126);
    });
    program.start(QString::fromStdString(command), {});
    ASSERT_TRUE(program.waitForStarted(5000));
    EXPECT_TRUE(WaitUntil([&] { return FileExists(InstanceSocketIn(runtime, User)); }, 15000))
        << program.readAllStandardError().toStdString();
    EXPECT_TRUE(WaitUntil([&] {
        MonitorRecorder sound(pulse);
        QThread::msleep(500);
        return sound.StopAndPeak() > 2000;
    }, 30000)) << "the stream is not heard";
    EXPECT_EQ(program.state(), QProcess::Running);
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(10000));

    // Its station data were copied for it and its settings kept, at home.
    EXPECT_TRUE(FileExists(userFolder + "/Data/eng/data.dat"));
    EXPECT_NE(ReadFileBytes(userFolder + "/User.ini").find(radio.Url()), std::string::npos);
    for (const std::string &path : OwnedByUser())
        if (!ownedBefore.count(path) && path.rfind(home, 0) != 0 && path.rfind(runtime, 0) != 0)
            ADD_FAILURE() << "written outside the user's home: " << path;
}
