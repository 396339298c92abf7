#pragma once

#include <QByteArray>
#include <QHostInfo>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

class HeaterService;
struct HeaterSample;
struct HeaterStatus;
class QSocketNotifier;
struct mosquitto;
struct mosquitto_message;
struct mqtt5__property;
typedef struct mqtt5__property mosquitto_property;

// Where the MQTT bridge connects and as whom.
struct MqttSettings
{
    QString host;
    quint16 port = 1883;
    QString username;
    QString password;
    QString nodeId; // names the topics and the Home Assistant device; safe for a topic level
    QString configurationUrl; // the web page's address, for Home Assistant's device page
};

// The heater over MQTT 5: state topics after every poll, command topics for start, stop and
// the settings, availability with a last will, Home Assistant discovery. It only translates
// messages into the service's commands; it never builds a frame.
//
// Topics, all under calvento/<nodeId>/:
//   availability  "online" / "offline", retained; "offline" is also the last will
//   state         the state as JSON after every poll, retained
//   command       START or STOP; anything else, and any retained message, is ignored
//   settings      the settings as last read from the heater, as JSON, retained
//   settings/set  settings to write, as the JSON of PUT /api/settings; retained ones ignored
//   result        how the last command ended, as JSON, retained
// and the Home Assistant discovery configurations under homeassistant/, retained, published
// again whenever Home Assistant announces itself on homeassistant/status.
//
// The client id is calvento-<nodeId>; serve makes sure that one computer runs one bridge of a
// node name.
class MqttBridge : public QObject
{
    Q_OBJECT

public:
    static constexpr int kKeepAliveSeconds = 30;
    static constexpr int kFirstRetryMs = 1000;
    static constexpr int kLastRetryMs = 60000;

    MqttBridge(HeaterService &service, MqttSettings settings, QObject *parent = nullptr);
    ~MqttBridge() override;

    // Begins connecting; a broker that is not there yet or goes away is retried with back-off.
    // False only when the settings themselves are unusable, with the reason.
    bool start(QString *error);
    // Publishes offline and disconnects cleanly; called before the program ends.
    void finish();

    // Connected to the broker and accepted by it.
    bool connected() const { return m_connected; }

    // The topic of one leaf under calvento/<nodeId>/.
    QString topic(const QString &leaf) const;

signals:
    void connectedChanged(bool connected);

private:
    // The library's callbacks, called from within mosquitto_loop_read on this thread.
    static void onConnect(mosquitto *, void *self, int code, int flags, const mosquitto_property *);
    static void onDisconnect(mosquitto *, void *self, int code);
    static void onMessage(mosquitto *, void *self, const mosquitto_message *message);

    void connectToBroker();
    void hostLookedUp(const QHostInfo &info);
    void connectToAddress(const QString &address);
    void watchSocket();
    void unwatchSocket();
    void afterIo(int code);
    void connectionEnded(int code);
    void connectionFailed(const QString &reason);
    void scheduleRetry();
    void accepted();
    void setConnected(bool connected);

    void subscribe(const QString &topicName, bool retainAsPublished);
    void command(const QByteArray &payload, bool retained);
    void settingsCommand(const QByteArray &payload, bool retained);
    void publishResult(const QJsonObject &result);
    void publishDiscovery();
    void publishState(const HeaterStatus &state);
    void publishSettings();
    void publish(const QString &topic, const QByteArray &payload, int qos, bool retain);
    QString brokerText() const;

    HeaterService &m_service;
    MqttSettings m_settings;
    mosquitto *m_client = nullptr;
    std::unique_ptr<QSocketNotifier> m_readNotifier;
    std::unique_ptr<QSocketNotifier> m_writeNotifier;
    QTimer m_miscTimer;  // keep-alive and retries of unacknowledged messages
    QTimer m_retryTimer; // the next connection attempt
    int m_retryMs = kFirstRetryMs;
    int m_lookupId = -1;
    bool m_connected = false;
    bool m_finished = false;
    QString m_lastFailure; // logged once until it changes or a connection succeeds
    QString m_refusal;     // why the broker refused the connection just now
};
