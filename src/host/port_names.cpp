/*
 * Converts between port-list entries and numbers, accepting only COM followed by a plain decimal
 * number 1..255.
 */
#include "port_names.h"

QString portEntryName(int number)
{
    return QStringLiteral("COM") + QString::number(number);
}

int portNumberOf(const QString &entry)
{
    if (!entry.startsWith(QLatin1String("COM"), Qt::CaseInsensitive) || entry.size() < 4) {
        return 0;
    }
    const QStringView digits = QStringView(entry).mid(3);
    // The digits are never empty here, as the size is at least 4; a leading zero is refused so
    // each number has one spelling, and COM07 gives 0.
    if (digits.front() == u'0') {
        return 0;
    }
    for (QChar c : digits) {
        // isDigit also accepts the digits of other scripts; the bound at '9' keeps only ASCII
        // ones.
        if (!c.isDigit() || c.unicode() > '9') {
            return 0;
        }
    }
    bool ok = false;
    const int number = digits.toInt(&ok);
    return ok && number >= kFirstPortNumber && number <= kLastPortNumber ? number : 0;
}

QString comDevicePath(int number)
{
    if (number < kFirstPortNumber || number > kLastPortNumber) {
        return {};
    }
    return QStringLiteral("\\\\.\\") + portEntryName(number);
}
