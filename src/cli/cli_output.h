#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Standard output carries the results, standard error the messages; both in UTF-8, each
// write flushed at once so that a log file or a pipe sees every line when it is printed.
void PrintOut(const QString &text);
void PrintOutBytes(const QByteArray &bytes);
// "calvento-cli: " and the message, on a line of its own.
void PrintError(const QString &message);

bool StandardErrorIsTerminal();

// Local time in ISO 8601 with its offset from UTC, to the second: 2026-12-18T06:00:00+02:00.
QString LocalTimeText(const QDateTime &time);
