/*
 * Publishes the player on the session bus under the two MPRIS interfaces. Two adaptors, created as
 * children of MprisService, answer property reads and method calls by forwarding to the service's
 * TMprisPlayer or by returning fixed answers. Register exports them at the MPRIS object path and
 * claims the well-known name. The player side calls StatusChanged, TrackChanged and VolumeChanged,
 * which send PropertiesChanged signals. These calls and the destructor do nothing until Register
 * has succeeded, which a non-empty busName_ marks.
 */
#include "platform/MprisService.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QStringList>

#include <algorithm>

namespace {

// MPRIS clients look for the player at this object path, which is also the base of the no-track id
// in Metadata.
const QString ObjectPath = "/org/mpris/MediaPlayer2";
const QString PlayerInterface = "org.mpris.MediaPlayer2.Player";

QString FromStd(const std::string &text) { return QString::fromStdString(text); }

} // namespace

// org.mpris.MediaPlayer2: the application itself.
class TMprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ CanQuit)
    Q_PROPERTY(bool CanRaise READ CanRaise)
    Q_PROPERTY(bool HasTrackList READ HasTrackList)
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)
public:
    // The adaptor is parented to the service, so the service owns and frees it; registerObject
    // with ExportAdaptors exposes it under its Q_CLASSINFO interface name.
    explicit TMprisRootAdaptor(MprisService *service) : QDBusAbstractAdaptor(service), s_(*service) {}
    bool CanQuit() const { return true; }
    bool CanRaise() const { return true; }
    bool HasTrackList() const { return false; }
    QString Identity() const { return s_.Identity(); }
    QString DesktopEntry() const { return s_.DesktopEntry(); }
    QStringList SupportedUriSchemes() const { return {"http", "https", "mms", "rtsp", "rtmp", "file"}; }
    QStringList SupportedMimeTypes() const { return {"audio/mpeg", "audio/aac", "audio/x-mpegurl", "video/mp4"}; }

public Q_SLOTS:
    void Raise() { s_.Player().Raise(); }
    void Quit() { s_.Player().Quit(); }

private:
    MprisService &s_;
};

// org.mpris.MediaPlayer2.Player: the transport, the volume and what plays.
class TMprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(double Rate READ Rate)
    Q_PROPERTY(double MinimumRate READ Rate)
    Q_PROPERTY(double MaximumRate READ Rate)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
    Q_PROPERTY(double Volume READ Volume WRITE SetVolume)
    Q_PROPERTY(qlonglong Position READ Position)
    Q_PROPERTY(bool CanGoNext READ Can)
    Q_PROPERTY(bool CanGoPrevious READ Can)
    Q_PROPERTY(bool CanPlay READ Can)
    Q_PROPERTY(bool CanPause READ Can)
    Q_PROPERTY(bool CanSeek READ CanSeek)
    Q_PROPERTY(bool CanControl READ Can)
public:
    explicit TMprisPlayerAdaptor(MprisService *service) : QDBusAbstractAdaptor(service), s_(*service) {}
    QString PlaybackStatus() const { return s_.PlaybackStatus(); }
    // One fixed rate of 1.0 serves Rate, MinimumRate and MaximumRate, which tells clients the
    // playback speed cannot change.
    double Rate() const { return 1.0; }
    QVariantMap Metadata() const { return s_.Metadata(); }
    double Volume() const { return s_.Player().Volume(); }
    // Values written from the bus are kept within 0 to 1: 1.5 becomes 1.0 and -0.2 becomes 0.0.
    void SetVolume(double value) { s_.Player().SetVolume(std::clamp(value, 0.0, 1.0)); }
    // Live streams have no position worth telling; CanSeek says so.
    qlonglong Position() const { return 0; }
    // A single getter serves CanGoNext, CanGoPrevious, CanPlay, CanPause and CanControl, so all of
    // them read true whatever the player's state.
    bool Can() const { return true; }
    bool CanSeek() const { return false; }

public Q_SLOTS:
    void Play() { s_.Player().Play(); }
    void Pause() { s_.Player().Pause(); }
    void PlayPause() { s_.Player().PlayPause(); }
    void Stop() { s_.Player().Stop(); }
    void Next() { s_.Player().Next(); }
    void Previous() { s_.Player().Previous(); }
    void OpenUri(const QString &uri) { s_.Player().OpenUri(uri.toStdString()); }
    // With CanSeek false the interface asks these to do nothing.
    void Seek(qlonglong) {}
    void SetPosition(const QDBusObjectPath &, qlonglong) {}

private:
    MprisService &s_;
};

// bus_ starts as a connection with an empty name that is not connected; a successful Register
// replaces it.
MprisService::MprisService(TMprisPlayer &player, const QString &identity, const QString &desktopEntry,
                           QObject *parent)
    : QObject(parent), player_(player), identity_(identity), desktopEntry_(desktopEntry),
      bus_(QDBusConnection(QString()))
{
    // No pointer is kept, because ownership passes to the service through the QObject parent.
    new TMprisRootAdaptor(this);
    new TMprisPlayerAdaptor(this);
}

MprisService::~MprisService()
{
    // Only a successful Register sets busName_, so an unregistered service has nothing to release.
    if (busName_.isEmpty())
        return;
    // The path is unregistered on bus_, the connection that Register stored.
    bus_.unregisterObject(ObjectPath);
    bus_.unregisterService(busName_);
}

bool MprisService::Register(QDBusConnection bus, const QString &name, std::string &error)
{
    if (!bus.isConnected()) {
        error = "no session bus: " + bus.lastError().message().toStdString();
        return false;
    }
    // For example, the name "foo" gives "org.mpris.MediaPlayer2.foo".
    const QString busName = "org.mpris.MediaPlayer2." + name;
    // The path is registered first, then the name; if the name fails, the path is unregistered
    // again, so a failed Register leaves nothing on the bus.
    if (!bus.registerObject(ObjectPath, this, QDBusConnection::ExportAdaptors)) {
        error = "the object path " + ObjectPath.toStdString() + " is taken";
        return false;
    }
    // With DontQueueService and DontAllowReplacement, a name held by another process fails at once
    // instead of waiting in line, and no later process can take the name away.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus.interface()->registerService(
        busName, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        bus.unregisterObject(ObjectPath);
        error = "the bus name " + busName.toStdString() + " is taken";
        return false;
    }
    // These are stored only on success, so Announce and the destructor act only on a registered
    // service.
    bus_ = bus;
    busName_ = busName;
    return true;
}

QString MprisService::PlaybackStatus() const
{
    // Any status other than Playing and Paused reads as "Stopped".
    switch (player_.Status()) {
    case TMprisStatus::Playing: return "Playing";
    case TMprisStatus::Paused: return "Paused";
    default: return "Stopped";
    }
}

QVariantMap MprisService::Metadata() const
{
    const TMprisTrack track = player_.Track();
    // With no station, title or URL, the track id is the MPRIS no-track path and no other key is
    // sent.
    if (track.Station.empty() && track.Title.empty() && track.Url.empty())
        return {{"mpris:trackid", QVariant::fromValue(QDBusObjectPath(ObjectPath + "/TrackList/NoTrack"))}};
    // The id follows trackSerial_, so each TrackChanged shows clients a new track: the serial
    // starts at 1, and the first TrackChanged sends a path ending in 2.
    const QString path = "/org/orvane/track/" + QString::number(trackSerial_);
    // The title falls back to the station name when the stream gives no title.
    QVariantMap map{{"mpris:trackid", QVariant::fromValue(QDBusObjectPath(path))},
                    {"xesam:title", FromStd(track.Title.empty() ? track.Station : track.Title)}};
    // A station is to a song what an artist is to a track: the name the
    // media widget shows under the title.
    if (!track.Station.empty())
        map.insert("xesam:artist", QStringList{FromStd(track.Station)});
    if (!track.Url.empty())
        map.insert("xesam:url", FromStd(track.Url));
    return map;
}

void MprisService::StatusChanged() { Announce({{"PlaybackStatus", PlaybackStatus()}}); }

void MprisService::TrackChanged()
{
    // The serial is bumped before Metadata is built, so the announced map carries the new id.
    ++trackSerial_;
    Announce({{"Metadata", Metadata()}});
}

// This sends the player's current volume, read at call time.
void MprisService::VolumeChanged() { Announce({{"Volume", player_.Volume()}}); }

void MprisService::Announce(const QVariantMap &changed)
{
    if (busName_.isEmpty())
        return;
    // This is the standard properties signal; its arguments are the interface whose properties
    // changed, the map of new values, and a list of invalidated names, left empty because every
    // change carries its value.
    QDBusMessage signal =
        QDBusMessage::createSignal(ObjectPath, "org.freedesktop.DBus.Properties", "PropertiesChanged");
    signal << PlayerInterface << changed << QStringList();
    bus_.send(signal);
}

#include "MprisService.moc"
