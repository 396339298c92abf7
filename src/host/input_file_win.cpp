/*
 * On Windows a path is looked at by name before it is opened, and standard input is opened through
 * the C stream.
 */
#include "input_file.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>

bool openRegularFile(QFile &file, const QString &path, QString *error, bool *missing)
{
    const QFileInfo info(path);
    if (missing) {
        *missing = !info.exists();
    }
    // A missing path passes this check so that the open below reports the system's own reason.
    if (info.exists() && !info.isFile()) {
        *error = QStringLiteral("not a regular file");
        return false;
    }
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    return true;
}

bool openStandardInput(QFile &file)
{
    return file.open(stdin, QIODevice::ReadOnly);
}
