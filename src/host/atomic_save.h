#pragma once

#include <QByteArray>
#include <QString>

// Writes the bytes into the file through a file beside it that replaces it only when
// everything was written, so a failed save never leaves a truncated file where a good one
// stood. The file is written unbuffered so that a short write (a full disk) shows here:
// QSaveFile would otherwise commit what the disk let through. On failure the system's own
// words for it go into *error. With directWriteFallback, a folder where no file can be created
// beside the target lets the bytes go straight into the target (QSaveFile's fallback).
bool saveAtomically(const QString &fileName, const QByteArray &bytes, QString *error,
                    bool directWriteFallback = false);
