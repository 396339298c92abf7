#include "window_placement.h"

namespace {

// One direction: centred as QRect::center() counts, or at the start when it does not fit.
int Place(int start, int centre, int length, int room)
{
    return length <= room ? centre - (length - 1) / 2 : start;
}

} // namespace

QPoint WindowPlace(const QSize &frame, const QRect &available)
{
    return {Place(available.left(), available.center().x(), frame.width(), available.width()),
            Place(available.top(), available.center().y(), frame.height(), available.height())};
}
