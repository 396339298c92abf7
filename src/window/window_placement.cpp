#include "window_placement.h"

namespace {

// One direction: centred as QRect::center() counts, or at the start when it does not fit.
int placeSpan(int start, int centre, int length, int room)
{
    return length <= room ? centre - (length - 1) / 2 : start;
}

} // namespace

QPoint windowPlace(const QSize &frame, const QRect &available)
{
    return {placeSpan(available.left(), available.center().x(), frame.width(), available.width()),
            placeSpan(available.top(), available.center().y(), frame.height(), available.height())};
}
