/*
 * Implements the HTTP downloader on top of one TCurlSession. Each public call parses the address
 * and its trailing options, and merges any -headers into the headers kept for later calls. It then
 * sets the easy handle up in PrepareRequest and runs a HEAD or a GET through Head or Get. Get
 * checks the bytes received against the final response's Content-Length, which OnHeader records
 * from the header lines. File downloads first compare size and Last-Modified through UpToDate,
 * then write through QSaveFile. Errors travel as exceptions and end at the public calls as a log
 * entry, a dropped connection and a false or drFailed result, while TBusy counts calls so the
 * destructor can wait for them.
 */
#include "network/DownloaderU.h"

#include "core/Funs.h"
#include "core/LogU.h"
#include "network/BodySinks.h"

#include <curl/curl.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QSaveFile>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

const char *const DefaultUserAgent =
    "Mozilla/5.0 (Windows NT 6.3; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/42.0.2311.135 Safari/537.36";
const char *const DefaultAccept = "text/html,application/xhtml+xml,application/xml;q=0.9,image/webp,*/*;q=0.8";
const char *const DefaultAcceptEncoding = "gzip,deflate,sdch";
const char *const DefaultAcceptLanguage = "en-us,en;q=0.8";
// Only these names are taken from a -headers option. Matching is case sensitive and needs the
// colon right after the name, so "referer: x" or "Referer : x" is skipped.
const char *const HeaderNames[] = {"Referer", "User-Agent", "Accept", "Accept-Language", "Accept-Encoding"};

constexpr long ConnectTimeoutMs = 5000;
// The read limit is enforced twice: in seconds by curl's low-speed check in PrepareRequest, and in
// milliseconds by the session's read timeout set in the constructor.
constexpr long ReadTimeoutSeconds = 5; // no byte for this long ends a transfer
constexpr long MaxRedirects = 10;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Any byte below 0x20 counts, tab included, as does 0x7f, so a URL or header value holding a tab
// is refused.
bool HasControlChars(const std::string &text)
{
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f)
            return true;
    return false;
}

// Only spaces and tabs are trimmed, and a string made of nothing else gives an empty one.
std::string TrimmedText(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Turns each literal backslash-r-backslash-n sequence into one newline, so a single quoted option
// can carry several header lines.
std::string ReplaceEscapedBreaks(std::string text)
{
    for (auto at = text.find("\\r\\n"); at != std::string::npos; at = text.find("\\r\\n", at + 1))
        text.replace(at, 4, "\n");
    return text;
}

void ApplyHeaderLines(const std::string &lines, std::map<std::string, std::string> &headers)
{
    std::size_t start = 0;
    // The comparison is <= so that the text after the last newline, even when empty, is still read
    // as one line.
    while (start <= lines.size()) {
        auto end = lines.find('\n', start);
        if (end == std::string::npos)
            end = lines.size();
        const std::string line = lines.substr(start, end - start);
        for (const char *name : HeaderNames) {
            const std::string prefix = std::string(name) + ":";
            if (line.rfind(prefix, 0) != 0)
                continue;
            const std::string value = TrimmedText(line.substr(prefix.size()));
            // A stray control byte would end up inside the request.
            if (!HasControlChars(value))
                headers[name] = value;
            break;
        }
        start = end + 1;
    }
}

// Accepts digits only and at most 18 of them, so std::stoll cannot go out of range, since every
// 18-digit number is below 2^63. A sign, a blank or empty text is refused.
bool ParseDecimal(const std::string &text, long long &value)
{
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::stoll(text);
    return true;
}

// What the headers of the last response (after redirects) said about its body.
struct THeaderState {
    // Stays -1 until a Content-Length with a valid value arrives.
    long long ContentLength = -1;
    bool Chunked = false;
};

std::string LowerCase(std::string text)
{
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Serves as curl's header callback: it gets one raw header line per call and returns n so the
// transfer goes on. A status line starts a fresh THeaderState, so only the final response counts,
// and lines without a colon, like the blank one ending the headers, are passed over. Example:
// "Content-Length: 42\r\n" gives name "content-length", value "42" and ContentLength 42.
size_t OnHeader(char *data, size_t size, size_t count, void *user)
{
    auto *state = static_cast<THeaderState *>(user);
    const size_t n = size * count;
    std::string line(data, n);
    if (line.rfind("HTTP/", 0) == 0) {
        *state = {}; // a new response (after a redirect or a 100 Continue)
        return n;
    }
    const auto colon = line.find(':');
    if (colon == std::string::npos)
        return n;
    const std::string name = LowerCase(TrimmedText(line.substr(0, colon)));
    std::string value = line.substr(colon + 1);
    // Strips the trailing CR and LF, which TrimmedText would keep.
    while (!value.empty() && IsBlank(value.back()))
        value.pop_back();
    value = TrimmedText(value);
    long long length = 0;
    if (name == "content-length" && ParseDecimal(value, length))
        state->ContentLength = length;
    else if (name == "transfer-encoding" && LowerCase(value).find("chunked") != std::string::npos)
        state->Chunked = true;
    return n;
}

// Only the first "%s" is replaced, and a pattern without one comes back unchanged.
std::string Context(const char *pattern, const std::string &address)
{
    std::string text = pattern;
    const auto at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, address);
    return text;
}

// A file is truncated and a buffer emptied, while any other device is only rewound.
void ClearStream(QIODevice &stream)
{
    if (auto *file = qobject_cast<QFileDevice *>(&stream))
        file->resize(0);
    else if (auto *buffer = qobject_cast<QBuffer *>(&stream))
        buffer->buffer().clear();
    stream.seek(0);
}

} // namespace

// Example: a "b c" d gives a, "b c" and d. A quote toggles quoting anywhere in a token and is
// dropped. A bare "" yields an empty token because it marks a token as started, and an unclosed
// quote runs to the end of the text.
std::vector<std::string> SplitAddressTokens(const std::string &text)
{
    std::vector<std::string> tokens;
    std::string token;
    bool quoted = false, inToken = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            inToken = true;
        } else if (IsBlank(c) && !quoted) {
            if (inToken)
                tokens.push_back(token);
            token.clear();
            inToken = false;
        } else {
            token += c;
            inToken = true;
        }
    }
    if (inToken)
        tokens.push_back(token);
    return tokens;
}

// The first token is the address. Each "-headers" followed by a token applies that token's lines,
// later ones overriding earlier ones, while a trailing "-headers" and any other token are ignored.
TAddressOptions ParseAddressOptions(const std::string &text)
{
    TAddressOptions options;
    const auto tokens = SplitAddressTokens(text);
    if (tokens.empty())
        return options;
    options.Address = tokens[0];
    for (std::size_t i = 1; i + 1 < tokens.size(); ++i)
        if (tokens[i] == "-headers")
            ApplyHeaderLines(ReplaceEscapedBreaks(tokens[i + 1]), options.Headers);
    return options;
}

std::string RefererOf(const std::string &address)
{
    // The "/" that ends the host: after "://" when there is one.
    const auto scheme = address.find("://");
    const auto hostStart = scheme == std::string::npos ? 0 : scheme + 3;
    const auto slash = address.find('/', hostStart);
    return slash == std::string::npos ? address : address.substr(0, slash + 1);
}

bool SetFileTimesFromServer(const std::string &path, long long serverTime)
{
    const TDateTime local = DateTimeFromTimeT(static_cast<std::time_t>(serverTime));
    return SetFileDateTimes(path, local, local, local);
}

bool ForceFileFolder(const std::string &path)
{
    return QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
}

void DeleteTargetFile(const std::string &path)
{
    QFile::remove(QString::fromStdString(path));
}

// QSaveFile writes to a temporary file and commit renames it over path. A short write cancels,
// leaving path as it was.
bool WriteWholeFile(const std::string &path, const std::string &bytes)
{
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// Head fills this from curl's reported length, and Get fills it from the Content-Length header.
struct THttpDownloader::TResponse {
    long long ContentLength = -1;
    long long LastModified = -1; // seconds since the epoch; -1 when absent or unreadable
};

// Counts a call inside the object, so that the destructor waits for it.
class THttpDownloader::TBusy {
public:
    explicit TBusy(std::atomic<int> &count) : count_(count) { ++count_; }
    ~TBusy() { --count_; }
    TBusy(const TBusy &) = delete;
    TBusy &operator=(const TBusy &) = delete;

private:
    std::atomic<int> &count_;
};

// Referer starts absent, while User-Agent, Accept, Accept-Encoding and Accept-Language start set,
// though -headers can later set them to empty values.
THttpDownloader::THttpDownloader()
    : headers_{{"User-Agent", DefaultUserAgent},
               {"Accept", DefaultAccept},
               {"Accept-Encoding", DefaultAcceptEncoding},
               {"Accept-Language", DefaultAcceptLanguage}}
{
    session_.SetReadTimeout(ReadTimeoutSeconds * 1000);
}

THttpDownloader::~THttpDownloader()
{
    Stop();
    // Stop comes first so that a transfer blocked on another thread ends. Then the destructor
    // polls every 10 ms until each counted call, Stop's own included, has left.
    while (busyCount_ > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void THttpDownloader::Stop()
{
    // Stop counts itself too, so the destructor cannot finish while another thread is still inside
    // Stop.
    TBusy busy(busyCount_);
    session_.Stop();
}

void THttpDownloader::ResetIdHttp()
{
    session_.Disconnect();
    // Makes only the next request open a new connection, since PrepareRequest clears the flag
    // again.
    freshConnection_ = true;
}

void THttpDownloader::ApplyOptions(const TAddressOptions &options)
{
    // Merges without clearing, so options given in one call stay for every later call until
    // overwritten.
    for (const auto &[name, value] : options.Headers)
        headers_[name] = value;
}

void THttpDownloader::PrepareRequest(const std::string &url, bool head)
{
    // The check runs before any option is set, so a bad address fails without touching the handle.
    if (url.empty() || HasControlChars(url))
        throw EDownloadError("Not an address: " + url);
    CURL *c = session_.Easy();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, MaxRedirects);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROXY, ""); // no proxy, whatever the environment says
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, ConnectTimeoutMs);
    // A rate below 1 byte per second for ReadTimeoutSeconds aborts the transfer.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, ReadTimeoutSeconds);
    // A value of 0 from limits_ means no total limit.
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, limits_.TotalTimeoutMs);
    // An HTTP status of 400 or more fails the transfer instead of delivering the error page as the
    // body.
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    // Asks curl to read Last-Modified, which Head and Get then fetch through CURLINFO_FILETIME_T.
    curl_easy_setopt(c, CURLOPT_FILETIME, 1L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, headers_["User-Agent"].c_str());
    const std::string &encoding = headers_["Accept-Encoding"];
    // curl inflates what it can (gzip, deflate) and fails on an encoding it
    // cannot undo, so a compressed body never passes for the plain one.
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, encoding.empty() ? nullptr : encoding.c_str());
    const auto referer = headers_.find("Referer");
    // Uses find rather than [] so that no empty Referer is created, and nullptr clears a Referer
    // left by an earlier request.
    curl_easy_setopt(c, CURLOPT_REFERER, referer == headers_.end() ? nullptr : referer->second.c_str());
    // The list must outlive the transfer, so requestHeaders_ owns it until the next request frees
    // it here and builds a new one.
    requestHeaders_.reset();
    curl_slist *list = nullptr;
    for (const char *name : {"Accept", "Accept-Language"})
        list = curl_slist_append(list, (std::string(name) + ": " + headers_[name]).c_str());
    // The body is read to the end of the connection and measured against its
    // Content-Length, so that a server lying about it is caught either way.
    list = curl_slist_append(list, "Connection: close");
    requestHeaders_.reset(list);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(c, CURLOPT_NOBODY, head ? 1L : 0L);
    // A handle last used for HEAD would otherwise stay in no-body mode, so HTTPGET switches it
    // back to GET.
    if (!head)
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    // For a GET, curl ignores the length and reads until the connection closes, and Get then
    // compares the count itself. A HEAD keeps the length so curl does not wait for a body.
    curl_easy_setopt(c, CURLOPT_IGNORE_CONTENT_LENGTH, head ? 0L : 1L);
    // The flag is one-shot: it applies to this request only, after a ResetIdHttp.
    curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, freshConnection_ ? 1L : 0L);
    freshConnection_ = false;
}

// A HEAD whose sink never gets a body. curl reports -1 for a length or time the response did not
// give, and that -1 passes into TResponse unchanged.
THttpDownloader::TResponse THttpDownloader::Head(const std::string &url)
{
    PrepareRequest(url, true);
    THeaderState state;
    CURL *c = session_.Easy();
    // state lives on this call's stack, so each Head and Get points HEADERDATA at its own state
    // before Perform.
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &state);
    TBodySink none;
    SetBodySink(c, none);
    session_.Perform(&none);
    TResponse response;
    curl_off_t value = -1;
    if (curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &value) == CURLE_OK)
        response.ContentLength = value;
    if (curl_easy_getinfo(c, CURLINFO_FILETIME_T, &value) == CURLE_OK)
        response.LastModified = value;
    return response;
}

THttpDownloader::TResponse THttpDownloader::Get(const std::string &url, TBodySink &sink)
{
    PrepareRequest(url, false);
    THeaderState state;
    CURL *c = session_.Easy();
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &state);
    SetBodySink(c, sink);
    session_.Perform(&sink);
    curl_off_t received = 0;
    curl_easy_getinfo(c, CURLINFO_SIZE_DOWNLOAD_T, &received); // as sent, before inflating
    // A mismatch is only caught when a length was sent without chunked encoding. For example,
    // Content-Length 1000 with 900 bytes received throws. When Perform throws first (stop,
    // timeout, HTTP error or sink refusal), this check is never reached.
    if (state.ContentLength >= 0 && !state.Chunked && received != state.ContentLength)
        throw EDownloadError("The body has " + std::to_string(received) + " bytes, its Content-Length says " +
                             std::to_string(state.ContentLength));
    TResponse response;
    response.ContentLength = state.ContentLength;
    curl_off_t time = -1;
    if (curl_easy_getinfo(c, CURLINFO_FILETIME_T, &time) == CURLE_OK)
        response.LastModified = time;
    return response;
}

// Returns false when the local size is negative or differs, or when the server gave no time.
// Otherwise the times must agree within a second: a file at 1000500 ms against Last-Modified 1000
// s (1000000 ms) differs by 500 ms and is up to date. An error from the HEAD reaches the caller as
// an exception.
bool THttpDownloader::UpToDate(const std::string &url, const std::string &path)
{
    const std::int64_t localSize = FileSizeByName(path);
    const TResponse head = Head(url);
    if (localSize < 0 || head.ContentLength != localSize || head.LastModified < 0)
        return false;
    const qint64 localMs = QFileInfo(QString::fromStdString(path)).lastModified().toMSecsSinceEpoch();
    return std::llabs(localMs - head.LastModified * 1000) <= 1000;
}

// Returns true whenever it returns at all, because every failure arrives as an exception from Get.
bool THttpDownloader::GetInto(const std::string &url, QIODevice &stream)
{
    ClearStream(stream);
    TBodySink sink = DeviceSink(stream, limits_.MaxBytes);
    Get(url, sink);
    stream.seek(0);
    return true;
}

// Logs, drops the connection so the next request starts fresh, and returns drFailed for the
// callers that return an int.
int THttpDownloader::Fail(const std::string &context, const std::exception &e)
{
    LogException(context, e);
    ResetIdHttp();
    return drFailed;
}

bool THttpDownloader::DownLoad(const std::string &address, QIODevice &stream)
{
    // The call is counted before Stopped is checked, so the destructor waits for it. A stopped
    // downloader or an empty address returns at once without logging.
    TBusy busy(busyCount_);
    if (Stopped() || address.empty())
        return false;
    try {
        const TAddressOptions options = ParseAddressOptions(address);
        ApplyOptions(options);
        return GetInto(options.Address, stream);
    } catch (const std::exception &e) {
        Fail(Context("THttpDownloader.DownLoad(%s), Reset!!!", address), e);
        return false;
    }
}

int THttpDownloader::DownLoadFile(const std::string &address, const std::string &path, bool force, bool inMemory)
{
    TBusy busy(busyCount_);
    if (Stopped() || address.empty())
        return drFailed;
    const std::string context =
        Context(inMemory ? "THttpDownloader.DownLoadM(%s), Reset!!!" : "THttpDownloader.DownLoad2(%s), Reset!!!", address);
    std::string url;
    try {
        const TAddressOptions options = ParseAddressOptions(address);
        ApplyOptions(options);
        url = options.Address;
        // Options are applied before this check so that the HEAD carries the same headers as the
        // GET.
        if (!force && UpToDate(url, path))
            return drUpToDate;
    } catch (const std::exception &e) {
        return Fail(context, e);
    }
    // Runs before QSaveFile opens so the target's folder exists; its result is not checked.
    ForceFileFolder(path);
    TResponse response;
    try {
        std::string body;
        // Straight to disk, the body goes to a temporary file beside the
        // target, renamed over it once complete: the path never holds a
        // partial file. Unless committed it is discarded.
        QSaveFile file(QString::fromStdString(path));
        // In memory mode the QSaveFile is never opened and, left uncommitted, writes nothing.
        if (!inMemory && !file.open(QIODevice::WriteOnly))
            throw EDownloadError("Cannot create " + path);
        // Memory downloads are capped at MaxMemoryBytes even with no caller limit, while file
        // downloads are bounded only by the caller's limit.
        TBodySink sink = inMemory ? MemorySink(body, EffectiveLimit(limits_.MaxBytes, MaxMemoryBytes))
                                  : DeviceSink(file, limits_.MaxBytes);
        response = Get(url, sink);
        if (!(inMemory ? WriteWholeFile(path, body) : file.commit()))
            throw EDownloadError("Cannot write " + path);
    } catch (const std::exception &e) {
        // Removes whatever is at path after any failure in this block, including a copy that was
        // there before.
        DeleteTargetFile(path);
        return Fail(context, e);
    }
    // Stamping the server's time lets a later UpToDate compare equal, and a failed stamp still
    // counts as downloaded.
    if (response.LastModified >= 0)
        SetFileTimesFromServer(path, response.LastModified);
    return drDownloaded;
}

int THttpDownloader::DownLoad2(const std::string &address, const std::string &path, bool force)
{
    return DownLoadFile(address, path, force, false);
}

int THttpDownloader::DownLoadM(const std::string &address, const std::string &path, bool force)
{
    return DownLoadFile(address, path, force, true);
}

bool THttpDownloader::DownLoad(const std::string &address, bool setReferer, std::string &text)
{
    TBusy busy(busyCount_);
    text.clear();
    if (Stopped() || address.empty())
        return false;
    try {
        const TAddressOptions options = ParseAddressOptions(address);
        ApplyOptions(options);
        // A Referer is only set when none exists yet. Because headers_ persists, one set by an
        // earlier call or option stays.
        if (setReferer && headers_.find("Referer") == headers_.end())
            headers_["Referer"] = RefererOf(options.Address);
        std::string body;
        // The body is capped at MaxTextBytes (1 MiB) unless the caller's limit is smaller.
        TBodySink sink = MemorySink(body, EffectiveLimit(limits_.MaxBytes, MaxTextBytes));
        Get(options.Address, sink);
        // text only receives the body after Get has passed every check, so on failure it stays as
        // cleared above.
        text = std::move(body);
        return true;
    } catch (const std::exception &e) {
        Fail(Context("THttpDownloader.DownLoad(%s, TextList), Reset!!!", address), e);
        return false;
    }
}
