#include "recording/MPEGFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <sys/stat.h>

namespace {

// Kilobits per second by bit-rate index 1 to 14; index 0 (free format) and 15
// are not bit rates.
constexpr int kMpeg1Rates[3][15] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
};
// MPEG 2 and MPEG 2.5 share theirs; layers II and III are the same.
constexpr int kMpeg2Rates[2][15] = {
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
};
constexpr int kSampleRates[4][3] = {
    {0, 0, 0},
    {44100, 48000, 32000},
    {22050, 24000, 16000},
    {11025, 12000, 8000},
};

int SamplesPerFrame(const TMPEGData &d)
{
    if (d.Layer == 1)
        return 384;
    return (d.Layer == 3 && d.Version != 1) ? 576 : 1152;
}

// Side information lies between the header and a Xing header; its size
// depends on version and channel count.
int XingOffset(const TMPEGData &d)
{
    const bool mono = d.ChannelMode == 3;
    if (d.Version == 1)
        return 4 + (mono ? 17 : 32);
    return 4 + (mono ? 9 : 17);
}

std::uint32_t Be32(const unsigned char *b)
{
    return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
}

struct FileCloser {
    void operator()(std::FILE *f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Reads up to `count` bytes at `offset`; bytes past the end read as zeros so a
// short file never leaves stale data in the buffer.
size_t ReadAt(std::FILE *f, std::int64_t offset, unsigned char *buffer, size_t count)
{
    std::fill(buffer, buffer + count, 0);
    if (fseeko(f, offset, SEEK_SET) != 0)
        return 0;
    return std::fread(buffer, 1, count, f);
}

// Bytes an ID3v2 tag at the start of the file takes, 0 without one. Skipping
// it keeps text inside the tag (a UTF-16 byte order mark reads as a sync
// word) from passing as the first frame.
std::int64_t LeadingTagSize(std::FILE *f)
{
    unsigned char h[10];
    if (ReadAt(f, 0, h, sizeof h) != sizeof h || h[0] != 'I' || h[1] != 'D' || h[2] != '3')
        return 0;
    if ((h[6] | h[7] | h[8] | h[9]) & 0x80)
        return 0;
    const std::int64_t size = (h[6] << 21) | (h[7] << 14) | (h[8] << 7) | h[9];
    const bool footer = h[3] >= 4 && (h[5] & 0x10);
    return 10 + size + (footer ? 10 : 0);
}

// Whether a frame header at `offset` continues the stream of `first`. A frame
// at the very end of the file has no successor to check.
bool NextFrameAgrees(std::FILE *f, std::int64_t offset, const TMPEGData &first)
{
    if (offset + 4 > first.FileLength)
        return true;
    unsigned char b[4];
    if (ReadAt(f, offset, b, 4) != 4)
        return true;
    TMPEGData next;
    return ParseHeader(Be32(b), next) && next.Version == first.Version && next.Layer == first.Layer &&
           next.SampleRate == first.SampleRate;
}

// Finds the first valid header at or after `from` whose frame fits in the file
// and is followed by a matching header. Returns its offset, -1 when none.
std::int64_t FindFrame(std::FILE *f, std::int64_t from, TMPEGData &data)
{
    for (std::int64_t start = from; start + 4 <= data.FileLength;) {
        if (fseeko(f, start, SEEK_SET) != 0)
            return -1;
        std::uint32_t word = 0;
        std::int64_t end = start; // offset just after the last byte in `word`
        int c = 0;
        while (end - start < 4 && (c = std::fgetc(f)) != EOF) {
            word = (word << 8) | std::uint32_t(c);
            ++end;
        }
        if (end - start < 4)
            return -1;
        while (!ParseHeader(word, data)) {
            if ((c = std::fgetc(f)) == EOF)
                return -1;
            word = (word << 8) | std::uint32_t(c);
            ++end;
        }
        const std::int64_t offset = end - 4;
        if (offset + data.FrameLength <= data.FileLength && NextFrameAgrees(f, offset + data.FrameLength, data))
            return offset;
        start = offset + 1;
    }
    return -1;
}

// A Xing header (VBR) gives the frame count: the exact playing time and the
// average bit rate. LAME and FFmpeg leave their name in it (also in the "Info"
// header of a constant-rate file).
void ReadXingHeader(std::FILE *f, std::int64_t headerOffset, TMPEGData &data)
{
    unsigned char x[130];
    ReadAt(f, headerOffset + XingOffset(data), x, sizeof x);
    const bool xing = x[0] == 'X' && x[1] == 'i' && x[2] == 'n' && x[3] == 'g';
    const bool info = x[0] == 'I' && x[1] == 'n' && x[2] == 'f' && x[3] == 'o';
    if (!xing && !info)
        return;
    // The header frame's own bit rate is chosen to fit the header; the
    // frame after it has the stream's.
    const std::int64_t audioOffset = headerOffset + data.FrameLength;
    unsigned char next[4];
    TMPEGData audioFrame = data;
    if (ReadAt(f, audioOffset, next, 4) == 4 && ParseHeader(Be32(next), audioFrame) &&
        audioFrame.Version == data.Version && audioFrame.Layer == data.Layer &&
        audioFrame.SampleRate == data.SampleRate) {
        data = audioFrame;
        data.Duration = (data.FileLength - audioOffset) * 8 / (std::int64_t(data.BitRate) * 1000);
    }
    const std::uint32_t flags = Be32(x + 4);
    const std::uint32_t frames = (flags & 1) ? Be32(x + 8) : 0;
    if (frames > 0) {
        data.Frames = frames;
        const std::int64_t samples = std::int64_t(frames) * SamplesPerFrame(data);
        data.Duration = samples / data.SampleRate;
        if (xing) {
            const std::int64_t audio = data.FileLength - audioOffset;
            data.Encoder = "Audio Catalyst VBR";
            data.FrameLength = int(audio / frames);
            data.BitRate = int(audio * 8 * data.SampleRate / (samples * 1000));
        }
    }
    // The name follows the four fields of a full header.
    if (flags == 15) {
        const char *name = reinterpret_cast<const char *>(x + 120);
        const std::string tag(name, 4);
        if (tag == "LAME" || tag == "Lavc" || tag == "Lavf") {
            std::string encoder(name, 9);
            encoder.erase(encoder.find_last_not_of(std::string(" \0", 2)) + 1);
            data.Encoder = encoder;
        }
    }
}

// Old encoders recognised by the last header byte and the bytes after it.
const char *GuessEncoder(const unsigned char *b)
{
    switch (b[3]) {
    case 0x04:
        return b[6] == 15 ? "Mp3 Compressor" : "Xing 2.20";
    case 0x44:
        if (b[7] == 0)
            return "l3Enc";
        return b[6] == 1 ? "Audioactive P. Studio" : "mp3 Producer";
    case 0x6C:
        return "Audio Catalyst";
    case 0x4C:
        return "Audio Catalyst VBR";
    default:
        return nullptr;
    }
}

} // namespace

bool IsValidMPEGData(const TMPEGData &d)
{
    return d.Version != 0 && d.Layer != 0 && d.BitRate != 0 && d.SampleRate != 0;
}

bool ParseHeader(std::uint32_t header, TMPEGData &data)
{
    TMPEGData cleared;
    cleared.FileLength = data.FileLength;
    cleared.Encoder = std::move(data.Encoder);
    data = std::move(cleared);
    if (header < 0xFFE00000u)
        return false;
    static constexpr int kVersions[4] = {3, 0, 2, 1};
    data.Version = kVersions[(header >> 19) & 3];
    if (data.Version == 0)
        return false;
    const int layerBits = (header >> 17) & 3;
    data.Layer = layerBits == 0 ? 0 : 4 - layerBits;
    const int rateIndex = (header >> 10) & 3;
    data.SampleRate = rateIndex < 3 ? kSampleRates[data.Version][rateIndex] : 0;
    data.Protection = (header >> 16) & 1;
    data.Copyright = (header >> 3) & 1;
    data.Original = (header >> 2) & 1;
    data.ChannelMode = (header >> 6) & 3;
    data.Padding = (header >> 9) & 1;
    const int bitRateIndex = (header >> 12) & 15;
    if (data.Layer != 0 && bitRateIndex < 15) {
        data.BitRate = data.Version == 1 ? kMpeg1Rates[data.Layer - 1][bitRateIndex]
                                         : kMpeg2Rates[data.Layer == 1 ? 0 : 1][bitRateIndex];
    }
    if (data.BitRate != 0)
        data.Duration = data.FileLength * 8 / (std::int64_t(data.BitRate) * 1000);
    if (data.SampleRate != 0 && data.Layer != 0) {
        // Slots per frame differ by layer; MPEG 2 layer III frames hold half
        // the samples of MPEG 1's.
        const std::int64_t bits = std::int64_t(data.BitRate) * 1000;
        if (data.Layer == 1)
            data.FrameLength = int((12 * bits / data.SampleRate + data.Padding) * 4);
        else if (data.Layer == 3 && data.Version != 1)
            data.FrameLength = int(72 * bits / data.SampleRate + data.Padding);
        else
            data.FrameLength = int(144 * bits / data.SampleRate + data.Padding);
    }
    return IsValidMPEGData(data);
}

int ReadMPEGData(TMPEGData &data, const std::string &fileName)
{
    data = TMPEGData{};
    struct stat st {};
    if (stat(fileName.c_str(), &st) != 0)
        return -1;
    FilePtr f(std::fopen(fileName.c_str(), "rb"));
    if (!f)
        return errno;
    if (st.st_size <= 5)
        return 0;
    data.FileLength = st.st_size;

    const std::int64_t headerOffset = FindFrame(f.get(), LeadingTagSize(f.get()), data);
    if (headerOffset < 0) {
        const std::int64_t length = data.FileLength;
        data = TMPEGData{};
        data.FileLength = length;
        return -1;
    }
    // The playing time counts the audio only, not a tag before it.
    data.Duration = (data.FileLength - headerOffset) * 8 / (std::int64_t(data.BitRate) * 1000);
    ReadXingHeader(f.get(), headerOffset, data);
    if (data.Frames == 0 && data.FrameLength > 0)
        data.Frames = (data.FileLength - headerOffset) / data.FrameLength;
    unsigned char b[8];
    ReadAt(f.get(), headerOffset, b, sizeof b);
    if (const char *guess = GuessEncoder(b); guess && data.Encoder.rfind("LAME", 0) != 0 &&
                                             data.Encoder.rfind("Lav", 0) != 0)
        data.Encoder = guess;
    return 0;
}
