/*
 * Plays an address through a page in an embedded browser. SetUrl fills a scrambled template file
 * for the player kind, or navigates to fPageUrl when it is set. When the page completes, the first
 * Windows Media or Real object with a stream is recreated as one of our own controls, and a 100 ms
 * timer polls that control's play state and reports changes as ps codes. fWMP is always checked
 * before fReal. ForgetObjects drops both on a new address, a new page, Stop or a failure. fVolume,
 * fMute and fBalance are reapplied when an object binds and each time it reaches playing.
 */
#include "playback/WebPlayerU.h"

#include "core/CommonU.h"
#include "core/GlobalUnit.h"
#include "platform/RealControl.h"
#include "platform/WMPControl.h"
#include "platform/WebBrowser.h"

#include <QEventLoop>
#include <QTimer>
#include <QUrl>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// ScrambleTemplate applies these four bytes in turn; byte n of the text uses key byte n % 4.
constexpr char kTemplateKey[] = "tilk";
constexpr int kPollInterval = 100;   // ms
constexpr int kPageUnloadWait = 3000; // ms a dying player waits for its page to go

// Windows Media play states the poll knows (the control's own numbering).
constexpr int wmppsUndefined = 0;
// The page's Windows Media object with autostart off starts in this state, so the poll sees it as
// idle.
constexpr int wmppsReady = 10;
constexpr int wmposUndefined = 0;
constexpr int wmposPlaylistOpenNoMedia = 6;

std::string Lower(std::string text)
{
    // Only ASCII letters are changed.
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Parameter texts of both controls: "true", "1", "-1", "yes" turn a
// switch on, "false", "0", "no" off; anything else leaves the default.
bool SwitchParam(const TPageObject &object, const char *name, bool byDefault)
{
    const auto it = object.Params.find(name);
    if (it == object.Params.end())
        return byDefault;
    // The value is trimmed and lower-cased first, so " TRUE " counts as on.
    const std::string value = Lower(Trim(it->second));
    if (value == "true" || value == "1" || value == "-1" || value == "yes")
        return true;
    if (value == "false" || value == "0" || value == "no")
        return false;
    return byDefault;
}

std::string EscapeHtml(const std::string &text)
{
    std::string escaped;
    // Each character is handled on its own, so an "&" already in the text becomes "&amp;". The
    // result can go into text or a quoted attribute of either kind.
    for (char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&#39;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

std::string ReadWholeFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file gives empty, which PageFromTemplate then returns as empty.
    if (!in)
        return {};
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

} // namespace

std::string ScrambleTemplate(const std::string &bytes)
{
    std::string result = bytes;
    // XOR with the repeating key is its own inverse, so the same call both scrambles and
    // unscrambles.
    for (size_t n = 0; n < result.size(); ++n)
        result[n] = static_cast<char>(result[n] ^ kTemplateKey[n % 4]);
    return result;
}

// For example, kind '4' gives AppPath() + "Script/ovsf4.dat".
std::string TemplateFileName(char kind) { return AppPath() + "Script/ovsf" + std::string(1, kind) + ".dat"; }

TPageObjectClass ClassOfPageObject(const std::string &classId)
{
    // Drops the first six characters and compares the rest, lower-cased, with the listed ids. Six
    // characters or fewer give Other.
    if (classId.size() <= 6)
        return TPageObjectClass::Other;
    const std::string id = Lower(classId.substr(6));
    if (id == "6bf52a52-394a-11d3-b153-00c04f79faa6" || id == "22d6f312-b0f6-11d0-94ab-0080c74c7e95")
        return TPageObjectClass::WindowsMedia;
    if (id == "cfcdaa03-8be4-11cf-b84b-0020afbbccfa")
        return TPageObjectClass::Real;
    return TPageObjectClass::Other;
}

std::string StreamOfPageObject(const TPageObject &object)
{
    std::string stream;
    // The first of url, filename, src and source that is not blank after trimming wins. Without
    // one, the element's data is returned unchanged.
    for (const char *name : {"url", "filename", "src", "source"}) {
        if (const auto it = object.Params.find(name); it != object.Params.end() && !Trim(it->second).empty()) {
            stream = Trim(it->second);
            break;
        }
    }
    if (stream.empty())
        return object.Data;
    const QUrl base(QString::fromStdString(object.BaseUrl));
    const QUrl relative(QString::fromStdString(stream));
    if (!relative.isRelative() || !base.isValid() || base.isRelative() || base.scheme() == "about")
        return stream;
    return base.resolved(relative).toString().toStdString();
}

std::string PageFromTemplate(const std::string &scrambled, const std::string &address)
{
    // Only the first %URL% is replaced, with the escaped address. A template without the marker,
    // including an empty file, gives empty, and SetUrl halts on that.
    std::string page = ScrambleTemplate(scrambled);
    const auto marker = page.find("%URL%");
    if (marker == std::string::npos)
        return {};
    return page.replace(marker, 5, EscapeHtml(address));
}

// --- The page's objects ---------------------------------------------------------
// A page's Windows Media object: a control of ours playing what the
// element's parameters name, with the play and open states the poll reads.
// As the Windows Media control does, with autoStart off nothing is opened
// until play is called.
class TPageWMPObject {
public:
    TPageWMPObject(QWidget *frame, const std::string &stream, bool autoStart)
        : control(new WMPControl(frame)), url_(stream), autoStart_(autoStart)
    {
        control->hide();
        control->SetUiMode("invisible");
        control->settings().SetEnableErrorDialogs(false);
        control->settings().SetAutoStart(autoStart);
        // The handlers store the states for the poll. An error is passed on only once OnError is
        // set, which Bind does right after construction.
        control->OnOpenStateChange = [this](int state) { openState_ = state; };
        control->OnPlayStateChange = [this](int state) { playState_ = state; };
        control->OnMediaError = [this] { if (OnError) OnError(); };
        // With autostart on, the URL goes out at once. Otherwise nothing is sent and the state is
        // set to ready, so the poll treats the object as idle and calls play.
        if (autoStart) {
            control->SetURL(url_);
            sent_ = true;
        } else {
            playState_ = wmppsReady;
        }
    }
    ~TPageWMPObject()
    {
        // The handlers capture this, so they are cleared before the control is deleted.
        control->OnOpenStateChange = nullptr;
        control->OnPlayStateChange = nullptr;
        control->OnMediaError = nullptr;
        delete control;
    }
    int playState() const { return playState_; }
    int openState() const { return openState_; }
    bool autoStart() const { return autoStart_; }
    // Before the URL is sent, play counts as available whenever there is a URL; after that, the
    // control decides.
    bool playAvailable() const { return sent_ ? control->controls().isAvailable("play") : !url_.empty(); }
    void play()
    {
        if (sent_) {
            control->controls().play();
            return;
        }
        // The first play sends the URL with autostart turned on, and that is what starts it; later
        // plays use the control's own play.
        sent_ = true;
        control->settings().SetAutoStart(true);
        control->SetURL(url_);
    }
    const std::string &Url() const { return url_; }

    WMPControl *control;
    std::function<void()> OnError;

private:
    std::string url_;
    bool autoStart_;
    bool sent_ = false;
    int playState_ = wmppsUndefined;
    int openState_ = wmposUndefined;
};

// A page's RealPlayer object: a control of ours with the element's source;
// with autostart on it is played at once.
class TPageRealObject {
public:
    TPageRealObject(QWidget *frame, const std::string &stream, bool autoStart)
        : control(new RealControl(frame)), url_(stream), autoStart_(autoStart)
    {
        control->hide();
        control->SetControls("ImageWindow");
        control->OnBuffering = [this](int, int percent) { buffering_ = percent; };
        control->OnErrorMessage = [this](const std::string &) { if (OnError) OnError(); };
        // The source is always set. Only playing waits for autostart, and PollReal calls DoPlay
        // while the object stays below contacting.
        control->SetSource(url_);
        if (autoStart)
            control->DoPlay();
    }
    ~TPageRealObject()
    {
        control->OnBuffering = nullptr;
        control->OnErrorMessage = nullptr;
        delete control;
    }
    bool GetAutoStart() const { return autoStart_; }
    // The control counts buffering in percent: elapsed and remaining parts of 100.
    int BufferingTimeElapsed() const { return buffering_; }
    int BufferingTimeRemaining() const { return 100 - buffering_; }
    const std::string &Url() const { return url_; }

    RealControl *control;
    std::function<void()> OnError;

private:
    std::string url_;
    bool autoStart_;
    int buffering_ = 0;
};

// --- The player ----------------------------------------------------------------------

TWebPlayer::TWebPlayer(QWidget *owner) : TPlayer(owner)
{
    // CreateWebBrowser can throw runtime_error. fBrowser then stays empty and SetUrl only records
    // the address.
    try {
        fBrowser = CreateWebBrowser(this);
    } catch (const std::runtime_error &e) {
        LogException("TWebPlayer", e);
        return;
    }
    fBrowser->OnDocumentComplete = [this](const std::string &, bool, const std::vector<TPageObject> &objects) {
        // Every completed top-level page is counted before its objects are bound.
        ++fPagesCompleted;
        DocumentComplete(objects);
    };
    setEnabled(false); // the frame takes no mouse or keyboard input
}

TWebPlayer::~TWebPlayer()
{
    // The poll timer goes first, so no poll runs during the wait below.
    delete fPollTimer;
    fPollTimer = nullptr;
    if (!fBrowser)
        return;
    // The page is let go before the browser: the dying player waits for
    // the blank page, but never longer than a bound, as a page that hangs
    // must not hang the program.
    QEventLoop wait;
    // The handler is replaced so the blank page's completion ends the wait instead of binding
    // objects.
    fBrowser->OnDocumentComplete = [this, &wait](const std::string &, bool, const std::vector<TPageObject> &) {
        fPageComplete = true;
        wait.quit();
    };
    // Stop drops both objects and navigates to about:blank.
    Stop();
    // If the blank page already completed inside Stop, there is no wait. Otherwise the loop runs
    // until completion or kPageUnloadWait, ignoring user input.
    if (!fPageComplete) {
        QTimer::singleShot(kPageUnloadWait, &wait, &QEventLoop::quit);
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // This handler captures the local loop, so it is cleared before the loop goes out of scope.
    fBrowser->OnDocumentComplete = nullptr;
    fBrowser.reset();
}

void TWebPlayer::SetUrl(const std::string &address)
{
    fDuration = 0;
    // Polling stops and objects are dropped first, so nothing from the old stream reaches the
    // host.
    if (fPollTimer)
        fPollTimer->stop();
    ForgetObjects();
    fLastPolled = 0;
    fUrl = address;
    FailReason = TMediaFailure::None;
    FailDetail.clear();
    if (!fBrowser)
        return;
    // The browser's audio follows fMute before the page loads.
    fBrowser->SetAudioMuted(fMute);
    if (!fPageUrl.empty()) {
        // A set fPageUrl is navigated to as it is, and address plays no part in the page.
        fBrowser->Navigate(fPageUrl);
        return;
    }
    const std::string page = PageFromTemplate(ReadWholeFile(TemplateFileName(fKind)), address);
    if (page.empty()) {
        // An unusable template halts the player instead of loading an empty page.
        NotifyState(psHalted);
        return;
    }
    fBrowser->LoadFromString(page);
}

// Only the top-level page comes here (the browser leaves frames out). A new
// page has replaced the old one with its objects.
void TWebPlayer::DocumentComplete(const std::vector<TPageObject> &objects)
{
    ForgetObjects();
    fLastPolled = 0;
    // Objects are tried in page order until one binds.
    for (const TPageObject &object : objects)
        if (Bind(object))
            return;
}

// The first object that answers ends the search. An object without a
// stream cannot answer: no script of the page reaches our controls, so
// nothing could ever give it one.
bool TWebPlayer::Bind(const TPageObject &object)
{
    const TPageObjectClass kind = ClassOfPageObject(object.ClassId);
    // Other classes are skipped so the search moves on to the next object.
    if (kind == TPageObjectClass::Other)
        return false;
    const std::string stream = StreamOfPageObject(object);
    if (stream.empty())
        return false;
    // Creating a control can throw runtime_error. Both objects are then dropped and the next
    // object is tried.
    try {
        if (kind == TPageObjectClass::WindowsMedia) {
            fWMP = std::make_unique<TPageWMPObject>(this, stream, SwitchParam(object, "autostart", true));
            fWMP->OnError = [this] { ObjectFailed(); };
        } else {
            fReal = std::make_unique<TPageRealObject>(this, stream, SwitchParam(object, "autostart", true));
            fReal->OnError = [this] { ObjectFailed(); };
        }
    } catch (const std::runtime_error &e) {
        LogException("TWebPlayer.Bind", e);
        fWMP.reset();
        fReal.reset();
        return false;
    }
    // Sound is set before polling starts, so the first reported state already plays at the host's
    // settings.
    RestoreSound();
    StartPoll();
    return true;
}

void TWebPlayer::ForgetObjects()
{
    fWMP.reset();
    fReal.reset();
}

void TWebPlayer::StartPoll()
{
    // The timer is made once with the player as its parent, and the destructor deletes it. Later
    // binds only restart it.
    if (!fPollTimer) {
        fPollTimer = new QTimer(this);
        fPollTimer->setInterval(kPollInterval);
        connect(fPollTimer, &QTimer::timeout, this, &TWebPlayer::Poll);
    }
    fPollTimer->start();
}

void TWebPlayer::Poll()
{
    // With no object bound, for example after Stop or a failure, the timer stops itself.
    if (fWMP)
        PollWindowsMedia();
    else if (fReal)
        PollReal();
    else
        fPollTimer->stop();
}

void TWebPlayer::PollWindowsMedia()
{
    TPageWMPObject &wmp = *fWMP;
    const int state = wmp.playState();
    // Only a changed state is reported. fLastPolled is reset to 0 (undefined) with every new
    // object, so a first reading of undefined reports nothing.
    if (state == fLastPolled) {
        // An object left idle with autoStart off is started here.
        GuardedCall("TWebPlayer.Poll", [&] {
            const int open = wmp.openState();
            // An object with autostart off that sits idle (open state undefined or playlist open
            // without media, or play state undefined or ready) gets play once play is available.
            // Each tick retries until the state moves.
            if (!wmp.autoStart() && (open == wmposUndefined || open == wmposPlaylistOpenNoMedia ||
                                     state == wmppsUndefined || state == wmppsReady) &&
                wmp.playAvailable())
                wmp.play();
        });
        return;
    }
    fLastPolled = state;
    switch (state) {
    case WMPControl::wmppsStopped: NotifyState(psStopped); break;
    case WMPControl::wmppsPaused: NotifyState(psPaused); break;
    case WMPControl::wmppsPlaying:
        // Sound is reapplied on every entry to playing.
        RestoreSound();
        fDuration = GuardedCall("TWebPlayer.Poll", [&] { return Milliseconds(wmp.control->currentMedia().duration()); });
        GuardedCall("TWebPlayer.Poll", [&] { wmp.control->SetUiMode("Invisible"); });
        NotifyState(psPlaying);
        break;
    case WMPControl::wmppsBuffering: NotifyState(psBuffering); break;
    case WMPControl::wmppsWaiting:
    case WMPControl::wmppsReconnecting: NotifyState(psConnecting); break;
    case WMPControl::wmppsMediaEnded: NotifyState(psMediaEnded); break;
    default: break;
    }
}

void TWebPlayer::PollReal()
{
    TPageRealObject &real = *fReal;
    const int state = real.control->GetPlayState();
    if (state == fLastPolled) {
        // While an object with autostart off stays below contacting, each tick calls DoPlay.
        if (!real.GetAutoStart() && state < RealControl::rpsContacting)
            GuardedCall("TWebPlayer.Poll", [&] { real.control->DoPlay(); });
        return;
    }
    fLastPolled = state;
    switch (state) {
    case RealControl::rpsStopped: NotifyState(psStopped); break;
    case RealControl::rpsContacting: NotifyState(psConnecting); break;
    case RealControl::rpsBuffering: NotifyState(psBuffering); break;
    case RealControl::rpsPlaying:
        RestoreSound();
        // The Real duration is taken as the control gives it.
        fDuration = GuardedCall("TWebPlayer.Poll", [&] { return real.control->GetLength(); });
        NotifyState(psPlaying);
        break;
    case RealControl::rpsPaused: NotifyState(psPaused); break;
    default: break;
    }
}

// The page's stream failed. A control in a page would fall silent and
// leave the host waiting for ever; the host is told, with the reason, so it
// fails over as for any other player.
void TWebPlayer::ObjectFailed()
{
    // The reason and detail come from whichever object is bound.
    if (fWMP) {
        FailReason = fWMP->control->errorReason();
        FailDetail = fWMP->control->errorDetail();
    } else if (fReal) {
        FailReason = fReal->control->errorReason();
        FailDetail = fReal->control->errorDetail();
    }
    // A failure whose reason reads None is still reported, as Other.
    if (FailReason == TMediaFailure::None)
        FailReason = TMediaFailure::Other;
    if (fPollTimer)
        fPollTimer->stop();
    // Not from inside the control's own event.
    QMetaObject::invokeMethod(this, [this] { ForgetObjects(); }, Qt::QueuedConnection);
    // The host is notified while the objects still exist; they are dropped later from the event
    // loop.
    NotifyState(psFailed);
}

void TWebPlayer::RestoreSound()
{
    // Unmuting resends fVolume, because SetVolume skips the control while muted.
    SetVolume(fVolume);
    SetMute(fMute);
    SetBalance(fBalance);
}

// --- Operations ---------------------------------------------------------------------

void TWebPlayer::Play()
{
    // Windows Media plays only when play is available, and the first call also sends the URL. Real
    // gets DoPlay directly.
    if (fWMP)
        GuardedCall("TWebPlayer.Play", [&] {
            if (fWMP->playAvailable())
                fWMP->play();
        });
    else if (fReal)
        GuardedCall("TWebPlayer.Play", [&] { fReal->control->DoPlay(); });
}

void TWebPlayer::Pause()
{
    if (fWMP)
        GuardedCall("TWebPlayer.Pause", [&] {
            if (fWMP->control->controls().isAvailable("pause"))
                fWMP->control->controls().pause();
        });
    else if (fReal)
        GuardedCall("TWebPlayer.Pause", [&] { fReal->control->DoPause(); });
}

void TWebPlayer::Next()
{
    if (fWMP)
        GuardedCall("TWebPlayer.Next", [&] {
            if (fWMP->control->controls().isAvailable("next"))
                fWMP->control->controls().next();
        });
    else if (fReal)
        GuardedCall("TWebPlayer.Next", [&] { fReal->control->DoNextItem(); });
}

void TWebPlayer::Previous()
{
    if (fWMP)
        GuardedCall("TWebPlayer.Previous", [&] {
            if (fWMP->control->controls().isAvailable("previous"))
                fWMP->control->controls().previous();
        });
    else if (fReal)
        GuardedCall("TWebPlayer.Previous", [&] { fReal->control->DoPrevItem(); });
}

void TWebPlayer::Stop()
{
    // No control is stopped as such: both objects are dropped and a blank page replaces the old
    // one, and the destructor waits for that page to complete.
    ForgetObjects();
    fLastPolled = 0;
    if (fBrowser)
        GuardedCall("TWebPlayer.Stop", [&] { fBrowser->Navigate("about:blank"); });
}

void TWebPlayer::SetVolume(int value)
{
    fVolume = value;
    // The value is kept while muted and sent on unmute.
    if (fMute)
        return;
    if (fWMP)
        GuardedCall("TWebPlayer.SetVolume", [&] { fWMP->control->settings().SetVolume(value); });
    else if (fReal)
        GuardedCall("TWebPlayer.SetVolume", [&] { fReal->control->SetVolume(value); });
}

void TWebPlayer::SetMute(bool value)
{
    fMute = value;
    // The browser's audio is muted along with the bound control. Without an object, only the
    // browser is changed.
    if (fBrowser)
        GuardedCall("TWebPlayer.SetMute", [&] { fBrowser->SetAudioMuted(value); });
    if (!fWMP && !fReal)
        return;
    try {
        if (fWMP)
            fWMP->control->settings().SetMute(value);
        else
            fReal->control->SetMute(value);
    } catch (const std::exception &e) {
        LogException("TWebPlayer.SetMute", e);
    }
    // Unmuting resends the remembered volume.
    if (!value)
        SetVolume(fVolume);
}

void TWebPlayer::SetBalance(int value)
{
    fBalance = value;
    // Only Windows Media has a balance; the value is kept for RestoreSound either way.
    if (fWMP)
        GuardedCall("TWebPlayer.SetBalance", [&] { fWMP->control->settings().SetBalance(value); });
}

int TWebPlayer::Position()
{
    // When nothing is bound or the read throws, the last known position is returned.
    try {
        if (fWMP)
            fPositionCache = Milliseconds(fWMP->control->controls().currentPosition());
        else if (fReal)
            fPositionCache = fReal->control->GetPosition();
    } catch (...) {
        LogSwallowedException("TWebPlayer.Position"); // the last known position answers
    }
    return fPositionCache;
}

void TWebPlayer::SetPosition(int milliseconds)
{
    // A request equal to the cached position is skipped. The cache takes the new value before the
    // control is told, so Position returns it until the next successful read.
    if (milliseconds == fPositionCache)
        return;
    fPositionCache = milliseconds;
    if (fWMP)
        GuardedCall("TWebPlayer.SetPosition",
                    [&] { fWMP->control->controls().SetCurrentPosition(milliseconds / 1000.0); });
    else if (fReal)
        GuardedCall("TWebPlayer.SetPosition", [&] { fReal->control->SetPosition(milliseconds); });
}

int TWebPlayer::BitRate()
{
    if (fWMP)
        return GuardedCall("TWebPlayer.BitRate", [&] {
            const int rate = fWMP->control->network().bitRate();
            // rate >= 1 works like rate > 0: the bit rate when known, otherwise the bandwidth.
            return rate >= 1 ? rate : fWMP->control->network().bandWidth();
        });
    if (fReal)
        return GuardedCall("TWebPlayer.BitRate", [&] {
            const int rate = fReal->control->GetBandwidthCurrent();
            return rate >= 1 ? rate : fReal->control->GetBandwidthAverage();
        });
    return 0;
}

int TWebPlayer::BufferingProgress()
{
    if (fWMP)
        return GuardedCall("TWebPlayer.BufferingProgress", [&] { return fWMP->control->network().bufferingProgress(); });
    if (fReal) {
        const int elapsed = fReal->BufferingTimeElapsed(), remaining = fReal->BufferingTimeRemaining();
        // remaining is 100 - elapsed, so the sum is 100. For example, elapsed 40 gives 40 * 100 /
        // 100 = 40. A zero sum returns 0 instead of dividing.
        return elapsed + remaining > 0 ? elapsed * 100 / (elapsed + remaining) : 0;
    }
    return 0;
}

TPageObjectClass TWebPlayer::BoundObject() const
{
    // Reports which object is bound; Other when none is.
    return fWMP ? TPageObjectClass::WindowsMedia : fReal ? TPageObjectClass::Real : TPageObjectClass::Other;
}

// The stream the bound object plays; empty when nothing is bound.
std::string TWebPlayer::BoundStream() const { return fWMP ? fWMP->Url() : fReal ? fReal->Url() : std::string(); }
