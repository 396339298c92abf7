#include "guarded_tcp_server.h"

#include "remote_json.h"
#include "remote_logging.h"

#include <QTcpSocket>

namespace {

constexpr char kWatchProperty[] = "calventoHttpConnection";

// Where the body begins: just past the empty line that ends the head, which Qt's parser also
// accepts with bare line feeds; -1 while the head is incomplete.
qsizetype headLength(const QByteArray &head)
{
    const qsizetype bare = head.indexOf("\n\n");
    const qsizetype crlf = head.indexOf("\n\r\n");
    if (bare < 0 || (crlf >= 0 && crlf < bare)) {
        return crlf < 0 ? -1 : crlf + 3;
    }
    return bare + 2;
}

} // namespace

HttpConnection::HttpConnection(QTcpSocket *socket, const HttpLimits &limits, QObject *parser)
    : QObject(socket), m_socket(socket), m_limits(limits), m_parser(parser)
{
    socket->setProperty(kWatchProperty, QVariant::fromValue(static_cast<QObject *>(this)));
    m_deadline.setSingleShot(true);
    // A connection that sends nothing at all is treated as an incomplete request.
    m_deadline.start(m_limits.requestTimeoutMs);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        qCDebug(lcRemote) << "closing an HTTP connection that went quiet"
                          << m_socket->peerAddress().toString();
        close();
    });
    // Connected before the parser's own slot, so the bytes are seen here first.
    connect(socket, &QTcpSocket::readyRead, this, &HttpConnection::inspect);
    // Freed when the client goes, also after the parser has given the socket up.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

HttpConnection *HttpConnection::of(QTcpSocket *socket)
{
    return qobject_cast<HttpConnection *>(socket->property(kWatchProperty).value<QObject *>());
}

QByteArray HttpConnection::statusText(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    case 431:
        return "Request Header Fields Too Large";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    }
    return "Unknown";
}

void HttpConnection::respond(int status, const QByteArray &contentType, const QByteArray &body,
                             const Headers &headers, bool closeAfter)
{
    if (m_phase == Phase::Closing || m_phase == Phase::Stream) {
        return;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + statusText(status) +
                     "\r\nContent-Type: " + contentType +
                     "\r\nContent-Length: " + QByteArray::number(body.size()) +
                     "\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n";
    for (const auto &[name, value] : headers) {
        out += name + ": " + value + "\r\n";
    }
    closeAfter = closeAfter || m_closeRequested;
    if (closeAfter) {
        out += "Connection: close\r\n";
    }
    out += "\r\n" + body;
    m_socket->write(out);
    m_awaiting = false;
    if (closeAfter) {
        close();
        return;
    }
    // Idle again unless the next request has begun arriving already.
    if (m_phase == Phase::Head && m_head.isEmpty()) {
        m_deadline.start(m_limits.idleTimeoutMs);
    }
}

void HttpConnection::beginStream(const QByteArray &head)
{
    leaveParser();
    m_phase = Phase::Stream;
    m_awaiting = false;
    m_deadline.stop();
    m_socket->write(head);
}

void HttpConnection::sendEvent(const QByteArray &event)
{
    if (m_phase != Phase::Stream) {
        return;
    }
    // A client that stopped reading would make the socket's buffer grow without end.
    if (m_socket->bytesToWrite() > m_limits.maxStreamBacklogBytes) {
        qCInfo(lcRemote) << "dropping an event stream that is not read"
                         << m_socket->peerAddress().toString();
        m_phase = Phase::Closing;
        m_socket->abort();
        m_socket->deleteLater();
        return;
    }
    m_socket->write(event);
}

void HttpConnection::inspect()
{
    if (m_phase == Phase::Stream || m_phase == Phase::Closing) {
        // Out of the parser: whatever comes now is read and dropped.
        m_socket->readAll();
        return;
    }
    // Only a look: Qt's parser reads the same bytes right after this.
    const QByteArray data = m_socket->peek(m_socket->bytesAvailable());
    feed(data);
}

void HttpConnection::feed(QByteArrayView data)
{
    while (!data.isEmpty() && (m_phase == Phase::Head || m_phase == Phase::Body)) {
        if (m_phase == Phase::Head) {
            if (m_head.isEmpty()) {
                m_deadline.start(m_limits.requestTimeoutMs);
            }
            const qsizetype before = m_head.size();
            m_head += data;
            const qsizetype length = headLength(m_head);
            if ((length < 0 ? m_head.size() : length) > m_limits.maxHeadBytes) {
                refuse(431, QStringLiteral("the request head is larger than %1 bytes")
                                .arg(m_limits.maxHeadBytes));
                return;
            }
            if (length < 0) {
                return;
            }
            // What follows the head belongs to the body or to the next request.
            data = data.sliced(length - before);
            m_head.truncate(length);
            if (!takeHead()) {
                return;
            }
            continue;
        }
        const qint64 taken = std::min<qint64>(m_bodyLeft, data.size());
        m_bodyLeft -= taken;
        data = data.sliced(taken);
        if (m_bodyLeft == 0) {
            requestComplete();
        }
    }
}

// Reads the body's length from a complete head; false when the request was refused.
bool HttpConnection::takeHead()
{
    m_bodyLeft = 0;
    const QList<QByteArray> lines = m_head.split('\n');
    for (const QByteArray &line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0) {
            continue;
        }
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "connection" && value.toLower() == "close") {
            m_closeRequested = true;
        }
        if (name == "transfer-encoding") {
            refuse(411, QStringLiteral("send the body with a Content-Length"));
            return false;
        }
        if (name == "content-length") {
            bool ok = false;
            const qint64 length = value.toLongLong(&ok);
            if (!ok || length < 0) {
                refuse(400, QStringLiteral("the Content-Length is not a number"));
                return false;
            }
            if (length > m_limits.maxBodyBytes) {
                refuse(
                    413,
                    QStringLiteral("the body is larger than %1 bytes").arg(m_limits.maxBodyBytes));
                return false;
            }
            m_bodyLeft = length;
        }
    }
    m_phase = Phase::Body;
    if (m_bodyLeft == 0) {
        requestComplete();
    }
    return true;
}

void HttpConnection::requestComplete()
{
    m_phase = Phase::Head;
    m_head.clear();
    // The answer may take the heater's time; the connection waits for it without a limit.
    m_deadline.stop();
}

void HttpConnection::refuse(int status, const QString &message)
{
    qCInfo(lcRemote).noquote() << QStringLiteral("refused an HTTP request from %1: %2 %3")
                                      .arg(m_socket->peerAddress().toString())
                                      .arg(status)
                                      .arg(message);
    // Nothing of this request may reach the parser, nor anything after it.
    leaveParser();
    m_socket->readAll();
    respond(status, "application/json", CompactJson(ErrorJson(message)), {}, true);
}

void HttpConnection::close()
{
    m_phase = Phase::Closing;
    m_deadline.stop();
    leaveParser();
    m_socket->disconnectFromHost();
    // A peer that never reads its answer must not hold the socket open.
    QTimer::singleShot(m_limits.requestTimeoutMs, m_socket, [socket = m_socket] {
        socket->abort();
        socket->deleteLater();
    });
}

void HttpConnection::leaveParser()
{
    if (m_parser) {
        disconnect(m_socket, &QTcpSocket::readyRead, m_parser, nullptr);
    }
}

GuardedTcpServer::GuardedTcpServer(const HttpLimits &limits, QObject *parent)
    : QTcpServer(parent), m_limits(limits)
{
}

void GuardedTcpServer::incomingConnection(qintptr descriptor)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    if (m_connections >= m_limits.maxConnections) {
        qCInfo(lcRemote) << "turning away an HTTP connection: already" << m_connections << "open";
        socket->write("HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\n"
                      "Cache-Control: no-store\r\nConnection: close\r\n"
                      "Content-Length: 33\r\n\r\n{\"error\":\"too many connections\"}\n");
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        socket->disconnectFromHost();
        QTimer::singleShot(1000, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        return;
    }
    ++m_connections;
    connect(socket, &QObject::destroyed, this, [this] { --m_connections; });
    new HttpConnection(socket, m_limits, m_parser);
    addPendingConnection(socket);
}
