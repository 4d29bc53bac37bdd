/*
 * Pure box arithmetic for the list window and its parts: snapping the list window to the main
 * window's edges, moving it along with the main window, resizing by a grip or by window edges, and
 * mapping a scroll position to a thumb position and back. The functions share no state;
 * SnapDistance sets how near edges count as near.
 */
#include "listwindow/PlayListGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Strictly closer than SnapDistance; a gap of exactly SnapDistance does not snap.
bool Near(int a, int b) { return std::abs(a - b) < SnapDistance; }

// The ranges [a1, a2) and [b1, b2) overlap or come within the snap distance.
bool Facing(int a1, int a2, int b1, int b2) { return a1 < b2 + SnapDistance && b1 < a2 + SnapDistance; }

} // namespace

// Only exact equality of a pair of facing edges counts, without checking overlap along the other
// axis.
bool WindowsTouch(const TWindowBox &list, const TWindowBox &main)
{
    return list.Left == main.Right() || list.Right() == main.Left || list.Top == main.Bottom() ||
           list.Bottom() == main.Top;
}

// Above or below the main window is tried first and returns early; only otherwise left or right is
// tried. When stacking above, the top becomes main.Top - Height, e.g. main top 50 and height 200
// give -150.
TWindowBox SnapListWindow(const TWindowBox &wanted, const TWindowBox &main)
{
    TWindowBox box = wanted;
    const bool alongX = Facing(box.Left, box.Right(), main.Left, main.Right());
    const bool alongY = Facing(box.Top, box.Bottom(), main.Top, main.Bottom());
    const bool nearBelow = Near(box.Top, main.Bottom()), nearAbove = Near(box.Bottom(), main.Top);
    if (alongX && (nearBelow || nearAbove)) {
        box.Top = nearBelow ? main.Bottom() : main.Top - box.Height;
        // Edges already lined up are left alone; otherwise the left edge snaps first, then the
        // right.
        if (box.Left != main.Left && box.Right() != main.Right()) {
            if (Near(box.Left, main.Left))
                box.Left = main.Left;
            else if (Near(box.Right(), main.Right()))
                box.Left = main.Right() - box.Width;
        }
        return box;
    }
    const bool nearRight = Near(box.Left, main.Right()), nearLeft = Near(box.Right(), main.Left);
    if (alongY && (nearRight || nearLeft)) {
        box.Left = nearRight ? main.Right() : main.Left - box.Width;
        if (box.Top != main.Top && box.Bottom() != main.Bottom()) {
            if (Near(box.Top, main.Top))
                box.Top = main.Top;
            else if (Near(box.Bottom(), main.Bottom()))
                box.Top = main.Bottom() - box.Height;
        }
    }
    return box;
}

TWindowBox FollowMove(const TWindowBox &movedBefore, const TWindowBox &movedAfter, const TWindowBox &other,
                      bool follow)
{
    if (!follow || !WindowsTouch(other, movedBefore))
        return other;
    // Example: the moved window going from (10, 10) to (30, 5) shifts a touching window by (20,
    // -5).
    return other.MovedTo(other.Left + movedAfter.Left - movedBefore.Left, other.Top + movedAfter.Top - movedBefore.Top);
}

TBoxSize GripResize(TBoxSize start, int dx, int dy, TBoxSize minimum)
{
    TBoxSize size = start;
    // Each axis needs at least 15 pixels of drag; e.g. 300x200 with dx 10 and dy 20 gives 300x220.
    if (std::abs(dx) > 14)
        size.Width = std::max(minimum.Width, start.Width + dx);
    if (std::abs(dy) >= 15)
        size.Height = std::max(minimum.Height, start.Height + dy);
    return size;
}

int SizingEdgesAt(int x, int y, int width, int height)
{
    constexpr int Corner = 12, Edge = 8;
    if (x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    // Example in a 200x100 box: (10, 95) is in both corner zones, giving left and bottom; (5, 50)
    // is only in the 8-pixel left band.
    const bool cornerX = x < Corner || x >= width - Corner, cornerY = y < Corner || y >= height - Corner;
    if (cornerX && cornerY)
        return (x < Corner ? seLeft : seRight) | (y < Corner ? seTop : seBottom);
    int edges = 0;
    if (x < Edge)
        edges |= seLeft;
    else if (x >= width - Edge)
        edges |= seRight;
    if (y < Edge)
        edges |= seTop;
    else if (y >= height - Edge)
        edges |= seBottom;
    return edges;
}

TWindowBox ResizeByEdges(const TWindowBox &start, int edges, int dx, int dy, TBoxSize minimum)
{
    TWindowBox box = start;
    if (edges & seRight)
        box.Width = std::max(minimum.Width, start.Width + dx);
    if (edges & seBottom)
        box.Height = std::max(minimum.Height, start.Height + dy);
    if (edges & seLeft) {
        box.Width = std::max(minimum.Width, start.Width - dx);
        // The right edge stays put: Left 100, Width 300, dx 50, minimum 200 gives Width 250, Left
        // 150; dx 150 stops at Width 200, Left 200.
        box.Left = start.Right() - box.Width;
    }
    if (edges & seTop) {
        box.Height = std::max(minimum.Height, start.Height - dy);
        box.Top = start.Bottom() - box.Height;
    }
    return box;
}

int ThumbTopForPosition(const TThumbTrack &track, int position, int maxPos)
{
    if (maxPos <= 0 || track.Travel() <= 0)
        return track.Top;
    if (position >= maxPos)
        return track.Top + track.Travel();
    // Example: track Top 20, Travel 100, maxPos 50, position 10 gives 20 + 20 = 40; negative
    // positions count as 0.
    return track.Top + static_cast<int>(std::lround(double(std::max(position, 0)) / maxPos * track.Travel()));
}

int PositionForThumbTop(const TThumbTrack &track, int thumbTop, int maxPos)
{
    if (maxPos <= 0 || track.Travel() <= 0 || thumbTop <= track.Top)
        return 0;
    if (thumbTop >= track.Top + track.Travel())
        return maxPos;
    // The inverse of ThumbTopForPosition: thumb top 40 on that track gives round(20 / 100 * 50) =
    // 10.
    return static_cast<int>(std::lround(double(thumbTop - track.Top) / track.Travel() * maxPos));
}
