/*
 * Wraps a RealControl so it meets the TPlayer contract. The constructor creates the control, sizes
 * it to the frame and routes its events through lambdas to PlayStateChange, ClipOpened and
 * ErrorMessage, which turn Real states into ps codes. fQuiet is set by SetUrl while the old source
 * unloads and is cleared when the control reports buffering, playing or an opened clip; until then
 * Post drops the stopped, contacting and ended notices. Every control call goes through Guarded,
 * and when creation threw, fReal stays null and each public operation returns early or answers
 * zero or false.
 */
#include "playback/RPlayerU.h"

#include "core/CommonU.h"
#include "platform/RealControl.h"
#include "playback/WMPlayerU.h"

#include <stdexcept>

// Forwards the callable to GuardedCall under the class name and hands back whatever GuardedCall
// returns, so every control call below is wrapped the same way.
template <class F>
auto TRPlayer::Guarded(F &&call)
{
    return GuardedCall("TRPlayer", std::forward<F>(call));
}

TRPlayer::TRPlayer(QWidget *owner) : TPlayer(owner)
{
    // Creating the control can throw runtime_error. The error is logged and the constructor
    // returns early, leaving fReal null; IsReady and every null check below depend on that.
    try {
        fReal = new RealControl(this);
    } catch (const std::runtime_error &e) {
        LogException("TRPlayer", e);
        return;
    }
    fReal->SetControls("ImageWindow");
    // The control fills the frame; resizeEvent keeps it that way.
    fReal->setGeometry(rect());
    fReal->hide(); // shown when a clip with a picture plays
    // Each handler captures this. The destructor clears them before deleting the control, so no
    // event reaches a player that is being destroyed.
    fReal->OnPlayStateChange = [this](int state) { PlayStateChange(state); };
    // Only the percent is kept, for BufferingProgress; the first argument is ignored.
    fReal->OnBuffering = [this](int, int percent) { fBuffering = percent; };
    fReal->OnErrorMessage = [this](const std::string &) { ErrorMessage(); };
    fReal->OnTitleChange = [this](const std::string &text) { ClipTitle = Trim(text); };
    fReal->OnAuthorChange = [this](const std::string &text) { ClipAuthor = Trim(text); };
    fReal->OnCopyrightChange = [this](const std::string &text) { ClipCopyright = Trim(text); };
    fReal->OnClipOpened = [this](const std::string &shortName, const std::string &) { ClipOpened(shortName); };
    // A closed clip is reported as media ended through Post, so a close caused by SetUrl unloading
    // the old source stays silent.
    fReal->OnClipClosed = [this] { Post(psMediaEnded); };
    setEnabled(false); // the frame takes no mouse or keyboard input
}

TRPlayer::~TRPlayer()
{
    if (!fReal)
        return;
    // Quiet is set first, so any event still delivered during teardown posts nothing.
    fQuiet = true;
    fReal->OnPlayStateChange = nullptr;
    fReal->OnErrorMessage = nullptr;
    fReal->OnTitleChange = fReal->OnAuthorChange = fReal->OnCopyrightChange = nullptr;
    fReal->OnClipOpened = nullptr;
    fReal->OnClipClosed = nullptr;
    delete fReal;
}

void TRPlayer::resizeEvent(QResizeEvent *event)
{
    TPlayer::resizeEvent(event);
    if (fReal)
        fReal->setGeometry(rect());
}

void TRPlayer::Post(int code)
{
    if (!fQuiet)
        NotifyState(code);
}

void TRPlayer::PlayStateChange(int state)
{
    // Stopped, contacting and paused go through Post and are dropped while quiet. Buffering and
    // playing end the quiet period first, so they always reach the host. Unknown states are
    // ignored.
    switch (state) {
    case RealControl::rpsStopped:
        Post(psStopped);
        break;
    case RealControl::rpsContacting:
        Post(psConnecting);
        break;
    case RealControl::rpsBuffering:
        fQuiet = false;
        Post(psBuffering);
        break;
    case RealControl::rpsPlaying:
        // The control forgets the sound settings with each clip.
        SetVolume(fVolume);
        // The order matters: SetMute(false) resends fVolume, because SetVolume skips the control
        // while muted.
        SetMute(fMute);
        SetBalance(fBalance);
        fQuiet = false;
        // fDuration is read again on every entry to playing.
        fDuration = Guarded([this] { return fReal->GetLength(); });
        // The image window is shown only when video is wanted and the clip has a non-zero width
        // and height. An audio clip (0 by 0) keeps it hidden, and HasVideo reports that.
        Guarded([this] { fReal->setVisible(fVideoVisible && ClipWidth() > 0 && ClipHeight() > 0); });
        Post(psPlaying);
        break;
    case RealControl::rpsPaused:
        Post(psPaused);
        break;
    default:
        break;
    }
}

void TRPlayer::ClipOpened(const std::string &shortName)
{
    // An opened clip also ends the quiet period, before the notice below.
    fQuiet = false;
    fDuration = Guarded([this] { return fReal->GetLength(); });
    if (ClipTitle.empty()) {
        const auto file = shortName.find("file://");
        ClipTitle = file == std::string::npos ? shortName : FileTitleOf(shortName.substr(file + 7));
    }
    Post(psMediaOpened);
}

void TRPlayer::ErrorMessage()
{
    // The reason and detail are copied before notifying. NotifyState is called directly, so a
    // failure is reported even while quiet.
    FailReason = fReal->errorReason();
    FailDetail = fReal->errorDetail();
    NotifyState(psFailed);
}

void TRPlayer::SetUrl(const std::string &address)
{
    // The address and the cleared failure are recorded even when there is no control.
    fUrl = address;
    FailReason = TMediaFailure::None;
    FailDetail.clear();
    if (!fReal)
        return;
    // The player stays quiet until the control reports buffering, playing or an opened clip.
    fQuiet = true;
    Guarded([this, &address] {
        // The same address again: unloaded first, so it starts from the beginning.
        if (fReal->Source() == address || fReal->Source() == "file://" + address) {
            // A playing or paused clip is stopped before the source is emptied.
            if (fReal->GetPlayState() != RealControl::rpsStopped)
                fReal->DoStop();
            fReal->SetSource({});
        }
        // The old clip's texts are cleared, so ClipOpened falls back to the address for the title
        // when the new clip gives none.
        ClipTitle.clear();
        ClipAuthor.clear();
        ClipCopyright.clear();
        fReal->SetSource(address);
        fReal->DoPlay();
    });
}

void TRPlayer::SetVolume(int value)
{
    // The value is always remembered. It reaches the control only when not muted; SetMute(false)
    // sends it later.
    fVolume = value;
    if (fReal && !fMute)
        Guarded([this, value] { fReal->SetVolume(value); });
}

void TRPlayer::SetMute(bool value)
{
    fMute = value;
    if (!fReal)
        return;
    Guarded([this, value] {
        // Unmuting resends the remembered volume, because SetVolume skipped the control while
        // muted.
        fReal->SetMute(value);
        if (!value)
            fReal->SetVolume(fVolume);
    });
}

// The Real control has no balance.
void TRPlayer::SetBalance(int) {}

// Returns the control's value unchanged, in the same unit SetPosition passes through; 0 without a
// control.
int TRPlayer::Position() { return fReal ? Guarded([this] { return fReal->GetPosition(); }) : 0; }

void TRPlayer::SetPosition(int milliseconds)
{
    if (fReal)
        Guarded([this, milliseconds] { fReal->SetPosition(milliseconds); });
}

int TRPlayer::BitRate()
{
    if (!fReal)
        return 0;
    return Guarded([this] {
        // Uses the current bandwidth when it is positive, otherwise the average. For example,
        // current 0 and average 64000 gives 64000.
        const int current = fReal->GetBandwidthCurrent();
        return current > 0 ? current : fReal->GetBandwidthAverage();
    });
}

int TRPlayer::ClipHeight() { return fReal ? Guarded([this] { return fReal->GetClipHeight(); }) : 0; }
int TRPlayer::ClipWidth() { return fReal ? Guarded([this] { return fReal->GetClipWidth(); }) : 0; }
bool TRPlayer::FullScreen() { return fReal && Guarded([this] { return fReal->GetFullScreen(); }); }

void TRPlayer::SetFullScreen(bool value)
{
    // Leaving full screen means returning to the control's original size.
    if (fReal)
        Guarded([this, value] { value ? fReal->SetFullScreen() : fReal->SetOriginalSize(); });
}

bool TRPlayer::CanPause() { return fReal && Guarded([this] { return fReal->CanPause(); }); }

void TRPlayer::Play()
{
    if (fReal)
        Guarded([this] { fReal->DoPlay(); });
}

void TRPlayer::Pause()
{
    if (fReal)
        Guarded([this] { fReal->DoPause(); });
}

void TRPlayer::Stop()
{
    if (fReal)
        Guarded([this] { fReal->DoStop(); });
}

void TRPlayer::Next()
{
    if (fReal)
        Guarded([this] { fReal->DoNextItem(); });
}

void TRPlayer::Previous()
{
    if (fReal)
        Guarded([this] { fReal->DoPrevItem(); });
}

// Video counts as present when the image window is not hidden, which only the playing branch of
// PlayStateChange decides.
bool TRPlayer::HasVideo() { return fReal && Guarded([this] { return !fReal->isHidden(); }); }
