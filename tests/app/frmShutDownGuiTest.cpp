// The timed shut-down: the countdown window, and the main window's procedure
// around it with the system's power-off replaced.

#include "app/frmMainU.h"
#include "app/frmShutDownU.h"
#include "core/GlobalUnit.h"
#include "platform/SystemShutdown.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace {

// Tests the shut-down countdown window on its own, then the main window's timed shut-down with a
// fake power-off installed through SetSystemShutdown, so nothing really switches off.
// TFakeShutdown counts PowerOff calls and returns a set answer. WhenCountdownOpens queues a
// callback that runs once the modal countdown is showing, which is how tests press its buttons
// while TimedShutDown waits on it. The fixture moves AppPath to a temporary folder so the saved
// User.ini can be found there, and it restores both hooks in TearDown.
class TFakeShutdown : public TSystemShutdown {
public:
    bool PowerOff() override
    {
        ++calls;
        return answer;
    }
    int calls = 0;
    bool answer = true;
};

// Runs `answer` on the countdown window once it is open.
void WhenCountdownOpens(const std::function<void(TfrmShutDown &)> &answer)
{
    // A zero-delay timer fires on the next pass of an event loop, and the modal countdown's own
    // loop supplies that pass.
    QTimer::singleShot(0, [answer] {
        auto *countdown = qobject_cast<TfrmShutDown *>(QApplication::activeModalWidget());
        ASSERT_NE(countdown, nullptr);
        answer(*countdown);
    });
}

class TimedShutDown : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = AppPath();
        SetAppPath(dir_.Path());
        SetSystemShutdown(&shutdown_);
    }
    void TearDown() override
    {
        // Removes the fake before the fixture destroys it.
        SetSystemShutdown(nullptr);
        SetAppPath(saved_);
    }
    TempDir dir_;
    std::string saved_;
    TFakeShutdown shutdown_;
};

} // namespace

TEST(ShutDownCountdown, CountsThirtySecondsThenConfirms)
{
    TfrmShutDown countdown;
    countdown.show();
    EXPECT_EQ(countdown.lblCountdown->text(), "30");
    EXPECT_TRUE(countdown.tmrShutdown->isActive());
    EXPECT_EQ(countdown.tmrShutdown->interval(), 1000);
    EXPECT_TRUE(countdown.windowFlags() & Qt::WindowStaysOnTopHint);
    // Calling the tick by hand counts down one second without waiting; 30 ticks in all confirm the
    // countdown and hide it.
    countdown.tmrShutdownTimer();
    EXPECT_EQ(countdown.lblCountdown->text(), "29");
    for (int i = 0; i < 28; ++i)
        countdown.tmrShutdownTimer();
    EXPECT_FALSE(countdown.Confirmed());
    EXPECT_TRUE(countdown.isVisible());
    countdown.tmrShutdownTimer();
    EXPECT_TRUE(countdown.Confirmed());
    EXPECT_FALSE(countdown.isVisible());
    EXPECT_FALSE(countdown.tmrShutdown->isActive());
}

TEST(ShutDownCountdown, ButtonsDecide)
{
    TfrmShutDown countdown;
    countdown.show();
    countdown.btnCancel->click();
    EXPECT_FALSE(countdown.Confirmed());
    // Showing the window again resets the count to 30.
    countdown.show(); // a new countdown starts from the beginning
    EXPECT_EQ(countdown.SecondsLeft(), 30);
    countdown.btnOk->click();
    EXPECT_TRUE(countdown.Confirmed());
}

TEST_F(TimedShutDown, CancelLeavesTheProgramRunningAndASecondCallOpensNoSecondWindow)
{
    TfrmMain main;
    main.show();
    int windows = 0;
    WhenCountdownOpens([&](TfrmShutDown &countdown) {
        // A second TimedShutDown while the countdown is open must not open another window.
        main.TimedShutDown(); // the tick comes again while the window is open
        windows = static_cast<int>(main.findChildren<TfrmShutDown *>().size());
        countdown.btnCancel->click();
    });
    main.TimedShutDown();
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(shutdown_.calls, 0);
    EXPECT_TRUE(main.isVisible());
    EXPECT_TRUE(main.findChildren<TfrmShutDown *>().empty());
}

TEST_F(TimedShutDown, ConfirmedSavesClosesAndSwitchesOff)
{
    TfrmMain main;
    main.show();
    WhenCountdownOpens([](TfrmShutDown &countdown) { countdown.btnOk->click(); });
    main.TimedShutDown();
    EXPECT_EQ(shutdown_.calls, 1);
    EXPECT_FALSE(main.isVisible());
    // User.ini exists only if the settings were saved before the power-off.
    EXPECT_TRUE(FileExists(dir_ / "User.ini")) << "the settings were saved first";
}
