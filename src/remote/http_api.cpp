#include "http_api.h"

#include "heater_service.h"
#include "http_daemon.h"
#include "readout_format.h"
#include "remote_json.h"
#include "remote_logging.h"
#include "web_page.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {

QByteArray errorBody(const QString &message)
{
    return compactJson(errorJson(message));
}

// One event of the stream: the state as a server-sent event.
QByteArray stateEvent(const HeaterStatus &state)
{
    return "data: " + compactJson(statusJson(state)) + "\n\n";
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

QByteArray bearerOf(const HttpRequest &request)
{
    // The scheme's name is case-insensitive; the token is not.
    const QByteArray header = request.header("Authorization").trimmed();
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
                    return s.state.rawVoltage ? QJsonValue(supplyVolts(*s.state.rawVoltage))
                                              : QJsonValue(QJsonValue::Null);
                })},
        {QStringLiteral("housing_c"), column(samples, [](const HeaterSample &s) {
             return orNull(s.state.housingTemperature);
         })}};
}

// The name of a key that a JSON object gives more than once, which QJsonDocument would take
// silently (the last one wins); the text has been parsed as an object already.
std::optional<QString> repeatedKey(const QByteArray &text)
{
    QSet<QString> seen;
    int depth = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == '"') {
            const qsizetype begin = i;
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\') {
                    ++i;
                }
            }
            qsizetype next = i + 1;
            while (next < text.size() && QChar::isSpace(uchar(text[next]))) {
                ++next;
            }
            if (depth != 1 || next >= text.size() || text[next] != ':') {
                continue; // a value, or a key of an inner object
            }
            const QString key = QJsonDocument::fromJson("[" + text.mid(begin, i + 1 - begin) + "]")
                                    .array()
                                    .first()
                                    .toString();
            if (seen.contains(key)) {
                return key;
            }
            seen.insert(key);
        }
    }
    return std::nullopt;
}

HttpResponse jsonResponse(int status, const QJsonObject &object, HttpHeaders headers = {})
{
    return HttpResponse{status, "application/json", compactJson(object), std::move(headers)};
}

HttpResponse errorResponse(int status, const QString &message, HttpHeaders headers = {})
{
    return HttpResponse{status, "application/json", errorBody(message), std::move(headers)};
}

} // namespace

// The routes of the API. What needs nothing of the heater (the page, the token, the routing)
// is decided on the parser's thread, so a client without the token never reaches the
// service's thread; the rest runs there.
class ApiServer : public QObject
{
public:
    ApiServer(HeaterService &service, QByteArray token, const HttpLimits &limits)
        : m_service(service), m_token(std::move(token)),
          m_daemon(
              limits, [this](HttpRequest &request) { return screen(request); },
              [this](const HttpRequest &request, const HttpReply &reply) {
                  (this->*kRoutes[request.route].handler)(request, reply);
              })
    {
        connect(&service, &HeaterService::polled, this, &ApiServer::broadcast);
    }

    bool listen(const QHostAddress &address, quint16 port, QString *error)
    {
        return m_daemon.listen(address, port, error);
    }
    quint16 port() const { return m_daemon.port(); }

private:
    struct Route
    {
        const char *path;
        const char *method;
        void (ApiServer::*handler)(const HttpRequest &, const HttpReply &);
    };

    std::optional<HttpResponse> screen(HttpRequest &request) const;
    HttpResponse page(const HttpRequest &request) const;

    void status(const HttpRequest &, const HttpReply &reply);
    void history(const HttpRequest &, const HttpReply &reply);
    void readSettings(const HttpRequest &request, const HttpReply &reply);
    void writeSettings(const HttpRequest &request, const HttpReply &reply);
    void start(const HttpRequest &request, const HttpReply &reply);
    void stop(const HttpRequest &request, const HttpReply &reply);
    void events(const HttpRequest &, const HttpReply &reply);

    void broadcast(const HeaterSample &sample);
    static HeaterService::Reply answerLater(const HttpReply &reply);
    static CommandOrigin originOf(const HttpRequest &request);

    static const Route kRoutes[];

    HeaterService &m_service;
    const QByteArray m_token;
    const WebPage m_page;
    std::vector<HttpStream> m_streams;
    // Last, so that it stops first: no request reaches a server half taken down.
    HttpDaemon m_daemon;
};

const ApiServer::Route ApiServer::kRoutes[] = {
    {"/api/status", "GET", &ApiServer::status},
    {"/api/history", "GET", &ApiServer::history},
    {"/api/settings", "GET", &ApiServer::readSettings},
    {"/api/settings", "PUT", &ApiServer::writeSettings},
    {"/api/start", "POST", &ApiServer::start},
    {"/api/stop", "POST", &ApiServer::stop},
    {"/api/events", "GET", &ApiServer::events},
};

std::optional<HttpResponse> ApiServer::screen(HttpRequest &request) const
{
    const QString path = QString::fromUtf8(request.path);
    if (request.path == "/") {
        if (request.method != "GET") {
            return errorResponse(405, QStringLiteral("the page takes GET"), {{"Allow", "GET"}});
        }
        return page(request);
    }
    if (!request.path.startsWith("/api/")) {
        return errorResponse(404, QStringLiteral("no such page: %1").arg(path));
    }
    // Nothing of a request without the token reaches the service, not even a wrong path.
    if (!sameToken(bearerOf(request), m_token)) {
        return errorResponse(401, QStringLiteral("a valid token is needed: Authorization: Bearer"),
                             {{"WWW-Authenticate", "Bearer"}});
    }
    QByteArrayList allowed;
    for (int i = 0; i < int(std::size(kRoutes)); ++i) {
        if (request.path != kRoutes[i].path) {
            continue;
        }
        if (request.method == kRoutes[i].method) {
            request.route = i;
            return std::nullopt;
        }
        allowed.append(kRoutes[i].method);
    }
    if (allowed.isEmpty()) {
        return errorResponse(404, QStringLiteral("no such route: %1").arg(path));
    }
    return errorResponse(
        405, QStringLiteral("%1 takes %2").arg(path, QString::fromLatin1(allowed.join(", "))),
        {{"Allow", allowed.join(", ")}});
}

HttpResponse ApiServer::page(const HttpRequest &request) const
{
    const std::optional<QByteArray> fromQuery = request.queryValue("token");
    if (!sameToken(fromQuery ? *fromQuery : bearerOf(request), m_token)) {
        return HttpResponse{401,
                            "text/plain; charset=utf-8",
                            "Open this page with the token: http://HOST:PORT/?token=TOKEN, where "
                            "TOKEN is the text in the token file of calvento-cli serve.\n",
                            {{"WWW-Authenticate", "Bearer"}, {"Referrer-Policy", "no-referrer"}}};
    }
    return HttpResponse{200,
                        "text/html; charset=utf-8",
                        m_page.html(),
                        {{"Content-Security-Policy", m_page.contentSecurityPolicy()},
                         {"Referrer-Policy", "no-referrer"},
                         {"X-Frame-Options", "DENY"}}};
}

void ApiServer::status(const HttpRequest &, const HttpReply &reply)
{
    reply.respond(jsonResponse(200, statusJson(m_service.state())));
}

void ApiServer::history(const HttpRequest &, const HttpReply &reply)
{
    reply.respond(jsonResponse(200, historyJson(m_service.history())));
}

void ApiServer::readSettings(const HttpRequest &request, const HttpReply &reply)
{
    m_service.readSettings(originOf(request), answerLater(reply));
}

void ApiServer::writeSettings(const HttpRequest &request, const HttpReply &reply)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        reply.respond(errorResponse(400, QStringLiteral("malformed JSON at byte %1: %2")
                                             .arg(parseError.offset)
                                             .arg(parseError.errorString())));
        return;
    }
    if (!document.isObject()) {
        reply.respond(errorResponse(400, QStringLiteral("the settings must be a JSON object")));
        return;
    }
    // The same rule as a settings file's: a setting given twice is refused, not the last taken.
    if (const std::optional<QString> repeated = repeatedKey(request.body)) {
        reply.respond(errorResponse(400, QStringLiteral("%1 is given twice").arg(*repeated)));
        return;
    }
    auto parsed = settingsFromJson(document.object());
    if (const auto *refused = std::get_if<HeaterSettingsFile::Error>(&parsed)) {
        reply.respond(errorResponse(400, refused->message));
        return;
    }
    m_service.writeSettings(std::get<HeaterSettingsFile>(parsed), originOf(request),
                            answerLater(reply));
}

void ApiServer::start(const HttpRequest &request, const HttpReply &reply)
{
    m_service.start(originOf(request), answerLater(reply));
}

void ApiServer::stop(const HttpRequest &request, const HttpReply &reply)
{
    m_service.stop(originOf(request), answerLater(reply));
}

// Server-sent events, one "data:" line of the state per poll. The state as it is now goes
// first, so a page has something to show at once.
void ApiServer::events(const HttpRequest &, const HttpReply &reply)
{
    const HttpStream stream = reply.beginStream(HttpResponse{200, "text/event-stream", {}, {}});
    if (stream.send(stateEvent(m_service.state()))) {
        m_streams.push_back(stream);
    }
}

void ApiServer::broadcast(const HeaterSample &sample)
{
    if (m_streams.empty()) {
        return;
    }
    const QByteArray event = stateEvent(sample.state);
    std::erase_if(m_streams, [&](const HttpStream &stream) { return !stream.send(event); });
}

HeaterService::Reply ApiServer::answerLater(const HttpReply &reply)
{
    return [reply](const CommandResult &result) {
        QJsonObject object = resultJson(result);
        const int status = statusOf(result.outcome);
        if (status != 200) {
            object.insert(QStringLiteral("error"), result.message);
        }
        // Nothing happens when the client has gone; the command was done all the same.
        reply.respond(jsonResponse(status, object));
    };
}

CommandOrigin ApiServer::originOf(const HttpRequest &request)
{
    return CommandOrigin{QStringLiteral("http"), request.peer.toString()};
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
    m_server = std::make_unique<ApiServer>(m_service, m_token, m_limits);
    if (!m_server->listen(address, port, error)) {
        m_server.reset();
        return false;
    }
    return true;
}

quint16 HttpApi::serverPort() const
{
    return m_server ? m_server->port() : 0;
}
