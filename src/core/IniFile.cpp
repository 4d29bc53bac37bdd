/*
 * Reads and writes INI-style settings by loading the whole file as lines on every call. Sections
 * are found by their headers and keys by their names, both compared without ASCII case, and any
 * change rewrites the whole file. One mutex shared by all IniFile objects serializes these steps,
 * so read-modify-write cycles within the process do not interleave. The mutex is not recursive, so
 * a public method holding it never calls another public method that locks. The typed readers and
 * writers go through ReadString and WriteString, and ValueExists and ReadSection go through
 * ReadSectionValues.
 */
#include "core/IniFile.h"

#include "core/CommonU.h"
#include "core/TextLines.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>

namespace {

std::mutex &FileLock()
{
    // One lock covers every file, so two IniFile objects on the same file cannot interleave
    // either.
    static std::mutex lock;
    return lock;
}



bool EqualNoCase(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        // Only ASCII letters fold. Bytes of 128 and up, as in UTF-8 text, must match exactly, so
        // "É" and "é" differ.
        if (x < 128 && y < 128) {
            if (std::tolower(x) != std::tolower(y))
                return false;
        } else if (x != y) {
            return false;
        }
    }
    return true;
}

// Lines of the file without their line breaks; any of CR LF, LF or CR ends a line.
std::vector<std::string> ReadLines(const std::string &fileName)
{
    std::vector<std::string> lines;
    ReadTextLines(fileName, lines); // a missing file reads as no lines: defaults
    return lines;
}

bool IsSectionLine(const std::string &line, std::string &name)
{
    std::string t = Trim(line);
    // Text after the closing bracket is ignored, so "[ Main ] x" names "Main".
    if (t.size() < 2 || t.front() != '[')
        return false;
    size_t close = t.find(']');
    if (close == std::string::npos)
        return false;
    name = Trim(t.substr(1, close - 1));
    return true;
}

bool IsKeyLine(const std::string &line, std::string &key, std::string &value)
{
    std::string t = Trim(line);
    // Lines starting with ';' are comments.
    if (t.empty() || t[0] == ';')
        return false;
    // The first '=' splits the line, so a value may itself contain '=': "a = b=c" gives key "a"
    // and value "b=c".
    size_t eq = t.find('=');
    if (eq == std::string::npos)
        return false;
    key = Trim(t.substr(0, eq));
    value = Trim(t.substr(eq + 1));
    // The profile functions drop one pair of enclosing quotes.
    if (value.size() >= 2 && ((value.front() == '"' && value.back() == '"') ||
                              (value.front() == '\'' && value.back() == '\'')))
        value = value.substr(1, value.size() - 2);
    // A line such as "=x" has an empty key and is not a key line.
    return !key.empty();
}

// Range [begin, end) of the lines after the first header of the section;
// begin == npos when the section is missing.
std::pair<size_t, size_t> FindSection(const std::vector<std::string> &lines, const std::string &section)
{
    size_t begin = std::string::npos;
    // For the lines [A], x=1, [B], y=2 and section "B", begin becomes 3 at the [B] header; no
    // header follows, so the range is {3, 4}.
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string name;
        if (!IsSectionLine(lines[i], name))
            continue;
        // Any later header ends the section. Only the first header with the name counts, so keys
        // under a repeated header are never found.
        if (begin != std::string::npos)
            return {begin, i};
        if (EqualNoCase(name, section))
            begin = i + 1;
    }
    return {begin, lines.size()};
}

bool IsReadOnly(const std::string &fileName)
{
    struct stat st{};
    // A missing file is not read-only, so a write may create it.
    if (stat(fileName.c_str(), &st) != 0)
        return false;
    // The owner write bit is the read-only attribute; root would pass access(W_OK).
    return (st.st_mode & S_IWUSR) == 0;
}

bool WriteLinesAtomically(const std::string &fileName, const std::vector<std::string> &lines)
{
    // A file without the owner write bit is left untouched, and the write reports false.
    return !IsReadOnly(fileName) && WriteTextLines(fileName, lines);
}

} // namespace

IniFile::IniFile(std::string fileName) : fileName_(std::move(fileName)) {}

std::string IniFile::ReadString(const std::string &section, const std::string &key, const std::string &def) const
{
    std::lock_guard<std::mutex> guard(FileLock());
    const auto lines = ReadLines(fileName_);
    auto [b, e] = FindSection(lines, section);
    // A missing section or key yields def.
    if (b == std::string::npos)
        return def;
    for (size_t i = b; i < e; ++i) {
        std::string k, v;
        // The first matching key wins.
        if (IsKeyLine(lines[i], k, v) && EqualNoCase(k, key))
            return v;
    }
    return def;
}

int IniFile::ReadInteger(const std::string &section, const std::string &key, int def) const
{
    int v = def;
    // Yields def when ParseInt rejects the stored text.
    return ParseInt(ReadString(section, key, ""), v) ? v : def;
}

bool IniFile::ReadBool(const std::string &section, const std::string &key, bool def) const
{
    // Any nonzero integer reads as true.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double IniFile::ReadTime(const std::string &section, const std::string &key, double def) const
{
    double v = def;
    return ParseTimeOfDay(ReadString(section, key, ""), v) ? v : def;
}

bool IniFile::WriteString(const std::string &section, const std::string &key, const std::string &value)
{
    std::lock_guard<std::mutex> guard(FileLock());
    auto lines = ReadLines(fileName_);
    const std::string entry = key + "=" + value;
    auto [b, e] = FindSection(lines, section);
    // A missing section is appended, with its header, at the end of the file.
    if (b == std::string::npos) {
        lines.push_back("[" + section + "]");
        lines.push_back(entry);
        return WriteLinesAtomically(fileName_, lines);
    }
    size_t insertAt = b;
    for (size_t i = b; i < e; ++i) {
        std::string k, v;
        if (IsKeyLine(lines[i], k, v) && EqualNoCase(k, key)) {
            // The key is replaced in place, and later lines with the same key keep their values.
            lines[i] = entry;
            return WriteLinesAtomically(fileName_, lines);
        }
        // Tracks the last non-blank line, comments included, so the new key goes before trailing
        // blank lines. For [A], x=1, blank, [B], it is inserted at 2, ahead of the blank line.
        if (!Trim(lines[i]).empty())
            insertAt = i + 1;
    }
    lines.insert(lines.begin() + static_cast<long>(insertAt), entry);
    return WriteLinesAtomically(fileName_, lines);
}

bool IniFile::WriteInteger(const std::string &section, const std::string &key, int value)
{
    return WriteString(section, key, std::to_string(value));
}

bool IniFile::WriteBool(const std::string &section, const std::string &key, bool value)
{
    return WriteString(section, key, value ? "1" : "0");
}

bool IniFile::WriteTime(const std::string &section, const std::string &key, double value)
{
    return WriteString(section, key, FormatTimeOfDay(value));
}

bool IniFile::SectionExists(const std::string &section) const
{
    std::lock_guard<std::mutex> guard(FileLock());
    return FindSection(ReadLines(fileName_), section).first != std::string::npos;
}

bool IniFile::ValueExists(const std::string &section, const std::string &key) const
{
    // The section is read under the one lock taken inside ReadSectionValues.
    for (const auto &k : ReadSection(section))
        if (EqualNoCase(k, key))
            return true;
    return false;
}

std::vector<std::string> IniFile::ReadSection(const std::string &section) const
{
    std::vector<std::string> keys;
    for (auto &kv : ReadSectionValues(section))
        keys.push_back(kv.first);
    return keys;
}

std::vector<std::pair<std::string, std::string>> IniFile::ReadSectionValues(const std::string &section) const
{
    std::lock_guard<std::mutex> guard(FileLock());
    std::vector<std::pair<std::string, std::string>> values;
    const auto lines = ReadLines(fileName_);
    auto [b, e] = FindSection(lines, section);
    if (b == std::string::npos)
        return values;
    for (size_t i = b; i < e; ++i) {
        std::string k, v;
        if (IsKeyLine(lines[i], k, v))
            values.emplace_back(k, v);
    }
    return values;
}

bool IniFile::DeleteKey(const std::string &section, const std::string &key)
{
    std::lock_guard<std::mutex> guard(FileLock());
    auto lines = ReadLines(fileName_);
    auto [b, e] = FindSection(lines, section);
    // A missing section or key counts as success, and the file is not rewritten.
    if (b == std::string::npos)
        return true;
    for (size_t i = b; i < e; ++i) {
        std::string k, v;
        if (IsKeyLine(lines[i], k, v) && EqualNoCase(k, key)) {
            // Only the first matching line is removed.
            lines.erase(lines.begin() + static_cast<long>(i));
            return WriteLinesAtomically(fileName_, lines);
        }
    }
    return true;
}

bool IniFile::EraseSection(const std::string &section)
{
    std::lock_guard<std::mutex> guard(FileLock());
    auto lines = ReadLines(fileName_);
    auto [b, e] = FindSection(lines, section);
    if (b == std::string::npos)
        return true;
    // b - 1 is the header line, so the header and its lines up to the next header go. A later
    // repeated header with the same name stays.
    lines.erase(lines.begin() + static_cast<long>(b - 1), lines.begin() + static_cast<long>(e));
    return WriteLinesAtomically(fileName_, lines);
}
