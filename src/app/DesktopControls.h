#pragma once
// The desktop's media controls (media keys, the panel's media widget,
// playerctl) play through the play-commands interface like every window,
// and hear from playback what plays, whether it plays and how loud.

#include "platform/MprisService.h"

#include <QObject>

#include <functional>

class TPlaybackController;

// What only the main window can do for the desktop.
struct TDesktopHooks {
    std::function<void()> Raise;
    std::function<void()> Quit;
    // Sets the volume (0 to 100) so that the main window shows it too.
    std::function<void(int)> SetVolume;
};

class TDesktopControls : public QObject, public TMprisPlayer {
    Q_OBJECT
public:
    TDesktopControls(TPlaybackController &playback, TDesktopHooks hooks, QObject *parent = nullptr);

    // Offers the controls on the bus; false (and logged) when the bus or
    // its name cannot be had: the program runs on without them.
    bool Offer(const QDBusConnection &bus);

    void Play() override;
    void Pause() override;
    void PlayPause() override;
    void Stop() override;
    void Next() override;
    void Previous() override;
    void OpenUri(const std::string &uri) override;
    void Raise() override;
    void Quit() override;
    double Volume() const override;
    void SetVolume(double value) override;
    TMprisStatus Status() const override;
    TMprisTrack Track() const override;

private:
    void PlaybackChanged();

    TPlaybackController &playback_;
    TDesktopHooks hooks_;
    MprisService *service_;
    TMprisStatus announcedStatus_ = TMprisStatus::Stopped;
    TMprisTrack announcedTrack_;
};
