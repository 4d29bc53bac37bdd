/*
 * Checks how TWaveFileStream writes and reads wave files, and how TWaveOut refuses input it cannot
 * play. The tests build files byte by byte with the little-endian helpers and read the written
 * files back as raw bytes. A written file carries a 58-byte header: RIFF, an 18-byte "fmt " chunk,
 * a "fact" chunk holding the sample frame count, and the "data" chunk header. So the RIFF size is
 * the file size minus 8, and the data size sits at offset 54. Readers are also tested against
 * headers whose sizes disagree with the file.
 */
#include "recording/WaveComp.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/resource.h>

namespace {

// Reads a little-endian 32-bit value at offset at. The top byte is widened to 32 bits before the
// 24-bit shift, so a byte of 0x80 or more cannot land in the sign bit of an int.
std::uint32_t Le32(const std::string &b, size_t at)
{
    return static_cast<std::uint8_t>(b[at]) | (static_cast<std::uint8_t>(b[at + 1]) << 8) |
           (static_cast<std::uint8_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24);
}

// Writes the lowest bytes bytes of v, lowest first. For example, Le(8000, 4) gives 0x40 0x1F 0x00
// 0x00.
std::string Le(std::uint32_t v, int bytes)
{
    std::string s;
    for (int i = 0; i < bytes; ++i)
        s += static_cast<char>(v >> (8 * i));
    return s;
}

} // namespace

TEST(WaveFileStream, RecordingStoppedAtOnceLeavesAValidEmptyFile)
{
    TempDir dir;
    { TWaveFileStream s(dir / "a.wav", MakePcmFormat(2, 44100, 16), true); }
    const std::string b = ReadFileBytes(dir / "a.wav");
    ASSERT_EQ(b.size(), 58u);
    EXPECT_EQ(b.substr(0, 4), "RIFF");
    EXPECT_EQ(Le32(b, 4), 50u);
    EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(Le32(b, 16), 18u);
    EXPECT_EQ(Le32(b, 24), 44100u);
    EXPECT_EQ(Le32(b, 28), 176400u);
    EXPECT_EQ(b.substr(38, 4), "fact");
    EXPECT_EQ(b.substr(50, 4), "data");
    EXPECT_EQ(Le32(b, 54), 0u);
}

TEST(WaveFileStream, HeaderIsCompletedOnCloseAndReadsBack)
{
    TempDir dir;
    std::string samples(1000, '\x11');
    {
        TWaveFileStream s(dir / "a.wav", MakePcmFormat(1, 22050, 16), true);
        EXPECT_EQ(s.Write(samples.data(), 600), 600);
        EXPECT_EQ(s.Write(samples.data(), 400), 400);
        // A write of zero bytes returns -1, not 0.
        EXPECT_EQ(s.Write(samples.data(), 0), -1);
    }
    const std::string b = ReadFileBytes(dir / "a.wav");
    // The file is the 58 header bytes plus the 1000 written, so the RIFF size is 1058 - 8 = 1050.
    ASSERT_EQ(b.size(), 1058u);
    EXPECT_EQ(Le32(b, 4), 1050u);
    EXPECT_EQ(Le32(b, 46), 500u); // sample frames: 1000 bytes / block alignment 2
    EXPECT_EQ(Le32(b, 54), 1000u);

    // On reading, the format passed in is replaced by the one in the file, and the data starts
    // right after the 58-byte header.
    TWaveFileStream r(dir / "a.wav", TWaveFormatEx{}, false);
    EXPECT_EQ(r.Format().nChannels, 1);
    EXPECT_EQ(r.Format().nSamplesPerSec, 22050u);
    EXPECT_EQ(r.DataStart(), 58);
    EXPECT_EQ(r.DataLength(), 1000);
    char buf[2000];
    EXPECT_EQ(r.Read(buf, 2000), 1000);
    EXPECT_TRUE(r.EndOfData());
    // Once the data is used up, Read returns -1. Rewind goes back to the data start, so EndOfData
    // turns false again.
    EXPECT_EQ(r.Read(buf, 0), -1);
    r.Rewind();
    EXPECT_FALSE(r.EndOfData());
}

TEST(WaveFileStream, ReadsSixteenByteFormatAndSkipsOtherChunks)
{
    TempDir dir;
    // A plain 16-byte PCM format with no cbSize field: 2 channels, 8000 Hz, 32000 bytes/s and
    // block alignment 4.
    std::string fmt = Le(1, 2) + Le(2, 2) + Le(8000, 4) + Le(32000, 4) + Le(4, 2) + Le(16, 2);
    // A LIST chunk of odd size 3 comes first, and "fmt " follows with no pad byte. The reader
    // therefore has to step by exactly the claimed chunk size to find "fmt " and then "data".
    std::string body = "WAVE" + std::string("LIST") + Le(3, 4) + "abc" + "fmt " + Le(16, 4) + fmt + "data" + Le(8, 4) +
                       "12345678";
    WriteFileBytes(dir / "a.wav", "RIFF" + Le(static_cast<std::uint32_t>(body.size()), 4) + body);
    TWaveFormatEx start;
    start.cbSize = 7; // a short format record leaves the extra size as it was
    TWaveFileStream r(dir / "a.wav", start, false);
    EXPECT_EQ(r.Format().nSamplesPerSec, 8000u);
    EXPECT_EQ(r.Format().nChannels, 2);
    EXPECT_EQ(r.Format().cbSize, 7);
    char buf[8];
    ASSERT_EQ(r.Read(buf, 8), 8);
    EXPECT_EQ(std::string(buf, 8), "12345678");
}

TEST(WaveFileStream, RejectsWhatIsNoWaveFile)
{
    TempDir dir;
    // The constructor must refuse each of these with EWaveFileException and its fixed message:
    // wrong magic, a file that ends right after RIFF, and an empty file.
    for (const std::string &content : {std::string("RIFX....WAVE"), std::string("RIFF"), std::string()}) {
        WriteFileBytes(dir / "bad.wav", content);
        try {
            TWaveFileStream r(dir / "bad.wav", TWaveFormatEx{}, false);
            ADD_FAILURE() << "accepted " << content;
        } catch (const EWaveFileException &e) {
            EXPECT_STREQ(e.what(), "无效的wave文件");
        }
    }
    // A chunk claiming more than the file holds ends the scan without reading outside it.
    WriteFileBytes(dir / "long.wav", "RIFF" + Le(100, 4) + "WAVEjunk" + Le(0xFFFFFFF0u, 4) + "xx");
    // The constructor accepts this file; the read only has to stay within the 16-byte buffer.
    TWaveFileStream r(dir / "long.wav", TWaveFormatEx{}, false);
    char buf[16];
    EXPECT_LE(r.Read(buf, 16), 16);
}

TEST(WaveOut, MissingFileDoesNothing)
{
    TWaveOut out;
    // A missing file returns quietly without starting playback, while the odd formats further down
    // throw.
    out.PlayFile("/nonexistent/waiting.wav");
    EXPECT_FALSE(out.Active());
}

TEST(WaveFileStream, ShippedNotificationSoundsAreWaveFilesWithSound)
{
    for (const char *lang : {"eng", "chs"})
        for (const char *name : {"waiting.wav", "error.wav"}) {
            // The path is built from the ORVANE_SOURCE_DIR macro, so each language's sound files
            // are checked as they lie in the data folder.
            const std::string file = std::string(ORVANE_SOURCE_DIR) + "/data/Sound/" + lang + "/" + name;
            TWaveFileStream s(file, TWaveFormatEx{}, false);
            // Each of these files must be PCM, which is format tag 1.
            EXPECT_EQ(s.Format().wFormatTag, 1) << file;
            EXPECT_GT(s.DataLength(), 200 + 4410 * 2) << file; // more than the part left unplayed
        }
}

TEST(WaveFileStream, AWriteTheDiskRefusesKeepsWholeFramesAndAValidHeader)
{
    TempDir dir;
    // A file size limit refuses writes as a full disk does, without a mount.
    struct sigaction ignore{}, old{};
    // SIGXFSZ is ignored so that going past the size limit makes the write fail with an error
    // ("File too large") instead of killing the test process.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old);
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    rlimit small = before;
    // The limit leaves room for the 58-byte header and 1001 data bytes. The first 800 bytes fit;
    // of the second 800, only 201 fit.
    small.rlim_cur = 58 + 1001;
    setrlimit(RLIMIT_FSIZE, &small);
    std::string error;
    long written[2] = {};
    {
        TWaveFileStream s(dir / "a.wav", MakePcmFormat(2, 44100, 16), true);
        const std::string samples(800, '\x22');
        written[0] = s.Write(samples.data(), 800);
        written[1] = s.Write(samples.data(), 800);
        error = s.Error();
    }
    // The old limit and signal handler are put back before any check, so later tests run without
    // them.
    setrlimit(RLIMIT_FSIZE, &before);
    sigaction(SIGXFSZ, &old, nullptr);
    EXPECT_EQ(written[0], 800);
    EXPECT_EQ(written[1], 200); // 201 bytes fitted; the half frame is taken back
    EXPECT_NE(error.find("File too large"), std::string::npos) << error;
    const std::string b = ReadFileBytes(dir / "a.wav");
    ASSERT_EQ(b.size(), 58u + 1000);
    EXPECT_EQ(Le32(b, 4), 1050u);
    // 250 frames = 1000 bytes / block alignment 4, so the dropped partial frame is not counted.
    EXPECT_EQ(Le32(b, 46), 250u);
    EXPECT_EQ(Le32(b, 54), 1000u);
}

// One case of a header whose sizes disagree with the file, together with what the reader should
// make of it.
struct LyingHeader {
    const char *what;
    std::string fmt;          // body of the "fmt " chunk
    std::uint32_t fmtSize;    // what its header claims
    std::uint32_t dataSize;   // what the "data" header claims
    std::uint32_t rate;       // the rate read back
    long dataLength;          // the sound the reader finds
};
void PrintTo(const LyingHeader &c, std::ostream *os) { *os << c.what; }

class WaveHeaderLies : public ::testing::TestWithParam<LyingHeader> {};

TEST_P(WaveHeaderLies, TheReaderBelievesOnlyTheFile)
{
    const LyingHeader c = GetParam();
    TempDir dir;
    const std::string data(400, '\x33');
    std::string body = "WAVEfmt " + Le(c.fmtSize, 4) + c.fmt;
    if (c.fmtSize < 0x10000) // a format chunk that claims the rest of the file swallows the data
        body += "data" + Le(c.dataSize, 4) + data;
    // In every case the RIFF size claims far more than the file holds.
    WriteFileBytes(dir / "a.wav", "RIFF" + Le(0xFFFFFFF0u, 4) + body);
    TWaveFileStream r(dir / "a.wav", TWaveFormatEx{}, false);
    EXPECT_EQ(r.Format().nSamplesPerSec, c.rate) << c.what;
    EXPECT_EQ(r.DataLength(), c.dataLength) << c.what;
    std::string buf(1000, '\0');
    // Read returns exactly the bytes present, whatever the header claims.
    EXPECT_EQ(r.Read(buf.data(), 1000), c.dataLength) << c.what;
    EXPECT_TRUE(r.EndOfData()) << c.what;
}

// An 18-byte PCM format: stereo, 37800 Hz, 151200 = 37800 × 4 bytes/s and cbSize 0.
const std::string Fmt37800 = Le(1, 2) + Le(2, 2) + Le(37800, 4) + Le(151200, 4) + Le(4, 2) + Le(16, 2) + Le(0, 2);

// Data sizes of 0x7FFFFFFF and 0 both still give the 400 bytes present. A 40-byte fmt chunk is
// skipped past its 22 extra zero bytes. A fmt size of 0x7FFFFFF0 leaves no data chunk, yet the
// rate is still read from the 18 bytes there, and no data is found.
INSTANTIATE_TEST_SUITE_P(
    BadInput, WaveHeaderLies,
    ::testing::Values(LyingHeader{"37800 Hz, honest", Fmt37800, 18, 400, 37800, 400},
                      LyingHeader{"data past the end", Fmt37800, 18, 0x7FFFFFFF, 37800, 400},
                      LyingHeader{"data length 0", Fmt37800, 18, 0, 37800, 400},
                      LyingHeader{"format chunk of 40 bytes", Fmt37800 + std::string(22, '\0'), 40, 400, 37800, 400},
                      LyingHeader{"format chunk past the end", Fmt37800, 0x7FFFFFF0u, 400, 37800, 0}));

TEST(WaveOut, AFileInAFormatNoDeviceTakesIsRefusedAndLeftInactive)
{
    TempDir dir;
    struct Odd {
        const char *what;
        int tag, channels, bits, align;
    };
    // Float, 24-bit and zero-channel formats. The byte rate is set to 44100 × align, so only the
    // sample layout is odd.
    for (const Odd &o : {Odd{"float", 3, 2, 32, 8}, Odd{"24-bit", 1, 2, 24, 6}, Odd{"no channels", 1, 0, 16, 0}}) {
        const std::string fmt = Le(o.tag, 2) + Le(o.channels, 2) + Le(44100, 4) + Le(44100 * o.align, 4) +
                                Le(o.align, 2) + Le(o.bits, 2);
        const std::string body = "WAVEfmt " + Le(16, 4) + fmt + "data" + Le(4800, 4) + std::string(4800, '\0');
        WriteFileBytes(dir / "odd.wav", "RIFF" + Le(static_cast<std::uint32_t>(body.size()), 4) + body);
        TWaveOut out;
        // Each one makes PlayFile throw EWaveException and leaves nothing playing.
        EXPECT_THROW(out.PlayFile(dir / "odd.wav"), EWaveException) << o.what;
        EXPECT_FALSE(out.Active()) << o.what;
    }
}
