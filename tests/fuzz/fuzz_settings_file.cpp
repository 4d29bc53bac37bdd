// Fuzzes the settings file: the input read as an ini file, section by
// section, then written to and read again. Checks besides the sanitizers:
// every key a section lists exists and reads as its listed value (the first
// of repeated keys); a write reads back and leaves every other section as it
// was; a deleted key is gone.
#include "core/IniFile.h"

#include "FuzzSupport.h"

#include <algorithm>
#include <cstdint>
#include <map>

namespace {

std::string Lower(std::string text)
{
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// The sections the input names, with their values, leaving out any whose
// name could be the one the check writes to.
std::map<std::string, std::vector<std::pair<std::string, std::string>>> Snapshot(const IniFile &ini,
                                                                                   std::string_view text)
{
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> sections;
    for (const std::string &name : BracketedNames(text))
        if (Lower(name).find("fuzz") == std::string::npos)
            sections[name] = ini.ReadSectionValues(name);
    return sections;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view in(reinterpret_cast<const char *>(data), size);
    IniFile ini(WriteFuzzFile("User.ini", in));

    const auto before = Snapshot(ini, in);
    for (const auto &[section, values] : before) {
        Require(values.empty() || ini.SectionExists(section));
        std::vector<std::string> seen;
        for (const auto &[key, value] : values) {
            Require(ini.ValueExists(section, key));
            if (std::find(seen.begin(), seen.end(), Lower(key)) == seen.end())
                Require(ini.ReadString(section, key, "\x01") == value);
            seen.push_back(Lower(key));
        }
        Require(ini.ReadSection(section).size() == values.size());
    }

    Require(ini.WriteString("Fuzz", "Key", "written value"));
    Require(ini.ReadString("Fuzz", "Key", "") == "written value");
    Require(Snapshot(ini, in) == before);
    Require(ini.DeleteKey("Fuzz", "Key"));
    Require(!ini.ValueExists("Fuzz", "Key"));
    Require(Snapshot(ini, in) == before);
    return 0;
}
