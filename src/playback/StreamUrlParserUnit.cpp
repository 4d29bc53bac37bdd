/*
 * Decides which player kind an address needs. ClassifyStreamAddress first resolves the "cf=" key
 * form through a fetch callback; the one-argument overload fetches with DownloadText. It then
 * tests a normalized copy by scheme prefix, then by stream markers anywhere in the text, and
 * finally by the extension after the last dot against the extension lists. Only the key form
 * changes the caller's address.
 */
#include "playback/StreamUrlParserUnit.h"

#include "network/DownloaderUnit.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr const char *TokenDelimiters = "\t\n\r \"'";

bool StartsWith(const std::string &text, const char *prefix)
{
    // rfind starting at position 0 can match only at the start.
    return text.rfind(prefix, 0) == 0;
}

bool Contains(const std::string &text, const char *part)
{
    return text.find(part) != std::string::npos;
}

// Trimmed of blanks and control characters, ASCII letters lower-cased.
std::string Normalized(const std::string &address)
{
    // Every byte at or below space counts as blank. Casting to unsigned char keeps bytes above 127
    // from counting as blank.
    const auto isBlank = [](unsigned char c) { return c <= ' '; };
    auto first = std::find_if_not(address.begin(), address.end(), isBlank);
    auto last = std::find_if_not(address.rbegin(), address.rend(), isBlank).base();
    // An all-blank address makes last meet or come before first, which gives an empty copy.
    std::string copy(first, first < last ? last : first);
    for (char &c : copy)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return copy;
}

// Removes "&cf=KEY" / "?cf=KEY" and, when the fetched page names a stream
// address holding the key, puts that address in its place.
void ResolveKeyForm(std::string &address, const TFetchText &fetch)
{
    auto marker = address.find("&cf=");
    if (marker == std::string::npos)
        marker = address.find("?cf=");
    if (marker == std::string::npos)
        return;
    const auto keyStart = marker + 4;
    // The key's first character may be anything; a blank after it ends it.
    auto keyEnd = keyStart < address.size() ? address.find(' ', keyStart + 1) : std::string::npos;
    if (keyEnd == std::string::npos)
        keyEnd = address.size();
    const std::string key = address.substr(keyStart, keyEnd - keyStart);
    address.erase(marker, keyEnd - marker);
    // Without a key every page would "contain" it at its start.
    if (key.empty())
        return;
    const std::string page = fetch(address);
    if (page.empty())
        return;
    const std::string token = TokenAroundKey(page, key);
    // Only a token with a colon replaces the address. A plain word holding the key leaves the
    // stripped address in place.
    if (token.find(':') != std::string::npos)
        address = token;
}

} // namespace

std::string TokenAroundKey(const std::string &text, const std::string &key)
{
    const auto at = text.find(key);
    if (at == std::string::npos)
        return {};
    const auto before = text.find_last_of(TokenDelimiters, at);
    const auto start = before == std::string::npos ? 0 : before + 1;
    auto end = text.find_first_of(TokenDelimiters, at + key.size());
    if (end == std::string::npos)
        end = text.size();
    return start <= end ? text.substr(start, end - start) : std::string();
}

char ClassifyStreamAddress(std::string &address)
{
    return ClassifyStreamAddress(address, [](const std::string &page) { return DownloadText(page); });
}

char ClassifyStreamAddress(std::string &address, const TFetchText &fetch)
{
    ResolveKeyForm(address, fetch);
    const std::string copy = Normalized(address);
    if (StartsWith(copy, "rtsp:") || StartsWith(copy, "pnm:"))
        return pkReal;
    if (StartsWith(copy, "mms:") || StartsWith(copy, "mmst:"))
        return pkWindowsMedia;
    // "m3u8" has no leading dot, so it matches anywhere in the address.
    if (StartsWith(copy, "rtmp:") || Contains(copy, ".flv") || Contains(copy, ".f4m") || Contains(copy, "m3u8"))
        return pkFlash;
    // "/" is no separator here: "host.com/live" has the extension ".com/live".
    const auto last = copy.find_last_of(".\\:");
    if (last == std::string::npos || copy[last] != '.')
        return pkAuto;
    // The extension with a dot after it is looked up as text in the lists, so "a.wma" searches for
    // ".wma.". The Windows Media list is searched before the Real list.
    const std::string extension = copy.substr(last) + ".";
    if (std::string_view(WindowsMediaExtensions).find(extension) != std::string_view::npos)
        return pkWindowsMedia;
    if (std::string_view(RealExtensions).find(extension) != std::string_view::npos)
        return pkReal;
    return pkAuto;
}
