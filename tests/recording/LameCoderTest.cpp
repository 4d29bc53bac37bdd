// The MP3 coder over the installed LAME library: loading, streams, and the
// conversion's events, cancel and refusals. What the MP3 files sound like is
// measured in LameCoderE2ETest.

#include "recording/LameCoder.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Little-endian bytes of the low `bytes` bytes of v, byte i being v shifted right by 8·i and cut
// to a char; Le(16, 4) gives 10 00 00 00 and Le(0x1234, 2) gives 34 12.
std::string Le(std::uint32_t v, int bytes)
{
    std::string s;
    for (int i = 0; i < bytes; ++i)
        s += static_cast<char>(v >> (8 * i));
    return s;
}

// A WAV file as another program may write it: a 16-byte format chunk and
// whatever the header claims.
std::string Wave(int tag, int channels, std::uint32_t rate, int bits, int align, const std::string &data,
                 std::uint32_t declared)
{
    // The format chunk's fields in WAV order: tag, channels, rate, byte rate, block alignment,
    // bits. The byte rate is rate times alignment, so 44100 Hz with alignment 4 writes 176400.
    const std::string fmt = Le(tag, 2) + Le(channels, 2) + Le(rate, 4) + Le(rate * align, 4) + Le(align, 2) + Le(bits, 2);
    // The data chunk's size field is `declared`, not data.size(), so a case can make the header
    // claim more or fewer bytes than actually follow.
    const std::string body = "WAVEfmt " + Le(16, 4) + fmt + "data" + Le(declared, 4) + data;
    return "RIFF" + Le(static_cast<std::uint32_t>(body.size()), 4) + body;
}

// 16-bit stereo samples of a 1 kHz tone.
std::string ToneSamples(int frames)
{
    std::string s;
    for (int i = 0; i < frames; ++i) {
        // Amplitude 16000 with phase 2π·1000·i/44100, so 44.1 samples make one cycle; i = 0 gives
        // 0.
        const auto v = static_cast<std::int16_t>(16000 * std::sin(2 * M_PI * 1000 * i / 44100.0));
        // The same value goes to left and right; the unsigned cast lets Le write the
        // two's-complement bytes, so -1 becomes FF FF.
        s += Le(static_cast<std::uint16_t>(v), 2) + Le(static_cast<std::uint16_t>(v), 2);
    }
    return s;
}

// MPEG audio frames start with eleven set bits.
bool StartsWithFrame(const std::string &b) { return b.size() > 4 && static_cast<unsigned char>(b[0]) == 0xFF && (static_cast<unsigned char>(b[1]) & 0xE0) == 0xE0; }

} // namespace

TEST(LameCoder, WithoutTheLibraryTheCoderCannotBeMade)
{
    // A missing library, and a library that lacks LAME's functions.
    for (const char *library : {"libmp3lame-missing.so.0", "libz.so.1"}) {
        try {
            // A library that cannot be found and one without LAME's functions must both end in the
            // same ELameError from the constructor.
            TLameCoder coder(nullptr, library);
            ADD_FAILURE() << "made with " << library;
        } catch (const ELameError &e) {
            EXPECT_STREQ(e.what(), "Load LAME_ENC.DLL Error!") << library;
        }
    }
    // The default constructor loads the installed library, whose version is then read.
    TLameCoder coder;
    EXPECT_EQ(coder.LameVersion().MajorVersion, 3); // the LAME 3.x series the machine has
}

TEST(LameCoder, InputFilesNameTheirOutputFiles)
{
    TLameCoder coder;
    // Only the last extension of the file name is replaced, whatever its case. Dots in folders and
    // inside the name stay, and a name with no dot gets ".mp3" appended.
    coder.SetInputFiles({"/rec/Radio 1 2026-12-12 10.00.00.wav", "/rec.d/raw", "/a/b.c/take.2.WAV"});
    EXPECT_EQ(coder.OutputFiles(), (std::vector<std::string>{"/rec/Radio 1 2026-12-12 10.00.00.mp3", "/rec.d/raw.mp3",
                                                             "/a/b.c/take.2.mp3"}));
    coder.SetEnableVBR(true);
    EXPECT_TRUE(coder.WriteVBRHeader());
    coder.SetEnableVBR(false);
    EXPECT_FALSE(coder.WriteVBRHeader());
}

// One encoder setting per case. chunkSamples counts interleaved values over all channels: stereo
// MPEG-1 is 2 × 1152 = 2304, 22050 Hz stereo is 2 × 576 = 1152, and 16000 Hz mono is 576.
struct StreamCase {
    std::uint32_t rate;
    TLameMode mode;
    std::uint32_t chunkSamples; // MPEG-1 frames hold 1152 samples a channel, MPEG-2 576
};
void PrintTo(const StreamCase &c, std::ostream *os) { *os << c.rate << " Hz, mode " << c.mode; }

class LameStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(LameStream, ChunksOfOneFrameBecomeMpegFrames)
{
    const StreamCase c = GetParam();
    TLameCoder coder;
    coder.SetSampleRate(c.rate);
    coder.SetMode(c.mode);
    // Rate and mode are set before OpenStream, and the chunk size is read only after it succeeds.
    ASSERT_EQ(coder.OpenStream(), BE_ERR_SUCCESSFUL);
    EXPECT_EQ(coder.ChunkSamples(), c.chunkSamples);
    // One chunk of ChunkSamples interleaved 16-bit values, a sine of amplitude 8000 stepping 0.3
    // radians per value, fed 40 times.
    std::vector<std::int16_t> chunk(coder.ChunkSamples());
    for (size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<std::int16_t>(8000 * std::sin(i * 0.3));
    std::vector<std::uint8_t> out(coder.OutputBufferSize());
    std::string mp3;
    for (int i = 0; i < 40; ++i) {
        std::uint32_t n = 0;
        // EncodeChunk reports the bytes written in n; each call must stay within OutputBufferSize,
        // the size the buffer was made with.
        ASSERT_EQ(coder.EncodeChunk(chunk.data(), out.data(), n), BE_ERR_SUCCESSFUL);
        ASSERT_LE(n, coder.OutputBufferSize());
        mp3.append(reinterpret_cast<char *>(out.data()), n);
    }
    std::uint32_t n = 0;
    // FinishStream writes what the encoder still holds into the same buffer; this is appended
    // before CloseStream.
    ASSERT_EQ(coder.FinishStream(out.data(), n), BE_ERR_SUCCESSFUL);
    mp3.append(reinterpret_cast<char *>(out.data()), n);
    coder.CloseStream();
    EXPECT_TRUE(StartsWithFrame(mp3));
    // 40 frames at 128 kbit/s, give or take the encoder's delay.
    const double seconds = 40.0 * c.chunkSamples / (c.mode == MONO ? 1 : 2) / c.rate;
    EXPECT_NEAR(mp3.size(), seconds * 128000 / 8, seconds * 128000 / 8 * 0.15);
    // After CloseStream a further EncodeChunk must fail.
    EXPECT_NE(coder.EncodeChunk(chunk.data(), out.data(), n), BE_ERR_SUCCESSFUL) << "encoded on a closed stream";
}

INSTANTIATE_TEST_SUITE_P(Formats, LameStream,
                         ::testing::Values(StreamCase{44100, STEREO, 2304}, StreamCase{44100, JSTEREO, 2304}, StreamCase{44100, DUALCHANNEL, 2304},
                                           StreamCase{48000, MONO, 1152}, StreamCase{22050, STEREO, 1152},
                                           StreamCase{16000, MONO, 576}));

TEST(LameCoder, ConversionReportsEachFileAndEndsAtOneHundredPercent)
{
    TempDir dir;
    // Not a whole number of chunks: the last one is shorter.
    WriteFileBytes(dir / "a.wav", Wave(1, 2, 44100, 16, 4, ToneSamples(44100 + 100), 0xFFFFFFFFu));
    WriteFileBytes(dir / "b.wav", Wave(1, 2, 44100, 16, 4, ToneSamples(5000), 20000));
    TLameCoder coder;
    // Without SetOutputFiles, the outputs are the inputs' names with ".mp3", as the end events
    // show.
    coder.SetInputFiles({dir / "a.wav", dir / "b.wav"});
    std::vector<std::string> events;
    std::vector<int> progress;
    coder.OnBeginProcess = [&](QObject *) { events.push_back("begin"); };
    coder.OnBeginFile = [&](QObject *, std::uint16_t n, const std::string &f) {
        events.push_back("begin " + std::to_string(n) + " " + f);
        // Progress is cleared at each file's begin, so OnEndFile checks only that file's values.
        progress.clear();
    };
    coder.OnProgress = [&](QObject *, std::uint16_t p) { progress.push_back(p); };
    coder.OnEndFile = [&](QObject *, std::uint16_t n, const std::string &f) {
        events.push_back("end " + std::to_string(n) + " " + f);
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back(), 100);
    };
    coder.OnEndProcess = [&](QObject *) { events.push_back("end"); };
    coder.ConvertFiles();
    // Begin events carry the file's index and input name, and end events carry the index and
    // output name, all nested inside one begin and one end of the process.
    EXPECT_EQ(events, (std::vector<std::string>{"begin", "begin 0 " + dir / "a.wav", "end 0 " + dir / "a.mp3",
                                                "begin 1 " + dir / "b.wav", "end 1 " + dir / "b.mp3", "end"}));
    EXPECT_TRUE(StartsWithFrame(ReadFileBytes(dir / "a.mp3")));
    EXPECT_TRUE(StartsWithFrame(ReadFileBytes(dir / "b.mp3")));
}

TEST(LameCoder, CancelStopsAfterTheCurrentChunkAndKeepsThePartialFile)
{
    TempDir dir;
    WriteFileBytes(dir / "a.wav", Wave(1, 2, 44100, 16, 4, ToneSamples(44100 * 4), 44100 * 4 * 4));
    TLameCoder coder;
    // The same input is converted twice to distinct outputs, so the second output shows whether
    // the coder went on to the next file.
    coder.SetInputFiles({dir / "a.wav", dir / "a.wav"});
    coder.SetOutputFiles({dir / "a.mp3", dir / "b.mp3"});
    int lastProgress = -1, ends = 0;
    coder.OnProgress = [&](QObject *, std::uint16_t p) {
        // Once a value of 30 or more has arrived and Cancel has been called, any further progress
        // call fails here.
        EXPECT_LT(lastProgress, 30) << "went on after the cancel";
        lastProgress = p;
        if (p >= 30)
            coder.Cancel();
    };
    coder.OnEndFile = [&](QObject *, std::uint16_t, const std::string &) { ++ends; };
    coder.OnEndProcess = [&](QObject *) { ++ends; };
    coder.ConvertFiles();
    // A cancelled conversion fires neither OnEndFile nor OnEndProcess.
    EXPECT_EQ(ends, 0);
    const size_t partial = ReadFileBytes(dir / "a.mp3").size();
    EXPECT_GT(partial, 0u);
    // Four seconds at 128 kbit/s is 64000 bytes; 32000 is half of that.
    EXPECT_LT(partial, 4 * 16000 / 2u); // well short of four seconds at 128 kbit/s
    EXPECT_FALSE(FileExists(dir / "b.mp3"));
}

// One refused conversion: a label for output, the input file's bytes, the output name inside the
// test folder, and the expected ELameError text.
struct RefusedCase {
    const char *what;
    std::string input; // file content; empty: no file
    const char *output;
    const char *error;
};
void PrintTo(const RefusedCase &c, std::ostream *os) { *os << c.what; }

class LameRefuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(LameRefuses, WithAClearErrorAndTheInputUntouched)
{
    const RefusedCase c = GetParam();
    TempDir dir;
    if (!c.input.empty())
        WriteFileBytes(dir / "in.wav", c.input);
    TLameCoder coder;
    coder.SetInputFiles({dir / "in.wav"});
    // The name "in.wav" makes the output the input file itself.
    coder.SetOutputFiles({std::string(c.output) == "in.wav" ? dir / "in.wav" : dir / c.output});
    bool ended = false;
    coder.OnEndProcess = [&](QObject *) { ended = true; };
    try {
        coder.ConvertFiles();
        ADD_FAILURE() << c.what << ": converted";
    } catch (const ELameError &e) {
        EXPECT_STREQ(e.what(), c.error) << c.what;
    }
    EXPECT_FALSE(ended);
    // The input's bytes stay as written, even when the output path is the input.
    if (!c.input.empty())
        EXPECT_EQ(ReadFileBytes(dir / "in.wav"), c.input) << c.what;
    // And the coder works on afterwards.
    EXPECT_EQ(coder.OpenStream(), BE_ERR_SUCCESSFUL);
}

// The first five cases have consistent data sizes but a format the coder rejects: float tag 3, 24
// bits, six channels, block alignment 0, or rate 0.
INSTANTIATE_TEST_SUITE_P(
    BadInput, LameRefuses,
    ::testing::Values(RefusedCase{"float samples", Wave(3, 2, 44100, 32, 8, std::string(800, '\0'), 800), "o.mp3",
                                  "Unsupported WAV format"},
                      RefusedCase{"24-bit samples", Wave(1, 2, 44100, 24, 6, std::string(600, '\0'), 600), "o.mp3",
                                  "Unsupported WAV format"},
                      RefusedCase{"six channels", Wave(1, 6, 44100, 16, 12, std::string(1200, '\0'), 1200), "o.mp3",
                                  "Unsupported WAV format"},
                      RefusedCase{"block alignment 0", Wave(1, 2, 44100, 16, 0, std::string(400, '\0'), 400), "o.mp3",
                                  "Unsupported WAV format"},
                      RefusedCase{"rate 0", Wave(1, 2, 0, 16, 4, std::string(400, '\0'), 400), "o.mp3",
                                  "Unsupported WAV format"},
                      RefusedCase{"no input file", "", "o.mp3", "Read Error"},
                      RefusedCase{"output folder missing", Wave(1, 2, 44100, 16, 4, ToneSamples(100), 400),
                                  "missing/o.mp3", "Write Error"},
                      RefusedCase{"output is the input", Wave(1, 2, 44100, 16, 4, ToneSamples(100), 400), "in.wav",
                                  "Write Error"}));
