#pragma once

#include <QObject>
#include <QString>

class HeaterService;

// Where the MQTT bridge connects and as whom.
struct MqttSettings
{
    QString host;
    quint16 port = 1883;
    QString username;
    QString password;
    QString nodeId; // names the topics and the Home Assistant device; safe for a topic level
};

// The heater over MQTT: state topics after every poll, command topics for start and stop,
// availability with a last will, Home Assistant discovery. It only translates messages into
// the service's commands; it never builds a frame.
class MqttBridge : public QObject
{
    Q_OBJECT

public:
    MqttBridge(HeaterService &service, MqttSettings settings, QObject *parent = nullptr);
    ~MqttBridge() override;

    // Begins connecting; a broker that is not there yet or goes away is retried with back-off.
    // False only when the settings themselves are unusable, with the reason.
    bool start(QString *error);
    // Publishes offline and disconnects cleanly; called before the program ends.
    void finish();
};
