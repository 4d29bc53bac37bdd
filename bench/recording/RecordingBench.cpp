// How fast TLameCoder converts a WAV recording, side by side with the lame
// command line on the same file in the same run, and what recording to MP3
// in real time costs the program. See README.md beside this file.
//   bench_recording [--minutes M] [--runs N] [--record-seconds S]

#include "recording/LameCoder.h"
#include "recording/WaveComp.h"
#include "../BenchFolder.h"

#include <QCoreApplication>
#include <QTimer>

#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Adds user and system time; with RUSAGE_CHILDREN only children already waited for are counted.
// For example 1 s 500 000 us user and 0 s 250 000 us system give 1.75.
double CpuSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

int Run(const std::string &command) { return std::system(command.c_str()); }

long FileSize(const std::string &file)
{
    struct stat st{};
    return stat(file.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// v is taken by value, so the caller's order is kept. For an even count the upper middle is
// returned: {1, 2, 3, 4} gives 3; an empty vector gives 0.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Timing {
    double wall = 0;
    double cpu = 0;
};

// The program's conversion, as the recorder's Save As runs it.
Timing ConvertWithCoder(const std::string &wav, const std::string &mp3)
{
    // Only ConvertFiles is timed; building the coder and setting its files stay outside both the
    // wall and the CPU figures.
    TLameCoder coder;
    coder.SetInputFiles({wav});
    coder.SetOutputFiles({mp3});
    const double cpu = CpuSeconds(RUSAGE_SELF);
    const auto start = Clock::now();
    coder.ConvertFiles();
    return {Seconds(Clock::now() - start), CpuSeconds(RUSAGE_SELF) - cpu};
}

// The same settings on the lame command line: 128 kbit/s CBR, stereo,
// quality 5, frame checksums.
Timing ConvertWithLame(const std::string &wav, const std::string &mp3)
{
    // std::system waits for the shell and lame, so their CPU time has joined RUSAGE_CHILDREN by
    // the time the second reading is taken.
    const double cpu = CpuSeconds(RUSAGE_CHILDREN);
    const auto start = Clock::now();
    if (Run("lame --quiet --cbr -b 128 -m s -q 5 -p '" + wav + "' '" + mp3 + "'") != 0)
        std::fprintf(stderr, "lame failed\n");
    return {Seconds(Clock::now() - start), CpuSeconds(RUSAGE_CHILDREN) - cpu};
}

pid_t Spawn(const std::vector<std::string> &args)
{
    std::fflush(nullptr); // or the child would print the table so far again
    const pid_t pid = fork();
    if (pid == 0) {
        // The server's complaints would fill the table's terminal.
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        // execvp wants non-const char pointers; the strings stay alive because the child either
        // replaces its image or exits.
        std::vector<char *> argv;
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only when execvp fails; _exit skips the atexit handlers and the copied stdio
        // buffers in the child.
        _exit(127);
    }
    return pid;
}

// waitpid reaps the child after SIGTERM; a pid of -1 from a failed fork is skipped.
void Stop(pid_t pid)
{
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

// CPU seconds a process has used, from /proc.
double ProcessCpu(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name in parentheses may itself hold spaces, so parsing starts after the last
    // ')'. The format skips the state and ten numeric fields to reach utime and stime, fields 14
    // and 15, in clock ticks: 250 ticks at 100 per second give 2.5 s. An unreadable file gives 0.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return 0;
    unsigned long utime = 0, stime = 0;
    std::sscanf(stat.c_str() + close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime);
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct RecordFigures {
    double ownCpuPercent = 0;
    double serverCpuPercent = 0;
    long mp3Bytes = 0;
};

// Records a sink's monitor to MP3 for `seconds`, encoding each block as the
// recorder does, while paplay plays `sound` into the sink of a private
// PulseAudio server.
RecordFigures RecordToMp3(const TBenchFolder &dir, const std::string &sound, int seconds)
{
    const std::string socket = dir.Path() + "native";
    // Overwriting PULSE_SERVER points this process and the children spawned after it at the
    // private server's socket.
    setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
    const pid_t server =
        Spawn({"env", "HOME=" + dir.Path(), "XDG_RUNTIME_DIR=" + dir.Path(), "pulseaudio", "-n", "--daemonize=no",
               "--exit-idle-time=-1", "--use-pid-file=no", "-F", "/dev/null", "--log-target=stderr", "--log-level=0",
               "--load=module-native-protocol-unix socket=" + socket + " auth-anonymous=1",
               "--load=module-null-sink sink_name=bench"});
    // Polls up to 100 times every 50 ms, 5 s in all, for the socket file to appear; the bench goes
    // on even if it never does.
    for (int i = 0; i < 100 && FileSize(socket) < 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const pid_t player = Spawn({"paplay", "-d", "bench", sound});
    // paplay is left to run for 700 ms before the recorder starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));

    RecordFigures figures;
    {
        TWaveIn in;
        TLameCoder coder;
        coder.OpenStream();
        std::vector<std::uint8_t> out(coder.OutputBufferSize());
        // The chunk size in bytes is twice ChunkSamples(), matching the int16_t pointer handed to
        // EncodeChunk.
        const size_t chunk = coder.ChunkSamples() * 2;
        std::string pending;
        std::FILE *mp3 = std::fopen((dir.Path() + "rec.mp3").c_str(), "wb");
        // Appends each block and encodes every whole chunk, keeping the rest for the next call:
        // with a 4608-byte chunk and 10 000 bytes pending, two chunks (9216 bytes) are encoded and
        // 784 bytes stay.
        in.OnData = [&](const void *data, int count) {
            pending.append(static_cast<const char *>(data), static_cast<size_t>(count));
            size_t at = 0;
            for (; pending.size() - at >= chunk; at += chunk) {
                std::uint32_t n = 0;
                coder.EncodeChunk(reinterpret_cast<const std::int16_t *>(pending.data() + at), out.data(), n);
                std::fwrite(out.data(), 1, n, mp3);
            }
            pending.erase(0, at);
        };
        in.Start();
        // Measured after the first block, so the start-up is not counted.
        double cpu = 0, serverCpu = 0;
        Clock::time_point start;
        int blocks = 0;
        // The first handler is copied before OnData is replaced, so the counting wrapper below
        // still encodes each block.
        auto counting = in.OnData;
        in.OnData = [&](const void *data, int count) {
            counting(data, count);
            // The window opens at the first block and closes at block seconds + 1, so start-up
            // before the first block is outside it; percents are CPU seconds over wall seconds,
            // e.g. 0.6 s over 30 s gives 2 %.
            if (++blocks == 1) {
                cpu = CpuSeconds(RUSAGE_SELF);
                serverCpu = ProcessCpu(server);
                start = Clock::now();
            }
            if (blocks == seconds + 1) {
                const double wall = Seconds(Clock::now() - start);
                figures.ownCpuPercent = (CpuSeconds(RUSAGE_SELF) - cpu) / wall * 100;
                figures.serverCpuPercent = (ProcessCpu(server) - serverCpu) / wall * 100;
                // quit makes the exec call below return.
                QCoreApplication::quit();
            }
        };
        QCoreApplication::exec();
        in.Stop();
        std::uint32_t n = 0;
        // FinishStream flushes what the encoder still holds; bytes left in pending, less than one
        // chunk, are not encoded.
        coder.FinishStream(out.data(), n);
        std::fwrite(out.data(), 1, n, mp3);
        std::fclose(mp3);
        coder.CloseStream();
        // Measured after fclose, so all buffered output is in the file.
        figures.mp3Bytes = FileSize(dir.Path() + "rec.mp3");
    }
    // The player is stopped before the server it plays into, and PULSE_SERVER is cleared
    // afterwards.
    Stop(player);
    Stop(server);
    unsetenv("PULSE_SERVER");
    return figures;
}

// The first name followed by a value wins; a name as the last argument is ignored, and a
// non-numeric value gives 0 through atoi.
int Arg(int argc, char **argv, const char *name, int fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return std::atoi(argv[i + 1]);
    return fallback;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int minutes = Arg(argc, argv, "--minutes", 10);
    const int runs = Arg(argc, argv, "--runs", 3);
    const int recordSeconds = Arg(argc, argv, "--record-seconds", 30);

    // One core for this process and the lame it starts, as the goal says.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(0, &one);
    // pid 0 means this process; the children forked later, sox, lame, pulseaudio and paplay,
    // inherit the mask.
    sched_setaffinity(0, sizeof one, &one);

    TBenchFolder dir("orvane-bench-recording");
    // Music-like sound: a chord over pink noise, so the encoder has work to do.
    const std::string wav = dir.Path() + "in.wav";
    // The exit status of sox is ignored; only the file's existence is checked below. Ten minutes
    // make 600 s of 44.1 kHz 16-bit stereo, about 106 MB.
    Run("sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth " + std::to_string(minutes * 60) +
        " pinknoise synth sine mix 220 synth sine mix 277 vol 0.25 2>/dev/null");
    if (FileSize(wav) < 0) {
        std::fprintf(stderr, "sox could not make the input\n");
        return 1;
    }
    // x real time is audio seconds over median wall seconds: 600 s converted in 12 s prints 50.0.
    const double audio = minutes * 60.0;

    std::vector<double> coderWall, coderCpu, lameWall, lameCpu;
    // Both converters run once per round, coder first, writing the same output names each time;
    // the table reports medians.
    for (int r = 0; r < runs; ++r) {
        const Timing c = ConvertWithCoder(wav, dir.Path() + "coder.mp3");
        const Timing l = ConvertWithLame(wav, dir.Path() + "lame.mp3");
        coderWall.push_back(c.wall);
        coderCpu.push_back(c.cpu);
        lameWall.push_back(l.wall);
        lameCpu.push_back(l.cpu);
        std::printf("run %d: ConvertFiles %.2f s wall %.2f s CPU, lame %.2f s wall %.2f s CPU\n", r + 1, c.wall, c.cpu,
                    l.wall, l.cpu);
    }
    std::printf("\n%d min of 44.1 kHz stereo WAV to 128 kbit/s MP3, one core, median of %d:\n", minutes, runs);
    std::printf("| converter    | wall s | CPU s | x real time |\n|---|---:|---:|---:|\n");
    std::printf("| ConvertFiles | %6.2f | %5.2f | %11.1f |\n", Median(coderWall), Median(coderCpu),
                audio / Median(coderWall));
    std::printf("| lame CLI     | %6.2f | %5.2f | %11.1f |\n", Median(lameWall), Median(lameCpu),
                audio / Median(lameWall));
    std::printf("output bytes: ConvertFiles %ld, lame %ld\n", FileSize(dir.Path() + "coder.mp3"),
                FileSize(dir.Path() + "lame.mp3"));

    // --record-seconds 0 skips the recording measure.
    if (recordSeconds > 0) {
        const RecordFigures f = RecordToMp3(dir, wav, recordSeconds);
        std::printf("\nrecording a sink monitor to MP3 for %d s: program %.2f %% of one core, sound server %.2f %%, "
                    "%ld bytes\n",
                    recordSeconds, f.ownCpuPercent, f.serverCpuPercent, f.mp3Bytes);
    }
    return 0;
}
