// The station list window for real: its face on an X server at three sizes,
// a group dragged with the mouse, and a double click that plays a user
// station from a local icecast server.

#include "PlayListFixture.h"
#include "Peers.h"

#include "appearance/LanguageU.h"
#include "platform/WMPControl.h"
#include "stations/RadioTextDB.h"
#include "listwindow/RadioTreeViewU.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <cstdlib>
#include <unistd.h>

namespace {

class ListWindowE2E : public PlayListFixture {
protected:
    // Whether this copy of the program was started by RunOnXServer for `child`.
    static bool IsChild(const char *child)
    {
        const char *name = getenv("ORVANE_LIST_SCREEN");
        return name && std::string(name) == child;
    }
    // Runs the test `child` in a second copy of this program on an X server of
    // its own, and expects it to pass.
    static void RunOnXServer(const char *child)
    {
        XvfbServer x;
        ASSERT_TRUE(x.Running());
        char self[4096] = {};
        ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
        const std::string out = RunCommand("DISPLAY=" + x.Display() + " QT_QPA_PLATFORM=xcb ORVANE_TEST_OWN_X=1 ORVANE_LIST_SCREEN=" +
                                           child + " " + self + " --gtest_filter=ListWindowE2E." + child + " 2>&1");
        EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
    }
};

// Runs in a second copy of this program on the X server (see the test below).
TEST_F(ListWindowE2E, ScreenChild)
{
    if (!IsChild("ScreenChild"))
        GTEST_SKIP() << "runs inside ListWindowE2E.FaceAtThreeSizesOnAnXServer";
    const std::string shot = dir_ / "shot.png";
    for (const QSize size : {QSize(300, 240), QSize(420, 330), QSize(640, 520)}) {
        list_->setGeometry(0, 0, size.width(), size.height());
        list_->show();
        PumpEvents(400);
        RunCommand("import -window root png:" + shot + " 2>/dev/null");
        QImage screen(QString::fromStdString(shot));
        ASSERT_FALSE(screen.isNull());
        QImage face(size, QImage::Format_RGB32);
        QPainter p(&face);
        skin_.PaintListFace(p, size.width(), size.height());
        p.end();
        std::vector<QPoint> points{{3, 3},
                                   {size.width() - 4, 3},
                                   {3, size.height() - 4},
                                   {size.width() - 4, size.height() - 4},
                                   {size.width() / 2, 2}};
        for (const TSkinRect &slot : list_->SlotRects())
            points.emplace_back((slot.Left + slot.Right) / 2, (slot.Top + slot.Bottom) / 2);
        int compared = 0;
        for (const QPoint &at : points) {
            const QRgb want = face.pixel(at);
            if (want == QColor(255, 0, 255).rgb())
                continue; // cut from the outline
            ++compared;
            EXPECT_EQ(QColor(screen.pixel(at)).name(), QColor(want).name())
                << size.width() << "x" << size.height() << " at " << at.x() << "," << at.y();
        }
        EXPECT_GE(compared, 10);
    }
}

TEST_F(ListWindowE2E, FaceAtThreeSizesOnAnXServer)
{
    if (getenv("ORVANE_LIST_SCREEN"))
        GTEST_SKIP();
    RunOnXServer("ScreenChild");
}

// Runs in a second copy of this program on the X server (see the test below).
TEST_F(ListWindowE2E, DragChild)
{
    if (!IsChild("DragChild"))
        GTEST_SKIP() << "runs inside ListWindowE2E.GroupDraggedWithTheMouseMovesBeforeTheGroupItIsDroppedOn";
    list_->setGeometry(0, 0, 400, 300);
    list_->show();
    PumpEvents(400);
    TRadioTreeView &view = *list_->Tree();
    auto centre = [&](const char *caption) {
        return view.viewport()->mapToGlobal(view.visualRect(view.IndexOf(Node(caption))).center());
    };
    // Pressed on Recent, dragged along its own row (where the drag starts, so
    // it first enters the tree over the dragged group), let go over Channels.
    const QPoint from = centre("Recent"), to = centre("Channels");
    auto at = [](int x, int y) { return " sleep 0.05 mousemove " + std::to_string(x) + " " + std::to_string(y); };
    std::string moves = "xdotool mousemove " + std::to_string(from.x()) + " " + std::to_string(from.y()) + " mousedown 1";
    for (int step = 1; step <= 8; ++step)
        moves += at(from.x() + 4 * step, from.y());
    for (int step = 1; step <= 10; ++step)
        moves += at(from.x() + 32, from.y() + (to.y() - from.y()) * step / 10);
    RunCommand("(" + moves + " sleep 0.3 mouseup 1) >/dev/null 2>&1 &");
    EXPECT_TRUE(WaitRunningEvents([&] { return list_->Commands().Tree().Top(0)->Caption() == "Recent"; }, 10000))
        << "the group never moved";
    EXPECT_EQ(list_->Commands().Tree().Top(1)->Caption(), "Channels");
    EXPECT_TRUE(list_->Commands().Files().Changed);
}

TEST_F(ListWindowE2E, GroupDraggedWithTheMouseMovesBeforeTheGroupItIsDroppedOn)
{
    if (getenv("ORVANE_LIST_SCREEN"))
        GTEST_SKIP();
    RunOnXServer("DragChild");
}

TEST_F(ListWindowE2E, DoubleClickPlaysTheStationAndFilesItAsRecentlyPlayed)
{
    if (getenv("ORVANE_LIST_SCREEN"))
        GTEST_SKIP();
    TIcecastStream radio;
    ASSERT_TRUE(radio.Started());
    TWMPEngineOptions options = WMPControl::DefaultOptions();
    options.AudioOutput = "null";
    options.NetworkTimeout = 3;
    WMPControl::SetDefaultOptions(options);
    TRadioTable t;
    t.SelectById(100001);
    ASSERT_TRUE(t.Open());
    t.ClearFields();
    t.VID = "100001";
    t.VRadioName = "Ice FM";
    t.VFormat = "2";
    t.VStreamURL = radio.Url();
    ASSERT_TRUE(t.AppendRecord());
    t.Close();
    WriteFileBytes(DataPath() + "tree_user1.dat", "5/-1/-101/Mine\r\n\t0/-1/100001/Ice FM\r\n");
    Reload();

    list_->resize(400, 400);
    list_->show();
    TStationNode *station = Node("Ice FM");
    ASSERT_NE(station, nullptr);
    list_->Tree()->expand(list_->Tree()->IndexOf(station->Parent()));
    list_->Tree()->setCurrentIndex(list_->Tree()->IndexOf(station));
    PumpEvents(100);
    QWidget *viewport = list_->Tree()->viewport();
    const QPointF at = list_->Tree()->visualRect(list_->Tree()->IndexOf(station)).center();
    list_->SetClickMode(false);
    // A double click arrives as press, release and the double click itself.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick}) {
        QMouseEvent click(type, at, viewport->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &click);
    }
    EXPECT_EQ(playback_->CurPlayID(), 100001);

    EXPECT_EQ(list_->Commands().Playing(), station);
    EXPECT_EQ(qvariant_cast<QColor>(list_->Tree()->IndexOf(station).data(Qt::ForegroundRole)),
              ToQColor(skin_.Ini().Tree.PlayingItemFontColor));
    ASSERT_TRUE(WaitRunningEvents([&] { return display_.Count(Msg(34)) > 0; }, 30000)) << "never played";
    EXPECT_EQ(playback_->CurPlayID(), 100001);
    const TStationNode *recent = Node("Recent");
    ASSERT_EQ(recent->ChildCount(), 1);
    EXPECT_EQ(recent->Child(0)->Number(), 100001);
    EXPECT_NE(list_->StationInfoText(100001).find("Ice FM"), std::string::npos);
    playback_->StopPlaying();
}

} // namespace
