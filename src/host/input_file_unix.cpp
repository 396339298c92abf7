/*
 * Opens user-named input on Unix without blocking, then checks through the descriptor that it is a
 * regular file before QFile takes it.
 */
#include "input_file.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool openRegularFile(QFile &file, const QString &path, QString *error, bool *missing)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (missing) {
        *missing = fd < 0 && errno == ENOENT;
    }
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        *error = QStringLiteral("not a regular file");
        return false;
    }
    // On success QFile owns the descriptor and closes it together with the file.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        *error = file.errorString();
        ::close(fd);
        return false;
    }
    return true;
}

bool openStandardInput(QFile &file)
{
    return file.open(STDIN_FILENO, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
}
