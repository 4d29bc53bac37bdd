// Fuzzes a language file: the input read as "Language/<code>.ini", each
// section it names taken as a window's section and its messages looked up.
// Checks besides the sanitizers: a text that may replace another is never
// empty and always valid UTF-8 (a legacy code page must not reach a label);
// a missing section holds nothing.
#include "core/MessageTable.h"

#include "FuzzSupport.h"

#include <cstdint>

namespace {

bool ValidUtf8(const std::string &text)
{
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        if (extra < 0 || i + size_t(extra) >= text.size() + (extra == 0))
            return false;
        for (int k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(text[i + size_t(k)]) >> 6) != 0x2)
                return false;
        i += size_t(extra) + 1;
    }
    return true;
}

void RequireUsable(const TLanguageSection &section, const std::string &key)
{
    const std::optional<std::string> text = section.Text(key);
    Require(!text || (!text->empty() && ValidUtf8(*text)));
    Require(!text || section.Exists());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view in(reinterpret_cast<const char *>(data), size);
    const std::string file = WriteFuzzFile("fuzz.ini", in);

    const TLanguageSection strings(file, "Strings");
    for (int key = 0; key <= MessageCount + 1; ++key)
        RequireUsable(strings, std::to_string(key));
    for (const std::string &name : BracketedNames(in)) {
        const TLanguageSection window(file, name);
        for (const char *key : {"Caption", "Language", "Name", "Size", "Charset", "lblVersion", ""})
            RequireUsable(window, key);
    }
    const TLanguageSection missing(file, "No section of that name\x01");
    Require(!missing.Exists() && !missing.Text("Caption"));
    return 0;
}
