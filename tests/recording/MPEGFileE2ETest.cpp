#include "recording/MPEGFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

namespace {

// ffprobe's "key=value" lines for the first audio stream and the format.
std::map<std::string, std::string> Probe(const std::string &file)
{
    std::istringstream lines(RunCommand("ffprobe -v error -select_streams a:0 -show_entries "
                                        "stream=codec_name,sample_rate,channels,bit_rate:format=duration,bit_rate "
                                        "-of default=nw=1 '" + file + "'"));
    std::map<std::string, std::string> values;
    std::string line;
    while (std::getline(lines, line)) {
        const size_t eq = line.find('=');
        // The format's bit rate follows the stream's under the same key.
        if (eq != std::string::npos)
            values[values.count(line.substr(0, eq)) ? "format_" + line.substr(0, eq) : line.substr(0, eq)] =
                line.substr(eq + 1);
    }
    return values;
}

struct EncodedCase {
    const char *name;
    const char *options; // ffmpeg's output options
    bool vbr;
};

const EncodedCase kEncodedCases[] = {
    {"Cbr128kStereo", "-ac 2 -ar 44100 -c:a libmp3lame -b:a 128k", false},
    {"VbrWithXingHeader", "-ac 2 -ar 44100 -c:a libmp3lame -q:a 2", true},
    {"Mpeg2Layer3", "-ac 2 -ar 22050 -c:a libmp3lame -b:a 64k", false},
    {"Mpeg25Layer3", "-ac 1 -ar 8000 -c:a libmp3lame -b:a 16k", false},
    {"Mono", "-ac 1 -ar 44100 -c:a libmp3lame -b:a 64k", false},
    {"Layer2", "-ac 2 -ar 48000 -c:a mp2 -b:a 192k -f mp2", false},
};

void PrintTo(const EncodedCase &c, std::ostream *os)
{
    *os << c.name;
}

class EncodedFile : public ::testing::TestWithParam<EncodedCase> {};

} // namespace

TEST_P(EncodedFile, HeaderAgreesWithFfprobe)
{
    const EncodedCase &c = GetParam();
    TempDir dir;
    const std::string file = dir / "a.mp3";
    // Noise makes the variable-rate encoder really vary its rate.
    RunCommand("ffmpeg -v error -y -f lavfi -i 'anoisesrc=d=6:a=0.3:seed=7' " + std::string(c.options) +
               " -id3v2_version 3 -metadata title=Fixture '" + file + "'");
    ASSERT_TRUE(FileExists(file));
    const auto probe = Probe(file);
    ASSERT_FALSE(probe.empty());

    TMPEGData d;
    ASSERT_EQ(ReadMPEGData(d, file), 0);
    EXPECT_EQ(d.FileLength, std::int64_t(ReadFileBytes(file).size()));
    EXPECT_EQ(d.SampleRate, std::stoi(probe.at("sample_rate")));
    EXPECT_EQ(d.Layer, probe.at("codec_name") == "mp2" ? 2 : 3);
    EXPECT_EQ(d.Version, d.SampleRate >= 32000 ? 1 : d.SampleRate >= 16000 ? 2 : 3);
    EXPECT_EQ(d.ChannelMode == 3, probe.at("channels") == "1");
    EXPECT_NEAR(double(d.Duration), std::stod(probe.at("duration")), 1.0);
    if (c.vbr) {
        // LAME through FFmpeg signs the header with FFmpeg's codec library.
        EXPECT_EQ(d.Encoder.rfind("Lavc", 0), 0u) << d.Encoder;
        EXPECT_NEAR(d.BitRate, std::stod(probe.at("format_bit_rate")) / 1000, 0.03 * d.BitRate);
    } else {
        EXPECT_EQ(d.BitRate * 1000, std::stoi(probe.at("bit_rate")));
    }
}

INSTANTIATE_TEST_SUITE_P(Ffmpeg, EncodedFile, ::testing::ValuesIn(kEncodedCases),
                         [](const auto &info) { return std::string(info.param.name); });
