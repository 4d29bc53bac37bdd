/*
 * Plays an address, or each address a Real metafile lists, through an embedded WMPControl, and
 * reports back through std::function callbacks. SetSource resets the per-source state; for a
 * metafile, it starts reading it at once from disk or the network. DoPlay hands the current entry
 * to the engine with SetURL, or waits for the list if it is still on its way. The engine's
 * open-state, play-state and error events come back through OpenStateChange, PlayStateChange and
 * MediaError, which turn them into play states 0 to 4 and the clip callbacks. loads_ ties each
 * network fetch to the source that started it.
 */
#include "platform/RealControl.h"

#include "platform/WMPControl.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace {

// A metafile is a few lines; anything much longer is no metafile.
constexpr qint64 kMetafileLimit = 64 * 1024;
// This is the transfer timeout for a remote metafile; Qt aborts a transfer that stays idle this
// long.
constexpr int kMetafileTimeoutMs = 10000;

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Trimmed(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    // For example, "  ab \r" gives "ab", and an all-blank line gives "".
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool IsLocalPath(const std::string &address)
{
    const auto colon = address.find(':');
    return colon == std::string::npos || colon < 2 || address.find('/') < colon;
}

bool StartsWith(const std::string &text, const char *prefix) { return text.rfind(prefix, 0) == 0; }

// The result is rounded to the nearest value: 1.2345 s gives 1235 ms.
int Milliseconds(double seconds) { return static_cast<int>(std::lround(seconds * 1000)); }

} // namespace

std::vector<std::string> MetafileEntries(const std::string &text)
{
    std::vector<std::string> entries;
    std::istringstream lines(text);
    std::string line;
    // "[playlist]" anywhere in the text, in any letter case, selects the PLS reading.
    if (Lower(text).find("[playlist]") != std::string::npos) {
        std::map<long, std::string> files;
        while (std::getline(lines, line)) {
            line = Trimmed(line);
            const auto eq = line.find('=');
            const std::string key = Lower(line.substr(0, eq));
            // Only keys made of "file" and 1 to 8 digits pass; the 12-character cap keeps the
            // number within what stol reads into a long, while "file" alone and "filex" are
            // skipped, as are lines without "=".
            if (eq == std::string::npos || key.size() <= 4 || !StartsWith(key, "file") ||
                key.find_first_not_of("0123456789", 4) != std::string::npos || key.size() > 12)
                continue;
            const std::string value = Trimmed(line.substr(eq + 1));
            // The map orders entries by number, not by line: "File2=b" before "File1=a" still
            // yields a, then b; a repeated number keeps its first value, since emplace does not
            // overwrite.
            if (!value.empty())
                files.emplace(std::stol(key.substr(4)), value);
        }
        for (auto &[number, file] : files)
            entries.push_back(std::move(file));
        return entries;
    }
    while (std::getline(lines, line)) {
        line = Trimmed(line);
        // Every line after a "--stop--" line is ignored.
        if (line == "--stop--")
            break;
        // Lines starting with '#' are comments; lines without "://", such as bare names or
        // relative paths, are skipped.
        if (!line.empty() && line[0] != '#' && line.find("://") != std::string::npos)
            entries.push_back(line);
    }
    return entries;
}

bool IsRealMetafile(const std::string &address)
{
    // The query is cut before the extension test, so "x.RAM?id=1" matches ".ram"; the path must be
    // longer than four characters, so ".ram" alone does not match.
    const std::string path = Lower(address.substr(0, address.find('?')));
    for (const char *extension : {".ram", ".rpm", ".pls"})
        if (path.size() > 4 && path.compare(path.size() - 4, 4, extension) == 0)
            return true;
    return false;
}

RealControl::RealControl(QWidget *parent) : QWidget(parent)
{
    wmp_ = new WMPControl(this);
    // The check comes first, so no setting or callback is made on an engine that cannot play, and
    // the engine is freed before the throw.
    if (!wmp_->canOpen("rtsp")) {
        delete wmp_;
        throw std::runtime_error("the media engine cannot play RTSP streams");
    }
    wmp_->SetFamily(TPlayerFamily::Real);
    wmp_->setGeometry(rect());
    wmp_->SetStretchToFit(true);
    wmp_->SetUiMode("none");
    wmp_->settings().SetEnableErrorDialogs(false);
    // With AutoStart on, setting a URL in PlayEntry also starts it.
    wmp_->settings().SetAutoStart(true);
    // The callbacks capture this, which is why the destructor clears them.
    wmp_->OnOpenStateChange = [this](int state) { OpenStateChange(state); };
    wmp_->OnPlayStateChange = [this](int state) { PlayStateChange(state); };
    wmp_->OnMediaError = [this] { MediaError(); };
}

RealControl::~RealControl()
{
    // The callbacks are cleared first, so engine events raised while the child control is torn
    // down do not call back into this object.
    wmp_->OnOpenStateChange = nullptr;
    wmp_->OnPlayStateChange = nullptr;
    wmp_->OnMediaError = nullptr;
}

bool RealControl::Creatable()
{
    // The answer is kept across calls only once it is true.
    static bool creatable = false;
    if (!creatable) {
        try {
            // Building a throwaway control under a throwaway parent is the probe; both are
            // destroyed when the block ends.
            QWidget probe;
            RealControl control(&probe);
            creatable = true;
        } catch (const std::runtime_error &) {
            creatable = false; // asked again next time: the engine may come
        }
    }
    return creatable;
}

void RealControl::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    wmp_->setGeometry(rect());
}

void RealControl::SetState(int state)
{
    // Repeated states are not reported, so OnPlayStateChange fires once per change.
    if (state == playState_)
        return;
    playState_ = state;
    if (OnPlayStateChange)
        OnPlayStateChange(state);
}

void RealControl::Fail(TMediaFailure failure, const std::string &detail)
{
    // The reason is stored at once, so errorReason already reads it before the queued
    // OnErrorMessage runs.
    failure_ = failure;
    failureDetail_ = detail;
    // From the event loop, as the engine's own errors arrive.
    QMetaObject::invokeMethod(
        this, [this, detail] { if (OnErrorMessage) OnErrorMessage(detail); }, Qt::QueuedConnection);
}

void RealControl::SetSource(const std::string &address)
{
    // Bumping loads_ makes any metafile fetch still running for the old source drop its result.
    ++loads_;
    entries_.clear();
    entry_ = 0;
    playRequested_ = entryLoaded_ = false;
    failure_ = TMediaFailure::None;
    failureDetail_.clear();
    // An empty address unloads: the engine is stopped and given an empty URL.
    if (address.empty()) {
        source_.clear();
        DoStop();
        wmp_->SetURL({});
        return;
    }
    source_ = IsLocalPath(address) ? "file://" + address : address;
    // A metafile is read now rather than at DoPlay, so the list may be ready by the time play is
    // asked for.
    if (IsRealMetafile(address)) {
        LoadMetafile(address);
        return;
    }
    entries_ = {address};
}

void RealControl::PlayEntry(size_t index)
{
    // clipOpening_ and clipOpen_ are reset, so events the engine still sends about the previous
    // clip are ignored until this one starts connecting.
    entry_ = index;
    entryLoaded_ = true;
    clipOpening_ = clipOpen_ = false;
    wmp_->SetURL(entries_[index]);
}

void RealControl::LoadMetafile(const std::string &address)
{
    if (IsLocalPath(address) || StartsWith(Lower(address), "file://")) {
        const std::string path = StartsWith(Lower(address), "file://") ? address.substr(7) : address;
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            Fail(TMediaFailure::NotFound, "cannot open " + path);
            return;
        }
        // One byte past the limit is read so that TakeMetafile can spot an oversized file: a
        // 70000-byte file reads 65537 bytes and is rejected.
        std::string text(kMetafileLimit + 1, '\0');
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<size_t>(in.gcount()));
        TakeMetafile(text, address);
        return;
    }
    // The network manager is created on the first remote metafile and then kept, parented to this
    // control.
    if (!network_)
        network_ = new QNetworkAccessManager(this);
    QNetworkRequest request{QUrl(QString::fromStdString(address))};
    request.setTransferTimeout(kMetafileTimeoutMs);
    QNetworkReply *reply = network_->get(request);
    // This is the source counter at request time, compared with loads_ when the reply finishes.
    const int load = loads_;
    // A download that passes the limit is aborted, and the abort then finishes the reply with an
    // error.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMetafileLimit)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, load, address] {
        // The reply is scheduled for deletion in every case, stale replies included.
        reply->deleteLater();
        if (load != loads_)
            return; // another source was loaded meanwhile
        if (reply->error() != QNetworkReply::NoError) {
            // A transfer ended by setTransferTimeout reports OperationCanceledError, so it counts
            // as a timeout along with TimeoutError.
            const bool timedOut = reply->error() == QNetworkReply::OperationCanceledError ||
                                  reply->error() == QNetworkReply::TimeoutError;
            Fail(reply->error() == QNetworkReply::ContentNotFoundError ? TMediaFailure::NotFound
                 : reply->error() == QNetworkReply::ConnectionRefusedError ? TMediaFailure::Refused
                 : timedOut ? TMediaFailure::TimedOut : TMediaFailure::Other,
                 reply->errorString().toStdString());
            return;
        }
        TakeMetafile(reply->readAll().toStdString(), address);
    });
}

void RealControl::TakeMetafile(const std::string &text, const std::string &address)
{
    // Oversized text, whether from disk or from a reply that was not aborted, counts as a list
    // with no entries.
    entries_ = text.size() > static_cast<size_t>(kMetafileLimit) ? std::vector<std::string>{} : MetafileEntries(text);
    if (entries_.empty()) {
        Fail(TMediaFailure::Unsupported, address + " lists no address to play");
        return;
    }
    // Played at once when DoPlay came before the list.
    if (playRequested_)
        PlayEntry(0);
}

void RealControl::OpenStateChange(int state)
{
    // Connecting marks the clip as the current one, and MediaOpen is honoured only after that.
    if (state == WMPControl::wmposMediaConnecting) {
        clipOpening_ = true;
        SetState(rpsContacting);
    } else if (state == WMPControl::wmposMediaOpen && clipOpening_) {
        clipOpen_ = true;
        WMPControl::TMedia &media = wmp_->currentMedia();
        if (OnTitleChange)
            OnTitleChange(media.getItemInfo("Title"));
        if (OnAuthorChange)
            OnAuthorChange(media.getItemInfo("Author"));
        if (OnCopyrightChange)
            OnCopyrightChange(media.getItemInfo("Copyright"));
        // entries_ is empty after an unload, so the source then names the clip.
        const std::string &url = entries_.empty() ? source_ : entries_[entry_];
        if (OnClipOpened)
            OnClipOpened(IsLocalPath(url) ? "file://" + url : url, url);
    }
}

void RealControl::PlayStateChange(int state)
{
    // What the last clip reports after a new one was loaded is not this one's;
    // only the stop that unloads it counts.
    if (!clipOpening_ && state != WMPControl::wmppsStopped)
        return;
    switch (state) {
    case WMPControl::wmppsBuffering:
        SetState(rpsBuffering);
        if (OnBuffering)
            OnBuffering(0, wmp_->network().bufferingProgress());
        break;
    case WMPControl::wmppsPlaying:
        SetState(rpsPlaying);
        break;
    case WMPControl::wmppsPaused:
        SetState(rpsPaused);
        break;
    case WMPControl::wmppsStopped:
        // OnClipClosed fires only for a clip that reached OnClipOpened, and only once per opening.
        if (clipOpen_) {
            clipOpen_ = false;
            if (OnClipClosed)
                OnClipClosed();
        }
        SetState(rpsStopped);
        break;
    default:
        break;
    }
}

void RealControl::MediaError()
{
    clipOpen_ = false;
    // playState_ is set directly, so OnPlayStateChange is not called for an engine error; unlike
    // Fail, OnErrorMessage runs at once, from inside the engine's event.
    playState_ = rpsStopped;
    failure_ = wmp_->errorReason();
    failureDetail_ = wmp_->errorDetail();
    if (OnErrorMessage)
        OnErrorMessage(failureDetail_);
}

void RealControl::SetVolume(int volume) { wmp_->settings().SetVolume(volume); }
void RealControl::SetMute(bool mute) { wmp_->settings().SetMute(mute); }

void RealControl::DoPlay()
{
    // The first play of a source (or the first after a stop) loads it;
    // later ones resume it.
    playRequested_ = true;
    // Because playRequested_ is already set, TakeMetafile starts entry 0 when the list arrives.
    if (entries_.empty())
        return; // a metafile on its way plays when it arrives
    if (!entryLoaded_)
        PlayEntry(entry_);
    else
        wmp_->controls().play();
}

void RealControl::DoPause() { wmp_->controls().pause(); }

void RealControl::DoStop()
{
    // The next DoPlay sends the current entry to the engine again instead of resuming, so the clip
    // restarts.
    entryLoaded_ = false;
    wmp_->controls().stop();
}

void RealControl::DoNextItem()
{
    // At the last entry, or with no entries, nothing happens.
    if (entry_ + 1 < entries_.size())
        PlayEntry(entry_ + 1);
}

void RealControl::DoPrevItem()
{
    // The check against size rules out an empty list, where there is nothing to step back to.
    if (entry_ > 0 && entry_ < entries_.size())
        PlayEntry(entry_ - 1);
}

bool RealControl::CanPause() const { return wmp_->controls().isAvailable("pause"); }
int RealControl::GetPosition() const { return Milliseconds(wmp_->controls().currentPosition()); }
// Milliseconds become the engine's seconds: 1500 becomes 1.5.
void RealControl::SetPosition(int milliseconds) { wmp_->controls().SetCurrentPosition(milliseconds / 1000.0); }
int RealControl::GetLength() const { return Milliseconds(wmp_->currentMedia().duration()); }
int RealControl::GetClipWidth() const { return wmp_->currentMedia().imageSourceWidth(); }
int RealControl::GetClipHeight() const { return wmp_->currentMedia().imageSourceHeight(); }
int RealControl::GetBandwidthCurrent() const { return wmp_->network().bitRate(); }
int RealControl::GetBandwidthAverage() const { return wmp_->network().bandWidth(); }

void RealControl::SetFullScreen()
{
    // Stretching is off in full screen; SetOriginalSize turns it back on, as the constructor set
    // it.
    wmp_->SetFullScreen(true);
    wmp_->SetStretchToFit(false);
}

void RealControl::SetOriginalSize()
{
    wmp_->SetFullScreen(false);
    wmp_->SetStretchToFit(true);
}

bool RealControl::GetFullScreen() const { return wmp_->fullScreen(); }
