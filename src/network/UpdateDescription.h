#pragma once
// The update server's description: an ini text (sections in brackets,
// key=value lines, names without regard to case) listing each package's
// version, address and MD5 digest, the site addresses, the bulletin and the
// advertisements. Also the version order of packages.

#include <map>
#include <string>

class TUpdateDescription {
public:
    // A text counts as a description only when it holds "[bin]".
    static bool IsDescription(const std::string &text);
    explicit TUpdateDescription(const std::string &text);

    // The value as written after "=", blanks trimmed; def when missing.
    std::string Read(const std::string &section, const std::string &key, const std::string &def = "") const;
    int ReadInteger(const std::string &section, const std::string &key, int def) const;

private:
    // lower-cased section -> lower-cased key -> value; the first of a
    // repeated key counts, as with the profile functions.
    std::map<std::string, std::map<std::string, std::string>> sections_;
};

// Package versions compared number by number ("2008.10.1" is newer than
// "2008.9.1", "2011-08-31" reads as 2011, 8, 31); a missing number counts as
// 0. Versions without any digit compare as text. Negative when a is older.
int ComparePackageVersions(const std::string &a, const std::string &b);

// The MD5 digest of the file as 32 upper-case hexadecimal digits; empty when
// the file cannot be read.
std::string FileMD5(const std::string &path);
// The same of a text.
std::string TextMD5(const std::string &text);
