#include "serve_command.h"

#include "cli_command_line.h"
#include "cli_commands.h"
#include "cli_output.h"
#include "device_path.h"
#include "exit_status.h"
#include "frame_trace.h"
#include "heater_service.h"
#include "heater_status.h"
#include "http_api.h"
#include "mqtt_bridge.h"
#include "port_choice.h"
#include "port_diagnosis.h"
#include "port_table.h"
#include "remote_logging.h"
#include "secret_file.h"
#include "stop_signals.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QLockFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUrl>
#include <cstdio>
#include <memory>

namespace {

// The address as it goes into a URL: an IPv6 address in brackets.
QString urlHost(const QHostAddress &address)
{
    const QString text = address.toString();
    return address.protocol() == QAbstractSocket::IPv6Protocol ? u'[' + text + u']' : text;
}

constexpr qsizetype kLongestNode = 64;

// A topic level and an identifier for Home Assistant: the text in lower case, with anything but
// letters, digits, '-' and '_' made '_'.
QString nodeIdOf(const QString &text)
{
    QString id = text.toLower();
    for (QChar &c : id) {
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_')) {
            c = u'_';
        }
    }
    return id;
}

// The heater's default name: the computer's and the port's, "vm-com1", so that two heaters on
// one computer differ, and one heater keeps its name from run to run. A device named directly
// lends its path below /dev ("vm-ttyusb0", "vm-serial_by-id_usb-..."); a link from elsewhere
// lends its target's, since two links of one name in two folders are two devices.
QString defaultNode(const PortChoice &choice)
{
    QString port = choice.entry;
    if (port.isEmpty()) {
        port = choice.device.startsWith(QLatin1String("/dev/")) ? choice.device
                                                                : resolveDevicePath(choice.device);
        if (port.startsWith(QLatin1String("/dev/"))) {
            port = port.mid(5);
        }
    }
    QString host = nodeIdOf(QSysInfo::machineHostName());
    if (host.isEmpty()) {
        host = QStringLiteral("calvento");
    }
    const QString suffix = u'-' + nodeIdOf(port);
    return host.left(kLongestNode - suffix.size()) + suffix.right(kLongestNode);
}

// One serve per node name on this computer: a lock file in the user's runtime folder, held as
// long as the process lives (the system's lock goes with the process, so a crash leaves no
// lasting claim). Two heaters under one name would share topics and ids and the broker would
// close one connection for the other without end.
std::unique_ptr<QLockFile> lockNode(const QString &node, QString *error)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    auto lock = std::make_unique<QLockFile>(
        QDir(folder.isEmpty() ? QDir::tempPath() : folder)
            .filePath(QStringLiteral("calvento-serve-%1.lock").arg(node)));
    // Only a holder that has ended frees the name, never the lock's age.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        return lock;
    }
    qint64 pid = 0;
    QString host;
    QString application;
    if (lock->error() == QLockFile::LockFailedError &&
        lock->getLockInfo(&pid, &host, &application)) {
        *error = QStringLiteral("another calvento-cli serve (process %1) serves the node name "
                                "\"%2\" on this computer; give each heater its own name with "
                                "--mqtt-node NAME")
                     .arg(pid)
                     .arg(node);
    } else {
        *error = QStringLiteral("cannot claim the node name \"%1\": the lock file %2 cannot be "
                                "made")
                     .arg(node, lock->fileName());
    }
    return nullptr;
}

// What no waiting can mend: the device is of the wrong kind or this user may not open it.
bool isLasting(PortFailure kind)
{
    return kind == PortFailure::NotSerial || kind == PortFailure::NoAccess ||
           kind == PortFailure::NoGroupAccess;
}

// Why the port is not open, for the status: the kind in English and the system's words. A
// device that is merely missing is told without looking further.
QString problemText(QSerialPort::SerialPortError error, const QString &device,
                    const QString &reason)
{
    const PortFailure kind = error == QSerialPort::DeviceNotFoundError
                                 ? PortFailure::Gone
                                 : diagnosePortOpen(device, error, reason).kind;
    return reason.isEmpty() ? portFailureName(kind)
                            : QStringLiteral("%1: %2").arg(portFailureName(kind), reason);
}

// The page's address for Home Assistant: a server on every address is reached by the
// computer's name.
QString configurationUrl(const CliOptions &options, quint16 port)
{
    const QHostAddress &address = options.listenAddress;
    const bool everywhere = address == QHostAddress::AnyIPv4 || address == QHostAddress::AnyIPv6 ||
                            address == QHostAddress::Any;
    const QString host = everywhere ? QSysInfo::machineHostName() : urlHost(address);
    return QStringLiteral("http://%1:%2/").arg(host).arg(port);
}

// A new token is shown this once, and only on a terminal: under a service manager it would
// land in the journal, so there the file is named instead.
void tellNewToken(const SecretFile::Token &token, const QString &path, const QString &url)
{
    if (!standardErrorIsTerminal()) {
        printError(QStringLiteral("a new access token was written to %1 (mode 600); open the "
                                  "page as %2?token=<the token in that file>")
                       .arg(path, url));
        return;
    }
    printError(QStringLiteral("a new access token was written to %1 (mode 600); it is shown "
                              "this once:\n  %2\nopen the page as %3?token=%2")
                   .arg(path, QString::fromLatin1(token.value), url));
}

std::optional<MqttSettings> mqttSettingsOf(const CliOptions &options)
{
    // The node name and the page's address are known only later.
    QString error;
    const std::optional<SecretFile::Credentials> credentials =
        SecretFile::readCredentials(options.mqttCredentials, &error);
    if (!credentials) {
        printError(error);
        return std::nullopt;
    }
    MqttSettings settings;
    settings.host = options.mqttHost;
    settings.port = options.mqttPort;
    settings.username = credentials->username;
    settings.password = credentials->password;
    return settings;
}

} // namespace

int runServe(const CliOptions &options)
{
    // Everything that can be refused is refused before the port is opened.
    const QString tokenPath =
        options.tokenFile.isEmpty() ? SecretFile::defaultTokenPath() : options.tokenFile;
    QString error;
    const std::optional<SecretFile::Token> token = SecretFile::loadOrCreateToken(tokenPath, &error);
    if (!token) {
        printError(error);
        return kExitUsage;
    }
    std::optional<MqttSettings> mqtt;
    if (!options.mqttHost.isEmpty()) {
        mqtt = mqttSettingsOf(options);
        if (!mqtt) {
            return kExitUsage;
        }
    }

    FrameTrace trace; // outlives the service, whose reader writes into it
    HeaterService service;
    PortUnit &port = service.session().port();
    int failure = kExitPort;
    const std::optional<PortChoice> choice = choosePortWithTrace(options, trace, port, &failure);
    if (!choice) {
        return failure;
    }
    const QString node = options.mqttNode.isEmpty() ? defaultNode(*choice) : options.mqttNode;
    const std::unique_ptr<QLockFile> nodeLock = lockNode(node, &error);
    if (!nodeLock) {
        printError(error);
        return kExitUsage;
    }
    service.setServedHeater(ServedHeater{node, choice->entry, choice->device});

    // A port that is only missing or busy now is waited for, as a service should; one that
    // no waiting can mend is refused.
    PortDiagnosis diagnosis;
    const bool opened = choice->tryOpen(port, &diagnosis);
    if (!opened && isLasting(diagnosis.kind)) {
        printError(QStringLiteral("cannot open %1\n%2").arg(choice->name(), diagnosis.text()));
        return kExitPort;
    }
    QString waitingFor;
    if (!opened) {
        waitingFor = problemText(port.lastOpenError(), choice->device, port.lastOpenErrorText());
        printError(QStringLiteral("cannot open %1 now\n%2\nserving with the link down; the port "
                                  "is tried again about once a second")
                       .arg(choice->name(), diagnosis.text()));
    }

    HttpApi http(service, token->value);
    if (!http.listen(options.listenAddress, options.listenPort, &error)) {
        printError(QStringLiteral("cannot listen on %1:%2: %3")
                       .arg(urlHost(options.listenAddress))
                       .arg(options.listenPort)
                       .arg(error));
        return kExitUsage;
    }
    const QString url =
        QStringLiteral("http://%1:%2/").arg(urlHost(options.listenAddress)).arg(http.serverPort());
    // A new token is saved only now that serving begins: a first run that failed before this
    // leaves no file behind, so the run that succeeds makes the token and shows it.
    if (token->created) {
        if (!SecretFile::saveNewToken(tokenPath, *token, &error)) {
            printError(error);
            return kExitUsage;
        }
        tellNewToken(*token, tokenPath, url);
    } else {
        printError(QStringLiteral("the access token is in %1; open the page as %2?token=<the "
                                  "token in that file>")
                       .arg(tokenPath, url));
    }

    std::unique_ptr<MqttBridge> bridge;
    if (mqtt) {
        mqtt->nodeId = node;
        mqtt->configurationUrl = configurationUrl(options, http.serverPort());
        bridge = std::make_unique<MqttBridge>(service, *mqtt);
        if (!bridge->start(&error)) {
            printError(QStringLiteral("MQTT: %1").arg(error));
            return kExitUsage;
        }
    }

    if (opened) {
        service.startPolling();
    } else {
        service.startPollingWhenOpen(
            [&choice = *choice, &port](QString *why) {
                // A quiet look first: the port unit would log every failed open, once a second.
                QString reason;
                const QSerialPort::SerialPortError probed =
                    PortUnit::ProbeDevice(choice.device, &reason);
                if (probed != QSerialPort::NoError) {
                    *why = problemText(probed, choice.device, reason);
                    return false;
                }
                PortDiagnosis refused;
                if (choice.tryOpen(port, &refused)) {
                    return true;
                }
                *why = problemText(port.lastOpenError(), choice.device, port.lastOpenErrorText());
                return false;
            },
            waitingFor);
    }
    printOut(
        QStringLiteral("calvento-cli: serving %1 for %2 as %3\n").arg(url, choice->name(), node));

    QEventLoop loop;
    StopSignals stopSignals;
    QObject::connect(&stopSignals, &StopSignals::stopRequested, &loop, &QEventLoop::quit);
    loop.exec();

    qCInfo(lcRemote).noquote()
        << QStringLiteral("%1 stopping").arg(localTimeText(QDateTime::currentDateTime()));
    if (bridge) {
        bridge->finish();
    }
    service.stopPolling();
    return checkTrace(trace, options.traceFile, kExitDone);
}
