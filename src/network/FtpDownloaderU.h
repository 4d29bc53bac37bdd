#pragma once
// The FTP downloader: fetches a file (skipped when the local copy has the
// remote size and a time within a minute of the remote one) or a text. Each
// operation logs in afresh and disconnects at its end. Stop, from any thread,
// breaks a running transfer off and makes every later call fail at once.

#include "network/CurlSession.h"

#include <atomic>
#include <string>

// The parts of "ftp://[user[:password]@]host[:port]/path".
struct TFtpAddress {
    std::string User = "anonymous";
    std::string Password;
    std::string Host;
    int Port = 21;
    std::string Directory; // up to and including the last "/" of the path
    std::string FileName;
};
// False for an address not beginning with "ftp://" (any case), without a
// "/" after the host, or holding control characters.
bool ParseFtpAddress(const std::string &address, TFtpAddress &parts);

class TFtpDownloader {
public:
    TFtpDownloader();
    ~TFtpDownloader();
    TFtpDownloader(const TFtpDownloader &) = delete;
    TFtpDownloader &operator=(const TFtpDownloader &) = delete;

    int DownLoad2(const std::string &address, const std::string &path, bool force);
    int DownLoadM(const std::string &address, const std::string &path, bool force);
    // A forced transfer of a text; empty on failure.
    bool DownLoad(const std::string &address, std::string &text);
    void Stop();
    bool Stopped() const { return session_.Stopped(); }
    void ResetIdHttp();
    void SetLimits(const TDownloadLimits &limits) { limits_ = limits; }

private:
    class TBusy;
    struct TLocalCopy {
        long long Size = -1;
        long long Time = 0; // seconds since the epoch; 0 when forced
    };
    int Transfer(const std::string &address, TBodySink &sink, TLocalCopy &copy);
    void Prepare(const TFtpAddress &parts, bool headerOnly);
    int DownLoadFile(const std::string &address, const std::string &path, bool force, bool inMemory);
    int Fail(const std::string &context, const std::exception &e);

    TCurlSession session_;
    TDownloadLimits limits_;
    std::atomic<int> busyCount_{0};
};

// The address with its password left out, fit for the log.
std::string FtpAddressForLog(const std::string &address);
