#pragma once

#include <QString>

// Port-list entries are "COM" and a number 1..255 on every platform, because that text is
// what the user sees and what is remembered.
inline constexpr int kFirstPortNumber = 1;
inline constexpr int kLastPortNumber = 255;

QString portEntryName(int number);

// The number of an entry such as "COM7" (letters in any case); 0 when it is not one.
int portNumberOf(const QString &entry);

// The Windows device that COMn names: \\.\COMn. The prefix is what reaches COM10 and above,
// which the bare name does not; empty for a number outside 1..255.
QString comDevicePath(int number);
