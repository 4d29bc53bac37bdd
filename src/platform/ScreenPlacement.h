#pragma once
// Where a restored window goes. A saved place that no screen shows any more
// (a screen unplugged, a smaller resolution, a hand-edited User.ini) would
// leave the window out of reach, so it is brought onto a screen.

#include <QList>
#include <QRect>

// `window` unchanged when a grip of it (its top-left band, where a skinned
// window is moved from) lies on one of the `screens`; otherwise moved, at its
// size, into the screen nearest to it, as far as the screen allows. No
// screens: unchanged.
QRect FitOnScreens(const QRect &window, const QList<QRect> &screens);

// The available (work area) geometry of every screen there is.
QList<QRect> AvailableScreenAreas();
