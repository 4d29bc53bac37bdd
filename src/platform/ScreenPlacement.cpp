/*
 * Keeps a restored window within reach. A window whose top-left grip is at least half visible on
 * some screen stays where it is. Otherwise it is moved, at its size, into the screen whose area
 * lies closest to its centre. AvailableScreenAreas supplies the work areas of the current screens.
 */
#include "platform/ScreenPlacement.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <limits>

namespace {

// How much of a window must show to be grabbed and dragged back.
constexpr int GripWidth = 48;
constexpr int GripHeight = 16;

bool GripOnScreen(const QRect &window, const QRect &screen)
{
    // The grip shrinks to fit a window smaller than 48 by 16.
    const QRect grip(window.topLeft(), QSize(std::min(GripWidth, window.width()), std::min(GripHeight, window.height())));
    const QRect shown = grip.intersected(screen);
    // At least half of the grip's width and height must show: a grip 48 wide at x = -30, on a
    // screen starting at x = 0, shows 18, which is under 24, so the test fails.
    return shown.width() >= grip.width() / 2 && shown.height() >= grip.height() / 2;
}

long long DistanceSquared(const QPoint &a, const QRect &r)
{
    // The distance is zero on any axis where the point lies within the rectangle; long long keeps
    // the squares of large coordinates from overflowing.
    const long long dx = a.x() < r.left() ? r.left() - a.x() : a.x() > r.right() ? a.x() - r.right() : 0;
    const long long dy = a.y() < r.top() ? r.top() - a.y() : a.y() > r.bottom() ? a.y() - r.bottom() : 0;
    return dx * dx + dy * dy;
}

// For example, start 1900, length 300 and area 0 to 1920 give 1620, while a window 2000 long gives
// -80, which is raised to 0.
int ClampStart(int start, int length, int areaStart, int areaLength)
{
    // A window larger than the area keeps its start edge (and grip) inside.
    return std::max(areaStart, std::min(start, areaStart + areaLength - length));
}

} // namespace

QRect FitOnScreens(const QRect &window, const QList<QRect> &screens)
{
    if (screens.isEmpty())
        return window;
    for (const QRect &screen : screens)
        if (GripOnScreen(window, screen))
            return window;
    const QRect *nearest = &screens.front();
    long long best = std::numeric_limits<long long>::max();
    for (const QRect &screen : screens) {
        const long long d = DistanceSquared(window.center(), screen);
        // Strict < keeps the earlier screen on a tie, so the front of the list wins ties.
        if (d < best) {
            best = d;
            nearest = &screen;
        }
    }
    QRect fitted = window;
    fitted.moveTo(ClampStart(window.x(), window.width(), nearest->x(), nearest->width()),
                  ClampStart(window.y(), window.height(), nearest->y(), nearest->height()));
    return fitted;
}

QList<QRect> AvailableScreenAreas()
{
    QList<QRect> areas;
    for (const QScreen *screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    return areas;
}
