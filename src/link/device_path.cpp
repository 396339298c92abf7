/*
 * Resolves a device path through symlinks to its canonical target; a path that does not exist
 * comes back unchanged.
 */
#include "device_path.h"

#include <QFileInfo>

QString resolveDevicePath(const QString &path)
{
#ifdef Q_OS_WIN
    return path;
#else
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? path : resolved;
#endif
}
