#pragma once
// What the file-reader fuzz targets share: a failed check aborts (libFuzzer
// reports it as a crash), and inputs become files in a folder of their own.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

inline void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// A fresh folder for this process, ending in "/".
inline const std::string &FuzzFolder()
{
    static const std::string folder = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "orvane-fuzz-XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            std::abort();
        return tmpl + "/";
    }();
    return folder;
}

// Writes the input as a file of the folder; returns its path.
inline std::string WriteFuzzFile(const std::string &name, std::string_view bytes)
{
    const std::string path = FuzzFolder() + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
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
