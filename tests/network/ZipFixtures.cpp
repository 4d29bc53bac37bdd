/*
 * MakeZip writes each entry as a line of kind, hex name, hex data and repeat count to a listing
 * beside the package path, runs the Python maker on it, deletes the listing, and reports whether
 * the package now exists.
 */
#include "ZipFixtures.h"

#include "TestSupport.h"

#include <cstdio>

namespace {

std::string Hex(const std::string &bytes)
{
    // "-" stands for empty bytes, so every listing line keeps four fields split by spaces.
    if (bytes.empty())
        return "-";
    std::string hex;
    char two[3];
    for (unsigned char c : bytes) {
        std::snprintf(two, sizeof two, "%02x", c);
        hex += two;
    }
    return hex;
}

} // namespace

bool MakeZip(const std::string &path, const std::vector<TZipEntry> &entries)
{
    std::string listing;
    for (const TZipEntry &e : entries)
        listing += e.Kind + " " + Hex(e.Name) + " " + Hex(e.Data) + " " + std::to_string(e.Repeat) + "\n";
    const std::string listingFile = path + ".entries";
    WriteFileBytes(listingFile, listing);
    RunCommand("/usr/bin/python3 " ORVANE_SOURCE_DIR "/tests/network/peers/make_zip.py '" + listingFile + "' '" + path +
               "' 2>&1");
    std::remove(listingFile.c_str());
    return FileExists(path);
}
