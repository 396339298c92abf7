#include "mqtt_bridge.h"

#include "calvento_version.h"
#include "heater_service.h"
#include "remote_json.h"
#include "remote_logging.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <mosquitto.h>
#include <mutex>

// The bridge runs the client on the service's own thread: the socket is watched by
// QSocketNotifiers and the library does its reading and writing when they fire
// (mosquitto_loop_read/write, mosquitto_loop_misc once a second for the keep-alive). Every
// callback of the library therefore comes on this thread, so messages become service calls and
// polls become messages without locks or marshalling, and nothing of the service is ever
// touched from another thread. The connection is opened without blocking (the host looked up
// by QHostInfo, then mosquitto_connect_async to the address), and the back-off between
// attempts is ours, so every loss and every retry is logged here.

namespace {

constexpr char kTopicRoot[] = "calvento";
constexpr char kDiscoveryRoot[] = "homeassistant";
constexpr char kOnline[] = "online";
constexpr char kOffline[] = "offline";
constexpr char kStartPayload[] = "START";
constexpr char kStopPayload[] = "STOP";
constexpr int kMiscIntervalMs = 1000;
// An unknown payload is quoted in the log only this far.
constexpr int kLoggedPayloadChars = 40;

void initLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

// A topic level and a Home Assistant node id allow only these.
bool isSafeNodeId(const QString &nodeId)
{
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return safe.match(nodeId).hasMatch();
}

// The library's or the system's reason, without the full stop, to stand inside a log line.
QString errorText(int code)
{
    QString text = code == MOSQ_ERR_ERRNO ? QString::fromLocal8Bit(std::strerror(errno))
                                          : QString::fromUtf8(mosquitto_strerror(code));
    if (text.endsWith(u'.')) {
        text.chop(1);
    }
    return text;
}

QString loggedPayload(const QByteArray &payload)
{
    QString text = QString::fromUtf8(payload.left(kLoggedPayloadChars));
    for (QChar &c : text) {
        if (!c.isPrint()) {
            c = u'?';
        }
    }
    return payload.size() > kLoggedPayloadChars ? text + QStringLiteral("...") : text;
}

} // namespace

MqttBridge::MqttBridge(HeaterService &service, MqttSettings settings, QObject *parent)
    : QObject(parent), m_service(service), m_settings(std::move(settings))
{
    m_miscTimer.setInterval(kMiscIntervalMs);
    connect(&m_miscTimer, &QTimer::timeout, this, [this] {
        if (m_client) {
            afterIo(mosquitto_loop_misc(m_client));
        }
    });
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &MqttBridge::connectToBroker);
    connect(&m_service, &HeaterService::polled, this,
            [this](const HeaterSample &sample) { publishState(sample.state); });
}

MqttBridge::~MqttBridge()
{
    if (m_lookupId >= 0) {
        QHostInfo::abortHostLookup(m_lookupId);
    }
    m_readNotifier.reset();
    m_writeNotifier.reset();
    if (m_client) {
        mosquitto_destroy(m_client);
    }
}

QString MqttBridge::topic(const QString &leaf) const
{
    return QStringLiteral("%1/%2/%3").arg(QLatin1String(kTopicRoot), m_settings.nodeId, leaf);
}

QString MqttBridge::brokerText() const
{
    return QStringLiteral("%1:%2").arg(m_settings.host).arg(m_settings.port);
}

bool MqttBridge::start(QString *error)
{
    if (m_settings.host.isEmpty()) {
        *error = QStringLiteral("no MQTT broker host given");
        return false;
    }
    if (m_settings.port == 0) {
        *error = QStringLiteral("the MQTT broker port must be 1 to 65535");
        return false;
    }
    if (!isSafeNodeId(m_settings.nodeId)) {
        *error = QStringLiteral("the MQTT node id \"%1\" may hold only letters, digits, _ and -, "
                                "at most 64")
                     .arg(m_settings.nodeId);
        return false;
    }
    initLibrary();
    const QByteArray clientId = "calvento-" + m_settings.nodeId.toUtf8();
    // A clean session: the broker keeps no commands for us while we are away.
    m_client = mosquitto_new(clientId.constData(), true, this);
    if (!m_client) {
        *error =
            QStringLiteral("the MQTT client could not be made: %1").arg(errorText(MOSQ_ERR_ERRNO));
        return false;
    }
    mosquitto_connect_callback_set(m_client, &MqttBridge::onConnect);
    mosquitto_disconnect_callback_set(m_client, &MqttBridge::onDisconnect);
    mosquitto_message_callback_set(m_client, &MqttBridge::onMessage);
    if (!m_settings.username.isEmpty()) {
        const QByteArray user = m_settings.username.toUtf8();
        const QByteArray password = m_settings.password.toUtf8();
        const int code = mosquitto_username_pw_set(
            m_client, user.constData(), password.isEmpty() ? nullptr : password.constData());
        if (code != MOSQ_ERR_SUCCESS) {
            *error = QStringLiteral("the MQTT user name cannot be used: %1").arg(errorText(code));
            return false;
        }
    }
    const QByteArray willTopic = topic(QStringLiteral("availability")).toUtf8();
    const int code = mosquitto_will_set(m_client, willTopic.constData(), int(std::strlen(kOffline)),
                                        kOffline, 1, true);
    if (code != MOSQ_ERR_SUCCESS) {
        *error = QStringLiteral("the MQTT last will cannot be set: %1").arg(errorText(code));
        return false;
    }
    connectToBroker();
    return true;
}

void MqttBridge::finish()
{
    if (m_finished) {
        return;
    }
    m_finished = true;
    m_retryTimer.stop();
    if (m_lookupId >= 0) {
        QHostInfo::abortHostLookup(m_lookupId);
        m_lookupId = -1;
    }
    if (m_client && m_connected) {
        // A clean disconnect drops the will, so offline is said here in its place.
        publish(topic(QStringLiteral("availability")), kOffline, 1, true);
        mosquitto_disconnect(m_client);
        qCInfo(lcRemote).noquote()
            << QStringLiteral("MQTT: disconnected from %1").arg(brokerText());
    }
    unwatchSocket();
    m_miscTimer.stop();
    setConnected(false);
}

// --- the connection ---

void MqttBridge::connectToBroker()
{
    if (m_finished) {
        return;
    }
    QHostAddress address;
    if (address.setAddress(m_settings.host)) {
        connectToAddress(address.toString());
        return;
    }
    // The library would look the name up itself, blocking this thread for as long as the
    // resolver takes; QHostInfo asks on its own thread.
    m_lookupId = QHostInfo::lookupHost(m_settings.host, this, &MqttBridge::hostLookedUp);
}

void MqttBridge::hostLookedUp(const QHostInfo &info)
{
    m_lookupId = -1;
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
        connectionFailed(QStringLiteral("cannot find the host: %1").arg(info.errorString()));
        return;
    }
    connectToAddress(info.addresses().constFirst().toString());
}

void MqttBridge::connectToAddress(const QString &address)
{
    if (m_finished) {
        return;
    }
    const QByteArray host = address.toUtf8();
    const int code =
        mosquitto_connect_async(m_client, host.constData(), m_settings.port, kKeepAliveSeconds);
    if (code != MOSQ_ERR_SUCCESS || mosquitto_socket(m_client) < 0) {
        connectionFailed(errorText(code));
        return;
    }
    watchSocket();
    m_miscTimer.start();
}

void MqttBridge::watchSocket()
{
    unwatchSocket();
    const int socket = mosquitto_socket(m_client);
    m_readNotifier = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
    connect(m_readNotifier.get(), &QSocketNotifier::activated, this,
            [this] { afterIo(mosquitto_loop_read(m_client, 1)); });
    m_writeNotifier = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Write);
    connect(m_writeNotifier.get(), &QSocketNotifier::activated, this,
            [this] { afterIo(mosquitto_loop_write(m_client, 1)); });
    // The connection may still be under way; its end shows as the socket turning writable.
    m_writeNotifier->setEnabled(true);
}

// Called from within a notifier's own signal as well, so the notifiers are only switched off
// here and deleted once that signal has returned.
void MqttBridge::unwatchSocket()
{
    for (std::unique_ptr<QSocketNotifier> *notifier : {&m_readNotifier, &m_writeNotifier}) {
        if (*notifier) {
            (*notifier)->setEnabled(false);
            notifier->release()->deleteLater();
        }
    }
}

// After the library has read, written or kept the connection alive: a socket it closed means
// the connection is gone; otherwise the socket is watched for writing only while something
// waits to go out.
void MqttBridge::afterIo(int code)
{
    if (!m_client || !m_readNotifier) {
        return;
    }
    if (mosquitto_socket(m_client) < 0 || code == MOSQ_ERR_NO_CONN || code == MOSQ_ERR_CONN_LOST) {
        connectionEnded(code);
        return;
    }
    m_writeNotifier->setEnabled(mosquitto_want_write(m_client));
}

void MqttBridge::connectionEnded(int code)
{
    unwatchSocket();
    m_miscTimer.stop();
    if (m_finished) {
        return;
    }
    QString reason = code == MOSQ_ERR_SUCCESS ? QStringLiteral("closed") : errorText(code);
    if (!m_refusal.isEmpty()) {
        reason = QStringLiteral("refused: ") + m_refusal;
        m_refusal.clear();
    }
    if (!m_connected) {
        connectionFailed(reason);
        return;
    }
    setConnected(false);
    qCWarning(lcRemote).noquote()
        << QStringLiteral("MQTT: connection to %1 lost: %2; reconnecting with back-off up to %3 s")
               .arg(brokerText(), reason)
               .arg(kLastRetryMs / 1000);
    m_lastFailure = reason;
    scheduleRetry();
}

void MqttBridge::connectionFailed(const QString &reason)
{
    // A broker that stays away would fill the log with the same line once a minute; it is
    // said again only when the reason changes or after a connection.
    if (reason != m_lastFailure) {
        qCWarning(lcRemote).noquote()
            << QStringLiteral("MQTT: cannot connect to %1: %2; retrying with back-off up to %3 s")
                   .arg(brokerText(), reason)
                   .arg(kLastRetryMs / 1000);
        m_lastFailure = reason;
    }
    scheduleRetry();
}

void MqttBridge::scheduleRetry()
{
    if (m_finished) {
        return;
    }
    qCDebug(lcRemote).noquote() << QStringLiteral("MQTT: next attempt in %1 ms").arg(m_retryMs);
    m_retryTimer.start(m_retryMs);
    m_retryMs = std::min(m_retryMs * 2, kLastRetryMs);
}

void MqttBridge::setConnected(bool connected)
{
    if (m_connected == connected) {
        return;
    }
    m_connected = connected;
    emit connectedChanged(connected);
}

void MqttBridge::onConnect(mosquitto *, void *self, int code)
{
    auto *bridge = static_cast<MqttBridge *>(self);
    if (code != 0) {
        // The library closes the socket after a refusal; connectionEnded logs it and retries.
        bridge->m_refusal = QString::fromUtf8(mosquitto_connack_string(code));
        return;
    }
    bridge->accepted();
}

void MqttBridge::accepted()
{
    m_retryMs = kFirstRetryMs;
    m_lastFailure.clear();
    qCInfo(lcRemote).noquote() << QStringLiteral("MQTT: connected to %1%2")
                                      .arg(brokerText(),
                                           m_settings.username.isEmpty()
                                               ? QString()
                                               : QStringLiteral(" as ") + m_settings.username);
    const QByteArray commandTopic = topic(QStringLiteral("command")).toUtf8();
    // At most once: a start is better lost than repeated.
    const int code = mosquitto_subscribe(m_client, nullptr, commandTopic.constData(), 0);
    if (code != MOSQ_ERR_SUCCESS) {
        qCWarning(lcRemote).noquote() << QStringLiteral("MQTT: cannot subscribe to %1: %2")
                                             .arg(QString::fromUtf8(commandTopic), errorText(code));
    }
    setConnected(true);
    publishDiscovery();
    publish(topic(QStringLiteral("availability")), kOnline, 1, true);
    publishState(m_service.state());
}

void MqttBridge::onDisconnect(mosquitto *, void *self, int code)
{
    // Losses are logged by afterIo, which sees the socket closed; a clean disconnect is ours.
    auto *bridge = static_cast<MqttBridge *>(self);
    qCDebug(lcRemote).noquote() << QStringLiteral("MQTT: disconnected from %1 (%2)")
                                       .arg(bridge->brokerText(), errorText(code));
}

// --- commands ---

void MqttBridge::onMessage(mosquitto *, void *self, const mosquitto_message *message)
{
    auto *bridge = static_cast<MqttBridge *>(self);
    if (QString::fromUtf8(message->topic) != bridge->topic(QStringLiteral("command"))) {
        return;
    }
    const QByteArray payload(static_cast<const char *>(message->payload), message->payloadlen);
    bridge->command(payload, message->retain);
}

void MqttBridge::command(const QByteArray &payload, bool retained)
{
    const QString commandTopic = topic(QStringLiteral("command"));
    if (retained) {
        // A retained command may be hours old: the heater is never started by one.
        qCWarning(lcRemote).noquote()
            << QStringLiteral("MQTT: retained message \"%1\" on %2 ignored; commands must not be "
                              "retained")
                   .arg(loggedPayload(payload), commandTopic);
        return;
    }
    const QByteArray word = payload.trimmed();
    const bool isStart = word == kStartPayload;
    if (!isStart && word != kStopPayload) {
        qCWarning(lcRemote).noquote()
            << QStringLiteral("MQTT: unknown command \"%1\" on %2 ignored; START or STOP expected")
                   .arg(loggedPayload(payload), commandTopic);
        return;
    }
    const CommandOrigin origin{QStringLiteral("mqtt"), brokerText() + u' ' + commandTopic};
    QPointer<MqttBridge> self(this);
    auto reply = [self](const CommandResult &result) {
        if (self) {
            self->publish(self->topic(QStringLiteral("result")), CompactJson(ResultJson(result)), 1,
                          false);
        }
    };
    if (isStart) {
        m_service.start(origin, reply);
    } else {
        m_service.stop(origin, reply);
    }
}

// --- what is published ---

void MqttBridge::publish(const QString &topicName, const QByteArray &payload, int qos, bool retain)
{
    if (!m_client || !m_connected) {
        return;
    }
    const QByteArray name = topicName.toUtf8();
    const int code = mosquitto_publish(m_client, nullptr, name.constData(), int(payload.size()),
                                       payload.constData(), qos, retain);
    if (code != MOSQ_ERR_SUCCESS) {
        // A connection that broke shows on the socket next; nothing is kept for later.
        qCDebug(lcRemote).noquote()
            << QStringLiteral("MQTT: %1 not published: %2").arg(topicName, errorText(code));
        return;
    }
    if (m_writeNotifier) {
        m_writeNotifier->setEnabled(mosquitto_want_write(m_client));
    }
}

void MqttBridge::publishState(const HeaterReadings &state)
{
    publish(topic(QStringLiteral("state")), CompactJson(StateJson(state)), 0, true);
}

// Home Assistant's MQTT discovery: one retained configuration per entity, all of one device.
// The readings and the switch are available only while the bridge is online and the heater
// linked; the link itself while the bridge is online.
void MqttBridge::publishDiscovery()
{
    const QString node = m_settings.nodeId;
    const QString stateTopic = topic(QStringLiteral("state"));
    const QJsonObject device{
        {QStringLiteral("identifiers"), QJsonArray{QStringLiteral("calvento_") + node}},
        {QStringLiteral("name"), QStringLiteral("Calvento ") + node},
        {QStringLiteral("model"), QStringLiteral("Parking heater")},
        {QStringLiteral("sw_version"), QLatin1String(kCalventoVersion)}};
    const QJsonObject bridgeOnline{
        {QStringLiteral("topic"), topic(QStringLiteral("availability"))},
        {QStringLiteral("payload_available"), QLatin1String(kOnline)},
        {QStringLiteral("payload_not_available"), QLatin1String(kOffline)}};
    const QJsonObject heaterLinked{
        {QStringLiteral("topic"), stateTopic},
        {QStringLiteral("value_template"),
         QStringLiteral("{{ 'online' if value_json.linked else 'offline' }}")}};

    auto entity = [&](const QString &object, const QString &name, bool needsLink) {
        QJsonObject config{{QStringLiteral("name"), name},
                           {QStringLiteral("unique_id"), node + u'_' + object},
                           {QStringLiteral("state_topic"), stateTopic},
                           {QStringLiteral("device"), device}};
        if (needsLink) {
            config.insert(QStringLiteral("availability"), QJsonArray{bridgeOnline, heaterLinked});
            config.insert(QStringLiteral("availability_mode"), QStringLiteral("all"));
        } else {
            config.insert(QStringLiteral("availability"), QJsonArray{bridgeOnline});
        }
        return config;
    };

    QJsonObject voltage = entity(QStringLiteral("voltage"), QStringLiteral("Supply voltage"), true);
    voltage.insert(QStringLiteral("device_class"), QStringLiteral("voltage"));
    voltage.insert(QStringLiteral("unit_of_measurement"), QStringLiteral("V"));
    voltage.insert(QStringLiteral("state_class"), QStringLiteral("measurement"));
    voltage.insert(QStringLiteral("value_template"), QStringLiteral("{{ value_json.voltage_v }}"));

    QJsonObject housing =
        entity(QStringLiteral("housing_temperature"), QStringLiteral("Housing temperature"), true);
    housing.insert(QStringLiteral("device_class"), QStringLiteral("temperature"));
    housing.insert(QStringLiteral("unit_of_measurement"), QStringLiteral("°C"));
    housing.insert(QStringLiteral("state_class"), QStringLiteral("measurement"));
    housing.insert(QStringLiteral("value_template"), QStringLiteral("{{ value_json.housing_c }}"));

    // A mode without a name shows as its number.
    QJsonObject mode = entity(QStringLiteral("mode"), QStringLiteral("Mode"), true);
    mode.insert(QStringLiteral("value_template"),
                QStringLiteral("{{ value_json.mode_name if value_json.mode_name "
                               "else value_json.mode }}"));
    mode.insert(QStringLiteral("icon"), QStringLiteral("mdi:fire"));

    QJsonObject link = entity(QStringLiteral("link"), QStringLiteral("Link"), false);
    link.insert(QStringLiteral("device_class"), QStringLiteral("connectivity"));
    link.insert(QStringLiteral("entity_category"), QStringLiteral("diagnostic"));
    link.insert(QStringLiteral("value_template"),
                QStringLiteral("{{ 'ON' if value_json.linked else 'OFF' }}"));
    link.insert(QStringLiteral("payload_on"), QStringLiteral("ON"));
    link.insert(QStringLiteral("payload_off"), QStringLiteral("OFF"));

    // On in every mode but 0: starting, burning and the purge that ends a run.
    QJsonObject heater = entity(QStringLiteral("heater"), QStringLiteral("Heater"), true);
    heater.insert(QStringLiteral("command_topic"), topic(QStringLiteral("command")));
    heater.insert(QStringLiteral("payload_on"), QLatin1String(kStartPayload));
    heater.insert(QStringLiteral("payload_off"), QLatin1String(kStopPayload));
    heater.insert(QStringLiteral("value_template"),
                  QStringLiteral("{{ 'OFF' if value_json.mode in (none, 0) else 'ON' }}"));
    heater.insert(QStringLiteral("state_on"), QStringLiteral("ON"));
    heater.insert(QStringLiteral("state_off"), QStringLiteral("OFF"));
    heater.insert(QStringLiteral("optimistic"), false);
    heater.insert(QStringLiteral("icon"), QStringLiteral("mdi:radiator"));

    const std::pair<QString, const QJsonObject *> configs[] = {
        {QStringLiteral("sensor/%1/voltage"), &voltage},
        {QStringLiteral("sensor/%1/housing_temperature"), &housing},
        {QStringLiteral("sensor/%1/mode"), &mode},
        {QStringLiteral("binary_sensor/%1/link"), &link},
        {QStringLiteral("switch/%1/heater"), &heater}};
    for (const auto &[path, config] : configs) {
        publish(QLatin1String(kDiscoveryRoot) + u'/' + path.arg(node) + QStringLiteral("/config"),
                CompactJson(*config), 1, true);
    }
}
