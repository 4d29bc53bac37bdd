// The desktop's media controls on a session bus the test starts itself:
// gdbus calls every method, reads the properties, sets the volume and
// watches the change signals with dbus-monitor, against a player that only
// records what it was asked.

#include "Peers.h"
#include "TestSupport.h"
#include "platform/MprisService.h"

#include <gtest/gtest.h>

#include <QDBusConnection>

#include <fstream>
#include <sstream>

namespace {

// Appends each call's name and a ";" to `calls`, so a test compares the exact sequence the bus
// produced; volume, status and track are plain fields the service reads back.
class TRecordingPlayer : public TMprisPlayer {
public:
    void Play() override { calls += "Play;"; }
    void Pause() override { calls += "Pause;"; }
    void PlayPause() override { calls += "PlayPause;"; }
    void Stop() override { calls += "Stop;"; }
    void Next() override { calls += "Next;"; }
    void Previous() override { calls += "Previous;"; }
    void OpenUri(const std::string &uri) override { calls += "OpenUri " + uri + ";"; }
    void Raise() override { calls += "Raise;"; }
    void Quit() override { calls += "Quit;"; }
    double Volume() const override { return volume; }
    void SetVolume(double value) override { volume = value; }
    TMprisStatus Status() const override { return status; }
    TMprisTrack Track() const override { return track; }

    std::string calls;
    double volume = 0.5;
    TMprisStatus status = TMprisStatus::Stopped;
    TMprisTrack track;
};

// The bus name the service is expected to own after registering with the suffix "orvane"; every
// call below is sent to it.
constexpr const char *Name = "org.mpris.MediaPlayer2.orvane";
constexpr const char *Path = "/org/mpris/MediaPlayer2";

class MprisServiceE2E : public ::testing::Test {
protected:
    // The connection is named "mpris-test" so that TearDown can drop it by that name; registration
    // failure aborts the test with the service's error text.
    void SetUp() override
    {
        ASSERT_TRUE(bus_.Running());
        connection_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromStdString(bus_.Address()), "mpris-test"));
        std::string error;
        ASSERT_TRUE(service_.Register(*connection_, "orvane", error)) << error;
    }
    void TearDown() override { QDBusConnection::disconnectFromBus("mpris-test"); }

    // Builds the argument list for bus_.Call: destination, object path and method first, then the
    // method's own arguments in order.
    std::string CallMethod(const std::string &method, const std::vector<std::string> &arguments = {})
    {
        std::vector<std::string> all{"--dest", Name, "--object-path", Path, "--method", method};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return bus_.Call(all);
    }
    // Reads one property through the standard Properties.Get method; the interface defaults to the
    // Player one, so root properties such as Identity must name "org.mpris.MediaPlayer2".
    std::string Property(const std::string &name, const std::string &interface = "org.mpris.MediaPlayer2.Player")
    {
        return CallMethod("org.freedesktop.DBus.Properties.Get", {interface, name});
    }

    TSessionBus bus_;
    std::unique_ptr<QDBusConnection> connection_;
    TRecordingPlayer player_;
    // Declared after player_, so the player it holds a reference to is built first and destroyed
    // last.
    MprisService service_{player_, "Orvane", "orvane"};
};

TEST_F(MprisServiceE2E, EveryMethodReachesThePlayer)
{
    const struct {
        std::string method, argument, call;
    } cases[] = {
        {"org.mpris.MediaPlayer2.Player.Play", "", "Play;"},
        {"org.mpris.MediaPlayer2.Player.Pause", "", "Pause;"},
        {"org.mpris.MediaPlayer2.Player.PlayPause", "", "PlayPause;"},
        {"org.mpris.MediaPlayer2.Player.Stop", "", "Stop;"},
        {"org.mpris.MediaPlayer2.Player.Next", "", "Next;"},
        {"org.mpris.MediaPlayer2.Player.Previous", "", "Previous;"},
        {"org.mpris.MediaPlayer2.Player.OpenUri", "http://127.0.0.1:1/a.mp3", "OpenUri http://127.0.0.1:1/a.mp3;"},
        {"org.mpris.MediaPlayer2.Raise", "", "Raise;"},
        {"org.mpris.MediaPlayer2.Quit", "", "Quit;"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.method);
        player_.calls.clear();
        const std::string answer =
            CallMethod(c.method, c.argument.empty() ? std::vector<std::string>{} : std::vector{c.argument});
        // Output that begins with "failed" is taken as a refused call; rfind from position 0 only
        // matches at the start.
        EXPECT_EQ(answer.rfind("failed", 0), std::string::npos) << answer;
        EXPECT_EQ(player_.calls, c.call);
    }
}

TEST_F(MprisServiceE2E, StatusAndIdentityAsTheDesktopReadsThem)
{
    // The status is read from the player on every Get, so changing the field is enough; no change
    // signal is needed for a plain read.
    const std::pair<TMprisStatus, std::string> statuses[] = {
        {TMprisStatus::Playing, "'Playing'"}, {TMprisStatus::Paused, "'Paused'"}, {TMprisStatus::Stopped, "'Stopped'"}};
    for (const auto &[status, text] : statuses) {
        player_.status = status;
        EXPECT_NE(Property("PlaybackStatus").find(text), std::string::npos) << text;
    }
    // Identity and DesktopEntry come from the two names given to the constructor, "Orvane" and
    // "orvane".
    EXPECT_NE(Property("Identity", "org.mpris.MediaPlayer2").find("'Orvane'"), std::string::npos);
    EXPECT_NE(Property("DesktopEntry", "org.mpris.MediaPlayer2").find("'orvane'"), std::string::npos);
    EXPECT_NE(Property("CanGoNext").find("true"), std::string::npos);
    EXPECT_NE(Property("CanSeek").find("false"), std::string::npos);
}

TEST_F(MprisServiceE2E, MetadataNamesTheSongAndTheStationAndNoTrackWhenNothingIsChosen)
{
    // With a default track, the track id is the no-track object path.
    EXPECT_NE(Property("Metadata").find("/org/mpris/MediaPlayer2/TrackList/NoTrack"), std::string::npos);

    // Fields in the order title, station, address: the station is published as the artist list,
    // the address as xesam:url.
    player_.track = {"First Song", "Tone FM", "http://127.0.0.1:8000/live.mp3"};
    const std::string playing = Property("Metadata");
    EXPECT_NE(playing.find("'xesam:title': <'First Song'>"), std::string::npos) << playing;
    EXPECT_NE(playing.find("'xesam:artist': <['Tone FM']>"), std::string::npos) << playing;
    EXPECT_NE(playing.find("'xesam:url': <'http://127.0.0.1:8000/live.mp3'>"), std::string::npos) << playing;
    // Only the prefix of the track id is fixed; what follows it is left to the service.
    EXPECT_NE(playing.find("'mpris:trackid': <objectpath '/org/orvane/track/"), std::string::npos) << playing;

    // A stream that names no song: the station's name is the title.
    player_.track.Title.clear();
    EXPECT_NE(Property("Metadata").find("'xesam:title': <'Tone FM'>"), std::string::npos);
}

TEST_F(MprisServiceE2E, VolumeIsReadAndSetWithinZeroToOne)
{
    EXPECT_NE(Property("Volume").find("0.5"), std::string::npos);
    // Values are sent in gdbus variant syntax; out-of-range ones are clamped into 0 to 1, so 1.5
    // becomes 1.0 and -0.5 becomes 0.0.
    const std::pair<std::string, double> sets[] = {{"<0.25>", 0.25}, {"<1.5>", 1.0}, {"<-0.5>", 0.0}};
    for (const auto &[value, expected] : sets) {
        const std::string answer = CallMethod("org.freedesktop.DBus.Properties.Set",
                                              {"org.mpris.MediaPlayer2.Player", "Volume", value});
        EXPECT_EQ(answer.rfind("failed", 0), std::string::npos) << answer;
        EXPECT_DOUBLE_EQ(player_.volume, expected) << value;
    }
}

TEST_F(MprisServiceE2E, ChangesAreSignalledToListeners)
{
    // dbus-monitor writes to a file; waiting for its NameAcquired line makes sure it listens
    // before the signals below are sent, else they could be missed.
    TempDir dir;
    TChild monitor({"dbus-monitor", "--address", bus_.Address(),
                    "type='signal',interface='org.freedesktop.DBus.Properties',member='PropertiesChanged'"},
                   dir / "monitor.out");
    ASSERT_TRUE(WaitUntil([&] { return ReadFileBytes(dir / "monitor.out").find("NameAcquired") != std::string::npos; },
                          10000))
        << "dbus-monitor did not start";

    // Each Changed call follows the field it reports, since the service reads the current values
    // from the player when it signals.
    player_.track = {"Second Song", "Tone FM", ""};
    service_.TrackChanged();
    player_.status = TMprisStatus::Paused;
    service_.StatusChanged();
    player_.volume = 0.75;
    service_.VolumeChanged();

    // Polls the monitor's file while running events, for up to 10000 per text.
    const auto heard = [&](const std::string &text) {
        return WaitRunningEvents(
            [&] { return ReadFileBytes(dir / "monitor.out").find(text) != std::string::npos; }, 10000);
    };
    EXPECT_TRUE(heard("Second Song"));
    EXPECT_TRUE(heard("Paused"));
    // The volume arrives in dbus-monitor's typed form, "double 0.75".
    EXPECT_TRUE(heard("double 0.75"));
}

TEST_F(MprisServiceE2E, ASecondPlayerCannotTakeTheName)
{
    TRecordingPlayer other;
    // The second service gets a connection of its own, named "second", so its refusal leaves the
    // fixture's connection and name untouched.
    MprisService second(other, "Orvane", "orvane");
    QDBusConnection connection = QDBusConnection::connectToBus(QString::fromStdString(bus_.Address()), "second");
    std::string error;
    EXPECT_FALSE(second.Register(connection, "orvane", error));
    EXPECT_NE(error.find("taken"), std::string::npos) << error;
    QDBusConnection::disconnectFromBus("second");
    // The first still answers.
    EXPECT_EQ(CallMethod("org.mpris.MediaPlayer2.Player.Next").rfind("failed", 0), std::string::npos);
    EXPECT_EQ(player_.calls, "Next;");
}

} // namespace
