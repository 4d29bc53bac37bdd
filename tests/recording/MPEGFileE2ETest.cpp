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
    std::istringstream lines(RunCommand("ffprobe -v error -select_streams a:0 -count_packets -show_entries "
                                        "stream=codec_name,sample_rate,channels,bit_rate,nb_read_packets:format=duration,bit_rate "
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

enum TEncoderTool { etFfmpeg, etLame };

struct EncodedCase {
    const char *name;
    TEncoderTool tool;
    const char *options; // the tool's encoding options
    bool vbr;
    const char *encoder; // how the encoder's name starts, "" for none
};

const EncodedCase kEncodedCases[] = {
    {"FfmpegCbr128kStereo", etFfmpeg, "-ac 2 -ar 44100 -c:a libmp3lame -b:a 128k", false, ""},
    // LAME through FFmpeg signs the header with FFmpeg's codec library.
    {"FfmpegVbrWithXingHeader", etFfmpeg, "-ac 2 -ar 44100 -c:a libmp3lame -q:a 2", true, "Lavc"},
    {"FfmpegMpeg2Layer3", etFfmpeg, "-ac 2 -ar 22050 -c:a libmp3lame -b:a 64k", false, ""},
    {"FfmpegMpeg25Layer3", etFfmpeg, "-ac 1 -ar 8000 -c:a libmp3lame -b:a 16k", false, ""},
    {"FfmpegMono", etFfmpeg, "-ac 1 -ar 44100 -c:a libmp3lame -b:a 64k", false, ""},
    {"FfmpegLayer2", etFfmpeg, "-ac 2 -ar 48000 -c:a mp2 -b:a 192k -f mp2", false, ""},
    {"LameCbr128k", etLame, "-b 128", false, "LAME"},
    {"LameVbrWithXingHeader", etLame, "-V 2", true, "LAME"},
    // Resampled, LAME writes no Info header: no name to find.
    {"LameMpeg2Mono", etLame, "-m m --resample 24 -b 32", false, ""},
};

// Six seconds of noise as WAV, so the variable-rate encoders really vary.
std::string MakeNoise(const TempDir &dir)
{
    const std::string wav = dir / "noise.wav";
    RunCommand("ffmpeg -v error -y -f lavfi -i 'anoisesrc=d=6:a=0.3:seed=7' -ac 2 -ar 44100 '" + wav + "'");
    return wav;
}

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
    const std::string wav = MakeNoise(dir);
    if (c.tool == etFfmpeg)
        RunCommand("ffmpeg -v error -y -i '" + wav + "' " + c.options + " -metadata title=Fixture '" + file + "'");
    else
        RunCommand("lame --quiet " + std::string(c.options) + " --tt Fixture '" + wav + "' '" + file + "'");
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
    EXPECT_EQ(d.Encoder.rfind(c.encoder, 0), 0u) << d.Encoder;
    // Without a Xing count the frames are the audio length over one frame's:
    // close, as tags and padded frames make it inexact.
    EXPECT_NEAR(double(d.Frames), std::stod(probe.at("nb_read_packets")), 0.02 * d.Frames + 2);
    if (c.vbr) {
        EXPECT_NEAR(d.BitRate, std::stod(probe.at("format_bit_rate")) / 1000, 0.03 * d.BitRate);
    } else {
        EXPECT_EQ(d.BitRate * 1000, std::stoi(probe.at("bit_rate")));
    }
}

INSTANTIATE_TEST_SUITE_P(Encoders, EncodedFile, ::testing::ValuesIn(kEncodedCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(MPEGFilePeers, FreeFormatStreamHasNoValidHeader)
{
    TempDir dir;
    const std::string file = dir / "free.mp3";
    RunCommand("lame --quiet --freeformat -b 200 '" + MakeNoise(dir) + "' '" + file + "'");
    ASSERT_TRUE(FileExists(file));
    TMPEGData d;
    EXPECT_EQ(ReadMPEGData(d, file), -1);
    EXPECT_EQ(d.BitRate, 0);
    EXPECT_EQ(d.FileLength, std::int64_t(ReadFileBytes(file).size()));
}
