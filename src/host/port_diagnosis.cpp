/*
 * Turns the facts about a failed open into one diagnosis: classify tries its checks in a fixed
 * order and the first that matches picks a builder that writes the message and the fix.
 * diagnosePortOpen then adds the system's reason, and text() joins the parts that are not empty.
 * The remaining functions handle entries with no device behind them, where the lock file lies, the
 * rank of the kinds and the facts Windows yields from its error alone.
 */
#include "port_diagnosis.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <cerrno>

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
    for (int bit = 0; bit < 9; ++bit) {
        // Shifting 0400 right walks owner, group and others in ls order, each as r, w and x; for
        // example 0660 gives rw-rw----.
        text += (mode & (0400u >> bit)) ? QChar::fromLatin1(kLetters[bit]) : QChar(u'-');
    }
    // Printed in octal, four digits padded with zeros, so 0660 shows as 0660; the mask keeps the
    // setuid, setgid and sticky bits in the number though the letters show only nine.
    return QStringLiteral("%1 (%2)").arg(text).arg(mode & 07777u, 4, 8, QChar(u'0'));
}

QString holderName(const PortHolder &holder)
{
    // A holder without a name is still named, with a generic phrase, so the message never has a
    // gap.
    return holder.name.isEmpty() ? Texts::tr("друга програма") : holder.name;
}

PortDiagnosis inUse(const PortOpenFacts &facts, const PortHolder &holder)
{
    PortDiagnosis d{PortFailure::InUse, {}, {}, {}};
    const QString name = holderName(holder);
    // The message names the most specific thing known: a PID first, then the lock file, otherwise
    // only a generic holder.
    if (holder.pid > 0) {
        d.message = Texts::tr("%1 е зает от %2 (PID %3).").arg(facts.device, name).arg(holder.pid);
    } else if (!holder.lockFile.isEmpty()) {
        d.message = Texts::tr("%1 е заключен с файла %2.").arg(facts.device, holder.lockFile);
    } else {
        d.message = Texts::tr("%1 е зает от друга програма.").arg(facts.device);
    }
    // The fix names the program only when its real name is known; the generic phrase from
    // holderName is not reused here.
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
    // An empty lockOwner counts as this user's, so the command comes without sudo; a lock owned by
    // another user gets the sudo prefix.
    d.fix = Texts::tr("Изтрийте го: %1rm %2")
                .arg(ours ? QString() : QStringLiteral("sudo "), holder.lockFile);
    return d;
}

PortDiagnosis noAccess(const PortOpenFacts &facts)
{
    // 060 is the group's read and write bits, and both must be set for joining the group to help:
    // mode 0660 passes, 0640 does not.
    const bool groupMayUse = (facts.mode & 060u) == 060u;
    // The group is the answer only when the user is neither the owner nor in the group and the
    // group has a name; otherwise owner, group and mode are all shown.
    if (groupMayUse && !facts.isOwner && !facts.inGroup && !facts.group.isEmpty()) {
        PortDiagnosis d{PortFailure::NoGroupAccess, {}, {}, {}};
        // Listed in the database yet not carried by this process means the session's groups were
        // fixed before the user was added, so logging in again is enough.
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
    // No fix is given: the owner, group and mode text lets the user see which right is missing.
    PortDiagnosis d{PortFailure::NoAccess, {}, {}, {}};
    d.message =
        Texts::tr("%1: достъпът е отказан (собственик %2, група %3, права %4).")
            .arg(facts.device, facts.owner, facts.group, modeText(facts.mode, facts.isCharDevice));
    return d;
}

PortDiagnosis notSerial(const PortOpenFacts &facts)
{
    PortDiagnosis d{PortFailure::NotSerial, {}, {}, {}};
    // A character device that failed tcgetattr is told apart from a path that is no device at all.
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
    // The order matters: the lock and the openers are only gathered for an existing character
    // device, so those checks come after exists and isCharDevice.
    if (!facts.exists) {
        return gone(facts);
    }
    if (!facts.isCharDevice) {
        return notSerial(facts);
    }
    // QSerialPort takes the lock before it opens the device, so a lock file that stands
    // is what refused it.
    if (facts.lock) {
        // A holder whose process still runs makes the lock live; a holder that has ended makes it
        // stale.
        return facts.lock->running ? inUse(facts, *facts.lock) : staleLock(facts, *facts.lock);
    }
    if (!facts.accessible) {
        return noAccess(facts);
    }
    // Another opener stands in the way only when it made the device exclusive (TIOCEXCL);
    // without root only this user's own processes can be named.
    if (facts.openErrno == EBUSY) {
        // The first opener found is named; with none found, an empty holder gives the generic
        // in-use message.
        return inUse(facts, facts.openers.isEmpty() ? PortHolder{} : facts.openers.constFirst());
    }
    // Compared with false so that an unknown result, when the check's own open failed, does not
    // count as not a terminal.
    if (facts.isTerminal == false) {
        return notSerial(facts);
    }
    // Reached when nothing gathered explains the failure but the opener itself reported the device
    // missing.
    if (facts.error == QSerialPort::DeviceNotFoundError) {
        return gone(facts);
    }
    // No fix here: the system's reason, added afterwards, is all there is to go on.
    return {PortFailure::Other, Texts::tr("%1 не се отвори.").arg(facts.device), {}, {}};
}

} // namespace

QString PortDiagnosis::text() const
{
    QStringList lines;
    // Kept in the order message, reason, fix; a diagnosis without a reason gives two lines.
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
    // The reason is added after classify for every kind, so the builders never set it themselves.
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

PortDiagnosis diagnoseUnmappedPort(const QString &entry, const QString &settingsLocation)
{
    // The entry, for example COM5, appears both as the thing without a device and as the key in
    // the example line of the fix.
    return {PortFailure::Gone,
            Texts::tr("%1 няма устройство: нито запис в [Devices], нито серийно устройство на "
                      "системата с този номер.")
                .arg(entry),
            {},
            Texts::tr("Включете адаптера или запишете устройството в групата [Devices] на %1 "
                      "(например %2=/dev/ttyUSB0).")
                .arg(settingsLocation, entry)};
}

PortDiagnosis diagnoseNoDevices(const QString &settingsLocation)
{
#ifdef Q_OS_WIN
    // There is no Devices mapping to suggest on Windows, so the settings location goes unused.
    Q_UNUSED(settingsLocation)
    return {PortFailure::Gone,
            Texts::tr("Системата не съобщава за COM порт."),
            {},
            Texts::tr("Проверете дали адаптерът е включен.")};
#else
    // COM1 stands as the example key because no entry name is at hand here.
    return {PortFailure::Gone,
            Texts::tr("Системата не съобщава за серийно устройство, а в [Devices] няма "
                      "записано."),
            {},
            Texts::tr("Включете адаптера или запишете устройството в групата [Devices] на %1 "
                      "(например %2=/dev/ttyUSB0).")
                .arg(settingsLocation, QStringLiteral("COM1"))};
#endif
}

bool refusedByLockFile(const PortOpenFacts &facts, const PortDiagnosis &diagnosis)
{
    // Needs both a lock fact and a lock-based kind; an InUse that came from EBUSY with no lock
    // does not count.
    return facts.lock &&
           (diagnosis.kind == PortFailure::InUse || diagnosis.kind == PortFailure::StaleLock);
}

int failureRank(PortFailure kind)
{
    // The enum's order is the rank: NoGroupAccess at 0 is most worth telling and Other at 6 least,
    // so reordering PortFailure changes which device is chosen.
    return int(kind);
}

QString serialPortLockFile(const QString &device)
{
    // For example /dev/ttyUSB0 gives /LCK..ttyUSB0, and a deeper path such as /dev/a/b gives
    // /LCK..a_b.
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
        // A folder qualifies only when it is readable and either already holds the lock or could
        // take a new one; the first that qualifies wins.
        if (info.isReadable() && (QFileInfo::exists(path) || info.isWritable())) {
            return path;
        }
    }
    return {};
}

PortOpenFacts windowsPortOpenFacts(const QString &device, QSerialPort::SerialPortError error,
                                   const QString &systemReason)
{
    PortOpenFacts facts;
    facts.device = device;
    facts.error = error;
    facts.systemReason = systemReason;
    // Only DeviceNotFoundError marks the port missing; every other error takes it to exist.
    facts.exists = error != QSerialPort::DeviceNotFoundError;
    // Every port is taken as a character device and a terminal so that classify gets past those
    // checks, and with openErrno set to EBUSY below, a PermissionError reaches the in-use
    // diagnosis.
    facts.isCharDevice = true;
    facts.isTerminal = true;
    // A port opened by another program refuses every other opener: access is denied.
    facts.openErrno = error == QSerialPort::PermissionError ? EBUSY : 0;
    return facts;
}
