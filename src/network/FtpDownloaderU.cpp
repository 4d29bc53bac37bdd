#include "network/FtpDownloaderU.h"

#include "core/Funs.h"
#include "core/LogU.h"
#include "network/BodySinks.h"
#include "network/DownloaderU.h"

#include <curl/curl.h>

#include <QFileInfo>
#include <QSaveFile>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace {

constexpr long ConnectTimeoutMs = 20000;
constexpr long ReadTimeoutSeconds = 5;
constexpr long long SameTimeSeconds = 60; // FTP listings often show minutes only

// True for any byte below 0x20 or for DEL, so no CR or LF from an address can reach the FTP
// command lines curl sends.
bool HasControlChars(const std::string &text)
{
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f)
            return true;
    return false;
}

bool StartsWithFtp(const std::string &address)
{
    if (address.size() < 6)
        return false;
    std::string scheme = address.substr(0, 6);
    for (char &c : scheme)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return scheme == "ftp://";
}

// Returns 21 for anything that is not 1 to 5 digits naming a port in 1..65535, so stoi never sees
// a value that could overflow. For example, "2121" gives 2121, while "70000", "" and "21a" all
// give 21.
int PortOrDefault(const std::string &text)
{
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return 21;
    const int port = std::stoi(text);
    return port >= 1 && port <= 65535 ? port : 21;
}

// Every byte but the unreserved ones percent-encoded, so that curl sends the
// path's names to the server exactly as written.
std::string EscapedPath(CURL *easy, const std::string &path)
{
    std::string escaped;
    std::size_t start = 0;
    // Escapes each "/"-separated part on its own and keeps the slashes, so "pub/my file.zip"
    // becomes "pub/my%20file.zip". With "<=", an empty path or a trailing "/" still yields one
    // final empty part.
    while (start <= path.size()) {
        auto end = path.find('/', start);
        const bool last = end == std::string::npos;
        if (last)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        if (char *e = curl_easy_escape(easy, part.c_str(), static_cast<int>(part.size()))) {
            escaped += e;
            curl_free(e);
        }
        if (last)
            break;
        escaped += '/';
        start = end + 1;
    }
    return escaped;
}

// Returning the full byte count tells curl the server replies were consumed. Any other count would
// make curl abort the transfer.
size_t IgnoreHeader(char *, size_t size, size_t count, void *) { return size * count; }

// Replaces the first "%s" in the pattern with the address, with its password masked by
// FtpAddressForLog.
std::string Context(const char *pattern, const std::string &address)
{
    std::string text = pattern;
    text.replace(text.find("%s"), 2, FtpAddressForLog(address));
    return text;
}

// A missing file yields the current time, not 0.
long long LocalFileTime(const std::string &path)
{
    const QFileInfo info(QString::fromStdString(path));
    return info.exists() ? info.lastModified().toSecsSinceEpoch() : static_cast<long long>(std::time(nullptr));
}

} // namespace

bool ParseFtpAddress(const std::string &address, TFtpAddress &parts)
{
    if (!StartsWithFtp(address) || HasControlChars(address))
        return false;
    const std::string rest = address.substr(6);
    const auto slash = rest.find('/');
    if (slash == std::string::npos)
        return false;
    std::string authority = rest.substr(0, slash);
    const std::string path = rest.substr(slash + 1);
    TFtpAddress result;
    // Uses the last "@", so a user part holding "@" stays whole: in "a@b:pw@host", the name is
    // "a@b" and the password is "pw".
    const auto at = authority.rfind('@');
    if (at != std::string::npos) {
        const std::string user = authority.substr(0, at);
        const auto colon = user.find(':');
        const std::string name = user.substr(0, colon);
        if (!name.empty())
            result.User = name;
        if (colon != std::string::npos)
            result.Password = user.substr(colon + 1);
        authority.erase(0, at + 1);
    }
    const auto colon = authority.find(':');
    result.Host = authority.substr(0, colon);
    if (colon != std::string::npos)
        result.Port = PortOrDefault(authority.substr(colon + 1));
    const auto lastSlash = path.rfind('/');
    result.Directory = lastSlash == std::string::npos ? std::string() : path.substr(0, lastSlash + 1);
    result.FileName = path.substr(lastSlash == std::string::npos ? 0 : lastSlash + 1);
    // Without a file name the server would answer with a directory listing.
    if (result.Host.empty() || result.FileName.empty())
        return false;
    parts = result;
    return true;
}

std::string FtpAddressForLog(const std::string &address)
{
    if (!StartsWithFtp(address))
        return address;
    const auto slash = address.find('/', 6);
    const auto at = address.rfind('@', slash == std::string::npos ? std::string::npos : slash);
    if (at == std::string::npos || at < 6)
        return address;
    const auto colon = address.find(':', 6);
    if (colon == std::string::npos || colon > at)
        return address;
    return address.substr(0, colon + 1) + "***" + address.substr(at);
}

// Counts a call as running for its whole scope, including exits by exception.
class TFtpDownloader::TBusy {
public:
    explicit TBusy(std::atomic<int> &count) : count_(count) { ++count_; }
    ~TBusy() { --count_; }
    TBusy(const TBusy &) = delete;
    TBusy &operator=(const TBusy &) = delete;

private:
    std::atomic<int> &count_;
};

TFtpDownloader::TFtpDownloader() = default;

// Breaks off any running transfer, then polls every 10 ms until no public call is still inside, so
// none of them touches a destroyed session_.
TFtpDownloader::~TFtpDownloader()
{
    Stop();
    while (busyCount_ > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void TFtpDownloader::Stop()
{
    // Stop also counts as busy, so a Stop made from another thread keeps the destructor waiting
    // until it returns.
    TBusy busy(busyCount_);
    session_.Stop();
}

void TFtpDownloader::ResetIdHttp() { session_.Disconnect(); }

int TFtpDownloader::Fail(const std::string &context, const std::exception &e)
{
    LogException(context, e);
    ResetIdHttp();
    return drFailed;
}

// Builds the URL again from the parsed parts, with the path escaped and the port always given. The
// user and password therefore go to curl as options, never inside the URL.
void TFtpDownloader::Prepare(const TFtpAddress &parts, bool headerOnly)
{
    CURL *c = session_.Easy();
    const std::string url = "ftp://" + parts.Host + ":" + std::to_string(parts.Port) + "/" +
                            EscapedPath(c, parts.Directory + parts.FileName);
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(c, CURLOPT_USERNAME, parts.User.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, parts.Password.c_str());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // An empty proxy string makes curl use no proxy at all, including one named in the
    // environment.
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, ConnectTimeoutMs);
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, ReadTimeoutSeconds);
    // A transfer that moves less than 1 byte per second for ReadTimeoutSeconds is aborted, which
    // catches stalls the total timeout would take long to notice.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, ReadTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, limits_.TotalTimeoutMs);
    // One CWD into the address's directory, then SIZE, MDTM and RETR by name.
    curl_easy_setopt(c, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, 0L);
    // Asks curl for the remote modification time, read later through CURLINFO_FILETIME_T; curl
    // reports -1 when the server gives none.
    curl_easy_setopt(c, CURLOPT_FILETIME, 1L);
    curl_easy_setopt(c, CURLOPT_NOBODY, headerOnly ? 1L : 0L);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, IgnoreHeader);
}

// Returns drFailed for an address that does not parse, drUpToDate when the header pass matches the
// local copy, and drDownloaded otherwise. On drDownloaded, copy.Time holds the time to stamp on
// the file.
int TFtpDownloader::Transfer(const std::string &address, TBodySink &sink, TLocalCopy &copy)
{
    TFtpAddress parts;
    if (!ParseFtpAddress(address, parts))
        return drFailed;
    // Each operation logs in on a connection of its own and leaves none behind.
    session_.Disconnect();
    // Disconnects on every way out of Transfer, exceptions included.
    struct TDisconnect {
        TCurlSession &session;
        ~TDisconnect() { session.Disconnect(); }
    } disconnect{session_};
    CURL *c = session_.Easy();
    long long remoteTime = -1;
    // A copy time of 0 means forced, so only a non-forced call pays for the extra header-only
    // login.
    if (copy.Time > 0) {
        Prepare(parts, true);
        TBodySink none;
        SetBodySink(c, none);
        session_.Perform(&none);
        curl_off_t size = -1, time = -1;
        curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
        curl_easy_getinfo(c, CURLINFO_FILETIME_T, &time);
        remoteTime = time >= 0 ? time : static_cast<long long>(std::time(nullptr));
        // Needs an equal size and times no more than 60 s apart. A local copy of 1000 bytes at T
        // against a remote one of 1000 bytes at T+30 gives drUpToDate; at T+90 the file is fetched
        // again.
        if (size == copy.Size && std::llabs(remoteTime - copy.Time) <= SameTimeSeconds)
            return drUpToDate;
    }
    Prepare(parts, false);
    SetBodySink(c, sink);
    session_.Perform(&sink);
    curl_off_t time = -1;
    curl_easy_getinfo(c, CURLINFO_FILETIME_T, &time);
    // The server's time when it tells one, so that the next check finds the
    // copy up to date.
    copy.Time = time >= 0 ? time : remoteTime >= 0 ? remoteTime : static_cast<long long>(std::time(nullptr));
    return drDownloaded;
}

// Holds busy for the whole call, and refuses at once once Stop has run. Only the first token of
// the address is fetched.
int TFtpDownloader::DownLoadFile(const std::string &address, const std::string &path, bool force, bool inMemory)
{
    TBusy busy(busyCount_);
    if (Stopped() || address.empty())
        return drFailed;
    const auto tokens = SplitAddressTokens(address);
    const std::string url = tokens.empty() ? std::string() : tokens[0];
    TLocalCopy copy;
    // Forced calls leave copy at Size -1 and Time 0, which skips the header pass in Transfer.
    if (!force) {
        copy.Size = FileSizeByName(path);
        copy.Time = LocalFileTime(path);
    }
    ForceFileFolder(path);
    int result = drFailed;
    try {
        std::string body;
        // A temporary file beside the target, renamed over it once complete.
        QSaveFile file(QString::fromStdString(path));
        if (!inMemory && !file.open(QIODevice::WriteOnly))
            throw EDownloadError("Cannot create " + path);
        // In memory, the body is capped by both the configured limit and MaxMemoryBytes, and it
        // reaches the disk only after a complete transfer.
        TBodySink sink = inMemory ? MemorySink(body, EffectiveLimit(limits_.MaxBytes, MaxMemoryBytes))
                                  : DeviceSink(file, limits_.MaxBytes);
        result = Transfer(url, sink, copy);
        // Discards the temporary file, so that drUpToDate leaves the existing target untouched.
        if (result != drDownloaded)
            file.cancelWriting();
        else if (!(inMemory ? WriteWholeFile(path, body) : file.commit()))
            throw EDownloadError("Cannot write " + path);
    } catch (const std::exception &e) {
        // An exception deletes the target and disconnects the session through Fail.
        DeleteTargetFile(path);
        return Fail(Context("TFtpDownloader.DownLoad2(%s), Reset!!!", address), e);
    }
    // A plain failure also removes the target, while drUpToDate keeps it.
    if (result == drFailed)
        DeleteTargetFile(path);
    // Stamps the server's time, so that the next non-forced call compares like with like.
    if (result == drDownloaded)
        SetFileTimesFromServer(path, copy.Time);
    return result;
}

int TFtpDownloader::DownLoad2(const std::string &address, const std::string &path, bool force)
{
    return DownLoadFile(address, path, force, false);
}

int TFtpDownloader::DownLoadM(const std::string &address, const std::string &path, bool force)
{
    return DownLoadFile(address, path, force, true);
}

// Clears text first, so it stays empty on every failure path, including a refusal after Stop.
bool TFtpDownloader::DownLoad(const std::string &address, std::string &text)
{
    TBusy busy(busyCount_);
    text.clear();
    if (Stopped() || address.empty())
        return false;
    try {
        const auto tokens = SplitAddressTokens(address);
        std::string body;
        TBodySink sink = MemorySink(body, EffectiveLimit(limits_.MaxBytes, MaxTextBytes));
        // A default TLocalCopy has Time 0, which makes the transfer forced.
        TLocalCopy forced;
        if (tokens.empty() || Transfer(tokens[0], sink, forced) != drDownloaded)
            return false;
        text = std::move(body);
        return true;
    } catch (const std::exception &e) {
        Fail(Context("TFtpDownloader.DownLoad(%s, TextList), Reset!!!", address), e);
        return false;
    }
}
