#include "mqtt_bridge.h"

#include "calvento_version.h"
#include "heater_service.h"
#include "heater_settings.h"
#include "remote_json.h"
#include "remote_logging.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <mosquitto.h>
#include <mqtt_protocol.h>
#include <mutex>
#include <tuple>
#include <vector>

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
constexpr char kHomeAssistantStatus[] = "homeassistant/status";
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
// The library's own text for some codes is only "Unknown error"; those are said here.
QString errorText(int code)
{
    if (code == MOSQ_ERR_KEEPALIVE) {
        return QStringLiteral("the broker did not answer within the keep-alive time of %1 s")
            .arg(MqttBridge::kKeepAliveSeconds);
    }
    QString text = code == MOSQ_ERR_ERRNO ? QString::fromLocal8Bit(std::strerror(errno))
                                          : QString::fromUtf8(mosquitto_strerror(code));
    if (text.endsWith(u'.')) {
        text.chop(1);
    }
    if (text.isEmpty() || text == QLatin1String("Unknown error")) {
        return QStringLiteral("error %1 of the MQTT library").arg(code);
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
    connect(&m_service, &HeaterService::settingsChanged, this, &MqttBridge::publishSettings);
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
    // MQTT 5, for retain-as-published: a retained command is then known as one even when the
    // broker delivers it live.
    mosquitto_int_option(m_client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    mosquitto_connect_v5_callback_set(m_client, &MqttBridge::onConnect);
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

void MqttBridge::onConnect(mosquitto *, void *self, int code, int, const mosquitto_property *)
{
    auto *bridge = static_cast<MqttBridge *>(self);
    if (code != 0) {
        // The library closes the socket after a refusal; connectionEnded logs it and retries.
        bridge->m_refusal = QString::fromUtf8(mosquitto_reason_string(code));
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
    // At least once, as Home Assistant sends: a start or stop that comes twice within
    // moments is answered from the state by the service, and a setting written twice is the
    // same setting.
    subscribe(topic(QStringLiteral("command")), true);
    subscribe(topic(QStringLiteral("settings/set")), true);
    subscribe(QLatin1String(kHomeAssistantStatus), false);
    setConnected(true);
    publishDiscovery();
    publish(topic(QStringLiteral("availability")), kOnline, 1, true);
    publishState(m_service.state());
    publishSettings();
}

void MqttBridge::subscribe(const QString &topicName, bool retainAsPublished)
{
    const QByteArray name = topicName.toUtf8();
    const int code =
        mosquitto_subscribe_v5(m_client, nullptr, name.constData(), 1,
                               retainAsPublished ? MQTT_SUB_OPT_RETAIN_AS_PUBLISHED : 0, nullptr);
    if (code != MOSQ_ERR_SUCCESS) {
        qCWarning(lcRemote).noquote()
            << QStringLiteral("MQTT: cannot subscribe to %1: %2").arg(topicName, errorText(code));
    }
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
    const QString topicName = QString::fromUtf8(message->topic);
    const QByteArray payload(static_cast<const char *>(message->payload), message->payloadlen);
    if (topicName == bridge->topic(QStringLiteral("command"))) {
        bridge->command(payload, message->retain);
    } else if (topicName == bridge->topic(QStringLiteral("settings/set"))) {
        bridge->settingsCommand(payload, message->retain);
    } else if (topicName == QLatin1String(kHomeAssistantStatus) && payload == kOnline) {
        // Home Assistant started again and may have forgotten the devices.
        qCInfo(lcRemote).noquote()
            << QStringLiteral("MQTT: Home Assistant is online; discovery published again");
        bridge->publishDiscovery();
        bridge->publish(bridge->topic(QStringLiteral("availability")), kOnline, 1, true);
        bridge->publishState(bridge->m_service.state());
        bridge->publishSettings();
    }
}

void MqttBridge::command(const QByteArray &payload, bool retained)
{
    const QString commandTopic = topic(QStringLiteral("command"));
    if (retained && payload.isEmpty()) {
        // Someone cleared a retained command: nothing was asked.
        qCInfo(lcRemote).noquote()
            << QStringLiteral("MQTT: the retained message on %1 was cleared").arg(commandTopic);
        return;
    }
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
            self->publishResult(resultJson(result));
        }
    };
    if (isStart) {
        m_service.start(origin, reply);
    } else {
        m_service.stop(origin, reply);
    }
}

// Settings to write, checked as PUT /api/settings checks them; the heater stores them only
// when it confirmed every value, and the settings topic then carries them as read back.
void MqttBridge::settingsCommand(const QByteArray &payload, bool retained)
{
    const QString setTopic = topic(QStringLiteral("settings/set"));
    if (retained) {
        if (!payload.isEmpty()) {
            qCWarning(lcRemote).noquote()
                << QStringLiteral("MQTT: retained message \"%1\" on %2 ignored; settings must "
                                  "not be retained")
                       .arg(loggedPayload(payload), setTopic);
        }
        return;
    }
    QString refusal;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(payload, &parseError);
    std::optional<HeaterSettingsFile> settings;
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        refusal = QStringLiteral("the settings must be a JSON object");
    } else {
        auto parsed = settingsFromJson(document.object());
        if (const auto *error = std::get_if<HeaterSettingsFile::Error>(&parsed)) {
            refusal = error->message;
        } else {
            settings = std::get<HeaterSettingsFile>(std::move(parsed));
        }
    }
    if (!settings) {
        qCWarning(lcRemote).noquote() << QStringLiteral("MQTT: settings \"%1\" on %2 refused: %3")
                                             .arg(loggedPayload(payload), setTopic, refusal);
        publishResult(QJsonObject{{QStringLiteral("outcome"), QStringLiteral("refused")},
                                  {QStringLiteral("message"), refusal}});
        return;
    }
    const CommandOrigin origin{QStringLiteral("mqtt"), brokerText() + u' ' + setTopic};
    QPointer<MqttBridge> self(this);
    m_service.writeSettings(*settings, origin, [self](const CommandResult &result) {
        if (self) {
            self->publishResult(resultJson(result));
        }
    });
}

// Retained: Home Assistant's last-result entity shows it after a restart as well.
void MqttBridge::publishResult(const QJsonObject &result)
{
    publish(topic(QStringLiteral("result")), compactJson(result), 1, true);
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

void MqttBridge::publishState(const HeaterStatus &state)
{
    publish(topic(QStringLiteral("state")), compactJson(statusJson(state)), 0, true);
}

void MqttBridge::publishSettings()
{
    if (m_service.settings()) {
        publish(topic(QStringLiteral("settings")), compactJson(settingsJson(*m_service.settings())),
                1, true);
    }
}

// Home Assistant's MQTT discovery: one retained configuration per entity, all of one device
// that names the node. The readings, the buttons and the settings are available only while
// the bridge is online and the heater linked; the link, the last result and the time of the
// last reading while the bridge is online.
void MqttBridge::publishDiscovery()
{
    const QString node = m_settings.nodeId;
    const QString idPrefix = QStringLiteral("calvento_") + node;
    const QString stateTopic = topic(QStringLiteral("state"));
    const QString settingsTopic = topic(QStringLiteral("settings"));
    const QString resultTopic = topic(QStringLiteral("result"));
    QJsonObject device{{QStringLiteral("identifiers"), QJsonArray{idPrefix}},
                       {QStringLiteral("name"), QStringLiteral("Calvento ") + node},
                       {QStringLiteral("manufacturer"), QStringLiteral("Calvento")},
                       {QStringLiteral("model"), QStringLiteral("Parking heater")},
                       {QStringLiteral("sw_version"), QLatin1String(kCalventoVersion)}};
    if (!m_settings.configurationUrl.isEmpty()) {
        device.insert(QStringLiteral("configuration_url"), m_settings.configurationUrl);
    }
    const QJsonObject origin{{QStringLiteral("name"), QStringLiteral("calvento-cli")},
                             {QStringLiteral("sw_version"), QLatin1String(kCalventoVersion)}};
    const QJsonObject bridgeOnline{
        {QStringLiteral("topic"), topic(QStringLiteral("availability"))},
        {QStringLiteral("payload_available"), QLatin1String(kOnline)},
        {QStringLiteral("payload_not_available"), QLatin1String(kOffline)}};
    const QJsonObject heaterLinked{
        {QStringLiteral("topic"), stateTopic},
        {QStringLiteral("value_template"),
         QStringLiteral("{{ 'online' if value_json.linked else 'offline' }}")}};

    struct Entity
    {
        QString component;
        QString object;
        QJsonObject config;
    };
    std::vector<Entity> entities;
    entities.reserve(24); // each configuration is filled in through a reference into it
    auto entity = [&](const QString &component, const QString &object, const QString &name,
                      bool needsLink) -> QJsonObject & {
        QJsonObject config{{QStringLiteral("name"), name},
                           {QStringLiteral("unique_id"), idPrefix + u'_' + object},
                           {QStringLiteral("device"), device},
                           {QStringLiteral("origin"), origin}};
        if (needsLink) {
            config.insert(QStringLiteral("availability"), QJsonArray{bridgeOnline, heaterLinked});
            config.insert(QStringLiteral("availability_mode"), QStringLiteral("all"));
        } else {
            config.insert(QStringLiteral("availability"), QJsonArray{bridgeOnline});
        }
        entities.push_back(Entity{component, object, config});
        return entities.back().config;
    };
    auto reading = [&](const QString &object, const QString &name, const QString &field,
                       const QString &deviceClass, const QString &unit) {
        QJsonObject &config = entity(QStringLiteral("sensor"), object, name, true);
        config.insert(QStringLiteral("state_topic"), stateTopic);
        config.insert(QStringLiteral("device_class"), deviceClass);
        config.insert(QStringLiteral("unit_of_measurement"), unit);
        config.insert(QStringLiteral("state_class"), QStringLiteral("measurement"));
        config.insert(QStringLiteral("value_template"),
                      QStringLiteral("{{ value_json.%1 }}").arg(field));
    };
    reading(QStringLiteral("voltage"), QStringLiteral("Supply voltage"),
            QStringLiteral("voltage_v"), QStringLiteral("voltage"), QStringLiteral("V"));
    reading(QStringLiteral("housing_temperature"), QStringLiteral("Housing temperature"),
            QStringLiteral("housing_c"), QStringLiteral("temperature"), QStringLiteral("°C"));

    // The mode by stable English keys, whatever language the window speaks.
    QJsonObject &mode =
        entity(QStringLiteral("sensor"), QStringLiteral("mode"), QStringLiteral("Mode"), true);
    mode.insert(QStringLiteral("state_topic"), stateTopic);
    mode.insert(QStringLiteral("device_class"), QStringLiteral("enum"));
    mode.insert(QStringLiteral("options"), QJsonArray::fromStringList(modeKeys()));
    mode.insert(QStringLiteral("value_template"), QStringLiteral("{{ value_json.mode_key }}"));
    mode.insert(QStringLiteral("icon"), QStringLiteral("mdi:fire"));

    QJsonObject &burning = entity(QStringLiteral("binary_sensor"), QStringLiteral("burning"),
                                  QStringLiteral("Burning"), true);
    burning.insert(QStringLiteral("state_topic"), stateTopic);
    burning.insert(QStringLiteral("device_class"), QStringLiteral("running"));
    // Igniting and burning; not the purge that follows a stop.
    burning.insert(QStringLiteral("value_template"),
                   QStringLiteral("{{ 'ON' if value_json.mode in (1, 2, 3) else 'OFF' }}"));
    burning.insert(QStringLiteral("payload_on"), QStringLiteral("ON"));
    burning.insert(QStringLiteral("payload_off"), QStringLiteral("OFF"));

    QJsonObject &link = entity(QStringLiteral("binary_sensor"), QStringLiteral("link"),
                               QStringLiteral("Link"), false);
    link.insert(QStringLiteral("state_topic"), stateTopic);
    link.insert(QStringLiteral("device_class"), QStringLiteral("connectivity"));
    link.insert(QStringLiteral("entity_category"), QStringLiteral("diagnostic"));
    link.insert(QStringLiteral("value_template"),
                QStringLiteral("{{ 'ON' if value_json.linked else 'OFF' }}"));
    link.insert(QStringLiteral("payload_on"), QStringLiteral("ON"));
    link.insert(QStringLiteral("payload_off"), QStringLiteral("OFF"));

    QJsonObject &lastReading = entity(QStringLiteral("sensor"), QStringLiteral("last_reading"),
                                      QStringLiteral("Last reading"), false);
    lastReading.insert(QStringLiteral("state_topic"), stateTopic);
    lastReading.insert(QStringLiteral("device_class"), QStringLiteral("timestamp"));
    lastReading.insert(QStringLiteral("entity_category"), QStringLiteral("diagnostic"));
    lastReading.insert(QStringLiteral("value_template"),
                       QStringLiteral("{{ value_json.last_reading }}"));

    // START and STOP as buttons: a press is a request, and the heater's answer shows in the
    // mode, in Burning and in the last result, so nothing flips back without a word.
    for (const auto &[object, name, payload, icon] :
         {std::tuple{"start", "Start", kStartPayload, "mdi:play"},
          std::tuple{"stop", "Stop", kStopPayload, "mdi:stop"}}) {
        QJsonObject &button =
            entity(QStringLiteral("button"), QLatin1String(object), QLatin1String(name), true);
        button.insert(QStringLiteral("command_topic"), topic(QStringLiteral("command")));
        button.insert(QStringLiteral("payload_press"), QLatin1String(payload));
        button.insert(QStringLiteral("qos"), 1);
        button.insert(QStringLiteral("retain"), false);
        button.insert(QStringLiteral("icon"), QLatin1String(icon));
    }

    QJsonObject &result = entity(QStringLiteral("sensor"), QStringLiteral("last_result"),
                                 QStringLiteral("Last command"), false);
    result.insert(QStringLiteral("state_topic"), resultTopic);
    result.insert(QStringLiteral("device_class"), QStringLiteral("enum"));
    result.insert(QStringLiteral("options"),
                  QJsonArray::fromStringList(outcomeNames() << QStringLiteral("refused")));
    result.insert(QStringLiteral("value_template"), QStringLiteral("{{ value_json.outcome }}"));
    result.insert(QStringLiteral("json_attributes_topic"), resultTopic);
    result.insert(QStringLiteral("json_attributes_template"),
                  QStringLiteral("{{ {'message': value_json.message} | tojson }}"));
    result.insert(QStringLiteral("icon"), QStringLiteral("mdi:message-reply-text"));

    // The settings, read with the heater's values and written through settings/set.
    const QString settingNames[] = {QStringLiteral("Fuel pump, ignition"),
                                    QStringLiteral("Fuel pump, burning 1"),
                                    QStringLiteral("Fuel pump, burning 2"),
                                    QStringLiteral("Turbine, ignition"),
                                    QStringLiteral("Turbine, burning 1"),
                                    QStringLiteral("Turbine, burning 2"),
                                    QStringLiteral("Run time")};
    for (std::size_t i = 0; i < kSettingCount; ++i) {
        const HeaterSetting &setting = kHeaterSettings[i];
        const QString name = QLatin1String(setting.name);
        QJsonObject &number = entity(QStringLiteral("number"), name, settingNames[i], true);
        number.insert(QStringLiteral("state_topic"), settingsTopic);
        number.insert(QStringLiteral("value_template"),
                      QStringLiteral("{{ value_json.%1 }}").arg(name));
        number.insert(QStringLiteral("command_topic"), topic(QStringLiteral("settings/set")));
        number.insert(QStringLiteral("command_template"),
                      QStringLiteral("{\"%1\": {{ value | int }}}").arg(name));
        number.insert(QStringLiteral("min"), setting.minimum);
        number.insert(QStringLiteral("max"), setting.maximum);
        number.insert(QStringLiteral("step"), 1);
        number.insert(QStringLiteral("mode"), QStringLiteral("box"));
        number.insert(QStringLiteral("entity_category"), QStringLiteral("config"));
        number.insert(QStringLiteral("qos"), 1);
        number.insert(QStringLiteral("optimistic"), false);
        if (i == kRunTime) {
            number.insert(QStringLiteral("unit_of_measurement"), QStringLiteral("min"));
        }
    }
    const QString fanName = QLatin1String(kCabinFanSetting.name);
    QJsonObject &fan = entity(QStringLiteral("select"), fanName, QStringLiteral("Cabin fan"), true);
    fan.insert(QStringLiteral("state_topic"), settingsTopic);
    fan.insert(QStringLiteral("value_template"),
               QStringLiteral("{{ value_json.%1 }}").arg(fanName));
    fan.insert(QStringLiteral("command_topic"), topic(QStringLiteral("settings/set")));
    fan.insert(QStringLiteral("command_template"),
               QStringLiteral("{\"%1\": \"{{ value }}\"}").arg(fanName));
    fan.insert(QStringLiteral("options"),
               QJsonArray{QLatin1String(cabinFanModeName(CabinFanMode::Above50)),
                          QLatin1String(cabinFanModeName(CabinFanMode::Constant))});
    fan.insert(QStringLiteral("entity_category"), QStringLiteral("config"));
    fan.insert(QStringLiteral("qos"), 1);
    fan.insert(QStringLiteral("optimistic"), false);

    for (const Entity &e : entities) {
        publish(QStringLiteral("%1/%2/%3/%4/config")
                    .arg(QLatin1String(kDiscoveryRoot), e.component, node, e.object),
                compactJson(e.config), 1, true);
    }
    // Earlier versions offered START and STOP as one switch, which read ON through the purge;
    // an empty retained configuration removes it.
    publish(QStringLiteral("%1/switch/%2/heater/config").arg(QLatin1String(kDiscoveryRoot), node),
            QByteArray(), 1, true);
}
