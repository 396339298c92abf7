// calvento-cli serve against a virtual heater: GET /api/status on loopback, timed over 1,000
// requests on one kept-alive connection and over 1,000 fresh connections (median and 99th
// percentile); then the server's CPU time and resident memory while one page client loads the
// page and holds the live event stream. Prints table rows; no pass or fail on time.
// Usage: bench_serve [stream-seconds]   (default 60)
#include "bench_stats.h"
#include "serve_world.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdlib>
#include <optional>

namespace {

constexpr int kRequests = 1000;

// One request on a connection that stays open; the answer read to its Content-Length.
std::optional<double> timedRequest(QTcpSocket &socket, const QByteArray &request)
{
    // The clock starts before the write, so each figure covers sending the request as well as
    // reading the whole answer.
    QElapsedTimer timer;
    timer.start();
    socket.write(request);
    QByteArray received;
    // -1 means the head has not yet arrived. Until then the loop keeps reading; afterwards it
    // reads until the byte count reaches head plus body.
    qsizetype needed = -1;
    while (needed < 0 || received.size() < needed) {
        // Ten seconds with no new bytes ends this request as a failure.
        if (!socket.waitForReadyRead(10000)) {
            return std::nullopt;
        }
        received += socket.readAll();
        // Worked example: if the blank line starts at offset 100 and Content-Length is 50, then
        // needed = 100 + 4 + 50 = 154 bytes. A missing Content-Length reads as 0, so only the head
        // is awaited.
        const qsizetype end = received.indexOf("\r\n\r\n");
        if (needed < 0 && end >= 0) {
            const HttpAnswer head{0, received.left(end), {}};
            needed = end + 4 + head.header("Content-Length").toLongLong();
        }
    }
    // An answer that is not 200 counts as a failure, even after it has been read in full.
    if (!received.startsWith("HTTP/1.1 200")) {
        return std::nullopt;
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

// Every request goes over this one socket in sequence. The first failure stops the run and prints
// no rows.
bool keptAliveLatency(const ServeWorld &world)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), world.port);
    if (!socket.waitForConnected(5000)) {
        return false;
    }
    // The request text is built once and sent unchanged each time, carrying the world's token as a
    // bearer header.
    const QByteArray request = "GET /api/status HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: "
                               "Bearer " +
                               world.token + "\r\n\r\n";
    QList<double> times;
    for (int i = 0; i < kRequests; ++i) {
        const std::optional<double> ms = timedRequest(socket, request);
        if (!ms) {
            std::fprintf(stderr, "bench_serve: request %d on a kept-alive connection failed\n", i);
            return false;
        }
        times.append(*ms);
    }
    printRow(QStringLiteral("GET /api/status, kept-alive, median of %1").arg(kRequests),
             medianOf(times), "ms");
    printRow(QStringLiteral("GET /api/status, kept-alive, 99th percentile"),
             percentile(times, 0.99), "ms");
    return true;
}

// Each figure times one whole world.call, so whatever connection work that call does is included
// in the number.
bool freshConnectionLatency(const ServeWorld &world)
{
    QList<double> times;
    for (int i = 0; i < kRequests; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (world.call("GET", "/api/status").status != 200) {
            std::fprintf(stderr, "bench_serve: request %d on a new connection failed\n", i);
            return false;
        }
        times.append(double(timer.nsecsElapsed()) / 1e6);
    }
    printRow(QStringLiteral("GET /api/status, new connection each, median of %1").arg(kRequests),
             medianOf(times), "ms");
    printRow(QStringLiteral("GET /api/status, new connection each, 99th percentile"),
             percentile(times, 0.99), "ms");
    return true;
}

// What a phone with the page open costs the server: the page, the hour's history, the
// settings, then the event stream read as it comes.
bool streamCost(const ServeWorld &world, int seconds)
{
    // The server's process id, not this program's, is used for the CPU and memory figures below.
    const qint64 pid = world.process.processId();
    // The page load comes first: the page with its token in the query, then history, then
    // settings. Any non-200 ends the measurement.
    for (const QByteArray &path : {QByteArray("/?token=" + world.token), QByteArray("/api/history"),
                                   QByteArray("/api/settings")}) {
        if (world.call("GET", path).status != 200) {
            std::fprintf(stderr, "bench_serve: GET %s failed\n", path.constData());
            return false;
        }
    }
    QTcpSocket stream;
    stream.connectToHost(QStringLiteral("127.0.0.1"), world.port);
    if (!stream.waitForConnected(5000)) {
        return false;
    }
    stream.write("GET /api/events HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
                 world.token + "\r\nAccept: text/event-stream\r\n\r\n");
    // The CPU baseline is taken only after the stream request is written, so the three page
    // requests above are not counted.
    const double cpuBefore = processCpuSecondsOf(pid);
    QElapsedTimer wall;
    wall.start();
    qint64 events = 0;
    while (wall.elapsed() < qint64(seconds) * 1000) {
        // Each pass waits at most 200 ms for data. Events are counted as occurrences of "data: "
        // in whatever arrived.
        if (stream.waitForReadyRead(200)) {
            events += stream.readAll().count("data: ");
        }
        // A stream the server closes counts as a failure rather than a shorter measurement.
        if (stream.state() != QAbstractSocket::ConnectedState) {
            std::fprintf(stderr, "bench_serve: the event stream ended\n");
            return false;
        }
    }
    // Wall time comes from the timer rather than from seconds, because the last wait can overrun.
    // For example, 0.6 s of CPU over 60 s gives 1 % of a core.
    const double wallSeconds = double(wall.nsecsElapsed()) / 1e9;
    const double cpu = processCpuSecondsOf(pid) - cpuBefore;
    printRow(QStringLiteral("serve with one event stream: events received in %1 s").arg(seconds),
             double(events), "");
    printRow(QStringLiteral("serve with one event stream: CPU, %1 s").arg(seconds),
             100.0 * cpu / wallSeconds, "% core");
    printRow(QStringLiteral("serve with one event stream: resident memory at the end"),
             residentMegabytes(QString::number(pid)), "MB");
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Without an argument the stream runs 60 s. A non-numeric argument reads as 0 and is raised to
    // 1.
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    ServeWorld world;
    if (!world.start() || !world.waitLinked(true)) {
        std::fprintf(stderr, "bench_serve: calvento-cli serve did not start or link\n");
        return 1;
    }
    printRow(QStringLiteral("serve: resident memory once linked"),
             residentMegabytes(QString::number(world.process.processId())), "MB");
    // The phases run in this order, and a failing phase skips the ones after it.
    if (!keptAliveLatency(world) || !freshConnectionLatency(world) || !streamCost(world, seconds)) {
        return 1;
    }
    return 0;
}
