// The bulletin's size text and its fade timer, tick by tick.

#include "app/frmBulletinU.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Defaults are 280 by 250 and 30 s. A part that is empty or not a number takes its default, as do
// a width or height that is not positive and negative seconds. Spaces around numbers are allowed,
// and 0 seconds is kept.
TEST(BulletinSize, MissingOrUnreadablePartsTakeTheirDefaults)
{
    struct TCase {
        std::string Text;
        int Width, Height, Seconds;
    } cases[] = {
        {"", 280, 250, 30},
        {"300,200", 300, 200, 30},
        {"300,200,3", 300, 200, 3},
        {" 320 , 240 , 5 ", 320, 240, 5},
        {"wide,200,x", 280, 200, 30},
        {",,7", 280, 250, 7},
        {"0,-5,-1", 280, 250, 30},
        {"300,200,0", 300, 200, 0},
    };
    for (const TCase &c : cases) {
        const TBulletinSize s = ParseBulletinSize(c.Text);
        EXPECT_EQ(s.Width, c.Width) << c.Text;
        EXPECT_EQ(s.Height, c.Height) << c.Text;
        EXPECT_EQ(s.Seconds, c.Seconds) << c.Text;
    }
}

// The work area's right edge and the bulletin's width, so the resting Left is 1024 - 200 = 824.
constexpr int WorkRight = 1024, Width = 200;

// Each case is one timer tick: the interval that just ran out, the mode, the display time and the
// current Left go in; the action, the next interval and the next Left come out. A next interval of
// -1 comes with Centre and Close.
TEST(BulletinFade, EachIntervalDoesItsStep)
{
    struct TCase {
        const char *Name;
        int Interval, Mode, DisplayMs, Left;
        TFadeAction Action;
        int NextInterval, NextLeft;
    } cases[] = {
        {"mode 1 first tick", 3000, 1, 30000, 0, TFadeAction::ShowAtRight, 10, WorkRight},
        {"mode 2 first tick", 3000, 2, 30000, 5, TFadeAction::Centre, -1, 5},
        {"mode 3 first tick", 3000, 3, 30000, 5, TFadeAction::Close, -1, 5},
        {"display time of 3 s ends at once", 3000, 1, 3000, 5, TFadeAction::None, 9, 5},
        {"sliding in", 10, 1, 30000, WorkRight, TFadeAction::None, 10, WorkRight - 10},
        {"within 10 px of its place", 10, 1, 30000, WorkRight - Width + 10, TFadeAction::None, 30000, WorkRight - Width},
        {"past its place", 10, 1, 30000, WorkRight - Width - 3, TFadeAction::None, 30000, WorkRight - Width},
        {"display time over", 30000, 1, 30000, WorkRight - Width, TFadeAction::None, 9, WorkRight - Width},
        {"sliding out", 9, 1, 30000, WorkRight - Width, TFadeAction::None, 9, WorkRight - Width + 10},
        {"out at the edge", 9, 1, 30000, WorkRight - 20, TFadeAction::Close, -1, WorkRight - 10},
    };
    for (const TCase &c : cases) {
        // Worked: at Left 834, ten pixels past its place, the step lands on 824 and waits the
        // 30000 ms display time. At Left 1004, sliding out reaches 1014 and closes.
        const TFadeStep step = FadeStep(c.Interval, c.Mode, c.DisplayMs, c.Left, Width, WorkRight);
        EXPECT_EQ(step.Action, c.Action) << c.Name;
        EXPECT_EQ(step.Interval, c.NextInterval) << c.Name;
        EXPECT_EQ(step.Left, c.NextLeft) << c.Name;
    }
}

// Feeds FadeStep its own output for a 5000 ms display until it closes. ticks counts the steps
// before the closing one, since the loop breaks before incrementing.
TEST(BulletinFade, ModeOneRunsFromShowingToClosing)
{
    int interval = 3000, left = 0, ticks = 0, shown = 0, stayed = 0;
    for (;; ++ticks) {
        // Caps the loop, so a bulletin that never closes fails the test instead of hanging it.
        ASSERT_LT(ticks, 1000) << "the bulletin never closes";
        const TFadeStep step = FadeStep(interval, 1, 5000, left, Width, WorkRight);
        shown += step.Action == TFadeAction::ShowAtRight;
        // Only the step that reaches the resting place asks for the 5000 ms display time.
        stayed += step.Interval == 5000;
        left = step.Left;
        if (step.Action == TFadeAction::Close)
            break;
        interval = step.Interval;
    }
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(stayed, 1);
    // 1 tick to show, 20 in, 1 at its place, 1 for the display time, 18 out.
    EXPECT_EQ(ticks, 1 + 19 + 1 + 1 + 18);
}

} // namespace
