/*
 * Drives the WindowsMedia-kind player end to end through the test host, against local sources: an
 * Icecast radio, tone files made with ffmpeg, an HLS folder served over HTTP, and small Qt TCP
 * servers that send scripted bytes. Each test sets the host's address and calls PlayCurURL. It
 * then turns the event loop until a given state code is posted, and checks the order of the codes,
 * what the player reports and, on failure, its FailReason. The engine defaults use null audio and
 * a short network time-out; tests that need ffmpeg or icecast2 are skipped when these are absent.
 */
#include "Peers.h"
#include "PlayerTestHost.h"

#include "playback/PlayHostU.h"
#include "playback/FlvPlayerU.h"
#include "playback/WMPlayerU.h"
#include "playback/WebPlayerU.h"
#include "platform/WMPControl.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int NetworkTimeout = 3; // seconds; short so that failures come quickly

// Each test gets its own host and temporary folder.
struct WMPlayerE2E : ::testing::Test {
    void SetUp() override
    {
        WMPControl::SetDefaultOptions({"null", NetworkTimeout});
        if (!HaveProgram("ffmpeg"))
            GTEST_SKIP() << "ffmpeg is not installed";
    }
    TTestHost host;
    TempDir dir;
};

TEST_F(WMPlayerE2E, LiveIcecastStreamPlaysWithBitRateAndIcyTitles)
{
    if (!HaveProgram("icecast2"))
        GTEST_SKIP() << "icecast2 is not installed";
    TIcecastStream radio;
    ASSERT_TRUE(radio.Started());
    host.Address = radio.Url();
    host.PlayCurURL();
    // With no kind set, classification gives the Icecast address kind '2', the WindowsMedia
    // player.
    ASSERT_EQ(host.CurKind, '2');
    ASSERT_TRUE(host.WaitFor(psPlaying, 10000)) << Show(host.Codes);
    EXPECT_TRUE(InOrder(host.Codes, {psConnecting, psMediaOpened, psBuffering, psPlaying})) << Show(host.Codes);
    TWMPlayer &player = *host.PlayerAs<TWMPlayer>();
    EXPECT_EQ(player.PlayState(), psPlaying);
    EXPECT_EQ(player.Duration(), 0) << "a live stream has no length";
    EXPECT_FALSE(player.Control()->seekable());
    // The engine counts the rate over whole seconds; the first may be short.
    EXPECT_TRUE(WaitUntil([&] { QCoreApplication::processEvents(); return player.BitRate() > 100000; }, 5000))
        << player.BitRate();
    // The upper bound, together with the wait above, keeps the measured rate between 100 and 160
    // kbit/s.
    EXPECT_LT(player.BitRate(), 160000);
    EXPECT_TRUE(player.CanPause());

    // The stream names itself; what it plays now comes and goes as its ICY title.
    WMPControl::TMedia &media = player.Control()->currentMedia();
    EXPECT_EQ(player.ClipTitle, "Orvane Test Radio");
    ASSERT_TRUE(radio.SetTitle("Second Song"));
    EXPECT_TRUE(WaitUntil([&] {
        QCoreApplication::processEvents();
        return media.getItemInfo("icy-title") == "Second Song";
    }, 10000)) << media.getItemInfo("icy-title");
    // The Title item keeps the station's name while icy-title changes.
    EXPECT_EQ(media.getItemInfo("Title"), "Orvane Test Radio");

    const auto before = host.Codes.size();
    player.Next(); // a single clip: nothing to go to
    player.Previous();
    QCoreApplication::processEvents();
    EXPECT_EQ(host.Codes.size(), before);

    player.Pause();
    EXPECT_TRUE(host.WaitFor(psPaused, 3000)) << Show(host.Codes);
    // The codes are cleared so that the next wait sees a new playing code, not the one posted
    // before the pause.
    host.Codes.clear();
    player.Play();
    EXPECT_TRUE(host.WaitFor(psPlaying, 3000)) << Show(host.Codes);
    player.Stop();
    EXPECT_TRUE(host.WaitFor(psStopped, 3000)) << Show(host.Codes);
    EXPECT_FALSE(host.Saw(psFailed));
}

TEST_F(WMPlayerE2E, StopRightAfterTheAddressStopsItsLoading)
{
    if (!HaveProgram("icecast2"))
        GTEST_SKIP() << "icecast2 is not installed";
    TIcecastStream radio;
    ASSERT_TRUE(radio.Started());
    host.Address = radio.Url();
    host.PlayCurURL();
    // Stop comes straight after PlayCurURL, with no event-loop turn in between.
    host.Player()->Stop(); // before the engine has even started the load
    EXPECT_TRUE(host.WaitFor(psStopped, 5000)) << Show(host.Codes);
    PumpEvents(2000); // the stream would be playing by now
    EXPECT_FALSE(host.Saw(psPlaying)) << Show(host.Codes);
}

TEST_F(WMPlayerE2E, ServerGoingAwayMidStreamFails)
{
    if (!HaveProgram("icecast2"))
        GTEST_SKIP() << "icecast2 is not installed";
    TIcecastStream radio;
    ASSERT_TRUE(radio.Started());
    host.Address = radio.Url();
    host.PlayCurURL();
    ASSERT_TRUE(host.WaitFor(psPlaying, 10000)) << Show(host.Codes);
    // Measures how long the failure takes to show; the time is printed, not asserted.
    QElapsedTimer clock;
    clock.start();
    radio.Stop();
    // What was read ahead still plays before the end shows.
    EXPECT_TRUE(host.WaitFor(psFailed, 15000)) << Show(host.Codes);
    EXPECT_FALSE(host.Saw(psMediaEnded)) << "a live stream does not end, it breaks";
    std::printf("  99 came %lld ms after the server went away\n", static_cast<long long>(clock.elapsed()));
}

TEST_F(WMPlayerE2E, LocalFilePlaysToItsEndWithTagsAndLength)
{
    ASSERT_TRUE(MakeToneFile(dir / "tone.mp3", 2.0, "Test Tone"));
    ASSERT_TRUE(MakeToneFile(dir / "Untitled Tone.wav", 1.0));
    host.Address = dir / "tone.mp3";
    host.PlayCurURL();
    // A plain path counts as a local file.
    ASSERT_TRUE(host.LocalFile());
    ASSERT_TRUE(host.WaitFor(psPlaying, 5000)) << Show(host.Codes);
    TWMPlayer &player = *host.PlayerAs<TWMPlayer>();
    EXPECT_EQ(player.ClipTitle, "Test Tone");
    EXPECT_NEAR(player.Duration(), 2000, 100);
    EXPECT_TRUE(player.Control()->seekable());
    EXPECT_TRUE(host.WaitFor(psMediaEnded, 6000)) << Show(host.Codes);
    EXPECT_TRUE(host.WaitFor(psStopped, 3000)) << Show(host.Codes);
    // The full order for a local file: connecting, opened, playing, ended, then stopped.
    EXPECT_TRUE(InOrder(host.Codes, {psConnecting, psMediaOpened, psPlaying, psMediaEnded, psStopped})) << Show(host.Codes);
    EXPECT_FALSE(host.Saw(psFailed));

    host.Address = dir / "Untitled Tone.wav";
    host.PlayCurURL();
    ASSERT_TRUE(host.WaitFor(psMediaOpened, 5000)) << Show(host.Codes);
    EXPECT_EQ(host.PlayerAs<TWMPlayer>(), &player) << "same kind, same player";
    // With no tag, the title is the file name without its extension.
    EXPECT_EQ(player.ClipTitle, "Untitled Tone");
    // 44100 stereo 16-bit samples a second, from the moment it plays.
    ASSERT_TRUE(host.WaitFor(psPlaying, 5000)) << Show(host.Codes);
    // 44100 × 2 × 16 = 1,411,200 bits a second.
    EXPECT_EQ(player.BitRate(), 44100 * 2 * 16);
}

TEST_F(WMPlayerE2E, VolumeIsHeardOnAScaleOfLoudness)
{
    // Needs a running PulseAudio server, whose monitor is recorded, and the pulse output in place
    // of null.
    PulseServer pulse;
    ASSERT_TRUE(pulse.Running());
    WMPControl::SetDefaultOptions({"pulse", NetworkTimeout});
    ASSERT_TRUE(MakeToneFile(dir / "long.mp3", 30.0));
    host.Address = dir / "long.mp3";
    host.PlayCurURL();
    ASSERT_TRUE(host.WaitFor(psPlaying, 5000)) << Show(host.Codes);
    TWMPlayer &player = *host.PlayerAs<TWMPlayer>();
    // Sets the volume, lets 700 ms of audio buffered at the old volume play out, records 1 second
    // from the monitor, and returns its peak.
    const auto peakAt = [&](int volume) {
        player.SetVolume(volume);
        PumpEvents(700); // what the server had buffered at the old volume plays out
        MonitorRecorder rec(pulse);
        PumpEvents(1000);
        return rec.StopAndPeak();
    };
    const double full = peakAt(100);
    // The full-volume peak must be above 1000 to serve as a reference.
    ASSERT_GT(full, 1000);
    struct TCase {
        int Volume;
        double Decibels; // half as loud is about 10 dB down
    };
    for (const TCase c : {TCase{50, -10}, TCase{25, -20}, TCase{15, -27.4}}) {
        // Converts the peak ratio to decibels. A peak at half the full one would give
        // 20·log10(0.5) ≈ -6 dB, so volume 50 must bring the peak down by more than half.
        const double heard = 20 * std::log10(peakAt(c.Volume) / full);
        EXPECT_NEAR(heard, c.Decibels, 1.5) << c.Volume;
        std::printf("  volume %3d: %6.1f dB\n", c.Volume, heard);
    }
}

TEST_F(WMPlayerE2E, HlsPlaylistPlaysThroughWindowsMediaWhenAskedFor)
{
    // The test asserts that python3 is present instead of skipping when it is not.
    ASSERT_TRUE(HaveProgram("/usr/bin/python3"));
    RunCommand("cd '" + dir.Path() + "' && ffmpeg -hide_banner -loglevel error -f lavfi "
               "-i sine=frequency=440:duration=3 -c:a aac -f hls -hls_time 1 -hls_playlist_type vod index.m3u8 2>&1");
    ASSERT_TRUE(FileExists(dir / "index.m3u8"));
    THttpFolder web(dir.Path());
    ASSERT_TRUE(web.Started());
    host.Address = web.Url("index.m3u8");
    // Forces kind '2' so the HLS playlist goes to the WindowsMedia player.
    host.CurKind = '2';
    host.PlayCurURL();
    ASSERT_TRUE(host.WaitFor(psPlaying, 8000)) << Show(host.Codes);
    EXPECT_TRUE(host.WaitFor(psMediaEnded, 10000)) << Show(host.Codes);
    EXPECT_FALSE(host.Saw(psFailed));

    // Classified by itself it is a Flash address: the Flash player takes it.
    host.CurKind = '0';
    host.PlayCurURL();
    EXPECT_EQ(host.CurKind, '3');
    EXPECT_EQ(host.PlayerAs<TWMPlayer>(), nullptr);
    EXPECT_NE(host.PlayerAs<TFlvPlayer>(), nullptr);
}

// Answers every connection with fixed bytes once the request came, then
// keeps the connection open: silent, or with the trickle sent again every
// 200 ms.
class TScriptedServer {
public:
    // Listens on a free localhost port. The first data read on a connection triggers the reply
    // once, marked by the socket's "answered" property; later reads are drained and ignored. An
    // empty reply means connections are never answered.
    explicit TScriptedServer(std::string reply, std::string trickle = {})
        : reply_(std::move(reply)), trickle_(std::move(trickle))
    {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    socket->readAll();
                    if (!reply_.empty() && !socket->property("answered").toBool()) {
                        socket->setProperty("answered", true);
                        socket->write(reply_.data(), static_cast<qint64>(reply_.size()));
                        if (!trickle_.empty())
                            Trickle(socket);
                    }
                });
            }
        });
    }
    // Builds the address from the port the server was given.
    std::string Url(const std::string &path) const
    {
        return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + path;
    }

private:
    void Trickle(QTcpSocket *socket)
    {
        // The timer is parented to the socket and its handler is tied to the socket, so both end
        // when the socket is deleted.
        auto *timer = new QTimer(socket);
        QObject::connect(timer, &QTimer::timeout, socket, [this, socket] {
            socket->write(trickle_.data(), static_cast<qint64>(trickle_.size()));
        });
        timer->start(200);
    }

    std::string reply_;
    std::string trickle_;
    // Declared last, so it is destroyed first, before the strings its handlers read.
    QTcpServer server_;
};

// Turns reasons into text so that EXPECT_STREQ prints readable names; values outside the enum give
// "?".
const char *NameOf(TMediaFailure reason)
{
    switch (reason) {
    case TMediaFailure::None: return "none";
    case TMediaFailure::Refused: return "refused";
    case TMediaFailure::NotFound: return "not found";
    case TMediaFailure::TimedOut: return "timed out";
    case TMediaFailure::Unsupported: return "unsupported";
    case TMediaFailure::Lost: return "lost";
    case TMediaFailure::NoEngine: return "no engine";
    case TMediaFailure::Other: return "other";
    }
    return "?";
}

TEST_F(WMPlayerE2E, BadAddressesAndBadServersFailWithoutHangingAndSayWhy)
{
    ASSERT_TRUE(MakeToneFile(dir / "long.mp3", 20.0));
    const std::string mp3 = ReadFileBytes(dir / "long.mp3");
    const std::string header = "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n";
    TScriptedServer silent("");
    TScriptedServer stalling(header + mp3.substr(0, 24000)); // about 1.5 s of sound, then nothing
    TScriptedServer garbage(header + std::string(200000, '\x5a'));
    TScriptedServer missing("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    // A local file with the .mp3 name whose content is 50000 copies of a single byte value.
    WriteFileBytes(dir / "junk.mp3", std::string(50000, '\xff'));

    struct TCase {
        std::string Name;
        std::string Address;
        TMediaFailure Reason;
    };
    // Each source is paired with the FailReason it must produce.
    const TCase cases[] = {
        {"closed port", "http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/a.mp3", TMediaFailure::Refused},
        {"server that never answers", silent.Url("/a.mp3"), TMediaFailure::TimedOut},
        {"server without the item", missing.Url("/a.mp3"), TMediaFailure::NotFound},
        {"server that stalls mid-stream", stalling.Url("/a.mp3"), TMediaFailure::Lost},
        {"server that sends noise", garbage.Url("/a.mp3"), TMediaFailure::Unsupported},
        {"local file of noise", dir / "junk.mp3", TMediaFailure::Unsupported},
        {"missing local file", dir / "missing.mp3", TMediaFailure::NotFound},
        {"malformed address", "http://[::1/x.mp3", TMediaFailure::Other},
        {"control characters", "\x01\x02\x7f.mp3", TMediaFailure::NotFound},
        {"file descriptor scheme", "fd://0", TMediaFailure::Unsupported},
        {"device scheme", "av://lavfi:sine", TMediaFailure::Unsupported},
        {"edit list scheme", "edl://" + dir / "long.mp3", TMediaFailure::Unsupported},
    };
    for (const auto &c : cases) {
        QElapsedTimer clock;
        clock.start();
        host.Address = c.Address;
        // Forces kind '2' so that every address goes to the WindowsMedia player, including ones
        // that classification would send elsewhere.
        host.CurKind = '2';
        host.PlayCurURL();
        // Each case has (3 + 6) = 9 seconds to fail, so a hang shows up as a failed expectation
        // and not as a stuck test.
        EXPECT_TRUE(host.WaitFor(psFailed, (NetworkTimeout + 6) * 1000)) << c.Name << ": " << Show(host.Codes);
        EXPECT_FALSE(host.Saw(psMediaEnded)) << c.Name;
        const TWMPlayer &player = *host.PlayerAs<TWMPlayer>();
        EXPECT_STREQ(NameOf(player.FailReason), NameOf(c.Reason)) << c.Name << ": " << player.FailDetail;
        std::printf("  %-32s 99 after %5lld ms, %s (%s)\n", c.Name.c_str(), static_cast<long long>(clock.elapsed()),
                    NameOf(player.FailReason), player.FailDetail.c_str());
    }
}

// Bytes that the engine takes for an H.264 video stream (access unit
// delimiter, sequence and picture parameter sets, a slice), and then bytes
// without a start code: the decoder waits for a picture that never comes.
std::string LooksLikeVideoAtFirst()
{
    std::string start;
    for (const std::string &unit : {std::string("\x09\x10", 2), std::string("\x67") + std::string(12, '\x4d'),
                                    std::string("\x68") + std::string(4, '\x3c'), std::string("\x65") + std::string(300, '\x8b')})
        start += std::string("\0\0\0\x01", 4) + unit;
    // The four units, each behind the same four-byte prefix, make up one block; the block is
    // repeated 20 times.
    std::string once;
    for (int i = 0; i < 20; ++i)
        once += start;
    return once;
}

TEST_F(WMPlayerE2E, AStreamThatNeverOpensFailsAsTimedOutInsteadOfConnectingForEver)
{
    const std::string header = "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n";
    // Its bytes keep coming, so no network time-out ends it.
    TScriptedServer server(header + LooksLikeVideoAtFirst(), std::string(4000, '\x5b'));
    host.Address = server.Url("/radio");
    host.CurKind = '2';
    host.PlayCurURL();
    // The clip has three network time-outs to open.
    ASSERT_TRUE(host.WaitFor(psFailed, (3 * NetworkTimeout + 6) * 1000)) << Show(host.Codes);
    EXPECT_TRUE(host.Saw(psConnecting)) << Show(host.Codes);
    EXPECT_FALSE(host.Saw(psPlaying)) << Show(host.Codes);
    const TWMPlayer &player = *host.PlayerAs<TWMPlayer>();
    EXPECT_STREQ(NameOf(player.FailReason), NameOf(TMediaFailure::TimedOut)) << player.FailDetail;
}

TEST_F(WMPlayerE2E, KeyFormFindsTheStreamInAPage)
{
    if (!HaveProgram("icecast2"))
        GTEST_SKIP() << "icecast2 is not installed";
    TIcecastStream radio;
    ASSERT_TRUE(radio.Started());
    WriteFileBytes(dir / "page.htm", "<html><body><a href=\"" + radio.Url() + "\">Listen</a></body></html>");
    // 3 << 20 = 3,145,728 filler bytes come before the radio address.
    WriteFileBytes(dir / "huge.htm", std::string(3 << 20, 'a') + radio.Url());
    std::string blob(200000, '\0');
    // A fixed 200000-byte pattern, so every run serves the same file.
    for (size_t i = 0; i < blob.size(); ++i)
        blob[i] = static_cast<char>((i * 7919) % 251);
    WriteFileBytes(dir / "blob.mp3", blob);
    THttpFolder web(dir.Path());
    ASSERT_TRUE(web.Started());

    // The cf query asks the host to look in the page for the stream. It finds the radio link and
    // plays it, so the player's address becomes the radio's.
    host.Address = web.Url("page.htm?cf=live.mp3");
    host.PlayCurURL();
    ASSERT_TRUE(host.WaitFor(psPlaying, 10000)) << Show(host.Codes);
    EXPECT_EQ(host.Player()->Url(), radio.Url());

    // Too large to be a page: the address stays the page's, which answers
    // as a page and so opens in the web player.
    host.Address = web.Url("huge.htm?cf=live.mp3");
    host.CurKind = '0';
    host.PlayCurURL();
    EXPECT_EQ(host.CurKind, '6');
    // The page address drops the cf query.
    EXPECT_EQ(host.PageUrl(), web.Url("huge.htm"));
    // The web player appears only after events run, so this waits for it.
    ASSERT_TRUE(WaitRunningEvents([&] { return host.PlayerAs<TWebPlayer>() != nullptr; }, 10000));
    EXPECT_EQ(host.PlayerAs<TWebPlayer>()->PageUrl(), web.Url("huge.htm"));

    host.Address = web.Url("blob.mp3?cf=nothing-like-this");
    host.CurKind = '0';
    host.PlayCurURL();
    // Classification gives the blob kind '2', and then playback fails.
    EXPECT_EQ(host.CurKind, '2');
    EXPECT_TRUE(host.WaitFor(psFailed, (NetworkTimeout + 6) * 1000)) << Show(host.Codes);
}

} // namespace
