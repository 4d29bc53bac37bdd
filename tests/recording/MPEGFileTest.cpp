#include "recording/MPEGFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace std::string_literals;

namespace {

std::string Be32(std::uint32_t v)
{
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// `count` frames of `length` bytes, each starting with `header`.
std::string Frames(std::uint32_t header, int length, int count)
{
    std::string frame = Be32(header) + std::string(size_t(length) - 4, '\0');
    std::string out;
    for (int i = 0; i < count; ++i)
        out += frame;
    return out;
}

constexpr std::uint32_t kMpeg1Layer3 = 0xFFFB9000; // 128 kbit/s, 44100 Hz, stereo, no CRC

struct HeaderCase {
    const char *name;
    std::uint32_t word;
    bool valid;
    int version, layer, sampleRate, bitRate, channelMode, frameLength;
};

const HeaderCase kHeaderCases[] = {
    {"Mpeg1Layer3At128k", kMpeg1Layer3, true, 1, 3, 44100, 128, 0, 417},
    {"Mpeg1Layer3Padded", 0xFFFB9200, true, 1, 3, 44100, 128, 0, 418},
    {"Mpeg2Layer3Index5Is40k", 0xFFF35040, true, 2, 3, 22050, 40, 1, 130},
    {"Mpeg25Layer3Mono", 0xFFE310C0, true, 3, 3, 11025, 8, 3, 52},
    {"Mpeg1Layer2At192k", 0xFFFDA400, true, 1, 2, 48000, 192, 0, 576},
    {"Mpeg1Layer1At448k", 0xFFFFE000, true, 1, 1, 44100, 448, 0, 484},
    {"ReservedVersionRejected", 0xFFEB9000, false, 0, 0, 0, 0, 0, 0},
    {"LayerBits00Rejected", 0xFFF99000, false, 1, 0, 44100, 0, 0, 0},
    {"FreeFormatRejected", 0xFFFB0000, false, 1, 3, 44100, 0, 0, 0},
    {"BitRateIndex15Rejected", 0xFFFBF000, false, 1, 3, 44100, 0, 0, 0},
    {"ReservedSampleRateRejected", 0xFFFB9C00, false, 1, 3, 0, 128, 0, 0},
    {"NoSyncRejected", 0xFFC00000, false, 0, 0, 0, 0, 0, 0},
};

void PrintTo(const HeaderCase &c, std::ostream *os)
{
    *os << c.name;
}

class ParseHeaderCase : public ::testing::TestWithParam<HeaderCase> {};

} // namespace

TEST_P(ParseHeaderCase, FieldsFollowTheHeaderBits)
{
    const HeaderCase &c = GetParam();
    TMPEGData d;
    d.FileLength = 1280000;
    d.Encoder = "kept";
    EXPECT_EQ(ParseHeader(c.word, d), c.valid);
    EXPECT_EQ(d.Version, c.version);
    EXPECT_EQ(d.Layer, c.layer);
    EXPECT_EQ(d.SampleRate, c.sampleRate);
    EXPECT_EQ(d.BitRate, c.bitRate);
    if (c.valid) {
        EXPECT_EQ(d.ChannelMode, c.channelMode);
        EXPECT_EQ(d.FrameLength, c.frameLength);
        EXPECT_EQ(d.Duration, 1280000 * 8 / (c.bitRate * 1000));
    }
    EXPECT_EQ(d.FileLength, 1280000);
    EXPECT_EQ(d.Encoder, "kept");
}

INSTANTIATE_TEST_SUITE_P(Words, ParseHeaderCase, ::testing::ValuesIn(kHeaderCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ParseHeader, FlagBitsAreReadWhereTheHeaderKeepsThem)
{
    TMPEGData d;
    // CRC present (protection 0), padding, copyright, original, dual channel.
    ASSERT_TRUE(ParseHeader(0xFFFA928C, d));
    EXPECT_EQ(d.Protection, 0);
    EXPECT_EQ(d.Padding, 1);
    EXPECT_TRUE(d.Copyright);
    EXPECT_TRUE(d.Original);
    EXPECT_EQ(d.ChannelMode, 2);
    ASSERT_TRUE(ParseHeader(kMpeg1Layer3, d));
    EXPECT_EQ(d.Protection, 1);
    EXPECT_FALSE(d.Copyright);
    EXPECT_FALSE(d.Original);
}

TEST(ReadMPEGData, MissingAndTinyFiles)
{
    TempDir dir;
    TMPEGData d;
    d.BitRate = 5;
    EXPECT_EQ(ReadMPEGData(d, dir / "missing.mp3"), -1);
    EXPECT_EQ(d.BitRate, 0);
    WriteFileBytes(dir / "five.mp3", Be32(kMpeg1Layer3) + "x");
    EXPECT_EQ(ReadMPEGData(d, dir / "five.mp3"), 0);
    EXPECT_EQ(d.FileLength, 0);
    EXPECT_EQ(d.Version, 0);
}

TEST(ReadMPEGData, SyncSearchSkipsGarbageFalseSyncsAndALeadingTag)
{
    TempDir dir;
    // A tag whose text holds a UTF-16 byte order mark (a word that parses as a
    // layer I header), then bytes with a lone sync word, then the frames.
    std::string tag = "ID3\x03\0\0\0\0\0\x14"s;
    tag += std::string("TIT2\0\0\0\x0A\0\0\x01\xFF\xFE", 13) + std::string(7, 'A');
    const std::string garbage = "\x12\x34\xFF\xFB\x90\x00\x56"s;
    const std::string file = tag + garbage + Frames(kMpeg1Layer3, 417, 20);
    WriteFileBytes(dir / "a.mp3", file);
    TMPEGData d;
    ASSERT_EQ(ReadMPEGData(d, dir / "a.mp3"), 0);
    EXPECT_EQ(d.FileLength, std::int64_t(file.size()));
    EXPECT_EQ(d.Version, 1);
    EXPECT_EQ(d.Layer, 3);
    EXPECT_EQ(d.BitRate, 128);
    EXPECT_EQ(d.FrameLength, 417);
    EXPECT_EQ(d.Duration, std::int64_t(file.size() - tag.size()) * 8 / 128000);
    EXPECT_EQ(d.Encoder, "");
}

TEST(ReadMPEGData, XingHeaderGivesFramesPlayingTimeAndAverageRate)
{
    TempDir dir;
    // 1000 frames of 1152 samples at 44100 Hz: 26 s; the file holds fewer
    // bytes than 1000 frames of 128 kbit/s would, so the average is lower.
    std::string first = Frames(kMpeg1Layer3, 417, 1);
    first.replace(36, 12, "Xing"s + Be32(15) + Be32(1000));
    first.replace(36 + 120, 9, "LAME3.100");
    const std::string file = first + Frames(kMpeg1Layer3, 417, 199);
    WriteFileBytes(dir / "vbr.mp3", file);
    TMPEGData d;
    ASSERT_EQ(ReadMPEGData(d, dir / "vbr.mp3"), 0);
    EXPECT_EQ(d.Duration, 1000 * 1152 / 44100);
    // The audio starts after the frame holding the Xing header.
    const std::int64_t audio = std::int64_t(file.size()) - 417;
    EXPECT_EQ(d.FrameLength, int(audio / 1000));
    EXPECT_EQ(d.BitRate, int(audio * 8 * 44100 / (1000LL * 1152 * 1000)));
    EXPECT_EQ(d.Encoder, "LAME3.100");

    // Without an encoder name the header reads as the old VBR encoder's.
    first.replace(36 + 120, 9, std::string(9, '\0'));
    WriteFileBytes(dir / "vbr.mp3", first + Frames(kMpeg1Layer3, 417, 199));
    ASSERT_EQ(ReadMPEGData(d, dir / "vbr.mp3"), 0);
    EXPECT_EQ(d.Encoder, "Audio Catalyst VBR");
}

TEST(ReadMPEGData, EncoderGuessFromHeaderBytes)
{
    struct Case {
        std::uint8_t b3, b6, b7;
        const char *encoder;
    };
    const Case cases[] = {
        {0x04, 15, 0, "Mp3 Compressor"}, {0x04, 3, 0, "Xing 2.20"},
        {0x44, 0, 0, "l3Enc"},           {0x44, 1, 9, "Audioactive P. Studio"},
        {0x44, 2, 9, "mp3 Producer"},    {0x6C, 0, 0, "Audio Catalyst"},
        {0x4C, 0, 0, "Audio Catalyst VBR"},
    };
    TempDir dir;
    for (const Case &c : cases) {
        std::string file = Frames((kMpeg1Layer3 & 0xFFFFFF00) | c.b3, 417, 4);
        file[6] = char(c.b6);
        file[7] = char(c.b7);
        WriteFileBytes(dir / "e.mp3", file);
        TMPEGData d;
        ASSERT_EQ(ReadMPEGData(d, dir / "e.mp3"), 0) << c.encoder;
        EXPECT_EQ(d.Encoder, c.encoder);
    }
}

TEST(ReadMPEGData, BrokenFilesGiveNoHeaderAndNoCrash)
{
    TempDir dir;
    const std::string frames = Frames(kMpeg1Layer3, 417, 3);
    struct Case {
        const char *name;
        std::string bytes;
        int result;
    };
    const Case cases[] = {
        // A single header whose frame runs past the end of the file.
        {"TruncatedFrame", frames.substr(0, 300), -1},
        {"NoSyncAtAll", std::string(5000, '\x55'), -1},
        // A tag that claims more bytes than the file holds hides everything.
        {"TagLargerThanFile", "ID3\x03\0\0\x7F\x7F\x7F\x7F"s + frames, -1},
        // Size bytes with the high bit set are no tag size: the search runs.
        {"TagSizeNotSyncSafe", "ID3\x03\0\0\xFF\xFF\xFF\xFF"s + frames, 0},
        // A Xing header cut short by the end of the file and a zero frame count.
        {"XingCutShort", frames.substr(0, 417) + frames.substr(0, 4) + "..", 0},
    };
    for (const Case &c : cases) {
        WriteFileBytes(dir / "b.mp3", c.bytes);
        TMPEGData d;
        EXPECT_EQ(ReadMPEGData(d, dir / "b.mp3"), c.result) << c.name;
        EXPECT_EQ(d.FileLength, std::int64_t(c.bytes.size())) << c.name;
    }
    std::string zeroFrames = Frames(kMpeg1Layer3, 417, 3);
    zeroFrames.replace(36, 12, "Xing"s + Be32(15) + Be32(0));
    WriteFileBytes(dir / "z.mp3", zeroFrames);
    TMPEGData d;
    ASSERT_EQ(ReadMPEGData(d, dir / "z.mp3"), 0);
    EXPECT_EQ(d.BitRate, 128);
}
