/*
 * Saves through QSaveFile, looping over unbuffered writes so that a short write fails the save
 * instead of being committed.
 */
#include "atomic_save.h"

#include <QSaveFile>

namespace {

bool writeAll(QSaveFile &file, const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        // A zero or negative count means the file took nothing more, so looping on could never
        // finish.
        if (written <= 0) {
            return false;
        }
        done += written;
    }
    return true;
}

} // namespace

bool saveAtomically(const QString &fileName, const QByteArray &bytes, QString *error,
                    bool directWriteFallback)
{
    QSaveFile file(fileName);
    file.setDirectWriteFallback(directWriteFallback);
    // The chain stops at the first failure, so commit only runs once every byte went out.
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && writeAll(file, bytes) &&
        file.commit()) {
        return true;
    }
    // Taken before cancelling, which would put its own words in place of the system's.
    *error = file.errorString();
    file.cancelWriting();
    return false;
}
