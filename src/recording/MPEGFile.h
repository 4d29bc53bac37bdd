#pragma once
// The technical description of an MPEG audio file (an MP3 in the usual case):
// version, layer, sample rate, bit rate, channel mode, header flags, frame
// length, playing time and a guess of the encoder that made it.

#include <cstdint>
#include <string>

struct TMPEGData {
    std::int64_t Duration = 0;   // whole seconds
    std::int64_t FileLength = 0; // bytes
    int Version = 0;             // 0 reserved, 1 MPEG 1, 2 MPEG 2, 3 MPEG 2.5
    int Layer = 0;               // 0 unknown, 1 to 3
    int SampleRate = 0;          // Hz
    int BitRate = 0;             // kbit/s
    int ChannelMode = 0;         // 0 stereo, 1 joint stereo, 2 dual channel, 3 single channel
    bool Copyright = false;
    bool Original = false;
    int Protection = 0;          // as stored: 0 means the frames carry a CRC
    int Padding = 0;
    int FrameLength = 0;         // bytes
    std::int64_t Frames = 0;     // the count of a Xing header, else the audio length in frames
    int Reserved = 0;
    std::string Encoder;         // empty when not recognised
};

// True when version, layer, bit rate and sample rate are all known.
bool IsValidMPEGData(const TMPEGData &data);

// Fills the header fields of `data` from the four header bytes read
// big-endian; file length and encoder are kept. Returns whether the header is
// valid.
bool ParseHeader(std::uint32_t header, TMPEGData &data);

// Reads the first valid frame header of the file (an ID3v2 tag at its start is
// skipped), a Xing header after it and the encoder guess. Returns 0 when a
// header was found (or the file is 5 bytes or shorter, with `data` cleared),
// -1 when none was found or the file is missing, and errno when the file
// cannot be opened.
int ReadMPEGData(TMPEGData &data, const std::string &fileName);
