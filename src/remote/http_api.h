#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

class HeaterService;

// The heater over HTTP: a JSON API and the web page, every call guarded by the bearer token.
// It only translates requests into the service's commands; it never builds a frame.
class HttpApi : public QObject
{
    Q_OBJECT

public:
    HttpApi(HeaterService &service, QByteArray token, QObject *parent = nullptr);
    ~HttpApi() override;

    // Starts listening; false with the system's reason when the address cannot be taken.
    bool listen(const QHostAddress &address, quint16 port, QString *error);
    // The port listened on (the one chosen by the system when 0 was asked for).
    quint16 serverPort() const;
};
