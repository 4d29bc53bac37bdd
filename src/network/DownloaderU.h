#pragma once
// The HTTP downloader: fetches into a stream, a file (skipped when the local
// copy is up to date) or a text. Every call blocks its thread until the
// transfer ends; Stop, from any thread, breaks a running transfer off and
// makes every later call fail at once.

#include "network/CurlSession.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QIODevice;

// Results of the file operations of both downloaders.
enum TDownloadResult : int { drFailed = 0, drDownloaded = 1, drUpToDate = 2 };

// Text downloads never keep more than this, whatever the caller's limit.
constexpr std::size_t MaxTextBytes = 1 << 20;
// Nor do downloads collected in memory before their file is written.
constexpr std::size_t MaxMemoryBytes = 64 << 20;

// An address with the options that may follow it.
struct TAddressOptions {
    std::string Address;
    // Request headers from "-headers": name (as recognised) -> value.
    std::map<std::string, std::string> Headers;
};
// Blank-separated tokens; a stretch in double quotes is one token without its
// quotes.
std::vector<std::string> SplitAddressTokens(const std::string &text);
TAddressOptions ParseAddressOptions(const std::string &text);
// The address's scheme and host with a trailing "/" (the whole address when
// no "/" follows the host): the default Referer of a text download.
std::string RefererOf(const std::string &address);

class THttpDownloader {
public:
    THttpDownloader();
    ~THttpDownloader();
    THttpDownloader(const THttpDownloader &) = delete;
    THttpDownloader &operator=(const THttpDownloader &) = delete;

    // GET into the stream (a QFileDevice or QBuffer): emptied first, at
    // position 0 afterwards.
    bool DownLoad(const std::string &address, QIODevice &stream);
    // The file at path, unless forced skipped when a HEAD request shows the
    // same size and a Last-Modified within a second of the file's time.
    int DownLoad2(const std::string &address, const std::string &path, bool force);
    // As DownLoad2, with the body collected in memory and the file written at
    // the end.
    int DownLoadM(const std::string &address, const std::string &path, bool force);
    // A GET of a text; with setReferer and no Referer set yet, the address's
    // scheme and host become the Referer. The text is empty on failure.
    bool DownLoad(const std::string &address, bool setReferer, std::string &text);
    void Stop();
    bool Stopped() const { return session_.Stopped(); }
    // Drops the connection after an error.
    void ResetIdHttp();
    // Bounds for every later transfer (text and memory downloads keep
    // their own caps as well).
    void SetLimits(const TDownloadLimits &limits) { limits_ = limits; }

private:
    struct TResponse;
    class TBusy;
    void ApplyOptions(const TAddressOptions &options);
    void PrepareRequest(const std::string &url, bool head);
    TResponse Head(const std::string &url);
    TResponse Get(const std::string &url, TBodySink &sink);
    bool UpToDate(const std::string &url, const std::string &path);
    int DownLoadFile(const std::string &address, const std::string &path, bool force, bool inMemory);
    bool GetInto(const std::string &url, QIODevice &stream);
    int Fail(const std::string &context, const std::exception &e);

    TCurlSession session_;
    std::map<std::string, std::string> headers_;
    std::unique_ptr<curl_slist, TSlistFree> requestHeaders_;
    TDownloadLimits limits_;
    bool freshConnection_ = false;
    std::atomic<int> busyCount_{0};
};

// Sets a file's times to a server's time (seconds since the epoch).
bool SetFileTimesFromServer(const std::string &path, long long serverTime);
// Creates the folder of path with every missing parent.
bool ForceFileFolder(const std::string &path);
// Deletes the file at path; a folder there is left alone.
void DeleteTargetFile(const std::string &path);
// Writes bytes to path through a temporary file renamed over it.
bool WriteWholeFile(const std::string &path, const std::string &bytes);
