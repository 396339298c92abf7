/*
 * Serves HTTP through libmicrohttpd on the library's own thread and hands each request that passes
 * the screen to a handler on the owner's Qt thread. libmicrohttpd calls accessHandler once for the
 * head, which creates and registers an HttpExchange and checks the head. It calls again for each
 * body chunk, and finally with no data, where endRequest answers at once or suspends the
 * connection and posts the handler. The handler answers through HttpReply::respond or beginStream,
 * which store the answer and resume the connection, so endRequest runs again and queues it.
 * requestCompleted marks the exchange Over and unregisters it, and the destructor wakes every
 * exchange before stopping the daemon.
 */
#include "http_daemon.h"

#include "remote_json.h"
#include "remote_logging.h"

#include <QMetaObject>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <microhttpd.h>
#include <mutex>
#include <netinet/in.h>
#include <set>
#include <sys/socket.h>
#include <unistd.h>

// One request from its head to its end. The parser's thread and the service's thread both
// touch it, always under its mutex. While the service works on it, its connection is
// suspended; whoever ends the wait resumes it, exactly once.
struct HttpExchange
{
    // The usual path is Receiving, then Waiting, then Answered or Streaming. Over is set on a
    // refusal, after an answer is queued, or by requestCompleted.
    enum class State
    {
        Receiving, // head and body arriving
        Waiting,   // with the service; the connection is suspended
        Answered,  // the service's answer waits to be queued
        Streaming, // an event stream
        Over,      // answered, or the connection ended
    };

    std::mutex mutex;
    // Cleared by requestCompleted, together with suspended, so that a late resume() never reaches
    // a connection that has ended.
    MHD_Connection *connection = nullptr;
    State state = State::Receiving;
    // True only between a suspend and the one resume that follows it. resume() clears it, so a
    // second wake does nothing.
    bool suspended = false;
    // Set when a chunk would pass the limit. Such chunks are still taken from the library but
    // dropped, and the answer at the end is 413.
    bool bodyTooLarge = false;
    HttpRequest request;
    std::optional<HttpResponse> response;
    // The event stream: what waits to be written, and whether the stream must end.
    QByteArray backlog;
    qint64 maxBacklog = 0;
    bool streamEnded = false;

    // Under the mutex, from any thread.
    void resume()
    {
        if (suspended) {
            suspended = false;
            MHD_resume_connection(connection);
        }
    }
};

// Created by the daemon and passed by raw pointer to libmicrohttpd as the cls of every callback.
// registryMutex guards only the set; each exchange has its own mutex.
struct HttpDaemon::Shared
{
    HttpLimits limits;
    Screen screen;
    Handler handler;
    HttpDaemon *owner = nullptr;
    // Atomic because the destructor sets it on the owner's thread while endRequest reads it on the
    // parser's thread.
    std::atomic<bool> stopping{false};
    std::mutex registryMutex;
    // Each entry holds the exchange alive, and the destructor walks the set to wake each one.
    std::set<std::shared_ptr<HttpExchange>> exchanges; // every request not yet completed
};

namespace {

using Exchange = HttpExchange;
using State = HttpExchange::State;
using Shared = HttpDaemon::Shared;

bool sameName(const QByteArray &a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QByteArray errorBody(const QString &message)
{
    return compactJson(errorJson(message));
}

HttpResponse errorResponse(int status, const QString &message)
{
    return HttpResponse{status, "application/json", errorBody(message), {}};
}

// Every response gets no-store and nosniff. The caller's headers follow, and any 4xx response also
// closes the connection.
void addHeaders(MHD_Response *out, const HttpResponse &response)
{
    if (!response.contentType.isEmpty()) {
        MHD_add_response_header(out, MHD_HTTP_HEADER_CONTENT_TYPE,
                                response.contentType.constData());
    }
    MHD_add_response_header(out, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
    MHD_add_response_header(out, "X-Content-Type-Options", "nosniff");
    for (const auto &[name, value] : response.headers) {
        MHD_add_response_header(out, name.constData(), value.constData());
    }
    // A refused request may have left bytes that are no request at all: nothing more is read.
    if (response.status >= 400 && response.status < 500) {
        MHD_add_response_header(out, MHD_HTTP_HEADER_CONNECTION, "close");
    }
}

MHD_Result queue(MHD_Connection *connection, const HttpResponse &response)
{
    // MUST_COPY makes the library keep its own copy of the body, so the HttpResponse may go away
    // once this returns. MHD_destroy_response drops only our reference.
    MHD_Response *out = MHD_create_response_from_buffer(
        std::size_t(response.body.size()), const_cast<char *>(response.body.constData()),
        MHD_RESPMEM_MUST_COPY);
    if (!out) {
        return MHD_NO;
    }
    addHeaders(out, response);
    const MHD_Result queued = MHD_queue_response(connection, unsigned(response.status), out);
    MHD_destroy_response(out);
    return queued;
}

// The event stream's body, taken from the backlog as the client reads. With nothing to write,
// the connection is suspended until the next event resumes it.
ssize_t readStream(void *cls, uint64_t, char *buffer, size_t max)
{
    // cls is the heap shared_ptr made in queueStream, so the exchange outlives requestCompleted
    // for as long as the library holds this response.
    Exchange &exchange = **static_cast<std::shared_ptr<Exchange> *>(cls);
    const std::lock_guard lock(exchange.mutex);
    // Ending with an error closes the connection. send() sets this when the backlog overflows, and
    // the destructor sets it on stop.
    if (exchange.streamEnded) {
        return MHD_CONTENT_READER_END_WITH_ERROR;
    }
    // The check and the suspend happen under the mutex, so a send() cannot append and resume
    // between them; its resume makes the library call here again.
    if (exchange.backlog.isEmpty()) {
        exchange.suspended = true;
        MHD_suspend_connection(exchange.connection);
        return 0;
    }
    // With max 4096 and a backlog of 6000 bytes, 4096 are copied now and 1904 are left for the
    // next call.
    const qsizetype taken = std::min<qsizetype>(qsizetype(max), exchange.backlog.size());
    std::memcpy(buffer, exchange.backlog.constData(), std::size_t(taken));
    exchange.backlog.remove(0, taken);
    return ssize_t(taken);
}

// Runs when the library destroys the stream response, and releases the shared_ptr that queueStream
// allocated.
void freeStream(void *cls)
{
    delete static_cast<std::shared_ptr<Exchange> *>(cls);
}

MHD_Result queueStream(MHD_Connection *connection, const std::shared_ptr<Exchange> &exchange,
                       const HttpResponse &head)
{
    MHD_Response *out = MHD_create_response_from_callback(
        MHD_SIZE_UNKNOWN, 4096, &readStream, new std::shared_ptr<Exchange>(exchange), &freeStream);
    if (!out) {
        return MHD_NO;
    }
    // The stream lasts until the connection ends: no chunked framing, the end is the close.
    MHD_set_response_options(out, MHD_RF_HTTP_1_0_COMPATIBLE_STRICT, MHD_RO_END);
    addHeaders(out, head);
    const MHD_Result queued = MHD_queue_response(connection, unsigned(head.status), out);
    MHD_destroy_response(out);
    return queued;
}

MHD_Result collect(void *cls, MHD_ValueKind, const char *key, const char *value)
{
    // A header without a value is stored as an empty array rather than a null one.
    static_cast<HttpHeaders *>(cls)->append({QByteArray(key), QByteArray(value ? value : "")});
    return MHD_YES;
}

QHostAddress peerOf(MHD_Connection *connection)
{
    const MHD_ConnectionInfo *info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    // Gives a null QHostAddress when the library reports no client address.
    return info && info->client_addr ? QHostAddress(info->client_addr) : QHostAddress();
}

// What a head alone decides: a body the server will not take is refused before it is read.
std::optional<HttpResponse> checkHead(const HttpRequest &request, const HttpLimits &limits)
{
    // Any Transfer-Encoding is refused, so a body's length is always known from the head and can
    // be checked before a byte of it is read.
    if (request.headerCount("Transfer-Encoding") > 0) {
        return HttpResponse{411,
                            "application/json",
                            errorBody(QStringLiteral("send the body with a Content-Length")),
                            {}};
    }
    const qsizetype lengths = request.headerCount("Content-Length");
    if (lengths > 1) {
        return errorResponse(400, QStringLiteral("more than one Content-Length"));
    }
    if (lengths == 1) {
        bool ok = false;
        // "abc" and "-5" both end here with 400. A Content-Length of 2048 with maxBodyBytes 1024
        // ends in 413 below.
        const qint64 length = request.header("Content-Length").trimmed().toLongLong(&ok);
        if (!ok || length < 0) {
            return errorResponse(400, QStringLiteral("the Content-Length is not a number"));
        }
        if (length > limits.maxBodyBytes) {
            return errorResponse(
                413, QStringLiteral("the body is larger than %1 bytes").arg(limits.maxBodyBytes));
        }
    }
    return std::nullopt;
}

// The first call for a request, once its head is complete.
MHD_Result beginRequest(Shared &shared, MHD_Connection *connection, const char *url,
                        const char *method, void **slot)
{
    // Two owners hold the exchange: the registry set and the heap shared_ptr in *slot. Later
    // callbacks use *slot.
    auto exchange = std::make_shared<Exchange>();
    exchange->connection = connection;
    exchange->maxBacklog = shared.limits.maxStreamBacklogBytes;
    exchange->request.method = method;
    exchange->request.path = url;
    exchange->request.peer = peerOf(connection);
    MHD_get_connection_values(connection, MHD_HEADER_KIND, &collect, &exchange->request.headers);
    {
        const std::lock_guard lock(shared.registryMutex);
        shared.exchanges.insert(exchange);
    }
    *slot = new std::shared_ptr<Exchange>(exchange);
    // The slot is already set, so requestCompleted can unregister even a refused request.
    if (const std::optional<HttpResponse> refused = checkHead(exchange->request, shared.limits)) {
        qCInfo(lcRemote).noquote() << QStringLiteral("refused an HTTP request from %1: %2")
                                          .arg(exchange->request.peer.toString())
                                          .arg(refused->status);
        // Over makes any later call for this request fall to the default case in endRequest, which
        // queues nothing more.
        exchange->state = State::Over;
        return queue(connection, *refused);
    }
    return MHD_YES;
}

// The last call for a request, its body read: answered at once or handed to the service. It
// comes again when the service's answer resumes the connection.
MHD_Result endRequest(Shared &shared, MHD_Connection *connection,
                      const std::shared_ptr<Exchange> &exchange)
{
    std::unique_lock lock(exchange->mutex);
    // Anything but Receiving means this is the call after a resume.
    const State state = exchange->state;
    if (state != State::Receiving) {
        // The answer is queued outside the lock: libmicrohttpd may ask the stream for data.
        const std::optional<HttpResponse> answer = exchange->response;
        if (state != State::Streaming) {
            exchange->state = State::Over;
        }
        lock.unlock();
        switch (state) {
        // A waiting exchange is only resumed without an answer by the destructor, because
        // respond() sets Answered first.
        case State::Waiting: // woken by the server stopping
            return queue(connection, errorResponse(503, QStringLiteral("the server is stopping")));
        case State::Answered:
            return queue(connection, *answer);
        case State::Streaming:
            // The state stays Streaming, not Over, so send() keeps filling the backlog for
            // readStream.
            return queueStream(connection, exchange, *answer);
        default:
            return MHD_YES;
        }
    }
    if (exchange->bodyTooLarge) {
        exchange->state = State::Over;
        lock.unlock();
        return queue(connection,
                     errorResponse(413, QStringLiteral("the body is larger than %1 bytes")
                                            .arg(shared.limits.maxBodyBytes)));
    }
    HttpRequest &request = exchange->request;
    // The query is collected only here, once the body has been read.
    MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, &collect, &request.query);
    // The screen runs on the parser's thread under the exchange's mutex, and on success it records
    // the route in the request.
    std::optional<HttpResponse> answer = shared.screen(request);
    // Checked after the screen, so refusals keep their own status, but no new request is suspended
    // once the server is stopping.
    if (!answer && shared.stopping) {
        answer = errorResponse(503, QStringLiteral("the server is stopping"));
    }
    if (answer) {
        exchange->state = State::Over;
        lock.unlock();
        return queue(connection, *answer);
    }
    // The state is set and the connection suspended under the mutex, before the handler is posted.
    // A respond() that comes at once then blocks until the unlock and finds Waiting and a
    // connection to resume.
    exchange->state = State::Waiting;
    exchange->suspended = true;
    MHD_suspend_connection(connection);
    // The service's thread takes it from here, with a copy of the request: the two threads
    // share nothing but the exchange's guarded state.
    QMetaObject::invokeMethod(
        shared.owner,
        [handler = shared.handler, request = HttpRequest(request), exchange] {
            // The handler gets its own copy of the request, so the owner's thread never reads
            // exchange->request without the lock. HttpReply keeps the exchange alive.
            handler(request, HttpReply(exchange));
        },
        Qt::QueuedConnection);
    return MHD_YES;
}

// An empty *slot marks the head, a nonzero *uploadSize marks a body chunk, and anything else marks
// the end or a resumed connection.
MHD_Result accessHandler(void *cls, MHD_Connection *connection, const char *url, const char *method,
                         const char *, const char *uploadData, size_t *uploadSize, void **slot)
{
    Shared &shared = *static_cast<Shared *>(cls);
    if (*slot == nullptr) {
        return beginRequest(shared, connection, url, method, slot);
    }
    const std::shared_ptr<Exchange> &exchange = *static_cast<std::shared_ptr<Exchange> *>(*slot);
    if (*uploadSize > 0) {
        const std::lock_guard lock(exchange->mutex);
        // With maxBodyBytes 1024 and 1000 bytes held, a 100-byte chunk sets the flag and is
        // dropped. Later chunks are dropped too, since the total still passes 1024.
        if (exchange->request.body.size() + qint64(*uploadSize) > shared.limits.maxBodyBytes) {
            exchange->bodyTooLarge = true;
        } else {
            exchange->request.body.append(uploadData, qsizetype(*uploadSize));
        }
        *uploadSize = 0;
        // *uploadSize was set to 0 just above to tell the library that the whole chunk was
        // consumed.
        return MHD_YES;
    }
    return endRequest(shared, connection, exchange);
}

// Called by the library when a request ends, whether it was answered or its connection was lost.
void requestCompleted(void *cls, MHD_Connection *, void **slot, MHD_RequestTerminationCode)
{
    auto *held = static_cast<std::shared_ptr<Exchange> *>(*slot);
    if (!held) {
        return;
    }
    {
        // Afterwards respond() and send() find Over and return without touching the connection.
        const std::lock_guard lock((*held)->mutex);
        (*held)->state = State::Over;
        (*held)->suspended = false;
        (*held)->connection = nullptr;
    }
    Shared &shared = *static_cast<Shared *>(cls);
    {
        const std::lock_guard lock(shared.registryMutex);
        // The exchange can outlive this while an HttpReply, an HttpStream or a stream response
        // still holds it.
        shared.exchanges.erase(*held);
    }
    delete held;
    *slot = nullptr;
}

void logMessage(void *, const char *format, va_list arguments)
{
    // Longer library messages are cut to 511 characters.
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    qCDebug(lcRemote).noquote() << "HTTP:" << QString::fromLocal8Bit(text).trimmed();
}

// The listening socket, made here so that a refusal carries the system's own reason.
int openListener(const QHostAddress &address, quint16 port, quint16 *bound, QString *error)
{
    sockaddr_storage storage{};
    socklen_t length = 0;
    const bool v6 = address.protocol() == QAbstractSocket::IPv6Protocol;
    if (v6) {
        auto *in6 = reinterpret_cast<sockaddr_in6 *>(&storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&in6->sin6_addr, bytes.c, sizeof bytes.c);
        // A scope that is not a number gives 0.
        in6->sin6_scope_id = address.scopeId().toUInt();
        length = sizeof(sockaddr_in6);
    } else {
        auto *in4 = reinterpret_cast<sockaddr_in *>(&storage);
        in4->sin_family = AF_INET;
        in4->sin_port = htons(port);
        in4->sin_addr.s_addr = htonl(address.toIPv4Address());
        length = sizeof(sockaddr_in);
    }
    const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // A listen backlog of 64 pending connections.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&storage), length) != 0 || ::listen(fd, 64) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return -1;
    }
    // Reads the port back so that an asked port of 0 reports the one the system chose.
    socklen_t size = sizeof storage;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&storage), &size);
    *bound = ntohs(v6 ? reinterpret_cast<sockaddr_in6 *>(&storage)->sin6_port
                      : reinterpret_cast<sockaddr_in *>(&storage)->sin_port);
    return fd;
}

} // namespace

// Takes the first match, ignoring case. A missing header gives a null QByteArray and a present but
// empty one gives "", so callers can tell the two apart.
QByteArray HttpRequest::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        if (sameName(key, name)) {
            return value.isNull() ? QByteArray("") : value;
        }
    }
    return QByteArray();
}

qsizetype HttpRequest::headerCount(QByteArrayView name) const
{
    return std::count_if(headers.begin(), headers.end(),
                         [&](const auto &header) { return sameName(header.first, name); });
}

// Unlike header(), the name is compared with case, and the first match wins.
std::optional<QByteArray> HttpRequest::queryValue(QByteArrayView name) const
{
    for (const auto &[key, value] : query) {
        if (key == name) {
            return value;
        }
    }
    return std::nullopt;
}

// Returns false before the stream has begun or once it has ended. ApiServer::broadcast drops a
// stream on false.
bool HttpStream::send(const QByteArray &data) const
{
    const std::lock_guard lock(m_exchange->mutex);
    if (m_exchange->state != State::Streaming || m_exchange->streamEnded) {
        return false;
    }
    // With maxBacklog 1000 and 900 bytes unread, a 200-byte event ends the stream instead of
    // growing the backlog.
    if (m_exchange->backlog.size() + data.size() > m_exchange->maxBacklog) {
        // The client stopped reading; the reader ends the stream when it next runs.
        qCInfo(lcRemote) << "dropping an event stream that is not read"
                         << m_exchange->request.peer.toString();
        m_exchange->streamEnded = true;
        // The wake lets readStream run, see streamEnded and close the connection.
        m_exchange->resume();
        return false;
    }
    m_exchange->backlog += data;
    m_exchange->resume();
    return true;
}

// Only the first answer to a waiting request counts. Later calls find Answered or Over and do
// nothing.
void HttpReply::respond(const HttpResponse &response) const
{
    const std::lock_guard lock(m_exchange->mutex);
    if (m_exchange->state != State::Waiting) {
        return; // the client has gone, or the server is stopping
    }
    m_exchange->response = response;
    m_exchange->state = State::Answered;
    m_exchange->resume();
}

// It returns a stream even when the request is no longer waiting. That stream's first send()
// fails, so ApiServer::events does not keep it.
HttpStream HttpReply::beginStream(const HttpResponse &head) const
{
    const std::lock_guard lock(m_exchange->mutex);
    if (m_exchange->state == State::Waiting) {
        m_exchange->response = head;
        m_exchange->state = State::Streaming;
        m_exchange->resume();
    }
    return HttpStream(m_exchange);
}

HttpDaemon::HttpDaemon(const HttpLimits &limits, Screen screen, Handler handler, QObject *parent)
    : QObject(parent), m_shared(std::make_shared<Shared>())
{
    m_shared->limits = limits;
    m_shared->screen = std::move(screen);
    m_shared->handler = std::move(handler);
    // The target of the handler's queued call, so handlers run on the thread this object lives in.
    m_shared->owner = this;
}

HttpDaemon::~HttpDaemon()
{
    if (!m_daemon) {
        return;
    }
    // libmicrohttpd must not stop with a connection suspended: every waiting request and every
    // stream is woken to end, and none is suspended again from here on.
    m_shared->stopping = true;
    // The set is copied under registryMutex and each exchange is then locked on its own, so the
    // two mutexes are never held together.
    std::set<std::shared_ptr<Exchange>> exchanges;
    {
        const std::lock_guard lock(m_shared->registryMutex);
        exchanges = m_shared->exchanges;
    }
    for (const std::shared_ptr<Exchange> &exchange : exchanges) {
        const std::lock_guard lock(exchange->mutex);
        // A waiting request woken here is answered 503 by endRequest, and a stream is ended by
        // readStream.
        exchange->streamEnded = true;
        exchange->resume();
    }
    // Only after every suspended connection has been resumed.
    MHD_stop_daemon(m_daemon);
}

bool HttpDaemon::listen(const QHostAddress &address, quint16 port, QString *error)
{
    const int fd = openListener(address, port, &m_port, error);
    if (fd < 0) {
        return false;
    }
    const bool v6 = address.protocol() == QAbstractSocket::IPv6Protocol;
    // Needs an internal thread, permission to suspend, and library errors routed to logMessage.
    const unsigned flags = MHD_USE_AUTO_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME |
                           MHD_USE_ERROR_LOG | (v6 ? MHD_USE_IPv6 : 0);
    const HttpLimits &limits = m_shared->limits;
    // The port argument is 0 because the socket is already bound and is handed over with
    // MHD_OPTION_LISTEN_SOCKET.
    m_daemon = MHD_start_daemon(
        flags, 0, nullptr, nullptr, &accessHandler, m_shared.get(), MHD_OPTION_LISTEN_SOCKET,
        MHD_socket(fd), MHD_OPTION_CONNECTION_LIMIT, unsigned(limits.maxConnections),
        MHD_OPTION_PER_IP_CONNECTION_LIMIT, unsigned(limits.maxConnectionsPerAddress),
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, size_t(limits.connectionMemoryBytes),
        MHD_OPTION_CONNECTION_TIMEOUT, unsigned(limits.connectionTimeoutSeconds),
        MHD_OPTION_STRICT_FOR_CLIENT, int(1), MHD_OPTION_NOTIFY_COMPLETED, &requestCompleted,
        m_shared.get(), MHD_OPTION_EXTERNAL_LOGGER, &logMessage, nullptr, MHD_OPTION_END);
    // The daemon did not take the socket, so it is closed here.
    if (!m_daemon) {
        ::close(fd);
        *error = QStringLiteral("the HTTP server did not start");
        return false;
    }
    return true;
}
