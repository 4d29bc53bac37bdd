/*
 * Connects the desktop's media-control service to the playback controller. The service calls the
 * overridden player methods, which pass each request on to playback or to the main window's hooks.
 * Playback's signals come back through PlaybackChanged, which tells the service only about a track
 * or status that differs from the last one announced. Volume changes go straight from playback to
 * the service's VolumeChanged. Offer registers the service on the bus; a failed registration is
 * logged and returns false.
 */
#include "app/DesktopControls.h"

#include "core/LogU.h"
#include "playback/PlaybackController.h"

#include <cmath>

TDesktopControls::TDesktopControls(TPlaybackController &playback, TDesktopHooks hooks, QObject *parent)
    : QObject(parent), playback_(playback), hooks_(std::move(hooks)),
      service_(new MprisService(*this, "Orvane", "orvane", this))
{
    // The play state and the stream title feed one handler, which compares against the last
    // announcement, so a doubled report yields a single notification.
    connect(&playback_, &TPlaybackController::PlayFaceChanged, this, &TDesktopControls::PlaybackChanged);
    connect(&playback_, &TPlaybackController::StreamTitleChanged, this, &TDesktopControls::PlaybackChanged);
    connect(&playback_, &TPlaybackController::VolumeChanged, service_, &MprisService::VolumeChanged);
}

bool TDesktopControls::Offer(const QDBusConnection &bus)
{
    std::string error;
    if (service_->Register(bus, "orvane", error))
        return true;
    WriteLog("Desktop media controls unavailable: " + error, false);
    return false;
}

void TDesktopControls::Play()
{
    // Face 2 is reported as Paused by Status, so toggling resumes it. Face 3 falls to Stopped and
    // starts play afresh. Any other face, including 0 and 1 (both reported as Playing), is left
    // alone.
    if (playback_.PlayFace() == 2)
        playback_.PlayPause(); // resumes where it paused
    else if (playback_.PlayFace() == 3)
        playback_.Play();
}

void TDesktopControls::Pause() { playback_.Pause(); }
void TDesktopControls::PlayPause() { playback_.PlayPause(); }
void TDesktopControls::Stop() { playback_.StopPlaying(); }
void TDesktopControls::Next() { playback_.PlayNext(0); }
void TDesktopControls::Previous() { playback_.PlayPrevious(); }
void TDesktopControls::OpenUri(const std::string &uri) { playback_.PlayAddress(uri, std::string(), '0'); }

void TDesktopControls::Raise()
{
    if (hooks_.Raise)
        hooks_.Raise();
}

void TDesktopControls::Quit()
{
    if (hooks_.Quit)
        hooks_.Quit();
}

// The desktop uses 0.0 to 1.0 where playback uses whole numbers: 75 becomes 0.75.
double TDesktopControls::Volume() const { return playback_.Volume() / 100.0; }

void TDesktopControls::SetVolume(double value)
{
    // Rounds to the nearest step: 0.456 gives 45.6, which lround makes 46.
    const int volume = static_cast<int>(std::lround(value * 100));
    // The hook goes through the main window so its display follows the change; without the hook,
    // playback is set directly.
    if (hooks_.SetVolume)
        hooks_.SetVolume(volume);
    else
        playback_.SetVolume(volume);
}

TMprisStatus TDesktopControls::Status() const
{
    switch (playback_.PlayFace()) {
    case 0: // opening: the user's play has been heard
    case 1: return TMprisStatus::Playing;
    case 2: return TMprisStatus::Paused;
    default: return TMprisStatus::Stopped;
    }
}

TMprisTrack TDesktopControls::Track() const
{
    return {playback_.ShownStreamTitle(), playback_.CurrentTitle(), playback_.CurrentAddress()};
}

// Listeners hear of a change once, however many ways playback reports it.
void TDesktopControls::PlaybackChanged()
{
    const TMprisTrack track = Track();
    if (track != announcedTrack_) {
        announcedTrack_ = track;
        service_->TrackChanged();
    }
    // Status is compared separately from the track, so a title change during play sends only
    // TrackChanged.
    if (Status() != announcedStatus_) {
        announcedStatus_ = Status();
        service_->StatusChanged();
    }
}
