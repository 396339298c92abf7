// calvento-cli serve against a virtual heater while a hostile client on 127.0.0.1 holds 32
// connections of one kind at a time (empty heads, two Content-Lengths, token-less requests on
// kept-alive connections, half-sent heads, a pipelined flood). Meanwhile the owner sends an
// authorised STOP from 127.0.0.2. For each kind it prints: how long until the STOP was answered
// 200 (retried as a user would while it is refused), how long until the heater received it, the
// largest gap between the heater's polls, the server's resident memory above its idle level, and
// how long its CPU took to fall back to idle once the attacker left. No pass or fail on time.
// Usage: bench_serve_hostile [attack-seconds]   (default 6)
#include "bench_stats.h"
#include "serve_world.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QThread>
#include <QTimer>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kConnections = 32;
constexpr int kStopAfterMs = 2000;    // the attack settles before the owner's STOP
constexpr int kStopGiveUpMs = 60'000; // a STOP not answered 200 by then counts as this long
constexpr int kIdleWindowMs = 500;    // CPU below kIdleShare over this long is idle
constexpr double kIdleShare = 0.02;   // of one core
constexpr int kIdleGiveUpMs = 60'000;
constexpr int kReconnectMs = 100;       // an attacker whose connection was closed comes back
constexpr qint64 kFloodBytes = 8 << 20; // per connection, for the kinds that stream

enum class Kind
{
    EmptyHead,
    DuplicateLength,
    UnauthorisedKeepAlive,
    HalfHead,
    PipelinedFlood,
};

const char *kindName(Kind kind)
{
    switch (kind) {
    case Kind::EmptyHead:
        return "empty heads";
    case Kind::DuplicateLength:
        return "two Content-Lengths";
    case Kind::UnauthorisedKeepAlive:
        return "401 kept alive";
    case Kind::HalfHead:
        return "half-sent heads";
    case Kind::PipelinedFlood:
        return "pipelined flood";
    }
    return "?";
}

QByteArray pipelined(int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i) {
        text += "GET /x HTTP/1.1\r\nHost: x\r\n\r\n";
    }
    return text;
}

// One hostile connection; it reconnects when the server closes it, as an attacker would.
class Attack : public QObject
{
public:
    Attack(Kind kind, quint16 port, QObject *parent) : QObject(parent), m_kind(kind), m_port(port)
    {
        m_tick.setInterval(kind == Kind::HalfHead ? 5000 : 2000);
        connect(&m_tick, &QTimer::timeout, this, &Attack::onTick);
        open();
    }

private:
    void open()
    {
        m_socket = std::make_unique<QTcpSocket>();
        m_sent = 0;
        connect(m_socket.get(), &QTcpSocket::connected, this, &Attack::onConnected);
        connect(m_socket.get(), &QTcpSocket::readyRead, this,
                [this] { m_socket->read(m_socket->bytesAvailable()); });
        connect(m_socket.get(), &QTcpSocket::bytesWritten, this, &Attack::onWritten);
        connect(m_socket.get(), &QTcpSocket::disconnected, this, &Attack::reopenLater);
        connect(m_socket.get(), &QTcpSocket::errorOccurred, this, &Attack::reopenLater);
        m_socket->connectToHost(QHostAddress::LocalHost, m_port);
    }

    void reopenLater()
    {
        if (m_reopening) {
            return;
        }
        m_reopening = true;
        m_tick.stop();
        QTimer::singleShot(kReconnectMs, this, [this] {
            m_reopening = false;
            m_socket->disconnect(this);
            m_socket->abort();
            m_socket.release()->deleteLater();
            open();
        });
    }

    void onConnected()
    {
        switch (m_kind) {
        case Kind::EmptyHead:
            m_socket->write("\r\n\r\n");
            break;
        case Kind::DuplicateLength:
            // Two lengths: a parser that takes the second reads what follows as a body, one
            // that takes the first reads it as more requests.
            m_socket->write("POST /api/start HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n"
                            "Content-Length: 100000000\r\n\r\n");
            break;
        case Kind::UnauthorisedKeepAlive:
            m_socket->write("GET /api/status HTTP/1.1\r\nHost: x\r\n\r\n");
            m_tick.start();
            break;
        case Kind::HalfHead:
            m_socket->write("GET /api/status HTTP/1.1\r\nHost: x\r\nX-Wait: ");
            m_tick.start();
            break;
        case Kind::PipelinedFlood:
            m_socket->write(pipelined(2000));
            break;
        }
    }

    void onWritten()
    {
        if (m_socket->bytesToWrite() > 0 || m_sent >= kFloodBytes) {
            return;
        }
        if (m_kind == Kind::DuplicateLength || m_kind == Kind::PipelinedFlood) {
            static const QByteArray chunk = pipelined(2000);
            m_sent += chunk.size();
            m_socket->write(chunk);
        }
    }

    void onTick()
    {
        if (m_kind == Kind::UnauthorisedKeepAlive) {
            m_socket->write("GET /api/status HTTP/1.1\r\nHost: x\r\n\r\n");
        } else {
            m_socket->write("a"); // a byte now and then, so the head is never quite idle
        }
    }

    Kind m_kind;
    quint16 m_port;
    std::unique_ptr<QTcpSocket> m_socket;
    QTimer m_tick;
    qint64 m_sent = 0;
    bool m_reopening = false;
};

// The attacker's connections live on a thread of their own, so the owner's blocking STOP and the
// measurements do not pause the attack.
class Attacker
{
public:
    Attacker(Kind kind, quint16 port)
    {
        m_thread.start();
        m_root = new QObject;
        m_root->moveToThread(&m_thread);
        QMetaObject::invokeMethod(m_root, [root = m_root, kind, port] {
            for (int i = 0; i < kConnections; ++i) {
                new Attack(kind, port, root);
            }
        });
    }

    ~Attacker()
    {
        // Every connection is aborted at once: the attacker leaves.
        QMetaObject::invokeMethod(
            m_root, [root = m_root] { delete root; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

private:
    QThread m_thread;
    QObject *m_root;
};

// One request from the owner's address; the status, 0 without an answer.
int ownerRequest(const ServeWorld &world, const QByteArray &method, const QByteArray &path)
{
    QTcpSocket socket;
    if (!socket.bind(QHostAddress(QStringLiteral("127.0.0.2")))) {
        return 0;
    }
    socket.connectToHost(QHostAddress::LocalHost, world.port);
    if (!socket.waitForConnected(5000)) {
        return 0;
    }
    socket.write(httpRequestText(method, path, world.token));
    QByteArray received;
    QDeadlineTimer deadline(20000);
    while (!received.contains("\r\n\r\n") && !deadline.hasExpired() &&
           socket.state() == QAbstractSocket::ConnectedState) {
        socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        received += socket.readAll();
    }
    received += socket.readAll();
    return received.startsWith("HTTP/1.") ? received.mid(9, 3).toInt() : 0;
}

struct Stop
{
    double answerMs = 0;
    double toHeaterMs = -1;
    int lastStatus = 0;
};

Stop ownerStop(ServeWorld &world)
{
    auto state = world.heater->state();
    state.mode = 3; // burning
    world.heater->setState(state);
    const qint64 sentUs = VirtualHeater::nowUs();
    QElapsedTimer timer;
    timer.start();
    Stop stop;
    while (timer.elapsed() < kStopGiveUpMs) {
        stop.lastStatus = ownerRequest(world, "POST", "/api/stop");
        if (stop.lastStatus == 200) {
            break;
        }
        QThread::msleep(200);
    }
    stop.answerMs = double(timer.elapsed());
    for (const HeaterRecord &record : world.heater->received()) {
        if (record.atUs >= sentUs && record.bytes.size() == 6 && quint8(record.bytes[1]) == 49) {
            stop.toHeaterMs = double(record.atUs - sentUs) / 1000.0;
            break;
        }
    }
    return stop;
}

// The largest gap between the heater's polls (mode, voltage, temperature) from a time until
// now; a phase without a poll is one gap.
double largestPollGapMs(const VirtualHeater &heater, qint64 fromUs)
{
    qint64 last = fromUs;
    qint64 largest = 0;
    for (const HeaterRecord &record : heater.received()) {
        if (record.atUs < fromUs || record.bytes.size() != 6) {
            continue;
        }
        const int command = quint8(record.bytes[1]);
        if (command != 50 && command != 59 && command != 60) {
            continue;
        }
        largest = std::max(largest, record.atUs - last);
        last = record.atUs;
    }
    largest = std::max(largest, VirtualHeater::nowUs() - last);
    return double(largest) / 1000.0;
}

// Seconds from now until a window of kIdleWindowMs in which the process used less than
// kIdleShare of a core begins.
double secondsUntilIdle(qint64 pid)
{
    QElapsedTimer timer;
    timer.start();
    QList<QPair<qint64, double>> samples;
    while (timer.elapsed() < kIdleGiveUpMs) {
        samples.append({timer.elapsed(), processCpuSecondsOf(pid)});
        for (qsizetype i = 0; i < samples.size(); ++i) {
            const qsizetype j = samples.size() - 1;
            if (samples[j].first - samples[i].first < kIdleWindowMs) {
                break;
            }
            if (samples[j].second - samples[i].second < kIdleShare * kIdleWindowMs / 1000.0) {
                return double(samples[i].first) / 1000.0;
            }
            samples.removeFirst(); // a busy window: start looking later
            --i;
        }
        QThread::msleep(50);
    }
    return double(kIdleGiveUpMs) / 1000.0;
}

QString target(const char *text)
{
    return QString::fromLatin1(text);
}

void attackOnce(ServeWorld &world, Kind kind, int seconds, double idleMegabytes)
{
    const QString pid = QString::number(world.process.processId());
    const qint64 fromUs = VirtualHeater::nowUs();
    double peak = 0;
    Stop stop;
    {
        const Attacker attacker(kind, world.port);
        QElapsedTimer phase;
        phase.start();
        bool stopped = false;
        while (phase.elapsed() < qint64(seconds) * 1000 || !stopped) {
            peak = std::max(peak, residentMegabytes(pid));
            if (!stopped && phase.elapsed() >= kStopAfterMs) {
                stop = ownerStop(world);
                stopped = true;
            }
            QThread::msleep(100);
        }
    }
    const double gap = largestPollGapMs(*world.heater, fromUs);
    const double idle = secondsUntilIdle(world.process.processId());
    const QString name = QString::fromLatin1(kindName(kind));
    printTargetRow(QStringLiteral("%1: owner's STOP answered 200 (last status %2)")
                       .arg(name)
                       .arg(stop.lastStatus),
                   stop.answerMs, "ms", target("< 1000 ms"),
                   stop.lastStatus == 200 && stop.answerMs < 1000);
    printTargetRow(QStringLiteral("%1: owner's STOP reached the heater").arg(name), stop.toHeaterMs,
                   "ms", target("< 1000 ms"), stop.toHeaterMs >= 0 && stop.toHeaterMs < 1000);
    printTargetRow(QStringLiteral("%1: largest gap between polls").arg(name), gap, "ms",
                   target("< 1200 ms"), gap < 1200);
    printTargetRow(QStringLiteral("%1: resident memory above idle, peak").arg(name),
                   peak - idleMegabytes, "MB", target("< 10 MB"), peak - idleMegabytes < 10);
    printTargetRow(QStringLiteral("%1: CPU back to idle after the attacker left").arg(name), idle,
                   "s", target("< 1 s"), idle < 1);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(6, std::atoi(argv[1])) : 6;
    ServeWorld world;
    if (!world.start() || !world.waitLinked(true)) {
        std::fprintf(stderr, "bench_serve_hostile: calvento-cli serve did not start or link\n");
        return 1;
    }
    if (ownerRequest(world, "GET", "/api/status") != 200) {
        std::fprintf(stderr, "bench_serve_hostile: no answer to 127.0.0.2\n");
        return 1;
    }
    secondsUntilIdle(world.process.processId());
    const double idleMegabytes = residentMegabytes(QString::number(world.process.processId()));
    printRow(QStringLiteral("serve: resident memory, idle and linked"), idleMegabytes, "MB");
    for (Kind kind : {Kind::EmptyHead, Kind::DuplicateLength, Kind::UnauthorisedKeepAlive,
                      Kind::HalfHead, Kind::PipelinedFlood}) {
        // Each phase lasts longer than the server's 5-second repeat window of a STOP, so every
        // phase's STOP goes out to the heater again.
        attackOnce(world, kind, seconds, idleMegabytes);
    }
    return 0;
}
