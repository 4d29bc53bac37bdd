#include "platform/WMPControl.h"

#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

#include "platform/MediaEngineLoader.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <sstream>

namespace {

// A clip has this many network time-outs to open: a slow server's stream
// opens well within them.
constexpr int OpeningDeadlineFactor = 3;

std::mutex optionsMutex;
TWMPEngineOptions defaultOptions;
TPlayerNetwork networks[2];

std::string Lower(std::string text)
{
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The engine also opens devices, file descriptors and edit lists by scheme;
// a station address may only name network streams and files.
bool IsPlayableAddress(const std::string &url)
{
    static const char *const schemes[] = {"http", "https", "ftp", "mms", "mmsh", "mmst", "rtsp", "rtsps",
                                          "rtmp", "rtmps", "rtmpt", "rtmpe", "rtmpts", "rtmpte", "rtp",
                                          "udp", "file"};
    if (url.find('\0') != std::string::npos)
        return false;
    const auto colon = url.find(':');
    // No scheme, or a drive letter: a local path.
    if (colon == std::string::npos || colon < 2 || url.find('/') < colon)
        return true;
    const std::string scheme = Lower(url.substr(0, colon));
    for (const char *allowed : schemes)
        if (scheme == allowed)
            return true;
    return false;
}

// Files and the local file scheme; everything else comes over a network.
bool IsNetworkAddress(const std::string &url)
{
    const auto colon = url.find(':');
    if (colon == std::string::npos || colon < 2 || url.find('/') < colon)
        return false;
    return Lower(url.substr(0, colon)) != "file";
}

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// "128" or "128,128" (kbit/s) as the ICY headers declare it.
double IcyBitrate(const std::string &text)
{
    try {
        return text.empty() ? 0 : std::stod(text) * 1000;
    } catch (const std::exception &) {
        return 0; // a header that is no number declares nothing
    }
}

} // namespace

double VolumeAmplitude(int volume)
{
    // Loudness as heard grows about as the sound pressure to the power 0.6
    // (Stevens' law), so a listener's "half as loud" is amplitude s^(5/3):
    // 50 is -10 dB, 25 is -20 dB, 10 is -33 dB, 0 is silence.
    const double s = std::clamp(volume, 0, 100) / 100.0;
    return std::pow(s, 5.0 / 3.0);
}

// The words of a message without the addresses in it: an address may hold
// anything ("...:40427/timeout.mp3").
std::string WordsOf(const std::string &text)
{
    std::string words, word;
    std::istringstream in(Lower(text));
    while (in >> word)
        if (word.find("://") == std::string::npos)
            words += word + " ";
    return words;
}

TMediaFailure FailureOfMessage(const std::string &text)
{
    const std::string words = WordsOf(text);
    const auto has = [&words](const char *part) { return words.find(part) != std::string::npos; };
    if (has("connection refused"))
        return TMediaFailure::Refused;
    if (has("timed out") || has("timeout"))
        return TMediaFailure::TimedOut;
    if (has("not found") || has("no such file") || has("error resolving") || has("name or service not known"))
        return TMediaFailure::NotFound;
    if (has("could not determine type of stream") || has("no uri handler") || has("appears to be a text file"))
        return TMediaFailure::Unsupported;
    return TMediaFailure::None;
}

struct WMPControl::TEngine {
    std::unique_ptr<TMediaEngine> Media;
    std::atomic<bool> DrainQueued{false};

    std::string Url;
    std::string UiMode = "full";
    bool StretchToFit = true;
    bool EnableErrorDialogs = true;
    bool AutoStart = true;
    bool Mute = false;
    int Volume = 50;
    int Balance = 0;
    double NetworkTimeout = 10;
    bool Network = false; // the address is not a file

    // Where the current clip is: between opening and open it is loading;
    // after that it is loaded; it has started once the first audio or video
    // went out.
    bool Sent = false; // a load went out and the engine has not started it yet
    bool Loading = false;
    bool Loaded = false;
    bool Started = false;
    bool StopRequested = false;
    int LastPlayState = 0;
    Clock::time_point OpenedAt;
    Clock::time_point StartedAt;
    double DeclaredBitrate = 0;

    // A failure is reported once the engine's messages about it are read:
    // they reach the client after the end event that they explain.
    bool PendingError = false;
    std::string EndErrorText;
    TMediaFailure Failure = TMediaFailure::None;
    bool FailureGuessed = false; // from the end code alone: a message may still name the cause
    std::string FailureDetail;

    const TClipProperties &Clip() const { return Media->Clip(); }
    void ResetClip()
    {
        Loading = Loaded = Started = false;
        LastPlayState = 0;
        DeclaredBitrate = 0;
        Media->ResetClip();
    }
};

TPlayerNetwork WMPControl::Network(TPlayerFamily family)
{
    std::lock_guard lock(optionsMutex);
    return networks[static_cast<int>(family)];
}

void WMPControl::SetNetwork(TPlayerFamily family, const TPlayerNetwork &network)
{
    std::lock_guard lock(optionsMutex);
    networks[static_cast<int>(family)] = network;
}

void WMPControl::SetFamily(TPlayerFamily family) { family_ = family; }

TWMPEngineOptions WMPControl::DefaultOptions()
{
    std::lock_guard lock(optionsMutex);
    return defaultOptions;
}

void WMPControl::SetDefaultOptions(const TWMPEngineOptions &options)
{
    std::lock_guard lock(optionsMutex);
    defaultOptions = options;
}

namespace {

// Without a display, video is decoded for its size only.
TMediaEngineOptions EngineOptions()
{
    TMediaEngineOptions options = WMPControl::DefaultOptions();
    options.Video = options.Video && QGuiApplication::platformName() == "xcb";
    return options;
}

} // namespace

void WMPControl::PreloadEngine() { PreloadMediaEngine(EngineOptions()); }

WMPControl::WMPControl(QWidget *parent)
    : QWidget(parent), e_(std::make_unique<TEngine>())
{
    const TMediaEngineOptions options = EngineOptions();
    e_->Media = CreateMediaEngine(options);
    e_->NetworkTimeout = options.NetworkTimeout;
    openingDeadline_ = new QTimer(this);
    openingDeadline_->setSingleShot(true);
    openingDeadline_->setInterval(std::chrono::seconds(OpeningDeadlineFactor * std::max(1, options.NetworkTimeout)));
    connect(openingDeadline_, &QTimer::timeout, this, &WMPControl::OpeningOverdue);
    if (options.Video)
        e_->Media->SetVideoWindow(static_cast<unsigned long long>(winId()));
    // Called on an engine thread: only queue a drain on the GUI thread.
    e_->Media->SetWakeup([this] {
        if (!e_->DrainQueued.exchange(true))
            QMetaObject::invokeMethod(this, [this] { Drain(); }, Qt::QueuedConnection);
    });
}

// The engine goes first: after it, no engine thread calls back.
WMPControl::~WMPControl() { e_->Media.reset(); }

void WMPControl::Drain()
{
    e_->DrainQueued = false;
    QPointer<WMPControl> alive(this);
    TEngineEvent event;
    while (alive && e_->Media->NextEvent(event))
        HandleEvent(event);
    if (alive)
        ReportPendingError();
}

void WMPControl::HandleEvent(const TEngineEvent &event)
{
    TEngine &e = *e_;
    switch (event.Kind) {
    case TEngineEvent::Opening:
        ClipOpening();
        break;
    case TEngineEvent::Opened:
        openingDeadline_->stop();
        e.Loading = false;
        e.Loaded = true;
        ReadDeclaredBitrate();
        if (OnOpenStateChange)
            OnOpenStateChange(wmposMediaOpen);
        ReportPlayState();
        break;
    case TEngineEvent::Started:
        if (!e.Started)
            e.StartedAt = Clock::now();
        e.Started = true;
        ReportPlayState();
        break;
    case TEngineEvent::Ended:
        HandleEnd(event.End);
        break;
    case TEngineEvent::Message:
        NoteMessage(event);
        break;
    case TEngineEvent::PlayStateChanged:
        ReportPlayState();
        break;
    case TEngineEvent::TagsChanged:
        if (e.Loaded)
            ReadDeclaredBitrate();
        break;
    case TEngineEvent::None:
        break;
    }
}

void WMPControl::ClipOpening()
{
    TEngine &e = *e_;
    ReportPendingError();
    e.ResetClip();
    e.StopRequested = false;
    e.Sent = false;
    e.Loading = true;
    e.OpenedAt = Clock::now();
    e.Failure = TMediaFailure::None;
    e.FailureGuessed = false;
    e.FailureDetail.clear();
    openingDeadline_->start();
    if (OnOpenStateChange)
        OnOpenStateChange(wmposMediaConnecting);
}

// An engine that takes a stream for what it is not (an MP3 stream read as
// video, say) waits for a picture that never comes, and the clip would stay
// "connecting" for ever while its bytes arrive. Past the deadline the clip
// fails as timed out, so that the host goes on to the next address.
void WMPControl::OpeningOverdue()
{
    TEngine &e = *e_;
    if (!e.Loading || e.Loaded || e.StopRequested)
        return;
    e.Media->Stop(); // its end event, a stop nobody asked for, reports nothing
    e.ResetClip();
    e.PendingError = true;
    e.Failure = TMediaFailure::TimedOut;
    e.FailureGuessed = false;
    e.FailureDetail = "the clip did not open within " +
                      std::to_string(openingDeadline_->intervalAsDuration().count() / 1000) + " s";
    ReportPendingError();
}

void WMPControl::HandleEnd(const TClipEnd &end)
{
    TEngine &e = *e_;
    openingDeadline_->stop();
    const bool wasLoaded = e.Loaded;
    const bool live = !e.Clip().Seekable;
    const bool requested = e.StopRequested;
    e.ResetClip();
    e.StopRequested = false;
    // A live stream has no end: its end is a dropped connection.
    const bool dropped = end.Reason == TClipEnd::Eof && (!wasLoaded || live);
    if (end.Reason == TClipEnd::Error || dropped) {
        e.PendingError = true;
        e.EndErrorText = end.ErrorText;
        if (wasLoaded) {
            e.Failure = TMediaFailure::Lost;
            e.FailureGuessed = false;
        } else if (e.Failure == TMediaFailure::None) {
            GuessFailure(end.Unsupported);
        }
    } else if (end.Reason == TClipEnd::Eof) {
        // A clip that played to its end stops, as the Windows Media control
        // does: hosts move on to the next entry on "stopped".
        if (OnPlayStateChange)
            OnPlayStateChange(wmppsMediaEnded);
        if (OnPlayStateChange)
            OnPlayStateChange(wmppsStopped);
    } else if (requested && OnPlayStateChange) {
        OnPlayStateChange(wmppsStopped);
    }
}

// A failure no message explained (yet): the end code tells a format the
// engine cannot play; a network address that gave up after the engine's
// time-out timed out, as the engine says nothing when it does.
void WMPControl::GuessFailure(bool unsupported)
{
    TEngine &e = *e_;
    e.FailureGuessed = true;
    if (unsupported)
        e.Failure = TMediaFailure::Unsupported;
    else if (e.Network && SecondsSince(e.OpenedAt) >= e.NetworkTimeout - 0.5)
        e.Failure = TMediaFailure::TimedOut;
    else
        e.Failure = TMediaFailure::Other;
}

// Messages of the clip being opened, and those that arrive after its
// failure, name the failure's cause; the first that does counts.
void WMPControl::NoteMessage(const TEngineEvent &message)
{
    TEngine &e = *e_;
    if (!e.Loading && !e.PendingError)
        return;
    const TMediaFailure failure = FailureOfMessage(message.MessageText);
    if (failure != TMediaFailure::None && (e.Failure == TMediaFailure::None || e.FailureGuessed)) {
        e.Failure = failure;
        e.FailureGuessed = false;
        e.FailureDetail = message.MessageText;
    } else if (e.FailureDetail.empty() && message.MessageIsError) {
        e.FailureDetail = message.MessageText;
    }
}

void WMPControl::ReportPendingError()
{
    if (!e_->PendingError)
        return;
    e_->PendingError = false;
    if (e_->FailureDetail.empty())
        e_->FailureDetail = e_->EndErrorText;
    if (OnMediaError)
        OnMediaError();
}

// The rate the stream declares (ICY "icy-br") or the file's container
// declares; the engine's own measure needs a second of data first.
void WMPControl::ReadDeclaredBitrate()
{
    TEngine &e = *e_;
    const auto &tags = e.Clip().Tags;
    const auto icy = tags.find("icy-br");
    e.DeclaredBitrate = icy != tags.end() ? IcyBitrate(icy->second) : 0;
    if (e.DeclaredBitrate <= 0)
        e.DeclaredBitrate = e.Clip().DeclaredBitrate;
}

void WMPControl::ReportPlayState()
{
    TEngine &e = *e_;
    if (!e.Loaded)
        return;
    int state = wmppsPlaying;
    if (e.Clip().Paused)
        state = wmppsPaused;
    else if (!e.Started)
        state = wmppsBuffering;
    if (state == e.LastPlayState)
        return;
    e.LastPlayState = state;
    if (OnPlayStateChange)
        OnPlayStateChange(state);
}

const std::string &WMPControl::URL() const { return e_->Url; }

void WMPControl::SetURL(const std::string &url)
{
    e_->Url = url;
    e_->Network = IsNetworkAddress(url);
    e_->Failure = TMediaFailure::None;
    e_->FailureGuessed = false;
    e_->FailureDetail.clear();
    if (url.empty()) {
        controls_.stop();
        return;
    }
    if (!IsPlayableAddress(url)) {
        controls_.stop();
        e_->Failure = TMediaFailure::Unsupported;
        e_->FailureDetail = "not a stream or file address";
        // Reported from the event loop, as the engine reports its own errors.
        QMetaObject::invokeMethod(this, [this] { if (OnMediaError) OnMediaError(); }, Qt::QueuedConnection);
        return;
    }
    e_->Media->SetPaused(!e_->AutoStart);
    // A stop still on its way from the engine ends the old clip, which the
    // new address replaces: it must not read as the new clip stopping.
    e_->StopRequested = false;
    const TPlayerNetwork network = Network(family_);
    e_->Media->SetNetwork(network.HttpProxy, network.BufferSeconds);
    e_->Media->Load(url);
    e_->Sent = true;
}

const std::string &WMPControl::uiMode() const { return e_->UiMode; }

void WMPControl::SetUiMode(const std::string &mode)
{
    e_->UiMode = mode;
    if (Lower(mode) == "invisible")
        hide();
}

bool WMPControl::stretchToFit() const { return e_->StretchToFit; }

void WMPControl::SetStretchToFit(bool value)
{
    e_->StretchToFit = value;
    e_->Media->SetUnscaled(!value);
}

bool WMPControl::fullScreen() const { return window()->isFullScreen(); }

void WMPControl::SetFullScreen(bool value)
{
    QWidget *frame = window();
    frame->setWindowState(value ? frame->windowState() | Qt::WindowFullScreen
                                : frame->windowState() & ~Qt::WindowFullScreen);
}

bool WMPControl::canOpen(const std::string &scheme) const { return e_->Media->CanOpen(scheme); }
bool WMPControl::seekable() const { return e_->Clip().Seekable; }
TMediaFailure WMPControl::errorReason() const { return e_->Failure; }
const std::string &WMPControl::errorDetail() const { return e_->FailureDetail; }

// --- settings ---------------------------------------------------------------

bool WMPControl::TSettings::enableErrorDialogs() const { return c_.e_->EnableErrorDialogs; }
void WMPControl::TSettings::SetEnableErrorDialogs(bool value) { c_.e_->EnableErrorDialogs = value; }
bool WMPControl::TSettings::autoStart() const { return c_.e_->AutoStart; }
void WMPControl::TSettings::SetAutoStart(bool value) { c_.e_->AutoStart = value; }
bool WMPControl::TSettings::mute() const { return c_.e_->Mute; }

void WMPControl::TSettings::SetMute(bool value)
{
    c_.e_->Mute = value;
    c_.e_->Media->SetMute(value);
}

int WMPControl::TSettings::volume() const { return c_.e_->Volume; }

void WMPControl::TSettings::SetVolume(int value)
{
    c_.e_->Volume = std::clamp(value, 0, 100);
    c_.e_->Media->SetVolume(VolumeAmplitude(c_.e_->Volume));
}

int WMPControl::TSettings::balance() const { return c_.e_->Balance; }

void WMPControl::TSettings::SetBalance(int value)
{
    c_.e_->Balance = std::clamp(value, -100, 100);
    c_.e_->Media->SetBalance(c_.e_->Balance / 100.0);
}

// --- controls ---------------------------------------------------------------

bool WMPControl::TControls::isAvailable(const std::string &name) const
{
    const TEngine &e = *c_.e_;
    const bool paused = e.Clip().Paused;
    if (name == "play")
        return !e.Url.empty() && (paused || (!e.Sent && !e.Loading && !e.Loaded));
    if (name == "pause")
        return e.Loaded && !paused;
    if (name == "stop")
        return e.Sent || e.Loading || e.Loaded;
    if (name == "next")
        return e.Loaded && e.Media->HasEntry(1);
    if (name == "previous")
        return e.Loaded && e.Media->HasEntry(-1);
    if (name == "currentPosition")
        return e.Loaded && e.Clip().Seekable;
    return false;
}

void WMPControl::TControls::play()
{
    TEngine &e = *c_.e_;
    // A load on its way to the engine is not sent a second time.
    if (e.Sent || e.Loading || e.Loaded)
        e.Media->SetPaused(false);
    else if (!e.Url.empty())
        c_.SetURL(e.Url);
}

void WMPControl::TControls::pause() { c_.e_->Media->SetPaused(true); }

void WMPControl::TControls::stop()
{
    TEngine &e = *c_.e_;
    if (!e.Sent && !e.Loading && !e.Loaded)
        return;
    e.Media->Stop();
    if (e.Loading || e.Loaded) {
        e.StopRequested = true; // its end event reports the stop
        return;
    }
    // A load the engine has not started yet ends without an event of its own.
    e.Sent = false;
    WMPControl *control = &c_;
    QMetaObject::invokeMethod(
        control, [control] { if (control->OnPlayStateChange) control->OnPlayStateChange(wmppsStopped); },
        Qt::QueuedConnection);
}

void WMPControl::TControls::next() { c_.e_->Media->StepEntry(1); }
void WMPControl::TControls::previous() { c_.e_->Media->StepEntry(-1); }
double WMPControl::TControls::currentPosition() const { return c_.e_->Loaded ? c_.e_->Media->Position() : 0; }
void WMPControl::TControls::SetCurrentPosition(double seconds) { c_.e_->Media->Seek(seconds); }

// --- network ----------------------------------------------------------------

int WMPControl::TNetwork::bitRate() const
{
    const TEngine &e = *c_.e_;
    const TClipProperties &clip = e.Clip();
    return static_cast<int>(std::lround(e.DeclaredBitrate > 0 ? e.DeclaredBitrate : clip.AudioBitrate + clip.VideoBitrate));
}

int WMPControl::TNetwork::bandWidth() const
{
    const TEngine &e = *c_.e_;
    if (!e.Network || !e.Started || SecondsSince(e.StartedAt) < 1)
        return 0;
    return static_cast<int>(e.Media->ArrivalRate() * 8);
}

int WMPControl::TNetwork::bufferingProgress() const { return c_.e_->Clip().BufferingPercent; }

// --- currentMedia -----------------------------------------------------------

double WMPControl::TMedia::duration() const { return c_.e_->Clip().Seekable ? c_.e_->Clip().Duration : 0; }
int WMPControl::TMedia::imageSourceWidth() const { return c_.e_->Clip().Width; }
int WMPControl::TMedia::imageSourceHeight() const { return c_.e_->Clip().Height; }

std::string WMPControl::TMedia::getItemInfo(const std::string &name) const
{
    const auto &tags = c_.e_->Clip().Tags;
    const auto first = [&tags](std::initializer_list<const char *> keys) {
        for (const char *key : keys)
            if (auto it = tags.find(key); it != tags.end() && !it->second.empty())
                return it->second;
        return std::string();
    };
    const std::string key = Lower(name);
    // A stream's own name before the title of what it plays now.
    if (key == "title")
        return first({"icy-name", "title", "icy-title"});
    if (key == "author")
        return first({"artist", "author", "album_artist"});
    return first({key.c_str()});
}
