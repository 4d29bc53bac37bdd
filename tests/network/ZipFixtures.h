#pragma once
// Zip packages made for the tests by Python's zipfile, which writes any entry
// name and kind as told (climbing names, links, devices).

#include <string>
#include <vector>

struct TZipEntry {
    std::string Kind; // file, exec, dir, symlink, chardev, blockdev
    std::string Name;
    std::string Data;   // a link's target for symlink
    long Repeat = 1;    // the data written this many times
};

// True when the package exists afterwards.
bool MakeZip(const std::string &path, const std::vector<TZipEntry> &entries);
