#pragma once

#include "http_limits.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTcpServer>
#include <QTimer>

class QTcpSocket;

// One client connection, watched before Qt's request parser sees its bytes: it frames the
// requests itself (head, then Content-Length bytes of body) so that an oversized request is
// refused before it is buffered, an incomplete one is closed after a time, and an idle one too.
// Every answer on the connection goes out through respond(), so the watch knows when the
// connection is idle again.
class HttpConnection : public QObject
{
    Q_OBJECT

public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    HttpConnection(QTcpSocket *socket, const HttpLimits &limits, QObject *parser);

    // The watch of a socket the guarded server accepted; null for any other.
    static HttpConnection *of(QTcpSocket *socket);

    QTcpSocket *socket() const { return m_socket; }

    void respond(int status, const QByteArray &contentType, const QByteArray &body,
                 const Headers &headers = {}, bool close = false);
    // An answer will come later, after the heater was asked.
    void setAwaiting(bool awaiting) { m_awaiting = awaiting; }
    bool awaiting() const { return m_awaiting; }

    // The connection becomes an event stream: out of the request parser, no time limits;
    // it lasts until the client goes or falls too far behind.
    void beginStream(const QByteArray &head);
    void sendEvent(const QByteArray &event);
    bool streaming() const { return m_phase == Phase::Stream; }

    static QByteArray statusText(int status);

private:
    enum class Phase
    {
        Head,
        Body,
        Stream,
        Closing,
    };

    void inspect();
    void feed(QByteArrayView data);
    bool takeHead();
    void requestComplete();
    void refuse(int status, const QString &message);
    void close();
    void leaveParser();

    QTcpSocket *m_socket;
    HttpLimits m_limits;
    QObject *m_parser;
    QTimer m_deadline; // the request timeout while a request arrives, the idle limit between
    Phase m_phase = Phase::Head;
    QByteArray m_head;
    qint64 m_bodyLeft = 0;
    bool m_awaiting = false;
    bool m_closeRequested = false; // the client asked for Connection: close
};

// A TCP server that gives every connection its watch before Qt HTTP Server takes it, and turns
// away connections beyond the limit.
class GuardedTcpServer : public QTcpServer
{
    Q_OBJECT

public:
    GuardedTcpServer(const HttpLimits &limits, QObject *parent = nullptr);
    // The object whose slots parse requests; a refused or streaming connection leaves it.
    void setParser(QObject *parser) { m_parser = parser; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    HttpLimits m_limits;
    QObject *m_parser = nullptr;
    int m_connections = 0;
};
