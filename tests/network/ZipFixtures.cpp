#include "ZipFixtures.h"

#include "TestSupport.h"

#include <cstdio>

namespace {

std::string Hex(const std::string &bytes)
{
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
    std::string spec;
    for (const TZipEntry &e : entries)
        spec += e.Kind + " " + Hex(e.Name) + " " + Hex(e.Data) + " " + std::to_string(e.Repeat) + "\n";
    const std::string specFile = path + ".spec";
    WriteFileBytes(specFile, spec);
    RunCommand("/usr/bin/python3 " ORVANE_SOURCE_DIR "/tests/network/peers/make_zip.py '" + specFile + "' '" + path +
               "' 2>&1");
    std::remove(specFile.c_str());
    return FileExists(path);
}
