/*
 * Drives the HTTP API of a serve process held by m_world, started once in initTestCase and shared
 * by every slot. Slots therefore run in order and lean on one another:
 * settingsAnswerCarriesTheSettings reads what the write row stored, and lineDrop comes last
 * because it breaks the link. Each check marks the heater's received-frame count, makes a request
 * through m_world.call or httpExchange, and compares what arrived after the mark with the poll's
 * frames filtered out. Refusals are checked by status and headers, then by verifyNothingSentSince.
 * tokenNeverLost runs separate processes against a heater of its own.
 */
#include "heater_requests.h"
#include "serve_world.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTest>

// calvento-cli serve as a real process: every route against the virtual heater, and the
// requests that must never reach it. One server runs for the whole test, as it would beside a
// heater; the line drop comes last.
namespace {

// The poll's own commands; everything else the heater receives was asked for from outside.
bool isPoll(int command)
{
    // The three frame numbers treated as the poll's own; every other frame counts as asked for
    // from outside.
    return command == 50 || command == 59 || command == 60;
}

// Parallel lists: arguments[i] belongs to commands[i].
struct Sent
{
    QList<int> commands;
    QList<int> arguments;
};

} // namespace

class TestHttpApi : public QObject
{
    Q_OBJECT

    ServeWorld m_world;

    // The number of frames the heater has received so far, used as the start point for sentSince.
    qsizetype mark() const { return m_world.heater->receivedCommands().size(); }

    // What the heater received since mark, the poll's commands left out.
    Sent sentSince(qsizetype from) const
    {
        const QList<int> commands = m_world.heater->receivedCommands();
        // Looked up by the same index as the command; where this list is shorter, -1 is recorded
        // so the mismatch shows in the comparison.
        const QList<int> arguments = requestArguments(*m_world.heater);
        Sent sent;
        for (qsizetype i = from; i < commands.size(); ++i) {
            if (!isPoll(commands[i])) {
                sent.commands.append(commands[i]);
                sent.arguments.append(i < arguments.size() ? arguments[i] : -1);
            }
        }
        return sent;
    }

    // A refused request must leave nothing queued: the poll goes on and nothing else follows.
    void verifyNothingSentSince(qsizetype from)
    {
        const qsizetype polls = mark();
        // Waiting for at least one more frame gives the server a poll tick in which anything the
        // refused request had queued would also go out.
        QVERIFY(QTest::qWaitFor([&] { return mark() > polls; }, 5000));
        QCOMPARE(sentSince(from).commands, QList<int>{});
    }

    QByteArray request(const QByteArray &method, const QByteArray &path,
                       const QByteArray &body = QByteArray(),
                       const QByteArray &headers = QByteArray()) const
    {
        // Raw request text carrying the world's token; the callers add method, path, body and
        // extra headers.
        return httpRequestText(method, path, m_world.token, body, headers);
    }

private slots:
    void initTestCase()
    {
        // Runs once before every other slot and data function, so the server, the token and the
        // link are in place for all of them.
        QVERIFY(m_world.start());
        QVERIFY(m_world.waitLinked(true));
    }

    void status()
    {
        const HttpAnswer answer = m_world.call("GET", "/api/status");
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(answer.header("Cache-Control"), QByteArray("no-store"));
        // No CORS header, so the answer grants no cross-origin reading.
        QVERIFY(answer.header("Access-Control-Allow-Origin").isEmpty());
        const QJsonObject state = answer.json();
        QCOMPARE(state.value("port_open").toBool(), true);
        QCOMPARE(state.value("linked").toBool(), true);
        QCOMPARE(state.value("mode").toInt(-1), 0);
        QCOMPARE(state.value("mode_name").toString(), QStringLiteral("СТОП"));
        QCOMPARE(state.value("voltage_v").toDouble(), 13.35);
        QCOMPARE(state.value("housing_c").toInt(), 25);
        // Which heater: the device opened, its name; the mode by its stable key.
        QCOMPARE(state.value("mode_key").toString(), QStringLiteral("stopped"));
        QCOMPARE(state.value("heater")["device"].toString(), m_world.heater->devicePath());
        // The canonical device path without its first five characters, slashes turned into
        // underscores; for /dev/pts/3 the node must end in pts_3.
        QVERIFY(state.value("heater")["node"].toString().endsWith(
            QFileInfo(m_world.heater->devicePath())
                .canonicalFilePath()
                .mid(5)
                .replace(u'/', u'_')));
        QVERIFY(state.value("port_problem").isNull());
        const QDateTime lastReading =
            QDateTime::fromString(state.value("last_reading").toString(), Qt::ISODateWithMs);
        // A last reading under five seconds old shows the poll is current.
        QVERIFY(lastReading.isValid() && lastReading.secsTo(QDateTime::currentDateTime()) < 5);
    }

    // Each command route: its status, its outcome and exactly the frames it put on the wire.
    // The rows run in this order against one heater; a start repeated at once is answered
    // from the state.
    void commands_data()
    {
        // Set on the virtual heater before the request; -1 leaves the mode the previous row left.
        QTest::addColumn<int>("heaterMode"); // -1: as the row before left it
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QList<int>>("commands");
        QTest::addColumn<QList<int>>("arguments");

        QTest::newRow("start while burning: refused")
            << 3 << QByteArray("POST") << QByteArray("/api/start") << QByteArray() << 409
            << "not_stopped" << QList<int>{} << QList<int>{};
        QTest::newRow("stop") << 3 << QByteArray("POST") << QByteArray("/api/stop") << QByteArray()
                              << 200 << "done" << QList<int>{49} << QList<int>{0};
        QTest::newRow("start") << 0 << QByteArray("POST") << QByteArray("/api/start")
                               << QByteArray() << 200 << "done" << QList<int>{48} << QList<int>{0};
        QTest::newRow("start again at once: not sent")
            << -1 << QByteArray("POST") << QByteArray("/api/start") << QByteArray() << 200
            << "repeated" << QList<int>{} << QList<int>{};
        QTest::newRow("settings read")
            << 0 << QByteArray("GET") << QByteArray("/api/settings") << QByteArray() << 200
            << "done" << kSettingsRead << QList<int>(9, 0);
        // The write's frames come first, then a whole settings read of the values back.
        QTest::newRow("settings write, stored and read back")
            << 0 << QByteArray("PUT") << QByteArray("/api/settings")
            << QByteArray(R"({"fuel_ignition": 40, "cabin_fan": "above50"})") << 200 << "done"
            << (QList<int>{64, 61, 75} + kSettingsRead)
            << (QList<int>{40, 255, 0} + QList<int>(9, 0));
    }

    void commands()
    {
        QFETCH(int, heaterMode);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, outcome);
        QFETCH(QList<int>, commands);
        QFETCH(QList<int>, arguments);

        // Only the mode is changed; the rest of the heater state stays as earlier rows left it.
        if (heaterMode >= 0) {
            auto state = m_world.heater->state();
            state.mode = std::uint8_t(heaterMode);
            m_world.heater->setState(state);
        }
        const qsizetype from = mark();
        const HttpAnswer answer = m_world.call(method, path, body);
        QCOMPARE(answer.status, status);
        const QJsonObject result = answer.json();
        QCOMPARE(result.value("outcome").toString(), outcome);
        QVERIFY(result.value("state").isObject());
        // An error field is present exactly when the status is not 200, as in the refused first
        // row.
        QCOMPARE(result.contains("error"), status != 200);
        const Sent sent = sentSince(from);
        QCOMPARE(sent.commands, commands);
        QCOMPARE(sent.arguments, arguments);
        // Every command from outside is logged with its origin.
        QVERIFY(QTest::qWaitFor([&] { return m_world.log().contains("from http 127.0.0.1"); }));
    }

    void settingsAnswerCarriesTheSettings()
    {
        const HttpAnswer answer = m_world.call("GET", "/api/settings");
        QCOMPARE(answer.status, 200);
        const QJsonObject settings = answer.json().value("settings").toObject();
        QCOMPARE(settings.value("fuel_ignition").toInt(), 40); // as the write row stored it
        QCOMPARE(settings.value("cabin_fan").toString(), QStringLiteral("above50"));
        // Exactly eight keys, with nothing beyond the settings.
        QCOMPARE(settings.size(), 8);
    }

    void history()
    {
        HttpAnswer answer;
        QJsonArray times;
        // A poll a second; a few of them make a history.
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Asked repeatedly because samples accrue one per poll; the loop stops once three
                // times are in.
                answer = m_world.call("GET", "/api/history");
                times = answer.json().value("time_ms").toArray();
                return times.size() >= 3;
            },
            10000));
        QCOMPARE(answer.status, 200);
        const QJsonObject hour = answer.json();
        for (const char *column : {"linked", "mode", "voltage_v", "housing_c"}) {
            // Each column is as long as the time column, one value per sample.
            QCOMPARE(hour.value(column).toArray().size(), times.size());
        }
        for (qsizetype i = 1; i < times.size(); ++i) {
            QVERIFY(times[i].toDouble() >= times[i - 1].toDouble());
        }
        // The newest sample shows the live link and the same voltage as the status route.
        QCOMPARE(hour.value("linked").toArray().last().toBool(), true);
        QCOMPARE(hour.value("voltage_v").toArray().last().toDouble(), 13.35);
    }

    // One event at once, then one per poll, on a connection that stays open.
    void eventStream()
    {
        // A raw socket is used because the stream never ends, which a request-and-close exchange
        // would wait on forever.
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), m_world.port);
        QVERIFY(socket.waitForConnected(5000));
        socket.write(request("GET", "/api/events"));
        QByteArray received;
        // 2.6 seconds: the immediate event plus a little over two poll ticks, enough for the three
        // events expected.
        QDeadlineTimer deadline(2600);
        while (!deadline.hasExpired()) {
            socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
            received += socket.readAll();
        }
        QVERIFY(received.startsWith("HTTP/1.1 200 OK\r\n"));
        QVERIFY(received.contains("\r\nContent-Type: text/event-stream\r\n"));
        // The server keeps the stream open after sending events.
        QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
        // The event records start after the blank line that ends the head.
        const QByteArray events = received.mid(received.indexOf("\r\n\r\n") + 4);
        const QList<QByteArray> records = events.split('\n');
        int parsed = 0;
        for (const QByteArray &record : records) {
            // Only data lines carry a JSON record; other lines are ignored.
            if (record.startsWith("data: ")) {
                QVERIFY(QJsonDocument::fromJson(record.mid(6)).object().contains("linked"));
                ++parsed;
            }
        }
        QVERIFY2(parsed >= 3, events.constData());
    }

    void page()
    {
        // The page takes its token in the query, unlike the API routes, where a token in the query
        // is refused.
        const HttpAnswer answer =
            httpExchange(m_world.port, httpRequestText("GET", "/?token=" + m_world.token, {}));
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.header("Content-Type"), QByteArray("text/html; charset=utf-8"));
        const QByteArray policy = answer.header("Content-Security-Policy");
        QVERIFY(policy.contains("default-src 'none'"));
        QVERIFY(policy.contains("script-src 'sha256-"));
        // No 'unsafe' keyword of any kind in the policy.
        QVERIFY(!policy.contains("unsafe"));
        QCOMPARE(answer.header("Referrer-Policy"), QByteArray("no-referrer"));
        QCOMPARE(answer.header("X-Content-Type-Options"), QByteArray("nosniff"));
        // The page sets no cookie.
        QVERIFY(answer.header("Set-Cookie").isEmpty());
        QVERIFY(answer.body.contains("СТАРТ"));
    }

    // Without the right token nothing reaches the heater, whatever the request.
    void unauthorized_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("contentType");

        // %TOKEN% is replaced with the real token at run time, so some rows send the right token
        // in the wrong form.
        const QByteArray json = "application/json";
        const QByteArray start = "POST /api/start HTTP/1.1\r\nHost: x\r\nConnection: close\r\n";
        QTest::newRow("start, no token") << start + "\r\n" << json;
        QTest::newRow("start, wrong token")
            << start + "Authorization: Bearer 0123456789abcdef\r\n\r\n"
            << json;
        QTest::newRow("start, empty token") << start + "Authorization: Bearer \r\n\r\n" << json;
        QTest::newRow("start, token as Basic") << start + "Authorization: Basic %TOKEN%\r\n\r\n"
                                               << json;
        QTest::newRow("start, token with more after it")
            << start + "Authorization: Bearer %TOKEN%x\r\n\r\n"
            << json;
        QTest::newRow("start, token in the query")
            << QByteArray("POST /api/start?token=%TOKEN% HTTP/1.1\r\nHost: x\r\nConnection: "
                          "close\r\n\r\n")
            << json;
        QTest::newRow("settings write, wrong token")
            << QByteArray("PUT /api/settings HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                          "Authorization: Bearer nope\r\nContent-Length: 20\r\n\r\n"
                          "{\"fuel_ignition\":40}")
            << json;
        QTest::newRow("events, no token")
            << QByteArray("GET /api/events HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
            << json;
        // Page requests are refused in plain text, API requests in JSON.
        QTest::newRow("page, no token")
            << QByteArray("GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
            << QByteArray("text/plain; charset=utf-8");
        QTest::newRow("page, wrong token")
            << QByteArray("GET /?token=abc HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
            << QByteArray("text/plain; charset=utf-8");
    }

    void unauthorized()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, contentType);

        const qsizetype from = mark();
        const HttpAnswer answer =
            httpExchange(m_world.port, QByteArray(request).replace("%TOKEN%", m_world.token));
        QCOMPARE(answer.status, 401);
        QCOMPARE(answer.header("WWW-Authenticate"), QByteArray("Bearer"));
        QCOMPARE(answer.header("Content-Type"), contentType);
        // The refusal never echoes the token back.
        QVERIFY(!answer.body.contains(m_world.token));
        verifyNothingSentSince(from);
    }

    // Requests with the token that are wrong in themselves: a clear answer, nothing sent.
    void badRequests_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("allow");
        QTest::addColumn<QString>("error");

        // Data functions run after initTestCase, so m_world.token is already set when this lambda
        // builds the request.
        const auto put = [this](const QByteArray &body) {
            return request("PUT", "/api/settings", body);
        };
        QTest::newRow("malformed JSON")
            << put("{\"fuel_ignition\": 40") << 400 << QByteArray() << "malformed JSON";
        QTest::newRow("not an object") << put("[40]") << 400 << QByteArray() << "JSON object";
        QTest::newRow("empty object") << put("{}") << 400 << QByteArray() << "no setting";
        QTest::newRow("unknown field") << put(R"({"fuel_ignition": 40, "glow": 1})") << 400
                                       << QByteArray() << "unknown setting \"glow\"";
        QTest::newRow("below range")
            << put(R"({"fuel_ignition": 9})") << 400 << QByteArray() << "out of its range 10..100";
        QTest::newRow("above range")
            << put(R"({"turbine_burn2": 11})") << 400 << QByteArray() << "out of its range 0..10";
        QTest::newRow("number as text")
            << put(R"({"run_time": "30"})") << 400 << QByteArray() << "whole number";
        QTest::newRow("a setting given twice")
            << put(R"({"run_time": 30, "fuel_ignition": 40, "run_time": 99})") << 400
            << QByteArray() << "run_time is given twice";
        QTest::newRow("fraction") << put(R"({"run_time": 30.5})") << 400 << QByteArray()
                                  << "whole number";
        QTest::newRow("fan mode unknown")
            << put(R"({"cabin_fan": "sometimes"})") << 400 << QByteArray() << "cabin_fan";
        QTest::newRow("one bad field among good ones")
            << put(R"({"fuel_ignition": 40, "run_time": 100})") << 400 << QByteArray()
            << "run_time";
        // A body of over 20000 bytes, for the size limit to refuse.
        const QByteArray large = "{\"fuel_ignition\": 40" + QByteArray(20000, ' ') + "}";
        QTest::newRow("body too large") << put(large) << 413 << QByteArray() << "larger than";
        // The same request with bare line feeds in the head must still be measured and refused.
        QTest::newRow("body too large, head with bare line feeds")
            << QByteArray(put(large)).replace("\r\n", "\n") << 413 << QByteArray() << "larger than";
        // The chunk size 14 is hex for 20, the length of {"fuel_ignition":40}; the server wants
        // Content-Length and refuses chunked bodies with 411.
        QTest::newRow("chunked body")
            << request("PUT", "/api/settings", QByteArray(), "Transfer-Encoding: chunked\r\n") +
                   "14\r\n{\"fuel_ignition\":40}\r\n0\r\n\r\n"
            << 411 << QByteArray() << "Content-Length";
        // Refused by the parser itself, with a short page of its own.
        QTest::newRow("head too large") << request("GET", "/api/status", QByteArray(),
                                                   "X-Padding: " + QByteArray(9000, 'x') + "\r\n")
                                        << 431 << QByteArray() << QString();
        QTest::newRow("wrong method on start")
            << request("GET", "/api/start") << 405 << QByteArray("POST") << "takes POST";
        QTest::newRow("wrong method on settings")
            << request("POST", "/api/settings", "{\"run_time\": 30}") << 405
            << QByteArray("GET, PUT") << "takes GET, PUT";
        QTest::newRow("delete") << request("DELETE", "/api/status") << 405 << QByteArray("GET")
                                << "takes GET";
        QTest::newRow("unknown API path")
            << request("POST", "/api/glow") << 404 << QByteArray() << "no such route";
        QTest::newRow("unknown page")
            << request("GET", "/admin") << 404 << QByteArray() << "no such page";
    }

    void badRequests()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        QFETCH(QByteArray, allow);
        QFETCH(QString, error);

        const qsizetype from = mark();
        const HttpAnswer answer = httpExchange(m_world.port, request);
        QCOMPARE(answer.status, status);
        // Rows with an empty allow expect no Allow header at all.
        QCOMPARE(answer.header("Allow"), allow);
        const QString message = answer.json().value("error").toString();
        // The head-too-large row's error is empty, and any message contains the empty string, so
        // only its status is checked.
        QVERIFY2(message.contains(error), qPrintable(message));
        verifyNothingSentSince(from);
    }

    // A client that sends half a request and stalls is closed; meanwhile the poll and other
    // clients go on, and the half request never reaches the heater.
    void slowClientIsClosed()
    {
        const qsizetype from = mark();
        QTcpSocket slow;
        slow.connectToHost(QStringLiteral("127.0.0.1"), m_world.port);
        QVERIFY(slow.waitForConnected(5000));
        // chopped(8) drops the last eight bytes of the body, so fewer bytes arrive than
        // Content-Length promised.
        slow.write(request("PUT", "/api/settings", R"({"fuel_ignition": 40})").chopped(8));
        QVERIFY(slow.waitForBytesWritten(5000));
        QElapsedTimer stalled;
        stalled.start();

        // Other clients are still served while the slow one holds its connection.
        QCOMPARE(m_world.call("GET", "/api/status").status, 200);
        const qsizetype polls = mark();
        // Still open after five seconds, closed within the next fifteen, and at least eight
        // seconds after the stall began.
        QVERIFY(!slow.waitForDisconnected(5000));
        QVERIFY(slow.waitForDisconnected(15000));
        QVERIFY2(stalled.elapsed() >= 8000, "closed before its time");
        // At least three more frames arrived meanwhile: the poll went on.
        QVERIFY(mark() >= polls + 3); // a poll a second went on meanwhile
        QCOMPARE(sentSince(from).commands, QList<int>{});
    }

    // One address gets at most its share of the connections, so it cannot keep others out;
    // beyond the total the server takes no more, until some close. A connection turned away is
    // closed without an answer.
    void connectionLimits()
    {
        const auto connect = [this](const QString &from) {
            auto socket = std::make_unique<QTcpSocket>();
            // Binding picks the loopback source address, so one machine can act as several
            // clients.
            socket->bind(QHostAddress(from));
            socket->connectToHost(QStringLiteral("127.0.0.1"), m_world.port);
            return socket;
        };
        // Answered at all: a request, and whatever came before the server closed.
        const auto answered = [this](QTcpSocket &socket) {
            if (!socket.waitForConnected(5000)) {
                return 0;
            }
            socket.write(httpRequestText("GET", "/api/status", m_world.token));
            QByteArray received;
            while (socket.waitForReadyRead(3000)) {
                received += socket.readAll();
            }
            // The three status digits follow "HTTP/1.1 "; 0 means no answer came before the server
            // closed.
            return received.startsWith("HTTP/1.1 ") ? received.mid(9, 3).toInt() : 0;
        };
        std::vector<std::unique_ptr<QTcpSocket>> held;
        for (int i = 0; i < 8; ++i) {
            held.push_back(connect(QStringLiteral("127.0.0.1")));
            QVERIFY(held.back()->waitForConnected(5000));
        }
        QTest::qWait(200);
        QCOMPARE(answered(*connect(QStringLiteral("127.0.0.1"))), 0);
        QCOMPARE(answered(*connect(QStringLiteral("127.0.0.2"))), 200);
        // Twenty-four more from three other addresses make 32 held, and then a fifth address is
        // turned away as well.
        for (const char *from : {"127.0.0.2", "127.0.0.3", "127.0.0.4"}) {
            for (int i = 0; i < 8; ++i) {
                held.push_back(connect(QString::fromLatin1(from)));
                QVERIFY(held.back()->waitForConnected(5000));
            }
        }
        QTest::qWait(200);
        QCOMPARE(answered(*connect(QStringLiteral("127.0.0.5"))), 0);
        // Clearing the list closes every held socket; the server notices asynchronously, hence the
        // wait.
        held.clear();
        QVERIFY(QTest::qWaitFor(
            [&] { return answered(*connect(QStringLiteral("127.0.0.5"))) == 200; }, 5000));
    }

    // Every byte of the token's hash counts: a wrong token whose hash ends in the same byte as
    // the right one's is refused like any other.
    void wrongTokenSharingTheHashsLastByte()
    {
        const auto lastByte = [](const QByteArray &token) {
            return QCryptographicHash::hash(token, QCryptographicHash::Sha256).back();
        };
        QByteArray wrong;
        // Random 16-hex-digit candidates, zero-padded; one in 256 shares the last hash byte, so
        // 100000 tries will almost surely find one.
        for (int i = 0; i < 100000 && wrong.isEmpty(); ++i) {
            const QByteArray candidate =
                QByteArray::number(QRandomGenerator::global()->generate64(), 16)
                    .rightJustified(16, '0');
            if (lastByte(candidate) == lastByte(m_world.token)) {
                wrong = candidate;
            }
        }
        QVERIFY(!wrong.isEmpty());
        const qsizetype from = mark();
        const HttpAnswer answer =
            httpExchange(m_world.port, httpRequestText("POST", "/api/start", wrong));
        QCOMPARE(answer.status, 401);
        verifyNothingSentSince(from);
    }

    // A first run that fails before serving leaves no token behind that nobody was shown; the
    // run that serves makes it, and every run names the file.
    void tokenNeverLost()
    {
        VirtualHeater heater;
        QVERIFY(heater.start());
        QTemporaryDir dir;
        const QString tokenPath = dir.filePath(QStringLiteral("config/serve-token"));
        // This server holds a loopback port, so serve cannot listen there and fails before
        // serving.
        QTcpServer taken;
        QVERIFY(taken.listen(QHostAddress::LocalHost));
        const auto serve = [&](quint16 port) {
            auto process = std::make_unique<QProcess>();
            process->start(ServeWorld::program(),
                           {QStringLiteral("--device"), heater.devicePath(),
                            QStringLiteral("serve"), QStringLiteral("--listen"),
                            QStringLiteral("127.0.0.1:%1").arg(port),
                            QStringLiteral("--token-file"), tokenPath});
            return process;
        };
        const auto failed = serve(taken.serverPort());
        QVERIFY(failed->waitForFinished(10000));
        // Exit code 2 and no token file: the failed run left no token behind.
        QCOMPARE(failed->exitCode(), 2);
        QVERIFY(!QFileInfo::exists(tokenPath));

        // Two runs: the first creates the token file, the second loads it; each must name the file
        // on standard error.
        for (int run = 0; run < 2; ++run) {
            // Port 0 lets the system choose a free port.
            const auto served = serve(0);
            QVERIFY(QTest::qWaitFor(
                [&] { return served->readAllStandardOutput().contains("serving"); }, 10000));
            QVERIFY(QFileInfo::exists(tokenPath));
            // On Unix, terminate sends SIGTERM, so the process ends through its own shutdown path.
            served->terminate();
            QVERIFY(served->waitForFinished(10000));
            QVERIFY2(served->readAllStandardError().contains(tokenPath.toUtf8()),
                     "the token file is not named");
        }
    }

    // The line goes away under the server: the API says so, a start is refused without a
    // frame, and the link comes back by itself with the line.
    void lineDrop()
    {
        m_world.heater->dropLine();
        // Waits until the served status reports the link lost.
        QVERIFY(m_world.waitLinked(false));
        // The last readings are not the heater's state any more: none is shown as current.
        const QJsonObject status = m_world.call("GET", "/api/status").json();
        QCOMPARE(status.value("linked").toBool(), false);
        // With no link, each reading is null rather than the last value seen.
        for (const char *reading : {"mode", "mode_name", "voltage_v", "housing_c"}) {
            QVERIFY2(status.value(reading).isNull(), reading);
        }

        const qsizetype from = mark();
        const HttpAnswer start = m_world.call("POST", "/api/start");
        // 503 with no_link, and no frame after the mark.
        QCOMPARE(start.status, 503);
        QCOMPARE(start.json().value("outcome").toString(), QStringLiteral("no_link"));
        QCOMPARE(sentSince(from).commands, QList<int>{});

        m_world.heater->restoreLine();
        // Up to 30 seconds for the server to find the line again on its own.
        QVERIFY(m_world.waitLinked(true, 30000));
        QCOMPARE(m_world.call("GET", "/api/status").json().value("port_open").toBool(), true);
    }
};

// Builds main on QCoreApplication, with no GUI; the .moc include is needed for the Q_OBJECT class
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestHttpApi)
#include "tst_http_api.moc"
