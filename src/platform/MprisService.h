#pragma once
// The desktop's media controls (the keyboard's media keys, the panel's
// media widget, playerctl) reach a player through MPRIS on the session bus.
// This is the bus side: it owns the name and the two interfaces and asks the
// player, through TMprisPlayer, what to do and what to tell.

#include <QDBusConnection>
#include <QObject>

#include <string>

enum class TMprisStatus { Playing, Paused, Stopped };

struct TMprisTrack {
    std::string Title;   // what plays now, as the stream names it; may be empty
    std::string Station; // the station or item played
    std::string Url;     // the address in use

    bool operator==(const TMprisTrack &) const = default;
};

class TMprisPlayer {
public:
    virtual ~TMprisPlayer() = default;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void PlayPause() = 0;
    virtual void Stop() = 0;
    virtual void Next() = 0;
    virtual void Previous() = 0;
    virtual void OpenUri(const std::string &uri) = 0;
    virtual void Raise() = 0;
    virtual void Quit() = 0;
    virtual double Volume() const = 0; // 0 to 1
    virtual void SetVolume(double value) = 0;
    virtual TMprisStatus Status() const = 0;
    virtual TMprisTrack Track() const = 0;
};

class MprisService : public QObject {
    Q_OBJECT
public:
    // `identity` is the player's name as people read it, `desktopEntry` the
    // base name of its .desktop file.
    MprisService(TMprisPlayer &player, const QString &identity, const QString &desktopEntry,
                 QObject *parent = nullptr);
    ~MprisService() override;

    // Takes "org.mpris.MediaPlayer2.<name>" on the bus. False, with the
    // reason, when there is no bus or the name is taken.
    bool Register(QDBusConnection bus, const QString &name, std::string &error);

    // Tell the bus's listeners what changed.
    void StatusChanged();
    void TrackChanged();
    void VolumeChanged();

    TMprisPlayer &Player() const { return player_; }
    const QString &Identity() const { return identity_; }
    const QString &DesktopEntry() const { return desktopEntry_; }
    // The track's properties as MPRIS spells them ("xesam:title", ...).
    QVariantMap Metadata() const;
    QString PlaybackStatus() const;

private:
    void Announce(const QVariantMap &changed);

    TMprisPlayer &player_;
    QString identity_, desktopEntry_;
    QDBusConnection bus_;
    QString busName_;
    int trackSerial_ = 1; // each new track gets an id of its own
};
