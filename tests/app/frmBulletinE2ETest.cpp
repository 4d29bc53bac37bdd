// The bulletin the update server announces, on an X server of its own: the
// main window's first check brings it; in mode 1 its page slides in at the
// bottom right of the work area and the window closes after its seconds, in
// mode 2 it stays centred until closed. Screenshots show the page where the
// window is.

#include "Peers.h"
#include "ProgramFolderTest.h"

#include "app/frmBulletinU.h"
#include "app/frmMainU.h"
#include "appearance/MessageBoxes.h"
#include "network/UpdateThreadUnit.h"

#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

const QColor PageColour(0, 200, 90);

class BulletinE2E : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        if (!OnOwnXServer())
            GTEST_SKIP() << "runs on an X server of its own inside BulletinOnXServer.AllPass";
        ProgramFolderTest::SetUp();
        std::filesystem::create_directories(server_ / "eng");
        WriteFileBytes(server_ / "eng/bulletin.htm",
                       "<!DOCTYPE html><html><head><title>News of the day</title></head>"
                       "<body style=\"margin:0;background:rgb(0,200,90)\"></body></html>");
        http_ = std::make_unique<THttpFolder>(server_.Path());
        setenv("ORVANE_UPDATE_SERVERS", http_->Url("").c_str(), 1);
        SetMessageBoxHandler([](const std::string &, const std::string &) { return false; });
    }
    void TearDown() override
    {
        SetMessageBoxHandler(nullptr);
        setenv("ORVANE_UPDATE_SERVERS", "", 1);
        ProgramFolderTest::TearDown();
    }
    void Announce(int mode, const std::string &size)
    {
        WriteFileBytes(server_ / "eng/index.html", "[bin]\r\n[Info]\r\nUrl=bulletin.htm\r\nMode=" +
                                                       std::to_string(mode) + "\r\nSize=" + size + "\r\n");
    }
    // The whole screen as X shows it.
    QImage Screenshot()
    {
        const std::string file = dir_ / "screen.png";
        RunCommand("import -window root '" + file + "'");
        return QImage(QString::fromStdString(file));
    }
    static QRect WorkArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    TempDir server_;
    std::unique_ptr<THttpFolder> http_;
};

TEST_F(BulletinE2E, ModeOneSlidesInAtTheBottomRightAndClosesAfterItsSeconds)
{
    Announce(1, "200,150,2");
    ASSERT_TRUE(http_->Started());
    TfrmMain main;
    // The first check, two seconds after the start, brings the bulletin.
    ASSERT_TRUE(RunUntil([&] { return main.BulletinWindow() != nullptr; }, 20000));
    QPointer<TfrmBulletin> bulletin = main.BulletinWindow();
    const QRect area = WorkArea();
    const QRect final(area.x() + area.width() - 200, area.y() + area.height() - 150, 200, 150);
    ASSERT_TRUE(RunUntil([&] { return bulletin && bulletin->isVisible() && bulletin->pos() == final.topLeft(); },
                                  30000))
        << ReadFileBytes(dir_ / "orvaneE.log");
    EXPECT_EQ(bulletin->size(), final.size());
    EXPECT_EQ(bulletin->windowTitle().toStdString(), "News of the day");
    RunUntil([] { return false; }, 300); // drawn
    const QImage screen = Screenshot();
    ASSERT_FALSE(screen.isNull());
    for (const QPoint &p : {final.center(), final.topLeft() + QPoint(3, 3), final.bottomRight() - QPoint(3, 3)})
        EXPECT_EQ(screen.pixelColor(p), PageColour) << p.x() << "," << p.y();
    EXPECT_NE(screen.pixelColor(final.topLeft() - QPoint(5, 5)), PageColour);
    // Two seconds on, it slides out and closes.
    ASSERT_TRUE(RunUntil([&] { return bulletin.isNull(); }, 20000));
    EXPECT_EQ(main.BulletinWindow(), nullptr);
    main.close();
}

TEST_F(BulletinE2E, ModeTwoStaysCentredUntilClosed)
{
    Announce(2, "240,160,1");
    ASSERT_TRUE(http_->Started());
    TfrmMain main;
    ASSERT_TRUE(RunUntil([&] { return main.BulletinWindow() && main.BulletinWindow()->isVisible(); }, 30000))
        << ReadFileBytes(dir_ / "orvaneE.log");
    QPointer<TfrmBulletin> bulletin = main.BulletinWindow();
    EXPECT_EQ(bulletin->size(), QSize(240, 160));
    const QPoint centre = WorkArea().center();
    EXPECT_LE((bulletin->geometry().center() - centre).manhattanLength(), 2);
    // Well past its display time it is still there.
    RunUntil([] { return false; }, 2500);
    ASSERT_FALSE(bulletin.isNull());
    EXPECT_TRUE(bulletin->isVisible());
    const QImage screen = Screenshot();
    EXPECT_EQ(screen.pixelColor(centre), PageColour);
    EXPECT_EQ(screen.pixelColor(bulletin->geometry().topLeft() + QPoint(2, 2)), PageColour);
    EXPECT_NE(screen.pixelColor(bulletin->geometry().topLeft() - QPoint(4, 4)), PageColour);
    // Closed from the event loop, as a click on its close button would.
    QTimer::singleShot(0, bulletin, &QWidget::close);
    ASSERT_TRUE(RunUntil([&] { return bulletin.isNull(); }, 5000));
    main.close();
}

TEST_F(BulletinE2E, OtherModesAndPagesThatFailNeverShow)
{
    Announce(3, "200,150,2");
    ASSERT_TRUE(http_->Started());
    TfrmMain main;
    ASSERT_TRUE(RunUntil([&] { return main.BulletinWindow() != nullptr; }, 20000));
    QPointer<TfrmBulletin> bulletin = main.BulletinWindow();
    bool shown = false;
    ASSERT_TRUE(RunUntil([&] {
        shown = shown || (bulletin && bulletin->isVisible());
        return bulletin.isNull();
    }, 20000));
    EXPECT_FALSE(shown);

    // A page the server does not have.
    WriteFileBytes(server_ / "eng/index.html", "[bin]\r\n[Info]\r\nUrl=http://127.0.0.1:9/gone.htm\r\nMode=1\r\n");
    StartUpdateThread(ukBulletin, true);
    ASSERT_TRUE(RunUntil([&] { return main.BulletinWindow() != nullptr; }, 20000));
    bulletin = main.BulletinWindow();
    ASSERT_TRUE(RunUntil([&] {
        shown = shown || (bulletin && bulletin->isVisible());
        return bulletin.isNull();
    }, 20000));
    EXPECT_FALSE(shown);
    main.close();
}

} // namespace

// The tests above on an X server of their own, in a second copy of this
// program.
TEST(BulletinOnXServer, AllPass)
{
    if (OnOwnXServer())
        GTEST_SKIP();
    ExpectPassOnOwnXServer("BulletinE2E.*");
}
