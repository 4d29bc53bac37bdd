// The video window as a frame around playback: full screen left by a key or
// a double click on a playing clip, and drops handed to the main window.
// The clip is made by ffmpeg; the engine plays into its null audio output.

#include "PlaybackFixture.h"
#include "TestSupport.h"
#include "app/frmVideoU.h"
#include "core/GlobalUnit.h"
#include "appearance/LanguageU.h"
#include "platform/WMPControl.h"
#include "playback/PlaybackController.h"
#include "playback/WMPlayerU.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include <filesystem>

namespace {

// Records what the video window hands to the main window.
class TRecordingOwner : public TVideoWindowOwner {
public:
    // Counts each request to bring the main window to the front.
    void BringToFront() override { ++broughtToFront; }
    // Keeps every dropped URL as text, in order, so the whole list can be compared.
    void DropItem(const QMimeData &data) override
    {
        for (const QUrl &url : data.urls())
            dropped.push_back(url.toString().toStdString());
    }
    int broughtToFront = 0;
    std::vector<std::string> dropped;
};

class VideoWindowE2E : public SilentEngineTest {
protected:
    // Declared before playback_, so it is built before the controller that receives it; members
    // are constructed in declaration order.
    TRecordingPlayDisplay display_;
    TRecordingOwner owner_;
    TPlaybackController playback_{display_};
};

} // namespace

TEST_F(VideoWindowE2E, FullScreenVideoIsLeftByAKeyOrADoubleClick)
{
    const std::string clip = dir_ / "clip.mkv";
    // Twenty seconds of a 160 by 120 test pattern, long enough to keep playing for the whole test.
    RunCommand("ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc=size=160x120:rate=10 -t 20 -c:v mpeg4 '" +
               clip + "' 2>&1");
    ASSERT_TRUE(FileExists(clip));
    TfrmOrvaneVideo video(playback_, owner_);
    playback_.PlayAddress(clip, "Clip", '0');
    // Pumps events in 50 ms slices until Msg(34) has been reported exactly once and the window is
    // visible, for at most 15 seconds.
    ASSERT_TRUE(WaitUntil(
        [&] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            return display_.Count(Msg(34)) == 1 && video.isVisible();
        },
        15000));
    // The control is reached through the concrete player, so that clicks go to the widget that
    // shows the picture and not to the frame around it.
    auto *player = dynamic_cast<TWMPlayer *>(playback_.Player());
    ASSERT_TRUE(player && player->Control());
    EXPECT_TRUE(video.isAncestorOf(player)) << "the player plays in the window's panel";
    QWidget *picture = player->Control(); // where a click on the video lands
    const auto doubleClick = [&] {
        QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(20, 20), picture->mapToGlobal(QPointF(20, 20)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(picture, &click);
    };

    // The menu action is found by its object name and triggered, as if the user chose it.
    video.findChild<QAction *>("nFullScreen")->trigger();
    ASSERT_TRUE(video.isFullScreen());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&video, &escape);
    EXPECT_FALSE(video.isFullScreen()) << "Esc leaves full screen";

    doubleClick();
    EXPECT_TRUE(video.isFullScreen()) << "a double click on the picture enters full screen";
    doubleClick();
    EXPECT_FALSE(video.isFullScreen()) << "and another leaves it";
    video.findChild<QAction *>("nStop")->trigger();
    EXPECT_EQ(display_.face, 3) << "the menu's stop reaches playback";
}

TEST_F(VideoWindowE2E, DropGoesWhereADropOnTheMainWindowGoes)
{
    TfrmOrvaneVideo video(playback_, owner_);
    QMimeData data;
    data.setUrls({QUrl("http://127.0.0.1:8000/live.mp3"), QUrl::fromLocalFile("/tmp/a.mp3")});
    // Entering is checked on its own, because a window that refuses the drag never receives the
    // drop.
    QDragEnterEvent enter(QPoint(10, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&video, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&video, &drop);
    // A local path arrives as a file URL, and both entries keep their order.
    EXPECT_EQ(owner_.dropped, (std::vector<std::string>{"http://127.0.0.1:8000/live.mp3", "file:///tmp/a.mp3"}));
}

TEST_F(VideoWindowE2E, AnotherStartOfTheProgramBringsTheMainWindowToFront)
{
    TfrmOrvaneVideo video(playback_, owner_);
    // Called directly, once; the owner must be asked exactly once to come to the front.
    video.WMActivateInstance();
    EXPECT_EQ(owner_.broughtToFront, 1);
}
