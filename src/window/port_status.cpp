#include "port_status.h"

#include <QFontMetrics>

QString PortStatus::text() const
{
    if (entry.isEmpty()) {
        return tr("Няма порт");
    }
    const QString port =
        device.isEmpty() ? entry : QStringLiteral("%1 \u00b7 %2").arg(entry, device);
    if (failed) {
        return why.isEmpty() ? tr("%1 — не се отвори").arg(port)
                             : tr("%1 — не се отвори (%2)").arg(port, why);
    }
    if (!remembered.isEmpty()) {
        return why.isEmpty() ? tr("%1 — взет вместо запомнения %2").arg(port, remembered)
                             : tr("%1 — взет вместо запомнения %2 (%3)").arg(port, remembered, why);
    }
    return port;
}

namespace {

// The most a device path may take of the bar: /dev/ttyUSB0 and /dev/pts/3 stay whole, a
// by-id name (usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0) loses its middle.
constexpr int kDeviceMostPixels = 300;

} // namespace

QString PortStatus::fitted(const QFontMetrics &metrics, int width) const
{
    if (device.isEmpty()) {
        return text();
    }
    // What the path may take: the width less everything else of the text, and no more than
    // its own share.
    const QString ellipsis(QChar(0x2026));
    PortStatus shortened = *this;
    shortened.device = ellipsis;
    const int rest =
        metrics.horizontalAdvance(shortened.text()) - metrics.horizontalAdvance(ellipsis);
    const int room = qMin(kDeviceMostPixels, width - rest);
    if (metrics.horizontalAdvance(device) <= room) {
        return text();
    }
    const QString elided = metrics.elidedText(device, Qt::ElideMiddle, room);
    shortened.device = elided.isEmpty() ? ellipsis : elided;
    return shortened.text();
}

QString PortStatus::toolTip() const
{
    return detail.isEmpty() ? text() : text() + u'\n' + detail;
}

QString PortStatus::words(PortFailure kind)
{
    switch (kind) {
    case PortFailure::NoGroupAccess:
    case PortFailure::NoAccess:
        return tr("няма достъп");
    case PortFailure::InUse:
        return tr("зает");
    case PortFailure::StaleLock:
        return tr("заключен");
    case PortFailure::NotSerial:
        return tr("не е сериен порт");
    case PortFailure::Gone:
        return tr("липсва");
    case PortFailure::Other:
        break;
    }
    return tr("не се отвори");
}
