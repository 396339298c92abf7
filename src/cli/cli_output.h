#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <cstdint>

// Standard output carries the results, standard error the messages; both in UTF-8, each
// write flushed at once so that a log file or a pipe sees every line when it is printed.
void PrintOut(const QString &text);
void PrintOutBytes(const QByteArray &bytes);
// "calvento-cli: " and the message, on a line of its own: a progress line still open is ended
// first.
void PrintError(const QString &message);

// The progress line on standard error (see Progress): shown, and closed with the given ending
// (a line end, or the terminal's wipe of the line) when it is open.
void ShowProgressLine(const QByteArray &text);
void CloseProgressLine(const char *ending);

bool StandardErrorIsTerminal();

// Local time in ISO 8601 with its offset from UTC, to the second: 2026-12-18T06:00:00+02:00.
QString LocalTimeText(const QDateTime &time);

// A heater mode as the program prints it, its name in the language of the texts: "2 BURNING 1"
// or "2 ГОРЕНЕ 1", or the number alone when the mode has no name.
QString ModeText(std::uint8_t mode);

// The stable key of a heater mode for JSON ("burning1"); null for a mode without a name.
QJsonValue ModeKeyJson(std::uint8_t mode);

// The supply voltage in volts from the raw reading, with a decimal point whatever the locale:
// "13.35".
QString VoltsText(std::uint8_t raw);
