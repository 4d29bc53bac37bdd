// Fuzzes the classification of a stream address with the key form: the
// input's first line is the address, the rest the page its key form fetches.
// Checks besides the sanitizers: the kind is one the classification gives;
// only an address with a key marker fetches a page, and it becomes either
// the address without marker and key or a token of the page holding the key;
// a token found around a key holds it and no delimiter.
#include "playback/StreamUrlParserUnit.h"

#include "FuzzSupport.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string in(reinterpret_cast<const char *>(data), size);
    const size_t newline = in.find('\n');
    const std::string original = in.substr(0, newline);
    const std::string page = newline == std::string::npos ? std::string() : in.substr(newline + 1);

    std::string address = original;
    int fetches = 0;
    std::string fetched;
    const char kind = ClassifyStreamAddress(address, [&](const std::string &at) {
        ++fetches;
        fetched = at;
        return page;
    });
    Require(kind == pkAuto || kind == pkReal || kind == pkWindowsMedia || kind == pkFlash);
    const bool marked = original.find("&cf=") != std::string::npos || original.find("?cf=") != std::string::npos;
    Require(fetches <= (marked ? 1 : 0));
    if (!marked)
        Require(address == original);
    if (fetches == 1)
        Require(address == fetched || (address.find(':') != std::string::npos && page.find(address) != std::string::npos));

    for (const std::string &key : {original, page.substr(0, 3), std::string("cf"), std::string(":")}) {
        const std::string token = TokenAroundKey(page, key);
        if (!token.empty() && key.find_first_of("\t\n\r \"'") == std::string::npos) {
            Require(token.find(key) != std::string::npos);
            Require(token.find_first_of("\t\n\r \"'") == std::string::npos);
        }
    }
    return 0;
}
