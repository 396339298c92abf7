#pragma once

#include "http_limits.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

struct MHD_Daemon;

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// One request as libmicrohttpd framed it.
struct HttpRequest
{
    QByteArray method;
    QByteArray path;
    HttpHeaders headers; // as sent, in order
    HttpHeaders query;   // the query's arguments, decoded
    QByteArray body;
    QHostAddress peer;
    int route = -1; // for the application: which of its routes the request goes to

    // The first header of that name (case-insensitive); null when there is none.
    QByteArray header(QByteArrayView name) const;
    qsizetype headerCount(QByteArrayView name) const;
    std::optional<QByteArray> queryValue(QByteArrayView name) const;
};

struct HttpResponse
{
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    HttpHeaders headers; // beyond Content-Type, Cache-Control and X-Content-Type-Options
};

struct HttpExchange;

// The service's side of an event stream. Events are queued here and written by the parser's
// thread as the client takes them.
class HttpStream
{
public:
    explicit HttpStream(std::shared_ptr<HttpExchange> exchange) : m_exchange(std::move(exchange)) {}
    // False once the client has gone or fell too far behind; the stream is then over.
    bool send(const QByteArray &data) const;

private:
    std::shared_ptr<HttpExchange> m_exchange;
};

// How the service answers one request, later and from its own thread.
class HttpReply
{
public:
    explicit HttpReply(std::shared_ptr<HttpExchange> exchange) : m_exchange(std::move(exchange)) {}
    // The answer; nothing happens when the client has gone meanwhile.
    void respond(const HttpResponse &response) const;
    // The answer becomes an event stream with the head's status and headers; it ends when the
    // client goes.
    HttpStream beginStream(const HttpResponse &head) const;

private:
    std::shared_ptr<HttpExchange> m_exchange;
};

// The HTTP server: libmicrohttpd on a thread of its own parses and frames every request and
// enforces the limits; each request that is not refused there reaches this object's thread as
// a queued call, and its connection waits, suspended, until the answer is given.
class HttpDaemon : public QObject
{
    Q_OBJECT

public:
    // Runs on the parser's thread for every complete request: an answer at once (a refusal, or
    // something that needs nothing of the service), or nothing to pass the request on. It may
    // set the request's route.
    using Screen = std::function<std::optional<HttpResponse>(HttpRequest &)>;
    // Runs on this object's thread for every request the screen passed on.
    using Handler = std::function<void(const HttpRequest &, const HttpReply &)>;

    HttpDaemon(const HttpLimits &limits, Screen screen, Handler handler, QObject *parent = nullptr);
    ~HttpDaemon() override;

    // Starts listening; false with the system's reason when the address cannot be taken.
    bool listen(const QHostAddress &address, quint16 port, QString *error);
    quint16 port() const { return m_port; }

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
    MHD_Daemon *m_daemon = nullptr;
    quint16 m_port = 0;
};
