#pragma once
// Unpacking the update server's zip packages. Every entry is checked before
// anything is written: only plain files and folders, with relative paths that
// stay inside the target folder, and a cap on the unpacked size, so a package
// can neither write outside its folder nor fill the disk. The package is
// unpacked into a scratch folder inside the target first and moved into place
// only when all of it unpacked, so a bad package leaves the target as it was.

#include <cstdint>
#include <string>
#include <vector>

struct TUnZipLimits {
    // A package that unpacks to more than this is refused (a zip bomb).
    std::uint64_t MaxUnpackedBytes = std::uint64_t{512} << 20;
    std::uint64_t MaxEntries = 20000;
};

struct TUnZipResult {
    bool Ok = false;
    // The unpacked entries relative to the target, in package order; folders
    // end in "/". Empty when the package was refused.
    std::vector<std::string> Entries;
    // Why the package was refused; empty when it unpacked.
    std::string Error;
};

// Unpacks the zip file into the folder (made when missing), replacing files
// of the same names.
TUnZipResult UnZipFile(const std::string &zipFile, const std::string &folder, const TUnZipLimits &limits = {});

// The entry name as a safe relative path ("\" read as "/", "./" parts
// dropped); empty when the name is absolute, names a drive, climbs with ".."
// or is empty.
std::string SafeEntryPath(const std::string &name);
