#include "heater_service.h"
#include "http_api.h"
#include "virtual_heater.h"

#include <QTcpSocket>
#include <QTest>
#include <memory>

// The time limits of the HTTP side, with the server in this process and its limits shortened,
// so that waiting for them costs fractions of a second.
namespace {

constexpr int kLimitMs = 400;

} // namespace

class TestHttpLimits : public QObject
{
    Q_OBJECT

    VirtualHeater m_heater;
    std::unique_ptr<HeaterService> m_service;
    std::unique_ptr<HttpApi> m_api;
    const QByteArray m_token = "limits-test-token-0123456789";

    std::unique_ptr<QTcpSocket> connectClient()
    {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QStringLiteral("127.0.0.1"), m_api->serverPort());
        if (!QTest::qWaitFor([&] { return socket->state() == QAbstractSocket::ConnectedState; },
                             5000)) {
            return nullptr;
        }
        return socket;
    }

    // One request on a kept-alive connection; true when a whole 200 answer came back.
    bool askStatus(QTcpSocket &socket)
    {
        socket.write("GET /api/status HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
                     m_token + "\r\n\r\n");
        QByteArray received;
        const bool answered = QTest::qWaitFor(
            [&] {
                received += socket.readAll();
                return received.contains("\r\n\r\n{") && received.endsWith('}');
            },
            5000);
        return answered && received.startsWith("HTTP/1.1 200 OK");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_heater.start());
        m_service = std::make_unique<HeaterService>();
        QVERIFY(m_service->session().port().OpenDevice(m_heater.devicePath()));
        m_service->startPolling();
        m_api = std::make_unique<HttpApi>(*m_service, m_token);
        HttpLimits limits;
        limits.requestTimeoutMs = kLimitMs;
        limits.idleTimeoutMs = kLimitMs;
        m_api->setLimits(limits);
        QString error;
        QVERIFY2(m_api->listen(QHostAddress::LocalHost, 0, &error), qPrintable(error));
    }

    void cleanupTestCase()
    {
        m_api.reset();
        m_service.reset();
    }

    // A kept-alive connection lives as long as it is used, and is closed once idle too long.
    void idleConnectionIsClosed()
    {
        const std::unique_ptr<QTcpSocket> socket = connectClient();
        QVERIFY(socket);
        QElapsedTimer used;
        used.start();
        for (;;) {
            QVERIFY(askStatus(*socket));
            if (used.elapsed() >= 3 * kLimitMs) {
                break;
            }
            QTest::qWait(kLimitMs / 4);
        }
        QElapsedTimer idle; // from the last answer
        idle.start();
        QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);
        QVERIFY(QTest::qWaitFor(
            [&] { return socket->state() == QAbstractSocket::UnconnectedState; }, 5000));
        QVERIFY(idle.elapsed() >= kLimitMs - 50);
    }

    // A connection that never sends a byte is closed after the request time.
    void silentConnectionIsClosed()
    {
        const std::unique_ptr<QTcpSocket> socket = connectClient();
        QVERIFY(socket);
        QVERIFY(QTest::qWaitFor(
            [&] { return socket->state() == QAbstractSocket::UnconnectedState; }, 5000));
    }

    // An event stream is not a request in progress nor an idle connection: no limit ends it.
    void eventStreamOutlivesTheLimits()
    {
        const std::unique_ptr<QTcpSocket> socket = connectClient();
        QVERIFY(socket);
        socket->write("GET /api/events HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
                      m_token + "\r\n\r\n");
        QByteArray received;
        QTest::qWait(2500); // beyond the limits, and two polls or more
        received += socket->readAll();
        QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);
        QVERIFY(received.startsWith("HTTP/1.1 200 OK"));
        QVERIFY2(received.count("\ndata: ") + received.count("\r\n\r\ndata: ") >= 3,
                 received.constData());
    }
};

QTEST_GUILESS_MAIN(TestHttpLimits)
#include "tst_http_limits.moc"
