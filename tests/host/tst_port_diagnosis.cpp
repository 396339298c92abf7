/*
 * Checks what the user reads when a serial device fails to open. diagnosePortOpen classifies a
 * PortOpenFacts record into a PortFailure kind and a text of up to three lines: the message, the
 * system's reason, and a fix when there is one. The data-driven rows feed hand-built facts. The
 * later tests gather real facts on this machine through PortUnit::ProbeDevice,
 * gatherPortOpenFacts, pseudo-terminals and the port-holder program, which runs as a separate
 * process from the PORT_HOLDER path. The permission test needs root and setpriv and skips when
 * either is missing.
 */
#include "port_diagnosis.h"
#include "port_unit.h"
#include "pseudo_terminal.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

// Registered as metatypes so the two types can be used as QTest data columns.
Q_DECLARE_METATYPE(PortOpenFacts)
Q_DECLARE_METATYPE(PortFailure)

namespace {

// A USB adapter as a user without root sees it, refused by Qt's open.
PortOpenFacts adapter(const QString &device = QStringLiteral("/dev/ttyUSB0"))
{
    // Base facts for the rows: an existing character device that is a terminal, refused with
    // PermissionError, owned by root, with group dialout and mode 0660. Each row starts from a
    // copy of this and changes only what it tests.
    PortOpenFacts facts;
    facts.device = device;
    facts.error = QSerialPort::PermissionError;
    facts.systemReason = QStringLiteral("Permission denied");
    facts.exists = true;
    facts.isCharDevice = true;
    facts.isTerminal = true;
    facts.user = QStringLiteral("ivan");
    facts.owner = QStringLiteral("root");
    facts.group = QStringLiteral("dialout");
    facts.mode = 0660;
    return facts;
}

PortHolder lockHolder(qint64 pid, const QString &name, bool running, const QString &owner)
{
    // Every lock holder uses the same lock file path, which the stale-lock texts quote.
    return PortHolder{pid, name, running, QStringLiteral("/var/lock/LCK..ttyUSB0"), owner};
}

// A pid that no process has now.
qint64 endedPid()
{
    QProcess ended;
    ended.start(QStringLiteral("true"), {});
    ended.waitForStarted();
    // The pid is read while the process is running and returned only after it has exited.
    const qint64 pid = ended.processId();
    ended.waitForFinished();
    return pid;
}

} // namespace

// What a user reads when a serial device does not open: the classification of gathered facts,
// then the facts as this machine gathers them.
class TestPortDiagnosis : public QObject
{
    Q_OBJECT

private:
    // Holds the files and links the tests create. It is removed, with its contents, when the test
    // object is destroyed.
    QTemporaryDir m_dir;

    static bool isRoot() { return ::geteuid() == 0; }

    // Opens the way the tool's port search does, and diagnoses the failure.
    static PortDiagnosis probeAndDiagnose(const QString &path)
    {
        QString reason;
        // Probes the way the tool's port search does. A successful open yields a diagnosis of kind
        // Other whose message is "opened", so callers can compare messages in either case.
        const QSerialPort::SerialPortError error = PortUnit::ProbeDevice(path, &reason);
        if (error == QSerialPort::NoError) {
            return {PortFailure::Other, QStringLiteral("opened"), {}, {}};
        }
        return diagnosePortOpen(path, error, reason);
    }

private slots:
    void classify_data()
    {
        // text() joins the message, the reason and the fix with line breaks, so the NoAccess and
        // Other rows, which have no fix, come out as two lines.
        QTest::addColumn<PortOpenFacts>("facts");
        QTest::addColumn<PortFailure>("kind");
        QTest::addColumn<QString>("text");

        // Refused, accessible false, and the user not listed in the group: the fix is to join the
        // group and then log in again.
        PortOpenFacts facts = adapter();
        facts.accessible = false;
        QTest::newRow("group without membership")
            << facts << PortFailure::NoGroupAccess
            << "/dev/ttyUSB0: достъпът е отказан (група dialout).\n"
               "Системата: Permission denied\n"
               "sudo usermod -aG dialout $USER, после влезте отново.";

        // The user is now listed in the group, but the session began earlier, so logging in again
        // is the whole fix.
        facts.listedInGroup = true;
        QTest::newRow("joined the group, session older")
            << facts << PortFailure::NoGroupAccess
            << "/dev/ttyUSB0: достъпът е отказан (група dialout). Потребителят е в групата, но "
               "тази сесия е започнала преди това.\n"
               "Системата: Permission denied\n"
               "Излезте и влезте отново.";

        // The owner gets the owner's bits, never the group's: joining the group would not help.
        facts = adapter();
        facts.accessible = false;
        facts.owner = facts.user;
        facts.isOwner = true;
        // Mode 0460 leaves the owner only r-- while the group has rw-. The owner is judged by the
        // owner bits alone, so the kind is NoAccess and the text spells the mode as cr--rw----
        // (0460).
        facts.mode = 0460;
        QTest::newRow("the owner, whose own bits refuse, not in the group")
            << facts << PortFailure::NoAccess
            << "/dev/ttyUSB0: достъпът е отказан (собственик ivan, група dialout, права "
               "cr--rw---- (0460)).\n"
               "Системата: Permission denied";

        facts = adapter();
        facts.accessible = false;
        // Group root with mode 0600: only the owner may open it, so there is no group to join and
        // no fix line.
        facts.group = QStringLiteral("root");
        facts.mode = 0600;
        QTest::newRow("root only, mode 600")
            << facts << PortFailure::NoAccess
            << "/dev/ttyUSB0: достъпът е отказан (собственик root, група root, права "
               "crw------- (0600)).\n"
               "Системата: Permission denied";

        facts.group = QStringLiteral("dialout");
        // Mode 0640 with group dialout: the group may only read, so joining it would not give
        // write access. The kind is NoAccess again, with crw-r----- in the text.
        facts.mode = 0640;
        QTest::newRow("group may only read")
            << facts << PortFailure::NoAccess
            << "/dev/ttyUSB0: достъпът е отказан (собственик root, група dialout, права "
               "crw-r----- (0640)).\n"
               "Системата: Permission denied";

        facts = adapter();
        facts.systemReason = QStringLiteral("Permission error while locking the device");
        // A running process holds the lock file, so the kind is InUse, naming the program and its
        // PID, with a fix to close that program.
        facts.lock = lockHolder(4242, QStringLiteral("minicom"), true, QStringLiteral("ivan"));
        QTest::newRow("held, named by its lock file")
            << facts << PortFailure::InUse
            << "/dev/ttyUSB0 е зает от minicom (PID 4242).\n"
               "Системата: Permission error while locking the device\n"
               "Затворете minicom и опитайте отново.";

        // Qt takes the lock first: a held port is what refused, whatever the mode says.
        facts.accessible = false;
        // The text is the same as the row above: once a live lock is known, accessible being false
        // changes nothing.
        QTest::newRow("held and no access: the lock refused first")
            << facts << PortFailure::InUse
            << "/dev/ttyUSB0 е зает от minicom (PID 4242).\n"
               "Системата: Permission error while locking the device\n"
               "Затворете minicom и опитайте отново.";

        facts = adapter();
        facts.systemReason = QStringLiteral("Device or resource busy");
        // EBUSY with no lock file: the holder comes from the list of processes that have the
        // device open, and isTerminal is left unknown.
        facts.openErrno = EBUSY;
        facts.isTerminal.reset();
        facts.openers = {PortHolder{977, QStringLiteral("ModemManager"), true, {}, {}}};
        QTest::newRow("held exclusively, named from /proc")
            << facts << PortFailure::InUse
            << "/dev/ttyUSB0 е зает от ModemManager (PID 977).\n"
               "Системата: Device or resource busy\n"
               "Затворете ModemManager и опитайте отново.";

        // With no opener visible, InUse still follows from EBUSY, and the text names no program.
        facts.openers.clear();
        QTest::newRow("held by a program of another user")
            << facts << PortFailure::InUse
            << "/dev/ttyUSB0 е зает от друга програма.\n"
               "Системата: Device or resource busy\n"
               "Затворете програмата, която го ползва, и опитайте отново.";

        facts = adapter();
        facts.systemReason = QStringLiteral("Permission error while locking the device");
        // The lock's process is no longer running, which makes the kind StaleLock. The file
        // belongs to root rather than the user, so the fix runs rm through sudo.
        facts.lock = lockHolder(31000, QStringLiteral("calvento"), false, QStringLiteral("root"));
        QTest::newRow("stale lock of another user")
            << facts << PortFailure::StaleLock
            << "/dev/ttyUSB0 е заключен с останал файл /var/lock/LCK..ttyUSB0 от програма, "
               "която вече не работи (PID 31000).\n"
               "Системата: Permission error while locking the device\n"
               "Изтрийте го: sudo rm /var/lock/LCK..ttyUSB0";

        // The same stale lock owned by the user: the fix is a plain rm with no sudo.
        facts.lock->lockOwner = QStringLiteral("ivan");
        QTest::newRow("stale lock of the user")
            << facts << PortFailure::StaleLock
            << "/dev/ttyUSB0 е заключен с останал файл /var/lock/LCK..ttyUSB0 от програма, "
               "която вече не работи (PID 31000).\n"
               "Системата: Permission error while locking the device\n"
               "Изтрийте го: rm /var/lock/LCK..ttyUSB0";

        facts = adapter(QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1234-if00"));
        // The path does not exist and Qt reports DeviceNotFoundError, so the kind is Gone, with a
        // fix to check that the adapter is plugged in.
        facts.exists = false;
        facts.error = QSerialPort::DeviceNotFoundError;
        facts.systemReason = QStringLiteral("No such file or directory");
        QTest::newRow("gone")
            << facts << PortFailure::Gone
            << "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1234-if00 липсва: няма такова "
               "устройство.\n"
               "Системата: No such file or directory\n"
               "Проверете дали адаптерът е включен.";

        facts = adapter(QStringLiteral("/home/ivan/port"));
        // A regular file is not a character device, so NotSerial says it is no device at all.
        facts.isCharDevice = false;
        facts.isTerminal.reset();
        facts.error = QSerialPort::UnknownError;
        facts.systemReason = QStringLiteral("Inappropriate ioctl for device");
        QTest::newRow("a regular file")
            << facts << PortFailure::NotSerial
            << "/home/ivan/port не е сериен порт: не е устройство.\n"
               "Системата: Inappropriate ioctl for device\n"
               "Посочете устройството на адаптера (/dev/ttyUSB0, /dev/serial/by-id/…).";

        facts = adapter(QStringLiteral("/dev/null"));
        // A character device known not to be a terminal: NotSerial with the terminal wording.
        facts.isTerminal = false;
        facts.error = QSerialPort::UnknownError;
        facts.systemReason = QStringLiteral("Inappropriate ioctl for device");
        QTest::newRow("a device that is no terminal")
            << facts << PortFailure::NotSerial
            << "/dev/null не е сериен порт: устройството не е терминал.\n"
               "Системата: Inappropriate ioctl for device\n"
               "Посочете устройството на адаптера (/dev/ttyUSB0, /dev/serial/by-id/…).";

        facts = adapter(QStringLiteral("/dev/ttyS3"));
        // OpenError with an I/O error fits no other kind, so it is Other: the system's words with
        // no fix.
        facts.error = QSerialPort::OpenError;
        facts.systemReason = QStringLiteral("Input/output error");
        QTest::newRow("none of these: the system's words") << facts << PortFailure::Other
                                                           << "/dev/ttyS3 не се отвори.\n"
                                                              "Системата: Input/output error";
    }

    void classify()
    {
        QFETCH(PortOpenFacts, facts);
        QFETCH(PortFailure, kind);
        QFETCH(QString, text);
        const PortDiagnosis diagnosis = diagnosePortOpen(facts);
        QCOMPARE(diagnosis.kind, kind);
        QCOMPARE(diagnosis.text(), text);
    }

    void lockFileFollowsQtsRule()
    {
        // The lock name is LCK.. followed by the path with a leading /dev/ dropped and the
        // remaining slashes turned into underscores. /dev/pts/7 gives LCK..pts_7, while /tmp/a/b,
        // outside /dev, keeps its leading slash as _tmp_a_b. Only the file name is checked, not
        // its folder.
        const QString file = serialPortLockFile(QStringLiteral("/dev/pts/7"));
        QVERIFY2(file.endsWith(QStringLiteral("/LCK..pts_7")), qPrintable(file));
        QVERIFY(serialPortLockFile(QStringLiteral("/tmp/a/b"))
                    .endsWith(QStringLiteral("/LCK.._tmp_a_b")));
    }

    // Windows says no more than the error class and its text: a port that another program
    // holds is refused with "access denied", and the user must read that it is in use.
    void windowsRefusal_data()
    {
        // windowsPortOpenFacts builds facts from the path, the error class and the reason alone.
        // PermissionError becomes InUse with the generic text, DeviceNotFoundError becomes Gone,
        // and anything else becomes Other. Once the C++ escapes are read, the path is \\.\COM12.
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<PortFailure>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("held by another program")
            << int(QSerialPort::PermissionError) << "Access is denied." << PortFailure::InUse
            << "\\\\.\\COM12 е зает от друга програма.\n"
               "Системата: Access is denied.\n"
               "Затворете програмата, която го ползва, и опитайте отново.";
        QTest::newRow("no such port")
            << int(QSerialPort::DeviceNotFoundError) << "The system cannot find the file specified."
            << PortFailure::Gone
            << "\\\\.\\COM12 липсва: няма такова устройство.\n"
               "Системата: The system cannot find the file specified.\n"
               "Проверете дали адаптерът е включен.";
        QTest::newRow("any other refusal")
            << int(QSerialPort::OpenError) << "The parameter is incorrect." << PortFailure::Other
            << "\\\\.\\COM12 не се отвори.\n"
               "Системата: The parameter is incorrect.";
    }

    void windowsRefusal()
    {
        QFETCH(int, error);
        QFETCH(QString, reason);
        QFETCH(PortFailure, kind);
        QFETCH(QString, text);
        const PortDiagnosis diagnosis = diagnosePortOpen(windowsPortOpenFacts(
            QStringLiteral("\\\\.\\COM12"), QSerialPort::SerialPortError(error), reason));
        QCOMPARE(diagnosis.kind, kind);
        QCOMPARE(diagnosis.text(), text);
    }

    // Real failures on this machine, through the tool's own probe; every one of them comes
    // out the same for root and for a user.
    void gone_data()
    {
        QTest::addColumn<bool>("danglingLink");
        QTest::newRow("no such device") << false;
        QTest::newRow("by-id link to an unplugged adapter") << true;
    }

    void gone()
    {
        QFETCH(bool, danglingLink);
        // The path is either a device node that does not exist, or a link in m_dir, named like a
        // by-id entry, that points at a missing node. The message starts with the path as given,
        // which for the link is the link itself and not its target.
        QString path = QStringLiteral("/dev/calvento-no-such-device");
        if (danglingLink) {
            path = m_dir.filePath(QStringLiteral("usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0"));
            // QFile::link makes a symbolic link whose target need not exist.
            QVERIFY(QFile::link(QStringLiteral("/dev/calvento-unplugged"), path));
        }
        const PortDiagnosis diagnosis = probeAndDiagnose(path);
        QCOMPARE(diagnosis.kind, PortFailure::Gone);
        QVERIFY(diagnosis.message.startsWith(path));
        QCOMPARE(diagnosis.reason, QStringLiteral("Системата: No such file or directory"));
    }

    void notSerial_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        QTest::newRow("regular file")
            << m_dir.filePath(QStringLiteral("notes.txt")) << "не е сериен порт: не е устройство.";
        QTest::newRow("device, no terminal")
            << QStringLiteral("/dev/null") << "не е сериен порт: устройството не е терминал.";
    }

    void notSerial()
    {
        QFETCH(QString, path);
        QFETCH(QString, message);
        // The regular-file row first creates an empty file in m_dir; /dev/null already exists. The
        // expected message is the path, a space, and the kind's wording.
        QFile file(path);
        if (path.startsWith(m_dir.path())) {
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
        }
        const PortDiagnosis diagnosis = probeAndDiagnose(path);
        QCOMPARE(diagnosis.kind, PortFailure::NotSerial);
        QCOMPARE(diagnosis.message, path + u' ' + message);
        QCOMPARE(diagnosis.reason, QStringLiteral("Системата: Inappropriate ioctl for device"));
    }

    // A second program holds the pseudo-terminal through QSerialPort, as a second instance of
    // the tool would: the lock file names it and its PID.
    void heldByAnotherProgram()
    {
        PseudoTerminal pty;
        QVERIFY(pty.open());
        QProcess holder;
        // The holder opens the slave through QSerialPort and prints "held" only once it is open,
        // so waiting for that line makes sure the port is taken before the probe runs.
        holder.start(QStringLiteral(PORT_HOLDER), {QStringLiteral("hold"), pty.slavePath()});
        QVERIFY(holder.waitForReadyRead(5000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));

        const PortDiagnosis diagnosis = probeAndDiagnose(pty.slavePath());
        QCOMPARE(diagnosis.kind, PortFailure::InUse);
        // The program name and PID come from the holder's lock, and the reason is Qt's text for a
        // lock error.
        QCOMPARE(diagnosis.message, QStringLiteral("%1 е зает от port-holder (PID %2).")
                                        .arg(pty.slavePath())
                                        .arg(holder.processId()));
        QCOMPARE(diagnosis.reason,
                 QStringLiteral("Системата: Permission error while locking the device"));
        QCOMPARE(diagnosis.fix, QStringLiteral("Затворете port-holder и опитайте отново."));

        // Closing the holder's standard input ends its read loop, so it exits and releases the
        // port, and the next probe opens the port.
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(5000));
        QCOMPARE(probeAndDiagnose(pty.slavePath()).message, QStringLiteral("opened"));
    }

    // A lock file whose program has ended. QLockFile removes such a lock when it can, so the
    // facts are gathered directly: as root the open itself would succeed.
    void staleLockIsTold()
    {
        PseudoTerminal pty;
        QVERIFY(pty.open());
        const QString lockFile = serialPortLockFile(pty.slavePath());
        QVERIFY(!lockFile.isEmpty());
        const qint64 pid = endedPid();
        QFile lock(lockFile);
        // A fresh pseudo-terminal may reuse the number of one whose lock was left behind.
        QVERIFY(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The lock holds the PID of the process that has ended, a program name and a host, one per
        // line.
        lock.write(QByteArray::number(pid) + "\ncalvento\nhost\n");
        lock.close();
        const PortOpenFacts facts =
            gatherPortOpenFacts(pty.slavePath(), QSerialPort::PermissionError,
                                QStringLiteral("Permission error while locking the device"));
        // The lock is removed before any check. A failing check returns at once, so removing it
        // afterwards could leave it behind for a later pseudo-terminal with the same number.
        QFile::remove(lockFile);

        QVERIFY(facts.lock);
        QCOMPARE(facts.lock->pid, pid);
        QVERIFY(!facts.lock->running);
        QCOMPARE(facts.lock->lockFile, lockFile);
        const PortDiagnosis diagnosis = diagnosePortOpen(facts);
        QCOMPARE(diagnosis.kind, PortFailure::StaleLock);
        QVERIFY(diagnosis.message.contains(QStringLiteral("(PID %1)").arg(pid)));
        // This process wrote the lock, so it belongs to the user and the fix is a plain rm of that
        // path.
        QCOMPARE(diagnosis.fix, QStringLiteral("Изтрийте го: rm ") + lockFile);
    }

    // A program that has the device open without a lock file shows in /proc.
    void openersFromProc()
    {
        PseudoTerminal pty;
        QVERIFY(pty.open());
        QProcess sleeper;
        // sleep gets the slave as its standard input, so it holds the device open without any lock
        // file.
        sleeper.setStandardInputFile(pty.slavePath());
        sleeper.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(sleeper.waitForStarted());
        // The facts are gathered while sleep is still alive; it is killed only afterwards.
        const PortOpenFacts facts =
            gatherPortOpenFacts(pty.slavePath(), QSerialPort::PermissionError,
                                QStringLiteral("Device or resource busy"));
        // The expected opener: sleep's PID and name, running, with no lock file and no lock owner.
        const PortHolder expected{sleeper.processId(), QStringLiteral("sleep"), true, {}, {}};
        sleeper.kill();
        sleeper.waitForFinished();

        QVERIFY(facts.openers.contains(expected));
        // This test process holds the slave too: the pseudo-terminal keeps it open.
        QVERIFY(std::any_of(facts.openers.begin(), facts.openers.end(), [](const PortHolder &h) {
            return h.pid == QCoreApplication::applicationPid();
        }));
        // A pseudo-terminal slave is a terminal, so isTerminal must be known and true.
        QVERIFY(facts.isTerminal.value_or(false));
    }

    // Permissions as another user sees them: root runs the probe as nobody, for whom the
    // device's mode and group count (root is never refused).
    void noAccessAsAnotherUser_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<int>("mode");
        QTest::addColumn<PortFailure>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("group without membership")
            << "dialout" << 0660 << PortFailure::NoGroupAccess
            << "%1: достъпът е отказан (група dialout).\n"
               "Системата: Permission denied\n"
               "sudo usermod -aG dialout $USER, после влезте отново.";
        QTest::newRow("root only, mode 600")
            << "root" << 0600 << PortFailure::NoAccess
            << "%1: достъпът е отказан (собственик root, група root, права crw------- (0600)).\n"
               "Системата: Permission denied";
    }

    void noAccessAsAnotherUser()
    {
        QFETCH(QString, group);
        QFETCH(int, mode);
        QFETCH(PortFailure, kind);
        QFETCH(QString, text);
        // Only root can chown and chmod the slave. setpriv then runs the helper under another uid
        // and gid with no supplementary groups, so group membership never admits it.
        if (!isRoot()) {
            QSKIP("needs root, to make a device another user may not open");
        }
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty()) {
            QSKIP("setpriv (util-linux) is not installed");
        }
        const struct group *entry = ::getgrnam(group.toLocal8Bit().constData());
        QVERIFY2(entry, qPrintable(group));
        PseudoTerminal pty;
        QVERIFY(pty.open());
        const QByteArray slave = QFile::encodeName(pty.slavePath());
        // The owner becomes root (uid 0) and the group the row's group, and then the row's mode is
        // applied.
        QCOMPARE(::chown(slave.constData(), 0, entry->gr_gid), 0);
        QCOMPARE(::chmod(slave.constData(), mode_t(mode)), 0);

        QProcess probe;
        probe.start(setpriv, {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                              QStringLiteral("--clear-groups"), QStringLiteral(PORT_HOLDER),
                              QStringLiteral("diagnose"), pty.slavePath()});
        QVERIFY(probe.waitForFinished(10000));
        // diagnose exits with 0 whether or not the port opened. Its first line is the kind's
        // number and the rest is the text, which text.arg completes with the slave path; trimmed
        // drops the final newline.
        QCOMPARE(probe.exitCode(), 0);
        const QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split(u'\n');
        QCOMPARE(lines.value(0).toInt(), int(kind));
        QCOMPARE(lines.mid(1).join(u'\n').trimmed(), text.arg(pty.slavePath()));
    }
};

// QTEST_MAIN builds the application object, which QProcess and the event loop use here.
QTEST_MAIN(TestPortDiagnosis)
#include "tst_port_diagnosis.moc"
