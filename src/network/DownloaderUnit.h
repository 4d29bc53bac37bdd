#pragma once
// The downloader the program's workers use: hands each request to an HTTP or
// an FTP downloader by the address's scheme, each made on first use. Stop,
// from any thread, stops both, also one made after it.

#include "network/CurlSession.h"

#include <memory>
#include <mutex>
#include <string>

class THttpDownloader;
class TFtpDownloader;

class TDownloader {
public:
    TDownloader();
    ~TDownloader();
    TDownloader(const TDownloader &) = delete;
    TDownloader &operator=(const TDownloader &) = delete;

    // Results as THttpDownloader's and TFtpDownloader's.
    int DownLoad2(const std::string &address, const std::string &path, bool force);
    int DownLoadM(const std::string &address, const std::string &path, bool force);
    // setReferer matters for HTTP only.
    bool DownLoad(const std::string &address, bool setReferer, std::string &text);
    void Stop();
    void SetLimits(const TDownloadLimits &limits);

private:
    THttpDownloader &Http();
    TFtpDownloader &Ftp();

    std::mutex mutex_; // Stop against the first use of either downloader
    bool stopped_ = false;
    TDownloadLimits limits_;
    std::unique_ptr<THttpDownloader> http_;
    std::unique_ptr<TFtpDownloader> ftp_;
};

// True when the address (its first token) is an ftp:// address.
bool IsFtpAddress(const std::string &address);

// Limits of a one-shot text download: a page, not a package.
struct TTextLimits : TDownloadLimits {
    TTextLimits() { MaxBytes = 1 << 20; TotalTimeoutMs = 10000; }
};
// One text download by a downloader of its own: the body at the address
// (http, https or ftp), empty on any failure.
std::string DownloadText(const std::string &address, bool setReferer = false, const TDownloadLimits &limits = TTextLimits());
