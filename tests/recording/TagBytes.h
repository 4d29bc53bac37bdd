#pragma once
// Test-side reading of the tag layout, independent of the code under test.

#include <cstdint>
#include <string>

// The bytes between a leading ID3v2 tag and a trailing 128-byte ID3v1 tag.
inline std::string AudioBytes(const std::string &file)
{
    size_t start = 0;
    if (file.size() >= 10 && file.compare(0, 3, "ID3") == 0) {
        start = 10 + ((size_t(std::uint8_t(file[6])) << 21) | (size_t(std::uint8_t(file[7])) << 14) |
                      (size_t(std::uint8_t(file[8])) << 7) | std::uint8_t(file[9]));
    }
    size_t end = file.size();
    if (end >= 128 && file.compare(end - 128, 3, "TAG") == 0)
        end -= 128;
    return start < end ? file.substr(start, end - start) : std::string();
}
