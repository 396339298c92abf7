#include "http_api.h"

// Placeholder until the HTTP API is written: listens nowhere.
HttpApi::HttpApi(HeaterService &, QByteArray, QObject *parent) : QObject(parent) {}
HttpApi::~HttpApi() = default;

bool HttpApi::listen(const QHostAddress &, quint16, QString *error)
{
    *error = QStringLiteral("the HTTP API is not built yet");
    return false;
}

quint16 HttpApi::serverPort() const
{
    return 0;
}
