#pragma once

#include <QList>
#include <QSerialPort>
#include <QString>
#include <optional>

// Why a serial device did not open, told so that a user can act on it: which device, what
// stood in the way (a group, a mode, another program, a stale lock, a missing adapter), the
// system's own words, and the fix where there is one.
//
//     const PortDiagnosis d = diagnosePortOpen(path, port.error(), port.errorString());
//     std::fprintf(stderr, "%s\n", qPrintable(d.text()));
//
// The texts are Bulgarian, like the window, and go through QCoreApplication::translate
// (context "PortDiagnosis") so that another language can be loaded.

// A process that holds a device: found in the lock file QSerialPort keeps, or among the
// open files of a running process.
struct PortHolder
{
    qint64 pid = 0; // 0 when the lock file names none that can be read
    QString name;   // the program's name, empty when unknown
    bool running = true;
    QString lockFile;  // for a lock-file holder: where the lock file is
    QString lockOwner; // and the user who owns it

    friend bool operator==(const PortHolder &, const PortHolder &) = default;
};

// What the system says of a device that failed to open. Gathered by gatherPortOpenFacts;
// tests fill it by hand.
struct PortOpenFacts
{
    QString device;                                                 // the path as the user named it
    QSerialPort::SerialPortError error = QSerialPort::UnknownError; // the opener's class
    QString systemReason; // the opener's errorString(): kept word for word

    bool exists = false;
    bool isCharDevice = false;
    // Whether the device answers terminal requests (tcgetattr); unknown when the device
    // could not be opened for the check.
    std::optional<bool> isTerminal;
    int openErrno = 0; // why the check's own non-blocking open failed, 0 when it opened

    QString user; // who this process runs as
    QString owner;
    QString group;
    unsigned mode = 0;      // the permission bits
    bool accessible = true; // this process may read and write it
    bool isOwner = false;
    bool inGroup = false;       // this process carries the device's group
    bool listedInGroup = false; // the group database lists the user: a new login gets it

    std::optional<PortHolder> lock;
    QList<PortHolder> openers;
};

enum class PortFailure
{
    NoGroupAccess, // the group may read and write, the user is not in it
    NoAccess,      // no permission for any other reason
    InUse,         // another program has it
    StaleLock,     // a lock file of a program that has ended
    NotSerial,     // not a character device, or not a terminal
    Gone,          // no such device
    Other,         // none of these: the system's reason says it
};

struct PortDiagnosis
{
    PortFailure kind = PortFailure::Other;
    QString message; // what happened, naming the device and what was found
    QString reason;  // the system's own words, as one line
    QString fix;     // what mends it; empty when nothing here can

    // The three parts, one line each; empty parts are left out.
    QString text() const;
};

// Looks at the device now: file type, owner, group and mode, this process's access and
// groups, the lock file and the processes that have it open. Never blocks: the terminal
// check opens the device without waiting and without making it the controlling terminal.
// On Windows the facts follow from the error alone (windowsPortOpenFacts).
PortOpenFacts gatherPortOpenFacts(const QString &device, QSerialPort::SerialPortError error,
                                  const QString &systemReason);

// The facts on Windows, where the error is all there is: access denied is how a port that
// another program holds refuses; a pure function, so that any platform can test it.
PortOpenFacts windowsPortOpenFacts(const QString &device, QSerialPort::SerialPortError error,
                                   const QString &systemReason);

// The diagnosis of gathered facts; a pure function.
PortDiagnosis diagnosePortOpen(const PortOpenFacts &facts);

// Both in one: the call for a device that just failed to open.
PortDiagnosis diagnosePortOpen(const QString &device, QSerialPort::SerialPortError error,
                               const QString &systemReason);

// Whether a lock file refused the open (QSerialPort takes the lock before it opens the device).
// What the opener says then ("Permission error while locking the device") is Qt's, not the
// system's, and sends the user after permissions; the message names the lock and its holder.
bool refusedByLockFile(const PortOpenFacts &facts, const PortDiagnosis &diagnosis);

// The lock file QSerialPort uses for a device path: LCK.. and the path without /dev/, its
// slashes made underscores, in the first of /var/lock, /etc/locks, /var/spool/locks,
// /var/spool/uucp and the temporary folder that is readable and either holds the file or
// is writable. Empty when none is.
QString serialPortLockFile(const QString &device);

// A port-list entry ("COM5") that names no device: no Devices entry and no serial device of
// the system has its number. settingsLocation: where the Devices entries are written.
PortDiagnosis diagnoseUnmappedPort(const QString &entry, const QString &settingsLocation);

// No device at all to try: the system reports no serial device and no Devices entry is there.
PortDiagnosis diagnoseNoDevices(const QString &settingsLocation);

// The kinds from most to least worth telling, for a choice among several refused devices.
int failureRank(PortFailure kind);
