#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>

// Standard output carries the results, standard error the messages; both in UTF-8, each
// write flushed at once so that a log file or a pipe sees every line when it is printed.
void PrintOut(const QString &text);
void PrintOutBytes(const QByteArray &bytes);
// "calvento-cli: " and the message, on a line of its own.
void PrintError(const QString &message);

bool StandardErrorIsTerminal();

// Local time in ISO 8601 with its offset from UTC, to the second: 2026-12-18T06:00:00+02:00.
QString LocalTimeText(const QDateTime &time);

// A heater mode as the program prints it: "2 ГОРЕНЕ 1", or the number alone when the mode has
// no name.
QString ModeText(std::uint8_t mode);

// The supply voltage in volts from the raw reading, with a decimal point whatever the locale:
// "13.35".
QString VoltsText(std::uint8_t raw);
