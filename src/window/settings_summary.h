#pragma once

#include "heater_settings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>

// The settings summary of the "Лог Файл" tab and the rules of its text file. Pure functions.

// The nine lines: a heading, the seven raw positions in the order UpDown1, UpDown4, UpDown5,
// UpDown7, UpDown3, UpDown6, UpDown2, and the caption of the selected cabin fan mode.
QStringList settingsSummaryLines(const std::array<int, kSettingCount> &positions,
                                 const QString &fanModeCaption);

// The name the summary is saved under: the extension of the chosen name (the part from the
// last full stop, when no folder separator or drive colon follows it) becomes ".txt"; a name
// without one gets ".txt" appended.
QString summaryFileName(const QString &chosen);

// The bytes of the file: every line, the last included, ends in CR LF; the text is in the
// system's 8-bit code page, or in UTF-8 with a byte-order mark where that is the system's
// encoding (as on most Linux systems).
QByteArray encodeSummary(const QString &memoText);
