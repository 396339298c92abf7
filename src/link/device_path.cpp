#include "device_path.h"

#include <QFileInfo>

QString ResolveDevicePath(const QString &path)
{
#ifdef Q_OS_WIN
    return path;
#else
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? path : resolved;
#endif
}
