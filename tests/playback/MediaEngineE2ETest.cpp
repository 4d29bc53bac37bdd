// The media engine plays the formats stations use, and keeps FFmpeg's
// library tree out of the process for MP3 and AAC, which have decoders of
// their own: FFmpeg is loaded only for formats nothing else plays.

#include "Peers.h"

#include "playback/WMPlayerU.h"
#include "platform/WMPControl.h"

#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

namespace {

bool FFmpegMapped()
{
    return ReadFileBytes("/proc/" + std::to_string(getpid()) + "/maps").find("libavcodec") != std::string::npos;
}

struct TFormatCase {
    const char *Name;
    std::string Address;
    bool FFmpegAllowed;
};

} // namespace

TEST(MediaEngineE2E, StationFormatsPlayAndOnlyTheRareOnesLoadFFmpeg)
{
    if (!HaveProgram("ffmpeg") || !HaveProgram("icecast2"))
        GTEST_SKIP() << "ffmpeg and icecast2 are needed";
    WMPControl::SetDefaultOptions({"null", 3});
    TIcecastStream radio;
    ASSERT_TRUE(radio.Started());
    TempDir dir;
    const auto file = [&dir](const char *name, const char *codec) {
        RunCommand("ffmpeg -hide_banner -loglevel error -y -f lavfi -i sine=frequency=440:duration=3 -ac 2 -c:a " +
                   std::string(codec) + " '" + (dir / name) + "' 2>&1");
        return dir / name;
    };
    // FFmpeg stays once loaded: the formats it may decode come last.
    const TFormatCase cases[] = {
        {"MP3 file", file("tone.mp3", "libmp3lame"), false},
        {"AAC file", file("tone.m4a", "aac"), false},
        {"icecast MP3 stream", radio.Url(), false},
        {"WMA file", file("tone.wma", "wmav2"), true},
    };
    for (const TFormatCase &c : cases) {
        SCOPED_TRACE(c.Name);
        QWidget panel;
        TWMPlayer player(&panel);
        ASSERT_TRUE(player.IsReady());
        std::vector<int> codes;
        player.SetOnStateChange([&codes](TPlayer *, int code) { codes.push_back(code); });
        player.SetUrl(c.Address);
        EXPECT_TRUE(WaitUntil([&] {
            QCoreApplication::processEvents();
            return std::find(codes.begin(), codes.end(), psPlaying) != codes.end();
        }, 10000)) << "never played";
        EXPECT_EQ(std::count(codes.begin(), codes.end(), psFailed), 0) << player.FailDetail;
        if (!c.FFmpegAllowed) {
            EXPECT_FALSE(FFmpegMapped());
        }
        player.Stop();
    }
}
