#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

class QFile;

// Reading what a user names as input (the tool's settings file, a settings file for the
// heater) without letting a FIFO or a device in its place hang the program.

// Opens path for reading when it is a regular file. On failure error says why and missing
// tells whether there is nothing at path at all. On Unix the file is opened without blocking
// and then looked at through the open descriptor, so nothing swapped in between the look and
// the open can hang the program.
bool openRegularFile(QFile &file, const QString &path, QString *error, bool *missing = nullptr);

// Opens the program's standard input, which may be a pipe.
bool openStandardInput(QFile &file);

// Reads to the end, or refuses input larger than maxBytes. A pipe gives what it has at each
// read, so this reads on until the end or past the bound.
std::optional<QByteArray> readBounded(QFile &input, qint64 maxBytes, QString *error);
