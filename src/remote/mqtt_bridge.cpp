#include "mqtt_bridge.h"

// Placeholder until the MQTT bridge is written: connects nowhere.
MqttBridge::MqttBridge(HeaterService &, MqttSettings, QObject *parent) : QObject(parent) {}
MqttBridge::~MqttBridge() = default;

bool MqttBridge::start(QString *error)
{
    *error = QStringLiteral("the MQTT bridge is not built yet");
    return false;
}

void MqttBridge::finish() {}
