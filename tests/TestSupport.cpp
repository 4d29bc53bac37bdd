/*
 * Test helpers for temporary folders, files, shell commands and waiting, plus helper processes
 * that tests start and stop. The helpers are a private X server, a PulseAudio daemon and a
 * recorder of that daemon's output. The X server and the daemon count as running only once their
 * socket appears. They are ended in the destructor with SIGTERM, falling back to SIGKILL. Waiting
 * comes in three forms: WaitUntil sleeps between checks, WaitRunningEvents also processes Qt
 * events, and RunUntil runs a nested Qt event loop.
 */
#include "TestSupport.h"

#include "core/TextLines.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

TempDir::TempDir()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "orvane-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX with a unique suffix and creates the folder, or the constructor
    // throws. The stored path ends in a slash so names can be appended by plain concatenation.
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = tmpl + "/";
}

TempDir::~TempDir()
{
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing; a folder that cannot be removed
    // is left behind.
    std::filesystem::remove_all(path_, ec);
}

std::string ReadFileBytes(const std::string &path)
{
    // Reads the whole file in binary; a file that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFileBytes(const std::string &path, const std::string &bytes)
{
    // Missing parent folders are created, and an existing file is truncated.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

size_t EntryCount(const std::string &folder)
{
    size_t n = 0;
    // Counts files and folders directly inside folder, without recursing; a missing folder throws
    // filesystem_error.
    for ([[maybe_unused]] const auto &e : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}

std::vector<std::string> TextFileLines(const std::string &path)
{
    std::vector<std::string> lines;
    // A read failure is a nonfatal test failure that names the path, and the vector is returned as
    // ReadTextLines left it.
    EXPECT_TRUE(ReadTextLines(path, lines)) << path;
    return lines;
}

bool FileExists(const std::string &path) { return std::filesystem::exists(path); }

XvfbServer::XvfbServer()
{
    // Seeding with the pid and the time makes parallel test processes unlikely to try the same
    // display numbers, drawn from 100 to 899. A number whose socket or lock file exists is
    // skipped, for up to 10 attempts.
    std::mt19937 rng(static_cast<unsigned>(getpid()) ^ static_cast<unsigned>(time(nullptr)));
    for (int attempt = 0; attempt < 10 && pid_ < 0; ++attempt) {
        const int n = 100 + static_cast<int>(rng() % 800);
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        if (FileExists(socket) || FileExists("/tmp/.X" + std::to_string(n) + "-lock"))
            continue;
        const std::string display = ":" + std::to_string(n);
        pid_t pid = fork();
        if (pid == 0) {
            execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                   static_cast<char *>(nullptr));
            // Reached only if exec fails; _exit ends the forked copy at once without running this
            // process's exit handlers.
            _exit(127);
        }
        // The wait also ends early if Xvfb exits. Success needs the socket to exist and the
        // process to be alive; otherwise the child is killed and reaped, and the next number is
        // tried.
        if (WaitUntil([&] { return FileExists(socket) || waitpid(pid, nullptr, WNOHANG) == pid; }, 10000) &&
            FileExists(socket) && kill(pid, 0) == 0) {
            pid_ = pid;
            display_ = display;
        } else {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
}

XvfbServer::~XvfbServer()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        // Xvfb gets 5 seconds after SIGTERM before SIGKILL and a blocking reap.
        if (!WaitUntil([&] { return waitpid(pid_, nullptr, WNOHANG) == pid_; }, 5000)) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
}

std::string RunCommand(const std::string &command)
{
    std::string out;
    // The command runs through the shell, and only its standard output is returned. stderr is
    // included only when the command redirects it, and a failed popen gives an empty string.
    if (FILE *p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

bool WaitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is checked before the first sleep, so one that is already true returns at
    // once. Otherwise it is rechecked every 50 ms, and false is returned once the deadline has
    // passed.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

bool WaitRunningEvents(const std::function<bool()> &condition, int timeoutMs)
{
    // Processing Qt events before each check lets objects living in this thread do their work
    // while the test waits.
    return WaitUntil([&] {
        QCoreApplication::processEvents();
        return condition();
    }, timeoutMs);
}

bool OnOwnXServer() { return std::getenv("ORVANE_TEST_OWN_X") != nullptr; }

// Reruns this test binary with the given filter on a fresh Xvfb, with the variable that
// OnOwnXServer checks set. It prints the output and expects a pass with nothing failed or skipped.
void ExpectPassOnOwnXServer(const std::string &filter)
{
    XvfbServer x;
    ASSERT_TRUE(x.Running());
    char self[4096] = {};
    // readlink writes no terminator; the zeroed buffer and the size minus one keep the path
    // terminated.
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const std::string out = RunCommand("DISPLAY=" + x.Display() + " QT_QPA_PLATFORM=xcb ORVANE_TEST_OWN_X=1 " + self +
                                       " --gtest_filter='" + filter + "' 2>&1");
    std::printf("%s\n", out.c_str());
    EXPECT_NE(out.find("[  PASSED  ]"), std::string::npos);
    EXPECT_EQ(out.find("[  FAILED  ]"), std::string::npos);
    EXPECT_EQ(out.find("SKIPPED"), std::string::npos) << "a peer is missing";
}

// Unlike WaitUntil, this runs a nested event loop, so timers, signals and queued calls are
// delivered while waiting. The condition is checked every 10 ms, and the loop quits on the first
// true or at the timeout. A final check decides the result.
bool RunUntil(const std::function<bool()> &condition, int timeoutMs)
{
    if (condition())
        return true;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    check.start(10);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return condition();
}

ProgramFolder::ProgramFolder()
{
    // copy_file throws when the target already exists.
    std::filesystem::copy_file(std::string(ORVANE_PROGRAM_DIR) + "/orvane", Exe());
    // The media engine plug-in is looked up beside the executable.
    for (const auto &entry : std::filesystem::directory_iterator(ORVANE_PROGRAM_DIR))
        if (entry.path().filename().string().rfind("liborvane_engine", 0) == 0)
            std::filesystem::copy_file(entry.path(), dir / entry.path().filename().string());
    std::filesystem::create_directories(Runtime());
    // The runtime folder is restricted to its owner with mode 0700.
    chmod(Runtime().c_str(), 0700);
}

std::vector<int> ProcessesOf(const std::string &exe)
{
    std::vector<int> pids;
    for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        // Only numeric entries of /proc are processes. An exe link that cannot be read, as for
        // other users' processes, yields an empty path through ec and never matches.
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code ec;
        if (std::filesystem::read_symlink(entry.path() / "exe", ec).string() == exe)
            pids.push_back(std::stoi(name));
    }
    return pids;
}

std::string InstanceSocketIn(const std::string &runtime) { return InstanceSocketIn(runtime, getuid()); }

std::string InstanceSocketIn(const std::string &runtime, unsigned uid)
{
    // The socket name puts the user id between a fixed prefix and ".sock" inside runtime; the
    // one-argument form uses the current user's id.
    return runtime + "/orvane-" + std::to_string(uid) + ".sock";
}

std::string PlayingUserIni(const std::string &url, bool autoPlay)
{
    // Builds settings text with CRLF line ends; autoPlay chooses 1 or 0, and url follows "2," in
    // CurUserUrl.
    return std::string("[Options]\r\nAutoPlay=") + (autoPlay ? "1" : "0") +
           "\r\n[Player]\r\nCurPlayID=0\r\nCurUserUrl=2," + url + "\r\n[Language]\r\nCurLng=eng\r\n";
}

PulseServer::PulseServer()
{
    const std::string socket = dir_.Path() + "native";
    // The previous PULSE_SERVER is saved so the destructor can restore or unset it.
    const char *old = getenv("PULSE_SERVER");
    hadPrevious_ = old != nullptr;
    if (old)
        previous_ = old;
    pid_t pid = fork();
    if (pid == 0) {
        // HOME and XDG_RUNTIME_DIR point into the temporary folder only in the child, which keeps
        // the daemon's state out of the user's folders. The loaded modules give an anonymous unix
        // socket, a null sink and a sink that is always present.
        setenv("HOME", dir_.Path().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", dir_.Path().c_str(), 1);
        const std::string native = "module-native-protocol-unix socket=" + socket + " auth-anonymous=1";
        execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
               "-F", "/dev/null", "--log-target=stderr", "--log-level=0", ("--load=" + native).c_str(),
               "--load=module-null-sink sink_name=orvane_test", "--load=module-always-sink",
               static_cast<char *>(nullptr));
        _exit(127);
    }
    // Success needs the socket file within 10 seconds. Only then is PULSE_SERVER set for this
    // process, so later clients here connect to this daemon.
    if (pid > 0 && WaitUntil([&] { return FileExists(socket) || waitpid(pid, nullptr, WNOHANG) == pid; }, 10000) &&
        FileExists(socket)) {
        pid_ = pid;
        setenv("PULSE_SERVER", Server().c_str(), 1);
    } else if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

PulseServer::~PulseServer()
{
    // The environment is restored before the daemon is stopped.
    if (hadPrevious_)
        setenv("PULSE_SERVER", previous_.c_str(), 1);
    else
        unsetenv("PULSE_SERVER");
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        if (!WaitUntil([&] { return waitpid(pid_, nullptr, WNOHANG) == pid_; }, 5000)) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
}

MonitorRecorder::MonitorRecorder(const PulseServer &pulse)
{
    char name[] = "/tmp/orvane-monitor-XXXXXX";
    // mkstemp creates a unique file that parec's standard output is redirected into; if it fails,
    // the constructor returns with nothing started.
    const int fd = mkstemp(name);
    if (fd < 0)
        return;
    file_ = name;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fd, 1);
        setenv("PULSE_SERVER", pulse.Server().c_str(), 1);
        const std::string device = PulseServer::Sink() + ".monitor";
        // Records the sink's monitor as raw 16-bit little-endian stereo at 44100 Hz with 20 ms
        // latency.
        execlp("parec", "parec", "-d", device.c_str(), "--raw", "--format=s16le", "--channels=2", "--rate=44100",
               "--latency-msec=20", static_cast<char *>(nullptr));
        _exit(127);
    }
    close(fd);
    pid_ = pid;
}

MonitorRecorder::~MonitorRecorder()
{
    StopAndPeak();
    if (!file_.empty())
        std::remove(file_.c_str());
}

std::vector<std::int16_t> MonitorRecorder::StopAndSamples()
{
    // SIGTERM and a blocking reap end parec before the file is read; later calls only reread the
    // file.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    const std::string raw = ReadFileBytes(file_);
    std::vector<std::int16_t> samples;
    samples.reserve(raw.size() / 2);
    // Byte pairs are little-endian samples, interleaved left and right. Bytes 34 12 give 0x1234 =
    // 4660, and bytes 00 80 give -32768. An odd trailing byte is dropped.
    for (size_t i = 0; i + 1 < raw.size(); i += 2)
        samples.push_back(static_cast<int16_t>(static_cast<uint8_t>(raw[i]) | (static_cast<uint8_t>(raw[i + 1]) << 8)));
    return samples;
}

int MonitorRecorder::StopAndPeak()
{
    int peak = 0;
    for (const std::int16_t v : StopAndSamples())
        peak = std::max(peak, std::abs(static_cast<int>(v)));
    return peak;
}

void PumpEvents(int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // Processes events for the whole time whatever happens. Each call handles events for at most
    // 20 ms, with a 5 ms sleep between calls.
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
