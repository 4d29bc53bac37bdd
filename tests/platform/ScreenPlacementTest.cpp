/*
 * Table-driven check of FitOnScreens, which shifts a restored window's rectangle until it can be
 * reached on the screens given, keeping its size. A window is moved only as far as needed, toward
 * the nearest screen; a window larger than the screen keeps its top left inside it; and with no
 * screens the rectangle is returned untouched.
 */
#include "platform/ScreenPlacement.h"

#include <gtest/gtest.h>

namespace {

struct PlacementCase {
    const char *what;
    QRect window;
    QList<QRect> screens;
    QRect expected;
};

const QRect Left(0, 0, 1920, 1050);    // work area above a 30-pixel panel
const QRect Right(1920, 0, 1280, 1024);

// Worked numbers: far right gives 1920 - 275 = 1645; below the work area gives 1050 - 116 = 934;
// beyond the second screen gives 1920 + 1280 - 275 = 2925. At x 1880 the window runs past 1920 yet
// is left alone, since its left part is still on the screen.
const PlacementCase Cases[] = {
    {"on the screen", {100, 200, 275, 116}, {Left}, {100, 200, 275, 116}},
    {"far right of the only screen", {5000, 200, 275, 116}, {Left}, {1645, 200, 275, 116}},
    {"above and left of it", {-900, -400, 275, 116}, {Left}, {0, 0, 275, 116}},
    {"below the work area", {300, 1060, 275, 116}, {Left}, {300, 934, 275, 116}},
    {"partly off but its grip shows", {1880, 500, 275, 116}, {Left}, {1880, 500, 275, 116}},
    {"on the second screen", {2500, 300, 275, 116}, {Left, Right}, {2500, 300, 275, 116}},
    {"beyond the second screen", {4000, 300, 275, 116}, {Left, Right}, {2925, 300, 275, 116}},
    {"nearest is the first", {-500, 300, 275, 116}, {Left, Right}, {0, 300, 275, 116}},
    {"larger than the screen keeps its top left inside", {-50, -50, 900, 700}, {QRect(0, 0, 800, 600)},
     {0, 0, 900, 700}},
    {"no screens leaves it", {5000, 5000, 275, 116}, {}, {5000, 5000, 275, 116}},
};

} // namespace

TEST(ScreenPlacement, RestoredWindowsStayWithinReach)
{
    for (const PlacementCase &c : Cases)
        EXPECT_EQ(FitOnScreens(c.window, c.screens), c.expected) << c.what;
}
