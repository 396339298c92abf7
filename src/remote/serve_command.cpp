#include "serve_command.h"

#include "cli_command_line.h"
#include "cli_commands.h"
#include "cli_output.h"
#include "exit_status.h"
#include "frame_trace.h"
#include "heater_service.h"
#include "http_api.h"
#include "mqtt_bridge.h"
#include "port_choice.h"
#include "remote_logging.h"
#include "secret_file.h"
#include "stop_signals.h"

#include <QCoreApplication>
#include <QEventLoop>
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

// A topic level and an identifier for Home Assistant: the computer's name in lower case, with
// anything but letters, digits, '-' and '_' made '_'.
QString nodeIdOf(const QString &hostName)
{
    QString id = hostName.toLower();
    for (QChar &c : id) {
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_')) {
            c = u'_';
        }
    }
    return id.isEmpty() ? QStringLiteral("calvento") : id;
}

// A new token is shown this once, and only on a terminal: under a service manager it would
// land in the journal, so there the file is named instead.
void tellNewToken(const SecretFile::Token &token, const QString &path, const QString &url)
{
    if (!StandardErrorIsTerminal()) {
        PrintError(QStringLiteral("a new access token was written to %1 (mode 600); open the "
                                  "page as %2?token=<the token in that file>")
                       .arg(path, url));
        return;
    }
    PrintError(QStringLiteral("a new access token was written to %1 (mode 600); it is shown "
                              "this once:\n  %2\nopen the page as %3?token=%2")
                   .arg(path, QString::fromLatin1(token.value), url));
}

std::optional<MqttSettings> mqttSettingsOf(const CliOptions &options)
{
    QString error;
    const std::optional<SecretFile::Credentials> credentials =
        SecretFile::readCredentials(options.mqttCredentials, &error);
    if (!credentials) {
        PrintError(error);
        return std::nullopt;
    }
    MqttSettings settings;
    settings.host = options.mqttHost;
    settings.port = options.mqttPort;
    settings.username = credentials->username;
    settings.password = credentials->password;
    settings.nodeId = nodeIdOf(QSysInfo::machineHostName());
    return settings;
}

} // namespace

int RunServe(const CliOptions &options)
{
    // Everything that can be refused is refused before the port is opened.
    const QString tokenPath =
        options.tokenFile.isEmpty() ? SecretFile::defaultTokenPath() : options.tokenFile;
    QString error;
    const std::optional<SecretFile::Token> token = SecretFile::loadOrCreateToken(tokenPath, &error);
    if (!token) {
        PrintError(error);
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
    int failure = kExitPort;
    const std::optional<PortChoice> choice =
        OpenChosenPort(options, trace, service.session().port(), &failure);
    if (!choice) {
        return failure;
    }

    HttpApi http(service, token->value);
    if (!http.listen(options.listenAddress, options.listenPort, &error)) {
        PrintError(QStringLiteral("cannot listen on %1:%2: %3")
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
            PrintError(error);
            return kExitUsage;
        }
        tellNewToken(*token, tokenPath, url);
    } else {
        PrintError(QStringLiteral("the access token is in %1; open the page as %2?token=<the "
                                  "token in that file>")
                       .arg(tokenPath, url));
    }

    std::unique_ptr<MqttBridge> bridge;
    if (mqtt) {
        bridge = std::make_unique<MqttBridge>(service, *mqtt);
        if (!bridge->start(&error)) {
            PrintError(QStringLiteral("MQTT: %1").arg(error));
            return kExitUsage;
        }
    }

    service.startPolling();
    PrintOut(QStringLiteral("calvento-cli: serving %1 for %2\n").arg(url, choice->name()));

    QEventLoop loop;
    StopSignals stopSignals;
    QObject::connect(&stopSignals, &StopSignals::stopRequested, &loop, &QEventLoop::quit);
    loop.exec();

    qCInfo(lcRemote).noquote()
        << QStringLiteral("%1 stopping").arg(LocalTimeText(QDateTime::currentDateTime()));
    if (bridge) {
        bridge->finish();
    }
    service.stopPolling();
    return CheckTrace(trace, options.traceFile, kExitDone);
}
