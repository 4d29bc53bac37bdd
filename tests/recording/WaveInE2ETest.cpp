// TWaveIn captures the monitor of a null sink of a PulseAudio server the test
// starts, while paplay plays a tone into the sink; the files are measured with
// ffprobe and sox. The MP3 is encoded block by block as the recorder does.

#include "recording/LameCoder.h"
#include "recording/WaveComp.h"
#include "AudioCheck.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <csignal>
#include <numeric>
#include <sys/stat.h>
#include <cstdlib>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// paplay playing a file into the test's sink until the object goes away.
class TonePlayer {
public:
    // Forks and runs paplay into the test's sink. If exec fails, the child leaves through
    // _exit(127), so it never runs the test process's exit handlers.
    explicit TonePlayer(const std::string &file)
    {
        pid_ = fork();
        if (pid_ == 0) {
            execlp("paplay", "paplay", "-d", PulseServer::Sink().c_str(), file.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        PumpEvents(700); // until the sound runs through the sink
    }
    // Terminates and reaps the player so that no paplay outlives the test. This is skipped when
    // fork failed and pid_ holds -1.
    ~TonePlayer()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

private:
    pid_t pid_ = -1;
};

// A device ID is the device's index in WaveInDevices(), found here by the name sink + ".monitor".
// If that name is absent, the test is marked failed and 0 is returned.
std::uint32_t MonitorDeviceId()
{
    const std::vector<TWaveInDeviceInfo> devices = WaveInDevices();
    for (size_t i = 0; i < devices.size(); ++i)
        if (devices[i].Name == PulseServer::Sink() + ".monitor")
            return static_cast<std::uint32_t>(i);
    ADD_FAILURE() << "the sink's monitor is not listed";
    return 0;
}

// The same little-endian reader as the format tests use.
std::uint32_t Le32(const std::string &b, size_t at)
{
    return static_cast<std::uint8_t>(b[at]) | (static_cast<std::uint8_t>(b[at + 1]) << 8) |
           (static_cast<std::uint8_t>(b[at + 2]) << 16) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24);
}

// The header of a file TWaveIn wrote agrees with the file; the data length.
long CheckedWaveData(const std::string &file, int blockAlign)
{
    const std::string b = ReadFileBytes(file);
    EXPECT_GE(b.size(), 58u);
    // A file shorter than the 58-byte header fails the test and returns -1, so the offset reads
    // below stay in range.
    if (b.size() < 58)
        return -1;
    EXPECT_EQ(b.substr(0, 4), "RIFF");
    // The RIFF size, data size and fact frame count must all match the bytes actually written, and
    // the data must hold whole frames.
    EXPECT_EQ(Le32(b, 4), b.size() - 8);
    EXPECT_EQ(Le32(b, 54), b.size() - 58);
    EXPECT_EQ(Le32(b, 46), (b.size() - 58) / blockAlign);
    EXPECT_EQ((b.size() - 58) % blockAlign, 0u);
    return static_cast<long>(b.size() - 58);
}

// Sample distances between the upward zero crossings of the first channel of
// a 16-bit stereo file: a continuous 1 kHz tone at 44.1 kHz gives 44 or 45
// every time; a lost piece of sound breaks the rhythm.
std::pair<int, int> CrossingDistanceRange(const std::string &file)
{
    const std::string b = ReadFileBytes(file);
    // lo starts very large and hi at 0, so the first measured distance sets both.
    int lo = 1 << 30, hi = 0;
    long last = -1;
    int previous = 0;
    // Frames are 4 bytes (two 16-bit channels). Only the first channel's sample at the start of
    // each frame is read, as a signed little-endian value.
    for (size_t i = 58, n = 0; i + 3 < b.size(); i += 4, ++n) {
        const int v = static_cast<std::int16_t>(static_cast<std::uint8_t>(b[i]) | (static_cast<std::uint8_t>(b[i + 1]) << 8));
        // An upward crossing is a negative sample followed by a non-negative one. n - last is the
        // distance in frames from the previous crossing.
        if (previous < 0 && v >= 0) {
            if (last >= 0) {
                lo = std::min(lo, static_cast<int>(n - last));
                hi = std::max(hi, static_cast<int>(n - last));
            }
            last = static_cast<long>(n);
        }
        previous = v;
    }
    return {lo, hi};
}

// The recorder's way with MP3: every whole chunk of the captured blocks is
// encoded at once, the rest waits for the next block.
struct Mp3Writer {
    TLameCoder coder;
    std::string file;
    std::string pending;
    std::string mp3;
    std::vector<std::uint8_t> out;

    explicit Mp3Writer(std::string name) : file(std::move(name))
    {
        // The stream is opened once here, and out is sized to the coder's OutputBufferSize so it
        // can hold what any single encode call returns.
        EXPECT_EQ(coder.OpenStream(), BE_ERR_SUCCESSFUL);
        out.resize(coder.OutputBufferSize());
    }
    void Add(const void *data, int count)
    {
        pending.append(static_cast<const char *>(data), static_cast<size_t>(count));
        // ChunkSamples counts 16-bit samples, so a chunk is twice that many bytes. For example, if
        // ChunkSamples were 1152, a 176400-byte block would encode 76 chunks of 2304 bytes and
        // leave 1296 bytes for the next call.
        const size_t chunk = coder.ChunkSamples() * 2;
        size_t at = 0;
        for (; pending.size() - at >= chunk; at += chunk) {
            std::uint32_t n = 0;
            ASSERT_EQ(coder.EncodeChunk(reinterpret_cast<const std::int16_t *>(pending.data() + at), out.data(), n), 0);
            mp3.append(reinterpret_cast<char *>(out.data()), n);
        }
        // Only the encoded prefix is dropped, so the leftover samples stay in order ahead of the
        // next block.
        pending.erase(0, at);
    }
    // Flushes the coder's last frames and writes the whole MP3 in one go. It must be called once,
    // after the last Add.
    void Finish()
    {
        std::uint32_t n = 0;
        ASSERT_EQ(coder.FinishStream(out.data(), n), 0);
        mp3.append(reinterpret_cast<char *>(out.data()), n);
        coder.CloseStream();
        WriteFileBytes(file, mp3);
    }
};

void ExpectTone(const std::string &file, double seconds)
{
    // Duration within 5%, level within 1 dB of ToneLevelDb, and pitch within 20 Hz of 1000 Hz.
    EXPECT_NEAR(ProbeDuration(file), seconds, seconds * 0.05) << file;
    const TToneMeasure m = MeasureTone(file);
    EXPECT_NEAR(m.rmsDb, ToneLevelDb, 1.0) << file;
    EXPECT_NEAR(m.hz, 1000, 20) << file;
}

} // namespace

TEST(WaveInE2E, ThreeSecondsOfAToneToWavAndMp3WithTheGuiThreadBusy)
{
    PulseServer pulse;
    ASSERT_TRUE(pulse.Running());
    TempDir dir;
    TonePlayer player(MakeTone(dir / "tone.wav", 44100, 2, 16, 30));

    TWaveIn in;
    in.SetDeviceID(MonitorDeviceId());
    in.SetAutoSaveFile(true);
    in.SetFileName(dir / "rec.wav");
    Mp3Writer mp3(dir / "rec.mp3");
    std::vector<int> counts;
    bool onGuiThread = true;
    // Each block must arrive on the GUI thread, and it is also encoded to MP3 as it comes in.
    in.OnData = [&](const void *data, int count) {
        counts.push_back(count);
        onGuiThread = onGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        mp3.Add(data, count);
        if (counts.size() == 1) // the GUI thread busy elsewhere for half a second
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (counts.size() == 3) // three seconds: stopped as a timed recording is
            in.Stop();
    };
    in.Start();
    ASSERT_TRUE(in.Active());
    // Runs the event loop for up to 10 s until the stop called from inside OnData has taken
    // effect.
    ASSERT_TRUE(WaitRunningEvents([&] { return !in.Active(); }, 10000));
    mp3.Finish();

    EXPECT_TRUE(onGuiThread);
    ASSERT_GE(counts.size(), 3u);
    EXPECT_LE(counts.size(), 4u); // three blocks and what was captured until the stop
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(counts[i], 176400) << "block " << i;
    long total = 0;
    for (int c : counts)
        total += c;
    // The WAV must hold exactly the bytes that OnData saw.
    EXPECT_EQ(CheckedWaveData(dir / "rec.wav", 4), total);
    // Three seconds and what came in until the stop was handled.
    EXPECT_GE(total, 3 * 176400);
    EXPECT_LT(total, 4 * 176400);
    // The GUI thread was held for half a second on the first block. Any sound lost meanwhile would
    // show up as a crossing distance outside 44 to 45.
    const auto [lo, hi] = CrossingDistanceRange(dir / "rec.wav");
    EXPECT_GE(lo, 44);
    EXPECT_LE(hi, 45) << "the tone broke off: sound was lost";
    // Both the WAV and the MP3 must last total / 176400 seconds.
    ExpectTone(dir / "rec.wav", total / 176400.0);
    ExpectTone(dir / "rec.mp3", total / 176400.0);
}

// One capture format for the parameterized test. PrintTo gives each case a readable name in gtest
// output.
struct CaptureFormat {
    TChannels channels;
    TSamplesPerSec rate;
    TBitsperSample bits;
};
void PrintTo(const CaptureFormat &c, std::ostream *os)
{
    *os << (c.channels == ctStereo ? "stereo " : "mono ") << SamplesPerSecValue(c.rate) << " Hz "
        << (c.bits == bs16Bit ? 16 : 8) << " bits";
}

class WaveInFormats : public ::testing::TestWithParam<CaptureFormat> {};

TEST_P(WaveInFormats, OneSecondBlocksInTheFormatAsked)
{
    const CaptureFormat c = GetParam();
    PulseServer pulse;
    ASSERT_TRUE(pulse.Running());
    TempDir dir;
    TonePlayer player(MakeTone(dir / "tone.wav", 44100, 2, 16, 30));

    TWaveIn in; // the server's default device: the only sink's monitor
    in.SetChannels(c.channels);
    in.SetSamplesPerSec(c.rate);
    in.SetBitsperSample(c.bits);
    EXPECT_EQ(in.Channels(), c.channels);
    EXPECT_EQ(in.SamplesPerSec(), c.rate);
    EXPECT_EQ(in.BitsperSample(), c.bits);
    const int channels = c.channels == ctStereo ? 2 : 1, bytes = c.bits == bs16Bit ? 2 : 1;
    // One second of the asked format, in bytes. BlockBytes must equal it, so every block holds one
    // second.
    const long second = static_cast<long>(SamplesPerSecValue(c.rate)) * channels * bytes;
    EXPECT_EQ(in.BlockBytes(), second);
    in.SetAutoSaveFile(true);
    in.SetFileName(dir / "rec.wav");
    std::vector<int> counts;
    in.OnData = [&](const void *, int count) { counts.push_back(count); };
    in.Start();
    // The server's list of recording streams, taken while capturing. Setting the same rate again
    // must leave this list unchanged, which shows the stream was not closed and reopened.
    const std::string stream = RunCommand("pactl list short source-outputs");
    EXPECT_FALSE(stream.empty());
    in.SetSamplesPerSec(c.rate); // the same rate again: the device is not reopened
    EXPECT_EQ(RunCommand("pactl list short source-outputs"), stream);
    ASSERT_TRUE(WaitRunningEvents([&] { return !counts.empty(); }, 10000));
    in.Stop();
    EXPECT_EQ(counts[0], second);

    // Reading the file back must give the channels, rate and sample size that were asked for.
    const TWaveFileStream file(dir / "rec.wav", TWaveFormatEx{}, false);
    EXPECT_EQ(file.Format().nChannels, channels);
    EXPECT_EQ(file.Format().nSamplesPerSec, SamplesPerSecValue(c.rate));
    EXPECT_EQ(file.Format().wBitsPerSample, bytes * 8);
    EXPECT_EQ(CheckedWaveData(dir / "rec.wav", channels * bytes), std::accumulate(counts.begin(), counts.end(), 0L));
    const TToneMeasure m = MeasureTone(dir / "rec.wav");
    // The tone's level and pitch must survive every rate and sample size.
    EXPECT_NEAR(m.rmsDb, ToneLevelDb, 1.0);
    EXPECT_NEAR(m.hz, 1000, 20);
}

INSTANTIATE_TEST_SUITE_P(Enumeration, WaveInFormats,
                         ::testing::Values(CaptureFormat{ctMono, sp8k, bs8Bit}, CaptureFormat{ctStereo, sp11k, bs16Bit},
                                           CaptureFormat{ctMono, sp22k, bs16Bit}, CaptureFormat{ctStereo, sp48k, bs8Bit},
                                           CaptureFormat{ctStereo, sp96k, bs16Bit}));

TEST(WaveInE2E, DevicesAreListedAndABadStartLeavesItInactive)
{
    TempDir dir;
    {
        PulseServer pulse;
        ASSERT_TRUE(pulse.Running());
        const std::vector<TWaveInDeviceInfo> devices = WaveInDevices();
        const std::uint32_t monitor = MonitorDeviceId();
        ASSERT_LT(monitor, devices.size());
        EXPECT_TRUE(devices[monitor].Monitor);
        EXPECT_EQ(devices[monitor].Channels, 2);
        EXPECT_FALSE(devices[monitor].ProductName.empty());

        TWaveIn in;
        // devices.size() is one past the last valid ID, so Start throws EWaveException and the
        // recorder stays inactive.
        in.SetDeviceID(static_cast<std::uint32_t>(devices.size()));
        EXPECT_THROW(in.Start(), EWaveException);
        EXPECT_FALSE(in.Active());

        in.SetDeviceID(monitor);
        in.SetAutoSaveFile(true);
        // The folder does not exist, so the file cannot be created; Start reports this as
        // EWaveFileException and stays inactive.
        in.SetFileName(dir / "missing/rec.wav");
        EXPECT_THROW(in.Start(), EWaveFileException);
        EXPECT_FALSE(in.Active());
    }
    // No sound server at all.
    setenv("PULSE_SERVER", ("unix:" + dir / "nothing").c_str(), 1);
    // PULSE_SERVER now points at a socket that does not exist in the temporary folder, so no
    // device can be listed.
    EXPECT_TRUE(WaveInDevices().empty());
    TWaveIn in;
    try {
        in.Start();
        ADD_FAILURE() << "started without a server";
    } catch (const EWaveException &e) {
        // Even without a server, the exception must carry a message.
        EXPECT_STRNE(e.what(), "");
    }
    EXPECT_FALSE(in.Active());
    // The variable is removed again so that later tests reach their own test server.
    unsetenv("PULSE_SERVER");
}

TEST(WaveInE2E, DestroyedWhileRecordingItCompletesTheFileAndCallsNoMore)
{
    PulseServer pulse;
    ASSERT_TRUE(pulse.Running());
    TempDir dir;
    TonePlayer player(MakeTone(dir / "tone.wav", 44100, 2, 16, 30));
    int blocks = 0;
    {
        // Held in a unique_ptr so that it is destroyed at the end of this block while still
        // capturing.
        auto in = std::make_unique<TWaveIn>();
        in->SetDeviceID(MonitorDeviceId());
        in->SetAutoSaveFile(true);
        in->SetFileName(dir / "rec.wav");
        in->OnData = [&](const void *, int) { ++blocks; };
        in->Start();
        ASSERT_TRUE(WaitRunningEvents([&] { return blocks >= 1; }, 10000));
        // Lets 300 ms more sound come in after the first block before the recorder is destroyed.
        PumpEvents(300);
    }
    const int seen = blocks;
    PumpEvents(1500);
    // No OnData call may follow destruction, even while events run for another 1.5 s.
    EXPECT_EQ(blocks, seen);
    // 44100 bytes is a quarter second, less than the 300 ms pumped. So sound captured after the
    // first block must have reached the file before it was closed.
    EXPECT_GE(CheckedWaveData(dir / "rec.wav", 4), 176400 + 44100); // the second after the first block too
    // No recording stream may remain on the server.
    EXPECT_TRUE(RunCommand("pactl list short source-outputs").empty());
}

struct Vanishing {
    const char *what;
    const char *command;
};
void PrintTo(const Vanishing &c, std::ostream *os) { *os << c.what; }

class WaveInDeviceVanishes : public ::testing::TestWithParam<Vanishing> {};

TEST_P(WaveInDeviceVanishes, TheRecordingEndsWithAnErrorAndACompleteFile)
{
    PulseServer pulse;
    ASSERT_TRUE(pulse.Running());
    TempDir dir;
    TonePlayer player(MakeTone(dir / "tone.wav", 44100, 2, 16, 30));
    TWaveIn in;
    in.SetDeviceID(MonitorDeviceId());
    in.SetAutoSaveFile(true);
    in.SetFileName(dir / "rec.wav");
    int blocks = 0;
    std::vector<std::string> errors;
    in.OnData = [&](const void *, int) { ++blocks; };
    // By the time OnError runs, the recorder must already be inactive.
    in.OnError = [&](const std::string &message) {
        EXPECT_FALSE(in.Active());
        errors.push_back(message);
    };
    in.Start();
    ASSERT_TRUE(WaitRunningEvents([&] { return blocks >= 1; }, 10000));
    // Either unloads the sink whose monitor is being recorded, or shuts the server down.
    RunCommand(GetParam().command);
    ASSERT_TRUE(WaitRunningEvents([&] { return !errors.empty(); }, 10000)) << "no report of the lost device";
    // Events run another 200 ms so that a second report would show up; exactly one report is
    // expected.
    PumpEvents(200);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("capture device lost"), std::string::npos) << errors[0];
    EXPECT_FALSE(in.Active());
    // At least the first one-second block must be kept, in a file whose header agrees with its
    // length.
    EXPECT_GE(CheckedWaveData(dir / "rec.wav", 4), 176400);
    EXPECT_GE(ProbeDuration(dir / "rec.wav"), 1.0);
}

INSTANTIATE_TEST_SUITE_P(BadInput, WaveInDeviceVanishes,
                         ::testing::Values(Vanishing{"sink unloaded", "pactl unload-module module-null-sink 2>&1"},
                                           Vanishing{"server gone", "pactl exit 2>&1"}));

// A folder on a tmpfs of 512 KiB: three seconds of CD sound do not fit.
class SmallDisk : public ::testing::Test {
protected:
    // Mounting needs privileges; without them, every test in this fixture is skipped.
    void SetUp() override
    {
        path_ = dir_ / "small";
        mkdir(path_.c_str(), 0700);
        if (std::system(("mount -t tmpfs -o size=512k orvane-test '" + path_ + "' 2>/dev/null").c_str()) != 0)
            GTEST_SKIP() << "mounting a tmpfs is not permitted here";
        mounted_ = true;
    }
    // Unmounts before dir_ is removed, because TearDown runs before the fixture's members are
    // destroyed. mounted_ keeps a skipped test from calling umount.
    void TearDown() override
    {
        if (mounted_)
            std::system(("umount '" + path_ + "'").c_str());
    }
    std::string Small(const std::string &name) const { return path_ + "/" + name; }
    // The temporary folder that holds the mount point and, for these tests, the tone files.
    TempDir dir_;

private:
    std::string path_;
    bool mounted_ = false;
};

TEST_F(SmallDisk, RecordingEndsWithAClearErrorAndAValidFile)
{
    PulseServer pulse;
    ASSERT_TRUE(pulse.Running());
    TonePlayer player(MakeTone(dir_ / "tone.wav", 44100, 2, 16, 30));
    TWaveIn in;
    in.SetDeviceID(MonitorDeviceId());
    in.SetAutoSaveFile(true);
    in.SetFileName(Small("rec.wav"));
    std::vector<std::string> errors;
    in.OnError = [&](const std::string &message) { errors.push_back(message); };
    in.Start();
    // Allows up to 15 s for the disk to fill. 512 KiB is 524288 bytes, which is less than the
    // 529200 bytes of three seconds at 176400 bytes/s.
    ASSERT_TRUE(WaitRunningEvents([&] { return !errors.empty(); }, 15000));
    EXPECT_FALSE(in.Active());
    EXPECT_NE(errors[0].find("No space left on device"), std::string::npos) << errors[0];
    const long data = CheckedWaveData(Small("rec.wav"), 4);
    // More than two whole seconds must be kept, and the duration read from the header must match
    // the data length to within 10 ms.
    EXPECT_GT(data, 2 * 176400);
    EXPECT_NEAR(ProbeDuration(Small("rec.wav")), data / 176400.0, 0.01);
}

TEST_F(SmallDisk, ConversionEndsWithAWriteError)
{
    // A long tone whose MP3 cannot fit into 512 KiB.
    const std::string wav = MakeTone(dir_ / "long.wav", 44100, 2, 16, 60);
    TLameCoder coder;
    coder.SetInputFiles({wav});
    coder.SetOutputFiles({Small("long.mp3")});
    bool ended = false;
    // OnEndFile must not be called for a file whose writing failed.
    coder.OnEndFile = [&](QObject *, std::uint16_t, const std::string &) { ended = true; };
    try {
        coder.ConvertFiles();
        ADD_FAILURE() << "a minute of MP3 fitted into 512 KiB";
    } catch (const ELameError &e) {
        // The write error message is accepted with either capitalization.
        EXPECT_TRUE(std::string(e.what()) == "Write Error" || std::string(e.what()) == "Write error") << e.what();
    }
    EXPECT_FALSE(ended);
    EXPECT_EQ(coder.OpenStream(), BE_ERR_SUCCESSFUL); // and the coder works on
}
