#include "http_api.h"

#include "guarded_tcp_server.h"
#include "heater_service.h"
#include "readout_format.h"
#include "remote_json.h"
#include "remote_logging.h"
#include "web_page.h"

#include <QAbstractHttpServer>
#include <QCryptographicHash>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpSocket>
#include <QUrlQuery>

namespace {

using Method = QHttpServerRequest::Method;

QByteArray errorJson(const QString &message)
{
    return CompactJson(ErrorJson(message));
}

// One event of the stream: the state as a server-sent event.
QByteArray stateEvent(const HeaterReadings &state)
{
    return "data: " + CompactJson(StateJson(state)) + "\n\n";
}

// A command's outcome as an HTTP status: the request itself was fine in every case, so the
// refusals are the heater's or the server's (5xx) or a conflict with the heater's state (409).
int statusOf(CommandOutcome outcome)
{
    switch (outcome) {
    case CommandOutcome::Done:
    case CommandOutcome::Repeated:
        return 200;
    case CommandOutcome::NotStopped:
        return 409;
    case CommandOutcome::Mismatch:
        return 502;
    case CommandOutcome::NoAnswer:
        return 504;
    case CommandOutcome::NoLink:
    case CommandOutcome::Busy:
        return 503;
    }
    return 500;
}

QByteArray methodName(Method method)
{
    switch (method) {
    case Method::Get:
        return "GET";
    case Method::Put:
        return "PUT";
    case Method::Post:
        return "POST";
    default:
        return QByteArray();
    }
}

// Both sides are hashed first, so the comparison takes the same time whatever the token
// given and wherever it differs.
bool sameToken(const QByteArray &given, const QByteArray &token)
{
    const QByteArray a = QCryptographicHash::hash(given, QCryptographicHash::Sha256);
    const QByteArray b = QCryptographicHash::hash(token, QCryptographicHash::Sha256);
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

QByteArray bearerOf(const QHttpServerRequest &request)
{
    // The scheme's name is case-insensitive; the token is not.
    const QByteArray header = request.value("Authorization").trimmed();
    static const QByteArray prefix = "bearer ";
    if (header.left(prefix.size()).toLower() != prefix) {
        return QByteArray();
    }
    return header.mid(prefix.size()).trimmed();
}

QJsonArray column(const std::deque<HeaterSample> &samples,
                  const std::function<QJsonValue(const HeaterSample &)> &value)
{
    QJsonArray array;
    for (const HeaterSample &sample : samples) {
        array.append(value(sample));
    }
    return array;
}

QJsonValue orNull(const std::optional<std::uint8_t> &value)
{
    return value ? QJsonValue(int(*value)) : QJsonValue(QJsonValue::Null);
}

// The hour of polls in columns, one entry per poll, oldest first; the page draws its chart
// from it.
QJsonObject historyJson(const std::deque<HeaterSample> &samples)
{
    return QJsonObject{
        {QStringLiteral("time_ms"),
         column(samples, [](const HeaterSample &s) { return double(s.time.toMSecsSinceEpoch()); })},
        {QStringLiteral("linked"),
         column(samples, [](const HeaterSample &s) { return s.state.linked; })},
        {QStringLiteral("mode"),
         column(samples, [](const HeaterSample &s) { return orNull(s.state.mode); })},
        {QStringLiteral("voltage_v"),
         column(samples,
                [](const HeaterSample &s) {
                    return s.state.rawVoltage ? QJsonValue(SupplyVolts(*s.state.rawVoltage))
                                              : QJsonValue(QJsonValue::Null);
                })},
        {QStringLiteral("housing_c"), column(samples, [](const HeaterSample &s) {
             return orNull(s.state.housingTemperature);
         })}};
}

} // namespace

// Qt HTTP Server parses the requests; every answer is written here through the connection's
// watch, with the same headers on all of them.
class ApiServer : public QAbstractHttpServer
{
public:
    ApiServer(HeaterService &service, QByteArray token)
        : m_service(service), m_token(std::move(token))
    {
        connect(&service, &HeaterService::polled, this, &ApiServer::broadcast);
    }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &, QTcpSocket *) override {}

private:
    struct Route
    {
        const char *path;
        Method method;
        void (ApiServer::*handler)(const QHttpServerRequest &, HttpConnection &);
    };

    void servePage(const QHttpServerRequest &request, HttpConnection &connection);
    void status(const QHttpServerRequest &, HttpConnection &connection);
    void history(const QHttpServerRequest &, HttpConnection &connection);
    void readSettings(const QHttpServerRequest &request, HttpConnection &connection);
    void writeSettings(const QHttpServerRequest &request, HttpConnection &connection);
    void start(const QHttpServerRequest &request, HttpConnection &connection);
    void stop(const QHttpServerRequest &request, HttpConnection &connection);
    void events(const QHttpServerRequest &, HttpConnection &connection);

    void broadcast(const HeaterSample &sample);
    HeaterService::Reply answerLater(HttpConnection &connection);
    static CommandOrigin originOf(const QHttpServerRequest &request);
    static void json(HttpConnection &connection, int status, const QJsonObject &object);
    static void error(HttpConnection &connection, int status, const QString &message,
                      const HttpConnection::Headers &headers = {});

    static const Route kRoutes[];

    HeaterService &m_service;
    QByteArray m_token;
    WebPage m_page;
    std::vector<QPointer<HttpConnection>> m_streams;
};

const ApiServer::Route ApiServer::kRoutes[] = {
    {"/api/status", Method::Get, &ApiServer::status},
    {"/api/history", Method::Get, &ApiServer::history},
    {"/api/settings", Method::Get, &ApiServer::readSettings},
    {"/api/settings", Method::Put, &ApiServer::writeSettings},
    {"/api/start", Method::Post, &ApiServer::start},
    {"/api/stop", Method::Post, &ApiServer::stop},
    {"/api/events", Method::Get, &ApiServer::events},
};

bool ApiServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    HttpConnection *connection = HttpConnection::of(socket);
    if (!connection) {
        socket->abort();
        return true;
    }
    if (connection->awaiting()) {
        // A second request before the first was answered: answers would cross, so the
        // connection ends (browsers never send so).
        connection->respond(400, "application/json",
                            errorJson(QStringLiteral("one request at a time per connection")), {},
                            true);
        return true;
    }
    const QString path = request.url().path();
    if (path == QLatin1String("/")) {
        if (request.method() != Method::Get) {
            error(*connection, 405, QStringLiteral("the page takes GET"), {{"Allow", "GET"}});
            return true;
        }
        servePage(request, *connection);
        return true;
    }
    if (!path.startsWith(QLatin1String("/api/"))) {
        error(*connection, 404, QStringLiteral("no such page: %1").arg(path));
        return true;
    }
    // Nothing of a request without the token reaches the service, not even a wrong path.
    if (!sameToken(bearerOf(request), m_token)) {
        error(*connection, 401, QStringLiteral("a valid token is needed: Authorization: Bearer"),
              {{"WWW-Authenticate", "Bearer"}});
        return true;
    }
    QByteArrayList allowed;
    for (const Route &route : kRoutes) {
        if (path != QLatin1String(route.path)) {
            continue;
        }
        if (request.method() == route.method) {
            (this->*route.handler)(request, *connection);
            return true;
        }
        allowed.append(methodName(route.method));
    }
    if (allowed.isEmpty()) {
        error(*connection, 404, QStringLiteral("no such route: %1").arg(path));
    } else {
        error(*connection, 405,
              QStringLiteral("%1 takes %2").arg(path, QString::fromLatin1(allowed.join(", "))),
              {{"Allow", allowed.join(", ")}});
    }
    return true;
}

void ApiServer::servePage(const QHttpServerRequest &request, HttpConnection &connection)
{
    const QByteArray given = request.query().hasQueryItem(QStringLiteral("token"))
                                 ? request.query().queryItemValue(QStringLiteral("token")).toUtf8()
                                 : bearerOf(request);
    if (!sameToken(given, m_token)) {
        connection.respond(401, "text/plain; charset=utf-8",
                           "Open this page with the token: http://HOST:PORT/?token=TOKEN, where "
                           "TOKEN is the text in the token file of calvento-cli serve.\n",
                           {{"WWW-Authenticate", "Bearer"}, {"Referrer-Policy", "no-referrer"}});
        return;
    }
    connection.respond(200, "text/html; charset=utf-8", m_page.html(),
                       {{"Content-Security-Policy", m_page.contentSecurityPolicy()},
                        {"Referrer-Policy", "no-referrer"},
                        {"X-Frame-Options", "DENY"}});
}

void ApiServer::status(const QHttpServerRequest &, HttpConnection &connection)
{
    json(connection, 200, StateJson(m_service.state()));
}

void ApiServer::history(const QHttpServerRequest &, HttpConnection &connection)
{
    json(connection, 200, historyJson(m_service.history()));
}

void ApiServer::readSettings(const QHttpServerRequest &request, HttpConnection &connection)
{
    m_service.readSettings(originOf(request), answerLater(connection));
}

void ApiServer::writeSettings(const QHttpServerRequest &request, HttpConnection &connection)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(request.body(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        error(connection, 400,
              QStringLiteral("malformed JSON at byte %1: %2")
                  .arg(parseError.offset)
                  .arg(parseError.errorString()));
        return;
    }
    if (!document.isObject()) {
        error(connection, 400, QStringLiteral("the settings must be a JSON object"));
        return;
    }
    auto parsed = SettingsFromJson(document.object());
    if (const auto *refused = std::get_if<HeaterSettingsFile::Error>(&parsed)) {
        error(connection, 400, refused->message);
        return;
    }
    m_service.writeSettings(std::get<HeaterSettingsFile>(parsed), originOf(request),
                            answerLater(connection));
}

void ApiServer::start(const QHttpServerRequest &request, HttpConnection &connection)
{
    m_service.start(originOf(request), answerLater(connection));
}

void ApiServer::stop(const QHttpServerRequest &request, HttpConnection &connection)
{
    m_service.stop(originOf(request), answerLater(connection));
}

// Server-sent events, one "data:" line of the state per poll. The state as it is now goes
// first, so a page has something to show at once.
void ApiServer::events(const QHttpServerRequest &, HttpConnection &connection)
{
    connection.beginStream("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n"
                           "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n"
                           "Connection: keep-alive\r\n\r\n");
    connection.sendEvent(stateEvent(m_service.state()));
    m_streams.emplace_back(&connection);
}

void ApiServer::broadcast(const HeaterSample &sample)
{
    std::erase_if(m_streams, [](const QPointer<HttpConnection> &c) { return c.isNull(); });
    if (m_streams.empty()) {
        return;
    }
    const QByteArray event = stateEvent(sample.state);
    for (const QPointer<HttpConnection> &stream : m_streams) {
        stream->sendEvent(event);
    }
}

HeaterService::Reply ApiServer::answerLater(HttpConnection &connection)
{
    connection.setAwaiting(true);
    return [target = QPointer<HttpConnection>(&connection)](const CommandResult &result) {
        if (!target) {
            return; // the client has gone; the command was done all the same
        }
        QJsonObject object = ResultJson(result);
        const int status = statusOf(result.outcome);
        if (status != 200) {
            object.insert(QStringLiteral("error"), result.message);
        }
        json(*target, status, object);
    };
}

CommandOrigin ApiServer::originOf(const QHttpServerRequest &request)
{
    return CommandOrigin{QStringLiteral("http"), request.remoteAddress().toString()};
}

void ApiServer::json(HttpConnection &connection, int status, const QJsonObject &object)
{
    connection.respond(status, "application/json", CompactJson(object));
}

void ApiServer::error(HttpConnection &connection, int status, const QString &message,
                      const HttpConnection::Headers &headers)
{
    connection.respond(status, "application/json", errorJson(message), headers);
}

HttpApi::HttpApi(HeaterService &service, QByteArray token, QObject *parent)
    : QObject(parent), m_service(service), m_token(std::move(token))
{
}

HttpApi::~HttpApi() = default;

void HttpApi::setLimits(const HttpLimits &limits)
{
    m_limits = limits;
}

bool HttpApi::listen(const QHostAddress &address, quint16 port, QString *error)
{
    m_server = std::make_unique<ApiServer>(m_service, m_token);
    auto *tcp = new GuardedTcpServer(m_limits, m_server.get());
    tcp->setParser(m_server.get());
    if (!tcp->listen(address, port)) {
        *error = tcp->errorString();
        m_server.reset();
        return false;
    }
    m_server->bind(tcp);
    return true;
}

quint16 HttpApi::serverPort() const
{
    if (!m_server || m_server->servers().isEmpty()) {
        return 0;
    }
    return m_server->servers().constFirst()->serverPort();
}
