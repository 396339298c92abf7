#pragma once

#include "port_diagnosis.h"

#include <QCoreApplication>
#include <QString>

class QFontMetrics;

// What the status bar says of the port the window talks through: the port and its device,
// and, when that is not the whole story, that the remembered port was passed over for it or
// that the port did not open, with a few words of why.
//
//     COM1 · /dev/ttyUSB0
//     COM2 · /dev/ttyUSB1 — taken instead of the remembered COM1 (in use)
//     COM3 · /dev/ttyUSB2 — did not open (no access)
//     No port
struct PortStatus
{
    Q_DECLARE_TR_FUNCTIONS(PortStatus)

public:
    QString entry;       // "COM2"; empty: no port at all
    QString device;      // its device; empty when the port table names none
    bool failed = false; // the port did not open
    QString why;         // a few words of why it did not open, or why the remembered one was
                         // passed over; may be empty
    QString remembered;  // the remembered port, when another one was taken instead
    QString detail;      // the whole diagnosis with its fix, for the tooltip

    // The whole text with the device path as it is.
    QString text() const;
    // The text in at most width pixels, with a long device path elided in its middle (the
    // stem and the distinctive end, a serial number or a port, stay in view).
    QString fitted(const QFontMetrics &metrics, int width) const;
    // The text and, on further lines, the whole diagnosis.
    QString toolTip() const;

    // A few words for a kind of failure: "in use", "missing", "no access" ...
    static QString words(PortFailure kind);
};
