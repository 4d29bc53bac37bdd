/*
 * Parses the server's ini text into a lower-cased map of sections to keys to values, read through
 * Read and ReadInteger. It also compares version texts by their runs of digits, and computes
 * upper-case hexadecimal MD5 digests of files and texts.
 */
#include "network/UpdateDescription.h"

#include "core/CommonU.h"
#include "core/TextLines.h"

#include <QCryptographicHash>
#include <QFile>

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

std::string Lower(std::string text)
{
    // The cast to unsigned char keeps tolower defined for bytes above 0x7f.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The runs of digits as numbers; a run too long for 64 bits keeps its last
// digits' worth, which is no version anyone writes.
std::vector<unsigned long long> Numbers(const std::string &text)
{
    std::vector<unsigned long long> numbers;
    bool inRun = false;
    for (unsigned char c : text) {
        if (std::isdigit(c)) {
            if (!inRun)
                numbers.push_back(0);
            numbers.back() = numbers.back() * 10 + (c - '0');
            inRun = true;
        } else {
            inRun = false;
        }
    }
    return numbers;
}

std::string HexOf(const QByteArray &digest) { return digest.toHex().toUpper().toStdString(); }

} // namespace

bool TUpdateDescription::IsDescription(const std::string &text) { return text.find("[bin]") != std::string::npos; }

TUpdateDescription::TUpdateDescription(const std::string &text)
{
    // Stays null until the first section header, so key lines before any header are ignored.
    std::map<std::string, std::string> *section = nullptr;
    for (const std::string &raw : SplitLines(text)) {
        const std::string line = Trim(raw);
        // "[ Bin ]" opens the section "bin".
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            section = &sections_[Lower(Trim(line.substr(1, line.size() - 2)))];
            continue;
        }
        const auto eq = line.find('=');
        // line[0] is safe to read because a found "=" means the line is not empty. Lines starting
        // with ";" are comments, even when they hold "=".
        if (!section || eq == std::string::npos || line[0] == ';')
            continue;
        // The line is split at its first "=", so "Url = a=b" gives the key "url" and the value
        // "a=b".
        section->emplace(Lower(Trim(line.substr(0, eq))), Trim(line.substr(eq + 1)));
    }
}

std::string TUpdateDescription::Read(const std::string &section, const std::string &key, const std::string &def) const
{
    const auto s = sections_.find(Lower(section));
    if (s == sections_.end())
        return def;
    const auto k = s->second.find(Lower(key));
    return k == s->second.end() ? def : k->second;
}

int TUpdateDescription::ReadInteger(const std::string &section, const std::string &key, int def) const
{
    int value = def;
    // A missing key reads as "", and def comes back whenever ParseInt rejects the text.
    return ParseInt(Read(section, key), value) ? value : def;
}

int ComparePackageVersions(const std::string &a, const std::string &b)
{
    const auto na = Numbers(a), nb = Numbers(b);
    if (na.empty() && nb.empty())
        return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    // "1.2" against "1.2.0" gives 0, since the missing number counts as 0. "v2" against "1.9"
    // gives 1, because 2 > 1.
    for (std::size_t i = 0; i < std::max(na.size(), nb.size()); ++i) {
        const unsigned long long x = i < na.size() ? na[i] : 0, y = i < nb.size() ? nb[i] : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

std::string FileMD5(const std::string &path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Md5);
    // Reads the file to its end through the device, and is false when that reading fails.
    if (!hash.addData(&file))
        return {};
    return HexOf(hash.result());
}

std::string TextMD5(const std::string &text)
{
    return HexOf(QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5));
}
