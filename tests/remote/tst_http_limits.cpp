#include "heater_service.h"
#include "http_api.h"
#include "virtual_heater.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTest>
#include <memory>
#include <vector>

// The HTTP side against a hostile client, as raw sockets from 127.0.0.1, while the owner calls
// from 127.0.0.2. The server runs in this process with a short connection time-out, so that
// waiting for it costs seconds; its parser runs on a thread of its own, the heater's service on
// this one.
namespace {

constexpr unsigned kTimeoutSeconds = 3;
constexpr int kTimeoutMs = int(kTimeoutSeconds) * 1000;
// An answer "at once" comes well before the time-out could have ended the connection.
constexpr int kAtOnceMs = kTimeoutMs / 2;
// libmicrohttpd counts its time-out in whole seconds.
constexpr int kTimeoutSlackMs = 2500;
constexpr int kHostileConnections = 32;
const QHostAddress kAttacker(QStringLiteral("127.0.0.1"));
const QHostAddress kOwner(QStringLiteral("127.0.0.2"));

// One raw connection: what was sent, what came back, and when the server closed it.
class RawClient
{
public:
    RawClient(const QHostAddress &from, quint16 port)
    {
        m_socket.bind(from);
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        m_clock.start();
    }

    bool connected()
    {
        return QTest::qWaitFor([&] { return m_socket.state() == QAbstractSocket::ConnectedState; },
                               5000);
    }
    void send(const QByteArray &bytes) { m_socket.write(bytes); }

    // Waits until the server has closed the connection; false when it still holds it.
    bool waitClosed(int timeoutMs)
    {
        const bool closed = QTest::qWaitFor(
            [&] {
                m_received += m_socket.readAll();
                return m_socket.state() == QAbstractSocket::UnconnectedState;
            },
            timeoutMs);
        m_received += m_socket.readAll();
        if (closed && m_closedAtMs < 0) {
            m_closedAtMs = m_clock.elapsed();
        }
        return closed;
    }
    // Waits for the count-th answer, whole (its JSON body ends it).
    bool waitAnswers(qsizetype count, int timeoutMs)
    {
        return QTest::qWaitFor(
            [&] {
                m_received += m_socket.readAll();
                return statuses().size() >= count && m_received.endsWith('}');
            },
            timeoutMs);
    }

    qint64 closedAtMs() const { return m_closedAtMs; }
    const QByteArray &received() const { return m_received; }
    // The status of each answer received, in order.
    QList<int> statuses() const
    {
        QList<int> found;
        for (qsizetype at = m_received.indexOf("HTTP/1."); at >= 0;
             at = m_received.indexOf("HTTP/1.", at + 1)) {
            found.append(m_received.mid(at + 9, 3).toInt());
        }
        return found;
    }

private:
    QTcpSocket m_socket;
    QElapsedTimer m_clock;
    QByteArray m_received;
    qint64 m_closedAtMs = -1;
};

QByteArray pipelinedNotFound(int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i) {
        text += "GET /x HTTP/1.1\r\nHost: x\r\n\r\n";
    }
    return text;
}

} // namespace

class TestHttpLimits : public QObject
{
    Q_OBJECT

    VirtualHeater m_heater;
    std::unique_ptr<HeaterService> m_service;
    std::unique_ptr<HttpApi> m_api;
    const QByteArray m_token = "limits-test-token-0123456789";
    int m_ownerCommands = 0;

    quint16 port() const { return m_api->serverPort(); }

    QByteArray authorised(const QByteArray &method, const QByteArray &path,
                          const QByteArray &more = QByteArray()) const
    {
        return method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
               m_token + "\r\n" + more + "\r\n";
    }

    // The owner's command from another address; it alternates STOP and START, so the
    // service's repeat window never answers it from the state. True when it was answered 200
    // and reached the heater before the time-out could have freed a connection for it.
    bool ownerCommandGetsThrough()
    {
        const bool stop = m_ownerCommands++ % 2 == 0;
        auto state = m_heater.state();
        state.mode = stop ? 3 : 0;
        m_heater.setState(state);
        const qsizetype from = m_heater.receivedCommands().size();
        RawClient owner(kOwner, port());
        if (!owner.connected()) {
            qWarning("the owner could not connect");
            return false;
        }
        owner.send(authorised("POST", stop ? "/api/stop" : "/api/start", "Connection: close\r\n"));
        if (!owner.waitClosed(kAtOnceMs) || owner.statuses() != QList<int>{200}) {
            qWarning("the owner's command was answered: %s", owner.received().constData());
            return false;
        }
        return m_heater.receivedCommands().mid(from).contains(stop ? 49 : 48);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_heater.start());
        m_heater.setDrift(false);
        m_service = std::make_unique<HeaterService>();
        QVERIFY(m_service->session().port().OpenDevice(m_heater.devicePath()));
        m_service->startPolling();
        m_api = std::make_unique<HttpApi>(*m_service, m_token);
        HttpLimits limits;
        limits.connectionTimeoutSeconds = kTimeoutSeconds;
        m_api->setLimits(limits);
        QString error;
        QVERIFY2(m_api->listen(QHostAddress::LocalHost, 0, &error), qPrintable(error));
        QVERIFY(QTest::qWaitFor([&] { return m_service->state().linked; }, 10000));
    }

    void cleanupTestCase()
    {
        m_api.reset();
        m_service.reset();
    }

    // What a hostile client sends on one connection, what the server must answer and whether it
    // closes the connection at once or only after the time-out; then 32 such connections from
    // the same address, under which the owner's command from another address still gets
    // through to the heater.
    void hostileConnections_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QList<int>>("statuses"); // the answers, in order
        QTest::addColumn<bool>("closedAtOnce");   // else only by the time-out

        QTest::newRow("empty head, CR LF") << QByteArray("\r\n\r\n") << QList<int>{} << false;
        QTest::newRow("empty head, bare LF") << QByteArray("\n\n") << QList<int>{} << false;
        QTest::newRow("two Content-Lengths")
            << authorised("POST", "/api/start", "Content-Length: 0\r\nContent-Length: 40\r\n")
            << QList<int>{400} << true;
        QTest::newRow("no token, kept alive")
            << QByteArray("GET /api/status HTTP/1.1\r\nHost: x\r\n\r\n") << QList<int>{401} << true;
        QTest::newRow("half-sent head")
            << QByteArray("GET /api/status HTTP/1.1\r\nHost: x\r\n") << QList<int>{} << false;
        QTest::newRow("head past its limit, never ending")
            << QByteArray("GET /api/status HTTP/1.1\r\nHost: x\r\nX-Long: " +
                          QByteArray(64 * 1024, 'a'))
            << QList<int>{431} << true;
        QTest::newRow("pipelined flood") << pipelinedNotFound(2000) << QList<int>{404} << true;
        QTest::newRow("pipelined, the second asks to close")
            << authorised("GET", "/api/status") +
                   authorised("GET", "/api/status", "Connection: close\r\n") +
                   authorised("GET", "/api/status")
            << QList<int>{200, 200} << true;
        QTest::newRow("HTTP/1.0 without keep-alive")
            << QByteArray("GET /api/status HTTP/1.0\r\nAuthorization: Bearer " + m_token +
                          "\r\n\r\n")
            << QList<int>{200} << true;
    }

    void hostileConnections()
    {
        QFETCH(QByteArray, request);
        QFETCH(QList<int>, statuses);
        QFETCH(bool, closedAtOnce);

        const qsizetype from = m_heater.receivedCommands().size();
        RawClient one(kAttacker, port());
        QVERIFY(one.connected());
        one.send(request);
        QVERIFY2(one.waitClosed(kTimeoutMs + kTimeoutSlackMs), "still open after the time-out");
        QCOMPARE(one.statuses(), statuses);
        if (closedAtOnce) {
            QVERIFY2(one.closedAtMs() < kAtOnceMs, qPrintable(QString::number(one.closedAtMs())));
        } else {
            QVERIFY2(one.closedAtMs() >= kTimeoutMs - 1000,
                     qPrintable(QString::number(one.closedAtMs())));
        }
        // Nothing a hostile request carried reached the heater.
        for (int command : m_heater.receivedCommands().mid(from)) {
            QVERIFY2(command == 50 || command == 59 || command == 60,
                     qPrintable(QString::number(command)));
        }

        std::vector<std::unique_ptr<RawClient>> held;
        for (int i = 0; i < kHostileConnections; ++i) {
            held.push_back(std::make_unique<RawClient>(kAttacker, port()));
            held.back()->send(request);
        }
        QTest::qWait(200);
        QVERIFY(ownerCommandGetsThrough());
    }

    // A kept-alive connection lives as long as it is used, and is closed once idle too long.
    void idleConnectionIsClosed()
    {
        RawClient client(kAttacker, port());
        QVERIFY(client.connected());
        for (int i = 0; i < 4; ++i) {
            if (i > 0) {
                QTest::qWait(kTimeoutMs / 2);
            }
            client.send(authorised("GET", "/api/status"));
            QVERIFY(client.waitAnswers(i + 1, 5000));
        }
        QCOMPARE(client.statuses(), QList<int>(4, 200));
        QElapsedTimer idle;
        idle.start();
        QVERIFY(client.waitClosed(kTimeoutMs + kTimeoutSlackMs));
        QVERIFY(idle.elapsed() >= kTimeoutMs - 1000);
    }

    // An event stream is neither a request in progress nor an idle connection: the time-out
    // does not end it, and it carries one event per poll.
    void eventStreamOutlivesTheTimeout()
    {
        RawClient stream(kAttacker, port());
        QVERIFY(stream.connected());
        stream.send(authorised("GET", "/api/events"));
        QVERIFY(!stream.waitClosed(kTimeoutMs + kTimeoutSlackMs));
        const QByteArray &received = stream.received();
        QVERIFY(received.startsWith("HTTP/1.1 200 OK\r\n"));
        QVERIFY(received.contains("\r\nContent-Type: text/event-stream\r\n"));
        QVERIFY2(received.count("\ndata: ") >= kTimeoutSeconds, received.constData());
    }
};

QTEST_GUILESS_MAIN(TestHttpLimits)
#include "tst_http_limits.moc"
