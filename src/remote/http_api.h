#pragma once

#include "http_limits.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <memory>

class HeaterService;
class ApiServer;

// The heater over HTTP: a JSON API and the web page, every call guarded by the bearer token.
// It only translates requests into the service's commands; it never builds a frame.
class HttpApi : public QObject
{
    Q_OBJECT

public:
    HttpApi(HeaterService &service, QByteArray token, QObject *parent = nullptr);
    ~HttpApi() override;

    // Before listen(): what one client may cost (the defaults suit a phone and a browser).
    void setLimits(const HttpLimits &limits);

    // Starts listening; false with the system's reason when the address cannot be taken.
    bool listen(const QHostAddress &address, quint16 port, QString *error);
    // The port listened on (the one chosen by the system when 0 was asked for).
    quint16 serverPort() const;

private:
    HeaterService &m_service;
    QByteArray m_token;
    HttpLimits m_limits;
    std::unique_ptr<ApiServer> m_server;
};
