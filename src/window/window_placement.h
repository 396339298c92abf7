#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where a window with this frame size goes on a screen's available area: centred in each
// direction in which it fits; in a direction in which it does not fit, at the area's left or
// top edge, so that its title bar and menu stay on the screen.
QPoint windowPlace(const QSize &frame, const QRect &available);
