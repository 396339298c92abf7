// What a Unix system tells of a device that did not open: its file, owner, group and mode,
// this process's rights, the lock file and the processes that have it open.
#include "device_path.h"
#include "port_diagnosis.h"
#include "port_table.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

QString userName(uid_t uid)
{
    const passwd *entry = ::getpwuid(uid);
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(uid);
}

QString groupName(gid_t gid)
{
    const group *entry = ::getgrgid(gid);
    return entry ? QString::fromLocal8Bit(entry->gr_name) : QString::number(gid);
}

bool processHasGroup(gid_t gid)
{
    if (::getegid() == gid) {
        return true;
    }
    std::vector<gid_t> groups(std::size_t(std::max(::getgroups(0, nullptr), 0)));
    groups.resize(std::size_t(std::max(::getgroups(int(groups.size()), groups.data()), 0)));
    return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

// Membership as the group database has it, which a new login picks up.
bool userListedInGroup(gid_t gid)
{
    const passwd *entry = ::getpwuid(::geteuid());
    if (!entry) {
        return false;
    }
    int count = 64;
    std::vector<gid_t> groups(64);
    if (::getgrouplist(entry->pw_name, entry->pw_gid, groups.data(), &count) < 0) {
        groups.resize(std::size_t(count));
        if (::getgrouplist(entry->pw_name, entry->pw_gid, groups.data(), &count) < 0) {
            return false;
        }
    }
    groups.resize(std::size_t(count));
    return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

bool processRunning(qint64 pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

QString processName(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    return comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll()).trimmed()
                                          : QString();
}

// QLockFile writes the PID, the program's name and the host on lines of their own; the
// older UUCP tools (minicom and the like) write the PID and maybe a name on the first line.
std::optional<PortHolder> readLock(const QString &lockFile)
{
    const QFileInfo info(lockFile);
    if (!info.exists()) {
        return std::nullopt;
    }
    PortHolder holder;
    holder.lockFile = lockFile;
    holder.lockOwner = info.owner();
    QFile file(lockFile);
    // Only a regular file is read: anything else could block the reader.
    if (info.isFile() && file.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = file.read(4096).split('\n');
        const QList<QByteArray> first = lines.value(0).simplified().split(' ');
        holder.pid = first.value(0).toLongLong();
        holder.name =
            QString::fromLocal8Bit(first.size() > 1 ? first.at(1) : lines.value(1).trimmed());
    }
    if (holder.pid > 0) {
        holder.running = processRunning(holder.pid);
        if (holder.running) {
            const QString running = processName(holder.pid);
            holder.name = running.isEmpty() ? holder.name : running;
        }
    }
    return holder;
}

// The processes with the device among their open files. Without root only this user's own
// processes can be looked into; a holder of another user shows as EBUSY instead.
QList<PortHolder> procOpeners(const QString &device)
{
    QList<PortHolder> found;
    const QByteArray target = QFile::encodeName(device);
    DIR *proc = ::opendir("/proc");
    if (!proc) {
        return found;
    }
    while (const dirent *process = ::readdir(proc)) {
        char *end = nullptr;
        const long pid = std::strtol(process->d_name, &end, 10);
        if (pid <= 0 || *end != '\0') {
            continue;
        }
        const QByteArray fdFolder = QByteArray("/proc/") + process->d_name + "/fd/";
        DIR *fds = ::opendir(fdFolder.constData());
        if (!fds) {
            continue;
        }
        while (const dirent *fd = ::readdir(fds)) {
            char link[4096];
            const ssize_t size = ::readlink((fdFolder + fd->d_name).constData(), link, sizeof link);
            if (size == target.size() && target == QByteArrayView(link, size)) {
                found.append(PortHolder{pid, processName(pid), true, {}, {}});
                break;
            }
        }
        ::closedir(fds);
    }
    ::closedir(proc);
    return found;
}

// Opens without waiting (a tty without carrier would block) and without becoming its
// controlling terminal, only to ask whether it is a terminal.
void checkTerminal(const QByteArray &path, PortOpenFacts &facts)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        facts.openErrno = errno;
        return;
    }
    termios attributes{};
    facts.isTerminal = ::tcgetattr(fd, &attributes) == 0;
    ::close(fd);
}

} // namespace

PortOpenFacts gatherPortOpenFacts(const QString &device, QSerialPort::SerialPortError error,
                                  const QString &systemReason)
{
    PortOpenFacts facts;
    facts.device = device;
    facts.error = error;
    facts.systemReason = systemReason;
    // The tool opens a symlink (a by-id name) by its target, so the lock and the open files
    // name the target.
    const QString opened = resolveDevicePath(device);
    const QByteArray path = QFile::encodeName(opened);
    struct stat status = {};
    if (::stat(path.constData(), &status) != 0) {
        facts.exists = false;
        return facts;
    }
    facts.exists = true;
    facts.user = userName(::geteuid());
    facts.isCharDevice = S_ISCHR(status.st_mode);
    facts.owner = userName(status.st_uid);
    facts.group = groupName(status.st_gid);
    facts.mode = unsigned(status.st_mode) & 07777u;
    facts.accessible = ::faccessat(AT_FDCWD, path.constData(), R_OK | W_OK, AT_EACCESS) == 0;
    facts.isOwner = status.st_uid == ::geteuid();
    facts.inGroup = processHasGroup(status.st_gid);
    facts.listedInGroup = userListedInGroup(status.st_gid);
    if (!facts.isCharDevice) {
        return facts;
    }
    facts.lock = readLock(serialPortLockFile(opened));
    facts.openers = procOpeners(opened);
    checkTerminal(path, facts);
    return facts;
}
