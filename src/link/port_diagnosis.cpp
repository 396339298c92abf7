/*
 * Turns a failed serial-port open into a translated diagnosis made of a message, the system's
 * reason and a suggested fix. On Unix, gatherPortOpenFacts collects facts about the device: its
 * stat, permissions, group membership, a lock file, the processes holding it and whether it is a
 * terminal. On other systems it has only what the Qt error tells. classify walks those facts in a
 * fixed order and hands them to one builder per PortFailure kind, and diagnosePortOpen then adds
 * the system's reason. text joins the parts for display, and refusedByLockFile tells whether a
 * lock file refused the open.
 */
#include "port_diagnosis.h"

#include "port_table.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <cerrno>

#ifdef Q_OS_UNIX
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <vector>
#endif

namespace {

// Gives lupdate and the translators the context "PortDiagnosis".
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(PortDiagnosis)
};

// "crw-rw---- (0660)": what ls shows, and the number chmod takes.
QString modeText(unsigned mode, bool isCharDevice)
{
    static const char kLetters[] = "rwxrwxrwx";
    QString text(isCharDevice ? QStringLiteral("c") : QStringLiteral("-"));
    // Bit 0 tests 0400 (owner read) and bit 8 tests 01 (other execute); e.g. mode 0660 on a
    // character device gives "crw-rw---- (0660)", the octal padded to four digits.
    for (int bit = 0; bit < 9; ++bit) {
        text += (mode & (0400u >> bit)) ? QChar::fromLatin1(kLetters[bit]) : QChar(u'-');
    }
    return QStringLiteral("%1 (%2)").arg(text).arg(mode & 07777u, 4, 8, QChar(u'0'));
}

QString holderName(const PortHolder &holder)
{
    return holder.name.isEmpty() ? Texts::tr("друга програма") : holder.name;
}

PortDiagnosis inUse(const PortOpenFacts &facts, const PortHolder &holder)
{
    PortDiagnosis d{PortFailure::InUse, {}, {}, {}};
    const QString name = holderName(holder);
    // The most specific wording wins: a PID, else the lock file, else no holder at all.
    if (holder.pid > 0) {
        d.message = Texts::tr("%1 е зает от %2 (PID %3).").arg(facts.device, name).arg(holder.pid);
    } else if (!holder.lockFile.isEmpty()) {
        d.message = Texts::tr("%1 е заключен с файла %2.").arg(facts.device, holder.lockFile);
    } else {
        d.message = Texts::tr("%1 е зает от друга програма.").arg(facts.device);
    }
    // Tests holder.name itself rather than the fallback from holderName, so the fix never tells
    // the user to close the generic placeholder.
    d.fix = holder.name.isEmpty()
                ? Texts::tr("Затворете програмата, която го ползва, и опитайте отново.")
                : Texts::tr("Затворете %1 и опитайте отново.").arg(holder.name);
    return d;
}

PortDiagnosis staleLock(const PortOpenFacts &facts, const PortHolder &holder)
{
    PortDiagnosis d{PortFailure::StaleLock, {}, {}, {}};
    d.message = Texts::tr("%1 е заключен с останал файл %2 от програма, която вече не работи "
                          "(PID %3).")
                    .arg(facts.device, holder.lockFile)
                    .arg(holder.pid);
    // A lock left by another user (often root, from a run with sudo) is theirs to remove.
    const bool ours = holder.lockOwner.isEmpty() || holder.lockOwner == facts.user;
    // sudo is prefixed only when the lock file belongs to a known other user; e.g. a lock owned by
    // root, seen by a normal user, gives "sudo rm" followed by the lock path.
    d.fix = Texts::tr("Изтрийте го: %1rm %2")
                .arg(ours ? QString() : QStringLiteral("sudo "), holder.lockFile);
    return d;
}

PortDiagnosis noAccess(const PortOpenFacts &facts)
{
    // Group membership is the explanation only when the group has both read and write (060); e.g.
    // mode 0660 and a user who is neither owner nor in the group gives NoGroupAccess.
    const bool groupMayUse = (facts.mode & 060u) == 060u;
    if (groupMayUse && !facts.isOwner && !facts.inGroup && !facts.group.isEmpty()) {
        PortDiagnosis d{PortFailure::NoGroupAccess, {}, {}, {}};
        // listedInGroup with inGroup false means the group database already lists the user but
        // this process's group set predates that, so a new login is the fix.
        if (facts.listedInGroup) {
            d.message = Texts::tr("%1: достъпът е отказан (група %2). Потребителят е в групата, "
                                  "но тази сесия е започнала преди това.")
                            .arg(facts.device, facts.group);
            d.fix = Texts::tr("Излезте и влезте отново.");
        } else {
            d.message =
                Texts::tr("%1: достъпът е отказан (група %2).").arg(facts.device, facts.group);
            d.fix = Texts::tr("sudo usermod -aG %1 $USER, после влезте отново.").arg(facts.group);
        }
        return d;
    }
    // Any other refusal gets only the owner, group and mode, with no fix suggested.
    PortDiagnosis d{PortFailure::NoAccess, {}, {}, {}};
    d.message =
        Texts::tr("%1: достъпът е отказан (собственик %2, група %3, права %4).")
            .arg(facts.device, facts.owner, facts.group, modeText(facts.mode, facts.isCharDevice));
    return d;
}

PortDiagnosis notSerial(const PortOpenFacts &facts)
{
    PortDiagnosis d{PortFailure::NotSerial, {}, {}, {}};
    d.message =
        facts.isCharDevice
            ? Texts::tr("%1 не е сериен порт: устройството не е терминал.").arg(facts.device)
            : Texts::tr("%1 не е сериен порт: не е устройство.").arg(facts.device);
    d.fix = Texts::tr("Посочете устройството на адаптера (/dev/ttyUSB0, /dev/serial/by-id/…).");
    return d;
}

PortDiagnosis gone(const PortOpenFacts &facts)
{
    return {PortFailure::Gone,
            Texts::tr("%1 липсва: няма такова устройство.").arg(facts.device),
            {},
            Texts::tr("Проверете дали адаптерът е включен.")};
}

PortDiagnosis classify(const PortOpenFacts &facts)
{
    // The checks run from the most basic fact upward and each assumes the earlier ones passed;
    // e.g. the lock is only looked at for an existing character device, and errno only once access
    // is granted.
    if (!facts.exists) {
        return gone(facts);
    }
    if (!facts.isCharDevice) {
        return notSerial(facts);
    }
    // QSerialPort takes the lock before it opens the device, so a lock file that stands
    // is what refused it.
    if (facts.lock) {
        return facts.lock->running ? inUse(facts, *facts.lock) : staleLock(facts, *facts.lock);
    }
    if (!facts.accessible) {
        return noAccess(facts);
    }
    // Another opener stands in the way only when it made the device exclusive (TIOCEXCL);
    // without root only this user's own processes can be named.
    if (facts.openErrno == EBUSY) {
        // With no visible opener, an empty PortHolder makes inUse fall back to its generic
        // wording.
        return inUse(facts, facts.openers.isEmpty() ? PortHolder{} : facts.openers.constFirst());
    }
    if (facts.isTerminal == false) {
        return notSerial(facts);
    }
    if (facts.error == QSerialPort::DeviceNotFoundError) {
        return gone(facts);
    }
    // Anything unmatched names only the device; diagnosePortOpen still adds the system's reason
    // when there is one.
    return {PortFailure::Other, Texts::tr("%1 не се отвори.").arg(facts.device), {}, {}};
}

#ifdef Q_OS_UNIX

QString userName(uid_t uid)
{
    const passwd *entry = ::getpwuid(uid);
    // An ID without a database entry is shown as its number.
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(uid);
}

QString groupName(gid_t gid)
{
    const group *entry = ::getgrgid(gid);
    return entry ? QString::fromLocal8Bit(entry->gr_name) : QString::number(gid);
}

bool processHasGroup(gid_t gid)
{
    // The effective group counts as well as the supplementary list. getgroups(0) asks only for the
    // count, the second call fills the vector, and a failure (-1) becomes an empty list.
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
    // The first try has room for 64 groups. When that is too small, the retry uses the count the
    // first call left in count, and a second failure reports the user as not listed.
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
    // Signal 0 only probes: success, or EPERM for a process that exists but belongs to another
    // user, both mean it is running.
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

QString processName(qint64 pid)
{
    // Reads the kernel's short command name, which is empty when the process is gone or /proc
    // cannot be read.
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
        // Only the first 4096 bytes are read. E.g. "1234 minicom" gives PID 1234 and name minicom,
        // and "1234\nprog\nhost" gives PID 1234 and name prog. A non-numeric first token gives PID
        // 0, which skips the running check.
        const QList<QByteArray> lines = file.read(4096).split('\n');
        const QList<QByteArray> first = lines.value(0).simplified().split(' ');
        holder.pid = first.value(0).toLongLong();
        holder.name =
            QString::fromLocal8Bit(first.size() > 1 ? first.at(1) : lines.value(1).trimmed());
    }
    if (holder.pid > 0) {
        holder.running = processRunning(holder.pid);
        if (holder.running) {
            // When it can be read, the running process's name from /proc wins over the name
            // written in the file.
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
        // Only all-digit entries of /proc are processes; other names fail the end check and are
        // skipped.
        const long pid = std::strtol(process->d_name, &end, 10);
        if (pid <= 0 || *end != '\0') {
            continue;
        }
        const QByteArray fdFolder = QByteArray("/proc/") + process->d_name + "/fd/";
        DIR *fds = ::opendir(fdFolder.constData());
        if (!fds) {
            continue;
        }
        // Entries such as . and .. are not links, so readlink returns -1 for them and never
        // matches. The first matching descriptor lists the process once.
        while (const dirent *fd = ::readdir(fds)) {
            char link[4096];
            // readlink writes no terminator, so the size is compared first and then exactly that
            // many bytes.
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
        // A failed open records errno, which is EBUSY when another opener made the device
        // exclusive, and leaves isTerminal untouched.
        facts.openErrno = errno;
        return;
    }
    termios attributes{};
    // tcgetattr succeeds only on a terminal, which is what tells a serial port from another
    // character device.
    facts.isTerminal = ::tcgetattr(fd, &attributes) == 0;
    ::close(fd);
}

#endif

} // namespace

QString PortDiagnosis::text() const
{
    QStringList lines;
    // Empty parts are dropped so the text has no blank lines; e.g. a message and a fix with no
    // reason give two lines.
    for (const QString &part : {message, reason, fix}) {
        if (!part.isEmpty()) {
            lines.append(part);
        }
    }
    return lines.join(u'\n');
}

PortDiagnosis diagnosePortOpen(const PortOpenFacts &facts)
{
    PortDiagnosis d = classify(facts);
    // The reason is attached after classify, so every kind, Other included, can carry the system's
    // own words.
    if (!facts.systemReason.isEmpty()) {
        d.reason = Texts::tr("Системата: %1").arg(facts.systemReason);
    }
    return d;
}

PortDiagnosis diagnosePortOpen(const QString &device, QSerialPort::SerialPortError error,
                               const QString &systemReason)
{
    return diagnosePortOpen(gatherPortOpenFacts(device, error, systemReason));
}

bool refusedByLockFile(const PortOpenFacts &facts, const PortDiagnosis &diagnosis)
{
    // InUse also comes from EBUSY with no lock at all, so the lock itself must be present as well.
    return facts.lock &&
           (diagnosis.kind == PortFailure::InUse || diagnosis.kind == PortFailure::StaleLock);
}

int failureRank(PortFailure kind)
{
    // The rank is the enumerator's position in PortFailure, so reordering that enum changes how
    // failures compare.
    return int(kind);
}

QString serialPortLockFile(const QString &device)
{
    // Builds the UUCP-style name: "/dev/ttyUSB0" becomes "/LCK..ttyUSB0", and
    // "/dev/serial/by-id/x" becomes "/LCK..serial_by-id_x".
    QString name = device.startsWith(QStringLiteral("/dev/")) ? device.mid(5) : device;
    name.replace(u'/', u'_');
    name.prepend(QStringLiteral("/LCK.."));
    const QStringList folders = {QStringLiteral("/var/lock"), QStringLiteral("/etc/locks"),
                                 QStringLiteral("/var/spool/locks"),
                                 QStringLiteral("/var/spool/uucp"),
                                 QStandardPaths::writableLocation(QStandardPaths::TempLocation)};
    for (const QString &folder : folders) {
        const QFileInfo info(folder);
        const QString path = folder + name;
        // The first readable folder that already holds this lock file or could take one wins. If
        // none does, the result is an empty path, which readLock treats as no lock.
        if (info.isReadable() && (QFileInfo::exists(path) || info.isWritable())) {
            return path;
        }
    }
    return {};
}

PortOpenFacts gatherPortOpenFacts(const QString &device, QSerialPort::SerialPortError error,
                                  const QString &systemReason)
{
    PortOpenFacts facts;
    facts.device = device;
    facts.error = error;
    facts.systemReason = systemReason;
#ifdef Q_OS_UNIX
    // The tool opens a symlink (a by-id name) by its target, so the lock and the open files
    // name the target.
    const QString opened = ResolveDevicePath(device);
    const QByteArray path = QFile::encodeName(opened);
    struct stat status = {};
    // A device that cannot be stat-ed counts as gone, and no further facts are gathered.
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
    // AT_EACCESS checks with the effective IDs, the ones the open itself uses.
    facts.accessible = ::faccessat(AT_FDCWD, path.constData(), R_OK | W_OK, AT_EACCESS) == 0;
    facts.isOwner = status.st_uid == ::geteuid();
    facts.inGroup = processHasGroup(status.st_gid);
    facts.listedInGroup = userListedInGroup(status.st_gid);
    // The lock, opener and terminal checks apply only to a character device; classify reports
    // anything else as not serial before it reads them.
    if (!facts.isCharDevice) {
        return facts;
    }
    facts.lock = readLock(serialPortLockFile(opened));
    facts.openers = procOpeners(opened);
    checkTerminal(path, facts);
#else
    // Windows tells no more than the error: a port another program holds is refused access.
    facts.exists = error != QSerialPort::DeviceNotFoundError;
    facts.isCharDevice = true;
    facts.isTerminal = true;
    // Mapping a permission error to EBUSY lets classify report it as InUse.
    facts.openErrno = error == QSerialPort::PermissionError ? EBUSY : 0;
#endif
    return facts;
}
