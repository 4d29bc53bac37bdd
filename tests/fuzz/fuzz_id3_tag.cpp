// Fuzzes the ID3 tag reader and writer with whole files: both tags are read,
// changed, written and removed. Besides the sanitizers it checks that the
// audio between the tags is never changed and that a written text reads back.
#include "FuzzSupport.h"
#include "recording/ID3Tag.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

namespace {

// The size of a leading version 2.3 tag with flags this check follows,
// read without the code under test; none for anything else.
std::optional<std::size_t> LeadingTagSize(const std::string &file)
{
    if (file.size() < 10 || file.compare(0, 3, "ID3") != 0 || file[3] != 3 || (file[5] & 0x1F) != 0)
        return std::nullopt;
    std::size_t size = 0;
    for (int i = 6; i < 10; ++i) {
        if (std::uint8_t(file[i]) >= 0x80)
            return std::nullopt;
        size = (size << 7) | std::uint8_t(file[i]);
    }
    if (10 + size > file.size())
        return std::nullopt; // claims more than the file holds: where the audio starts is not certain
    return 10 + size;
}

bool EndsWithVersion1Tag(const std::string &file, std::size_t start)
{
    return file.size() - start >= 128 && file.compare(file.size() - 128, 3, "TAG") == 0;
}

// What the file is known to hold around its audio.
struct TLayout {
    bool Leading = false;  // a version 2.3 tag in front
    bool Trailing = false; // a version 1 tag at the end
};

// The file without the tags the layout says it has.
std::optional<std::string> Audio(const std::string &file, const TLayout &layout)
{
    std::size_t start = 0;
    if (layout.Leading) {
        const std::optional<std::size_t> size = LeadingTagSize(file);
        if (!size)
            return std::nullopt;
        start = *size;
    }
    const std::size_t end = layout.Trailing ? file.size() - 128 : file.size();
    if (end < start)
        return std::nullopt;
    return file.substr(start, end - start);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string file = WriteFuzzFile("in.mp3", {reinterpret_cast<const char *>(data), size});
    const std::string original = ReadFileBytes(file);
    // Files that begin with another kind of tag are read and changed all the
    // same, but their audio is not checked.
    const bool checked = original.compare(0, 3, "ID3") != 0 || LeadingTagSize(original).has_value();
    TLayout layout;
    layout.Leading = LeadingTagSize(original).has_value();
    layout.Trailing = EndsWithVersion1Tag(original, layout.Leading ? *LeadingTagSize(original) : 0);
    const std::optional<std::string> audio = Audio(original, layout);
    auto requireSameAudio = [&] {
        if (checked)
            Require(audio && Audio(ReadFileBytes(file), layout) == audio);
    };

    TID3Tag tag;
    tag.SetFileName(file);
    tag.ReadID3v1();
    tag.ReadID3v2();

    const std::string title = "Fuzz \xc3\xa9t\xc3\xa9 \xe9\x9f\xb3";
    tag.SetV2Title(title);
    tag.SetV2Comment(std::string(reinterpret_cast<const char *>(data), std::min<std::size_t>(size, 40)));
    if (tag.WriteID3v2()) {
        layout.Leading = true;
        requireSameAudio();
        TID3Tag again;
        again.SetFileName(file);
        Require(again.ReadID3v2() && again.V2Title() == title);
    }
    tag.SetV1Title("Fuzz");
    if (tag.WriteID3v1()) {
        layout.Trailing = true;
        requireSameAudio();
    }
    if (tag.DeleteID3v2()) {
        layout.Leading = false;
        requireSameAudio();
    }
    if (tag.DeleteID3v1()) {
        layout.Trailing = false;
        requireSameAudio();
    }
    return 0;
}
