// The Real and Flash players against real streams on loopback: RTSP from
// GStreamer's server, RTMP from ffmpeg, HLS and FLV over HTTP, a Real
// metafile pointing at RTSP, and a dead RTSP address.

#include "Peers.h"
#include "PlayerTestHost.h"
#include "ProgramFolderTest.h"

#include "playback/FlvPlayerU.h"
#include "playback/RPlayerU.h"
#include "platform/FlashControl.h"
#include "platform/RealControl.h"
#include "platform/WMPControl.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// Also sets the wait in the dead-address test, which allows this time-out plus 10 seconds.
constexpr int kNetworkTimeout = 5; // seconds

// Each test gets a program folder holding the Flash movie, engine defaults with null audio, and a
// skip when ffmpeg is absent.
struct RealFlashE2E : ProgramFolderTest {
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // The Flash player's movie, as the program folder has it.
        std::filesystem::create_directories(dir_ / "Script");
        // The movie file is copied from the source tree's data folder.
        std::filesystem::copy_file(std::string(ORVANE_SOURCE_DIR) + "/data/Script/ovsf8.dat", dir_ / "Script/ovsf8.dat");
        // The null audio output means no sound device is needed.
        WMPControl::SetDefaultOptions({"null", kNetworkTimeout});
        if (!HaveProgram("ffmpeg"))
            GTEST_SKIP() << "ffmpeg is not installed";
    }
    // Plays the address with the kind the classification gives it.
    void Play(const std::string &address)
    {
        host.Address = address;
        // Kind '0' leaves the choice to PlayCurURL's classification. The tests then check the kind
        // it chose: '1' for the Real player and '3' for the Flash player.
        host.CurKind = '0';
        host.PlayCurURL();
    }
    // Turns the event loop for up to 8 seconds, until the player reports a positive bit rate.
    bool BitRateArrives(TPlayer &player)
    {
        return WaitUntil([&] { QCoreApplication::processEvents(); return player.BitRate() > 0; }, 8000);
    }
    TTestHost host;
    // A short alias for the base fixture's temporary folder.
    const TempDir &dir = dir_;
};

} // namespace

TEST_F(RealFlashE2E, RtspStreamPlaysInTheRealPlayerAndReloadsFromTheStart)
{
    TRtspStream rtsp;
    ASSERT_TRUE(rtsp.Started());
    Play(rtsp.Url());
    ASSERT_EQ(host.CurKind, '1');
    ASSERT_NE(host.PlayerAs<TRPlayer>(), nullptr);
    ASSERT_TRUE(host.WaitFor(psPlaying, 15000)) << Show(host.Codes);
    EXPECT_TRUE(InOrder(host.Codes, {psMediaOpened, psPlaying})) << Show(host.Codes);
    TRPlayer &player = *host.PlayerAs<TRPlayer>();
    EXPECT_EQ(player.ClipTitle, rtsp.Url()) << "a stream without a title is named by its address";
    EXPECT_TRUE(BitRateArrives(player));
    EXPECT_FALSE(player.HasVideo());

    // The same address again: unloaded quietly, then played from the start.
    host.Codes.clear();
    // Setting the same address again must reload the stream without posting stopped or failed in
    // between.
    player.SetUrl(rtsp.Url());
    ASSERT_TRUE(host.WaitFor(psPlaying, 15000)) << Show(host.Codes);
    EXPECT_FALSE(host.Saw(psStopped)) << Show(host.Codes);
    EXPECT_FALSE(host.Saw(psFailed)) << Show(host.Codes);
}

TEST_F(RealFlashE2E, RealMetafilePlaysTheRtspAddressItLists)
{
    TRtspStream rtsp;
    ASSERT_TRUE(rtsp.Started());
    const std::string ram = dir / "station.ram";
    // The metafile holds a comment line and then the RTSP address, each ending in CRLF.
    WriteFileBytes(ram, "# a Real list\r\n" + rtsp.Url() + "\r\n");
    Play(ram);
    ASSERT_EQ(host.CurKind, '1');
    ASSERT_TRUE(host.WaitFor(psPlaying, 15000)) << Show(host.Codes);
    EXPECT_EQ(host.PlayerAs<TRPlayer>()->Control()->Source(), "file://" + ram);
}

TEST_F(RealFlashE2E, DeadRtspAddressFails)
{
    // A free loopback port with nothing listening on it.
    Play("rtsp://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/none");
    ASSERT_EQ(host.CurKind, '1');
    ASSERT_TRUE(host.WaitFor(psFailed, (kNetworkTimeout + 10) * 1000)) << Show(host.Codes);
    EXPECT_FALSE(host.Saw(psPlaying));
    // A failure must carry a reason, not None.
    EXPECT_NE(host.Player()->FailReason, TMediaFailure::None);
}

TEST_F(RealFlashE2E, RtmpStreamPlaysInTheFlashPlayer)
{
    TRtmpStream rtmp;
    ASSERT_TRUE(rtmp.Started());
    Play(rtmp.Url());
    ASSERT_EQ(host.CurKind, '3');
    TFlvPlayer *player = host.PlayerAs<TFlvPlayer>();
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(host.WaitFor(psPlaying, 15000)) << Show(host.Codes);
    // The movie state mirrors the last state that was posted.
    EXPECT_EQ(player->MovieState(), psPlaying);
    EXPECT_TRUE(player->CanPause());
    EXPECT_TRUE(BitRateArrives(*player));
    EXPECT_FALSE(player->HasVideo());
}

TEST_F(RealFlashE2E, HlsAndFlvOverHttpPlayInTheFlashPlayerWithTheirVideo)
{
    // Makes a 6-second AAC tone cut into 2-second HLS segments, with no video.
    RunCommand("ffmpeg -hide_banner -loglevel error -y -f lavfi -i sine=frequency=440:duration=6 -c:a aac "
               "-f hls -hls_time 2 -hls_playlist_type vod '" + (dir / "tone.m3u8") + "'");
    // Makes a 6-second 320x240 test picture at 10 frames a second, with MP3 sound, in an FLV file.
    RunCommand("ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc=size=320x240:rate=10:duration=6 "
               "-f lavfi -i sine=frequency=440:duration=6 -c:v flv1 -c:a libmp3lame -ar 44100 '" +
               (dir / "clip.flv") + "'");
    ASSERT_TRUE(FileExists(dir / "tone.m3u8"));
    ASSERT_TRUE(FileExists(dir / "clip.flv"));
    THttpFolder http(dir.Path());
    ASSERT_TRUE(http.Started());

    Play(http.Url("tone.m3u8"));
    ASSERT_EQ(host.CurKind, '3');
    ASSERT_TRUE(host.WaitFor(psPlaying, 15000)) << Show(host.Codes);
    EXPECT_FALSE(host.PlayerAs<TFlvPlayer>()->HasVideo());

    Play(http.Url("clip.flv"));
    ASSERT_EQ(host.CurKind, '3');
    ASSERT_TRUE(host.WaitFor(psPlaying, 15000)) << Show(host.Codes);
    // Video-ready comes after playing, so this wait runs second.
    ASSERT_TRUE(host.WaitFor(psVideoReady, 5000)) << Show(host.Codes);
    TFlvPlayer &player = *host.PlayerAs<TFlvPlayer>();
    EXPECT_TRUE(player.HasVideo());
    EXPECT_EQ(player.ClipWidth(), 320);
    EXPECT_EQ(player.ClipHeight(), 240);
    // Duration is in milliseconds and must be within half a second of 6 seconds.
    EXPECT_NEAR(player.Duration(), 6000, 500);

    player.Stop();
    EXPECT_EQ(player.MovieState(), -1);
    EXPECT_EQ(player.Control()->Movie(), "file://");
}
