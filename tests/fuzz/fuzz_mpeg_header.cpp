// Fuzzes the MPEG audio header reader with whole files: the sync search, the
// frame header, a leading tag and the Xing header. Besides the sanitizers it
// checks that what it accepts is a header it could have read.
#include "FuzzSupport.h"
#include "recording/MPEGFile.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size >= 4) {
        TMPEGData header;
        const std::uint32_t word = (std::uint32_t(data[0]) << 24) | (std::uint32_t(data[1]) << 16) |
                                   (std::uint32_t(data[2]) << 8) | data[3];
        if (ParseHeader(word, header))
            Require(IsValidMPEGData(header) && header.FrameLength > 0);
    }
    const std::string file = WriteFuzzFile("in.mp3", {reinterpret_cast<const char *>(data), size});
    TMPEGData found;
    if (ReadMPEGData(found, file) == 0 && IsValidMPEGData(found)) {
        Require(found.FileLength == static_cast<std::int64_t>(size));
        Require(found.SampleRate > 0 && found.BitRate > 0 && found.Duration >= 0);
        Require(found.Layer >= 1 && found.Layer <= 3);
    }
    return 0;
}
