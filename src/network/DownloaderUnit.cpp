#include "network/DownloaderUnit.h"

#include "network/DownloaderU.h"
#include "network/FtpDownloaderU.h"

bool IsFtpAddress(const std::string &address)
{
    const auto tokens = SplitAddressTokens(address);
    if (tokens.empty() || tokens[0].size() < 6)
        return false;
    std::string scheme = tokens[0].substr(0, 6);
    for (char &c : scheme)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return scheme == "ftp://";
}

TDownloader::TDownloader() = default;
TDownloader::~TDownloader() = default;

THttpDownloader &TDownloader::Http()
{
    // The reference is used after the lock is released, and the downloader lives until this object
    // is destroyed.
    const std::lock_guard lock(mutex_);
    if (!http_) {
        http_ = std::make_unique<THttpDownloader>();
        http_->SetLimits(limits_);
        if (stopped_)
            http_->Stop();
    }
    return *http_;
}

TFtpDownloader &TDownloader::Ftp()
{
    const std::lock_guard lock(mutex_);
    if (!ftp_) {
        ftp_ = std::make_unique<TFtpDownloader>();
        ftp_->SetLimits(limits_);
        if (stopped_)
            ftp_->Stop();
    }
    return *ftp_;
}

int TDownloader::DownLoad2(const std::string &address, const std::string &path, bool force)
{
    return IsFtpAddress(address) ? Ftp().DownLoad2(address, path, force) : Http().DownLoad2(address, path, force);
}

int TDownloader::DownLoadM(const std::string &address, const std::string &path, bool force)
{
    return IsFtpAddress(address) ? Ftp().DownLoadM(address, path, force) : Http().DownLoadM(address, path, force);
}

bool TDownloader::DownLoad(const std::string &address, bool setReferer, std::string &text)
{
    return IsFtpAddress(address) ? Ftp().DownLoad(address, text) : Http().DownLoad(address, setReferer, text);
}

void TDownloader::Stop()
{
    const std::lock_guard lock(mutex_);
    // The flag is set before stopping, so a downloader that Http or Ftp makes afterwards starts
    // stopped.
    stopped_ = true;
    if (http_)
        http_->Stop();
    if (ftp_)
        ftp_->Stop();
}

void TDownloader::SetLimits(const TDownloadLimits &limits)
{
    const std::lock_guard lock(mutex_);
    limits_ = limits;
    if (http_)
        http_->SetLimits(limits);
    if (ftp_)
        ftp_->SetLimits(limits);
}

// Uses a downloader of its own, so a Stop elsewhere does not reach it. text starts empty, and
// DownLoad's boolean result is not checked.
std::string DownloadText(const std::string &address, bool setReferer, const TDownloadLimits &limits)
{
    TDownloader downloader;
    downloader.SetLimits(limits);
    std::string text;
    downloader.DownLoad(address, setReferer, text);
    return text;
}
