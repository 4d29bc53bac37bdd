/*
 * Puts the Windows Media control behind the TPlayer contract. The constructor creates it hidden,
 * stretched and without error dialogs, and sends its open, play and error events to
 * OpenStateChange, PlayStateChange and MediaError, which turn them into ps codes for NotifyState.
 * fVolume, fMute and fBalance are resent whenever playing starts, and the duration is read on open
 * and again on playing. Every control call goes through Guarded, and without a control each public
 * operation returns early or answers zero or false. FileTitleOf makes a clip title from an
 * address.
 */
#include "playback/WMPlayerU.h"

#include "platform/WMPControl.h"

#include <exception>

namespace {

// Routes calls through GuardedCall under this player's name.
template <class F>
auto Guarded(F &&call)
{
    return GuardedCall("TWMPlayer", std::forward<F>(call));
}

} // namespace

std::string FileTitleOf(const std::string &address)
{
    // A local path on this system separates with "/"; an address with a
    // scheme is cut only at a backslash or ":", so its title keeps "//host/...".
    const char *separators = address.find(':') == std::string::npos ? "\\:/" : "\\:";
    const auto cut = address.find_last_of(separators);
    std::string title = cut == std::string::npos ? address : address.substr(cut + 1);
    if (const auto dot = title.rfind('.'); dot != std::string::npos)
        title.erase(dot);
    return title;
}

TWMPlayer::TWMPlayer(QWidget *owner)
    : TPlayer(owner)
{
    // Any std::exception is caught here and nothing is logged. fWMP stays null, which the null
    // checks below rely on.
    try {
        fWMP = new WMPControl(this);
    } catch (const std::exception &) {
        fWMP = nullptr;
        return;
    }
    fWMP->setGeometry(rect());
    fWMP->SetStretchToFit(true);
    // The control has no built-in buttons and stays hidden until SetUpPlaying finds video.
    fWMP->SetUiMode("none");
    fWMP->hide();
    fWMP->settings().SetEnableErrorDialogs(false);
    // With autostart on, SetURL alone starts playback.
    fWMP->settings().SetAutoStart(true);
    fWMP->OnOpenStateChange = [this](int state) { OpenStateChange(state); };
    fWMP->OnPlayStateChange = [this](int state) { PlayStateChange(state); };
    fWMP->OnMediaError = [this] { MediaError(); };
    setEnabled(false); // the frame takes no mouse or keyboard input
}

TWMPlayer::~TWMPlayer()
{
    if (!fWMP)
        return;
    // The handlers are cleared first, so no event reaches this object while the control is
    // deleted.
    fWMP->OnOpenStateChange = nullptr;
    fWMP->OnPlayStateChange = nullptr;
    fWMP->OnMediaError = nullptr;
    delete fWMP;
}

void TWMPlayer::resizeEvent(QResizeEvent *event)
{
    TPlayer::resizeEvent(event);
    if (fWMP)
        fWMP->setGeometry(rect());
}

void TWMPlayer::OpenStateChange(int state)
{
    // Locating and connecting are both reported as connecting. Other open states are ignored.
    if (state == WMPControl::wmposMediaLocating || state == WMPControl::wmposMediaConnecting) {
        NotifyState(psConnecting);
    } else if (state == WMPControl::wmposMediaOpening) {
        NotifyState(psOpening);
    } else if (state == WMPControl::wmposMediaOpen) {
        // The duration and texts are read before psMediaOpened, so the host finds them ready.
        fDuration = Guarded([this] { return Milliseconds(fWMP->currentMedia().duration()); });
        ReadClipTexts();
        NotifyState(psMediaOpened);
    }
}

void TWMPlayer::ReadClipTexts()
{
    try {
        WMPControl::TMedia &media = fWMP->currentMedia();
        ClipTitle = media.getItemInfo("Title");
        if (ClipTitle.empty())
            ClipTitle = FileTitleOf(fWMP->URL());
        ClipAuthor = media.getItemInfo("Author");
        ClipCopyright = media.getItemInfo("Copyright");
    } catch (...) {
        // The texts read so far stay; the open state is reported anyway.
        LogSwallowedException("TWMPlayer.ReadClipTexts");
    }
}

void TWMPlayer::MediaError()
{
    // The reason and detail are copied before the failure is reported.
    FailReason = fWMP->errorReason();
    FailDetail = fWMP->errorDetail();
    NotifyState(psFailed);
}

void TWMPlayer::PlayStateChange(int state)
{
    switch (state) {
    case WMPControl::wmppsStopped: NotifyState(psStopped); break;
    case WMPControl::wmppsPaused: NotifyState(psPaused); break;
    case WMPControl::wmppsPlaying:
        SetUpPlaying();
        NotifyState(psPlaying);
        break;
    case WMPControl::wmppsBuffering: NotifyState(psBuffering); break;
    case WMPControl::wmppsWaiting:
    // Waiting and reconnecting are both reported as connecting; unknown states are dropped.
    case WMPControl::wmppsReconnecting:
        NotifyState(psConnecting);
        break;
    case WMPControl::wmppsMediaEnded: NotifyState(psMediaEnded); break;
    default: break;
    }
}

void TWMPlayer::SetUpPlaying()
{
    // Volume, then mute, then balance: unmuting resends fVolume, because SetVolume skipped the
    // control while muted.
    SetVolume(fVolume);
    SetMute(fMute);
    SetBalance(fBalance);
    fDuration = Guarded([this] { return Milliseconds(fWMP->currentMedia().duration()); });
    // Video is shown only when it is wanted and the clip has a non-zero image size. Otherwise the
    // control is set invisible and hidden, and HasVideo reports that.
    if (fVideoVisible && ClipWidth() > 0 && ClipHeight() > 0) {
        Guarded([this] { fWMP->SetUiMode("none"); fWMP->show(); });
    } else {
        Guarded([this] { fWMP->SetUiMode("Invisible"); fWMP->hide(); });
    }
}

void TWMPlayer::SetBalance(int value)
{
    fBalance = value;
    if (fWMP)
        Guarded([this, value] { fWMP->settings().SetBalance(value); });
}

void TWMPlayer::SetVolume(int value)
{
    fVolume = value;
    // The volume is always remembered but reaches the control only when not muted.
    if (fWMP && !fMute)
        Guarded([this, value] { fWMP->settings().SetVolume(value); });
}

void TWMPlayer::SetMute(bool value)
{
    fMute = value;
    if (!fWMP)
        return;
    Guarded([this, value] {
        fWMP->settings().SetMute(value);
        if (!value)
            fWMP->settings().SetVolume(fVolume);
    });
}

int TWMPlayer::Position()
{
    return fWMP ? Guarded([this] { return Milliseconds(fWMP->controls().currentPosition()); }) : 0;
}

void TWMPlayer::SetPosition(int milliseconds)
{
    // Milliseconds become the control's seconds, so 1500 gives 1.5.
    if (fWMP)
        Guarded([this, milliseconds] { fWMP->controls().SetCurrentPosition(milliseconds / 1000.0); });
}

void TWMPlayer::SetUrl(const std::string &address)
{
    fUrl = address;
    FailReason = TMediaFailure::None;
    FailDetail.clear();
    if (fWMP)
        Guarded([this, &address] { fWMP->SetURL(address); });
}

int TWMPlayer::BitRate()
{
    if (!fWMP)
        return 0;
    return Guarded([this] {
        const int rate = fWMP->network().bitRate();
        // Uses the media bit rate when it is positive, otherwise the network bandwidth.
        return rate > 0 ? rate : fWMP->network().bandWidth();
    });
}

int TWMPlayer::BufferingProgress()
{
    return fWMP ? Guarded([this] { return fWMP->network().bufferingProgress(); }) : 0;
}

int TWMPlayer::ClipHeight()
{
    return fWMP ? Guarded([this] { return fWMP->currentMedia().imageSourceHeight(); }) : 0;
}

int TWMPlayer::ClipWidth()
{
    return fWMP ? Guarded([this] { return fWMP->currentMedia().imageSourceWidth(); }) : 0;
}

bool TWMPlayer::FullScreen()
{
    return fWMP ? Guarded([this] { return fWMP->fullScreen(); }) : false;
}

void TWMPlayer::SetFullScreen(bool value)
{
    if (fWMP)
        Guarded([this, value] {
            fWMP->SetFullScreen(value);
            // Stretching is off while in full screen and back on after leaving it.
            fWMP->SetStretchToFit(!value);
        });
}

bool TWMPlayer::CanPause()
{
    return fWMP ? Guarded([this] { return fWMP->controls().isAvailable("pause"); }) : false;
}

void TWMPlayer::Transport(const char *name, void (*call)(WMPControl &))
{
    // The operation runs only when the control lists it as available, so a call that does not
    // apply is skipped silently. call is a plain function pointer, so only lambdas without
    // captures fit.
    if (fWMP)
        Guarded([&] {
            if (fWMP->controls().isAvailable(name))
                call(*fWMP);
        });
}

void TWMPlayer::Play() { Transport("play", [](WMPControl &c) { c.controls().play(); }); }
void TWMPlayer::Pause() { Transport("pause", [](WMPControl &c) { c.controls().pause(); }); }
void TWMPlayer::Stop() { Transport("stop", [](WMPControl &c) { c.controls().stop(); }); }
void TWMPlayer::Next() { Transport("next", [](WMPControl &c) { c.controls().next(); }); }
void TWMPlayer::Previous() { Transport("previous", [](WMPControl &c) { c.controls().previous(); }); }

bool TWMPlayer::IsReady() { return fWMP != nullptr; }

// True when the control is not hidden, which SetUpPlaying decides.
bool TWMPlayer::HasVideo() { return fWMP && Guarded([this] { return !fWMP->isHidden(); }); }
