// WAV files made by sox, some with headers that lie, converted by
// TLameCoder and measured with ffprobe and sox.

#include "recording/LameCoder.h"
#include "AudioCheck.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Writes v into four bytes at at, least significant first, as WAV headers store sizes.
void PutLe32(std::string &b, size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>(v >> (8 * i));
}

} // namespace

struct ConversionCase {
    const char *what;
    int rate, channels, bits;
    bool vbr;
    // 0x7FFFFFF0 claims far more data than the file holds, and 0 is a size never filled in.
    std::int64_t dataSize; // written into the "data" header; -1 leaves sox's
};
void PrintTo(const ConversionCase &c, std::ostream *os) { *os << c.what; }

class LameConverts : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(LameConverts, TheToneKeepsItsLengthLevelAndPitch)
{
    const ConversionCase c = GetParam();
    TempDir dir;
    const double seconds = 4.0;
    MakeTone(dir / "in.wav", c.rate, c.channels, c.bits, seconds);
    // The first "data" in the file is taken as the chunk id, and its size field is the next four
    // bytes.
    if (c.dataSize >= 0) {
        std::string b = ReadFileBytes(dir / "in.wav");
        const size_t data = b.find("data");
        ASSERT_NE(data, std::string::npos);
        PutLe32(b, data + 4, static_cast<std::uint32_t>(c.dataSize));
        WriteFileBytes(dir / "in.wav", b);
    }
    TLameCoder coder;
    // The recorder's last settings, which are not this file's.
    coder.SetSampleRate(44100);
    coder.SetMode(JSTEREO);
    coder.SetEnableVBR(c.vbr);
    coder.SetInputFiles({dir / "in.wav"});
    coder.ConvertFiles();
    const std::string mp3 = dir / "in.mp3";
    // Within 5%, which is 0.2 s of the 4 s tone, despite the header's claimed size.
    EXPECT_NEAR(ProbeDuration(mp3), seconds, seconds * 0.05) << c.what;
    const TToneMeasure m = MeasureTone(mp3);
    // Level within 1 dB of the ToneLevelDb that AudioCheck expects.
    EXPECT_NEAR(m.rmsDb, ToneLevelDb, 1.0) << c.what;
    // Pitch must stay at 1000 Hz within 20 Hz, so the file's own rate is used rather than the
    // 44100 set above.
    EXPECT_NEAR(m.hz, 1000, 20) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, LameConverts,
    ::testing::Values(ConversionCase{"CD", 44100, 2, 16, false, -1}, ConversionCase{"VBR", 44100, 2, 16, true, -1},
                      ConversionCase{"22 kHz mono", 22050, 1, 16, false, -1},
                      ConversionCase{"8-bit 8 kHz", 8000, 1, 8, false, -1},
                      ConversionCase{"37800 Hz", 37800, 2, 16, false, -1},
                      ConversionCase{"data past the end", 44100, 2, 16, false, 0x7FFFFFF0},
                      ConversionCase{"header never completed", 48000, 2, 16, false, 0}));
