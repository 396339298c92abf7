#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// Standard output carries the results, standard error the messages; both in UTF-8, each
// write flushed at once so that a log file or a pipe sees every line when it is printed.
void printOut(const QString &text);
void printOutBytes(const QByteArray &bytes);
// "calvento-cli: " and the message, on a line of its own: a progress line still open is ended
// first.
void printError(const QString &message);

// The progress line on standard error (see Progress): shown, and closed with the given ending
// (a line end, or the terminal's wipe of the line) when it is open.
void showProgressLine(const QByteArray &text);
void closeProgressLine(const char *ending);

bool standardErrorIsTerminal();

// The supply voltage in volts from the raw reading, with a decimal point whatever the locale:
// "13.35".
QString voltsText(std::uint8_t raw);
