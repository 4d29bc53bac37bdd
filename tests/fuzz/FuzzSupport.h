#pragma once
// What the file-reader fuzz targets share: a failed check aborts (libFuzzer
// reports it as a crash), and inputs become files in a folder of their own.
#include "core/GlobalUnit.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

inline void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// A fresh folder for this process, ending in "/", in memory where the
// system offers it (millions of small writes), removed when the run ends
// normally and left for a look after a crash. It is also the program
// folder, so whatever the code under test writes besides (its log) lands
// there and never beside the target.
inline const std::string &FuzzFolder()
{
    // Never destroyed: the handler that removes the folder runs after the
    // destructors of statics made before it.
    static const std::string *const folder = [] {
        const std::filesystem::path base =
            access("/dev/shm", W_OK) == 0 ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
        std::string made = (base / "orvane-fuzz-XXXXXX").string();
        if (!mkdtemp(made.data()))
            std::abort();
        made += '/';
        SetAppPath(made);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(FuzzFolder(), ec);
        });
        return new std::string(made);
    }();
    return *folder;
}

// Makes the file hold exactly these bytes; a scratch file that cannot be
// written would make every later check meaningless.
inline void WriteFileBytes(const std::string &path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    Require(!out.fail());
}

// Writes the input as a file of the folder; returns its path.
inline std::string WriteFuzzFile(const std::string &name, std::string_view bytes)
{
    const std::string path = FuzzFolder() + name;
    WriteFileBytes(path, bytes);
    return path;
}

// The whole of a file; empty when it cannot be read.
inline std::string ReadFileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The names between "[" and "]" of lines that open with "[": the sections a
// settings-style file may hold, as its author wrote them.
inline std::vector<std::string> BracketedNames(std::string_view text)
{
    std::vector<std::string> names;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find_first_of("\r\n", at), text.size());
        const std::string_view line = text.substr(at, end - at);
        const size_t close = line.find(']');
        if (!line.empty() && line.front() == '[' && close != std::string_view::npos)
            names.emplace_back(line.substr(1, close - 1));
        at = end + 1;
    }
    return names;
}
