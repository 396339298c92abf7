#pragma once

#include "virtual_heater.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

// One HTTP answer as it came off the socket.
struct HttpAnswer
{
    int status = 0; // 0: no answer at all
    QByteArray head;
    QByteArray body;

    QByteArray header(const QByteArray &name) const
    {
        for (const QByteArray &line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower()) {
                return line.mid(colon + 1).trimmed();
            }
        }
        return QByteArray();
    }
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

// The text of one request that asks the server to close the connection after its answer.
inline QByteArray httpRequestText(const QByteArray &method, const QByteArray &path,
                                  const QByteArray &token, const QByteArray &body = QByteArray(),
                                  const QByteArray &extraHeaders = QByteArray())
{
    QByteArray text = method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    if (!token.isNull()) {
        text += "Authorization: Bearer " + token + "\r\n";
    }
    if (!body.isNull()) {
        text +=
            "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
            "\r\n";
    }
    return text + extraHeaders + "\r\n" + body;
}

// Sends raw bytes on a fresh connection and reads until the server closes it. Blocking, so it
// needs no event loop; the server is another process.
inline HttpAnswer httpExchange(quint16 port, const QByteArray &request, int timeoutMs = 20000)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(timeoutMs)) {
        return {};
    }
    socket.write(request);
    QByteArray received;
    const QDeadlineTimer deadline(timeoutMs);
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        received += socket.readAll();
    }
    received += socket.readAll();
    HttpAnswer answer;
    const qsizetype end = received.indexOf("\r\n\r\n");
    if (!received.startsWith("HTTP/1.1 ") || end < 0) {
        return answer;
    }
    answer.status = received.mid(9, 3).toInt();
    answer.head = received.left(end);
    answer.body = received.mid(end + 4);
    return answer;
}

// calvento-cli serve as a real process against a virtual heater in this process, listening on
// a port of the system's choice with its token in a private folder.
class ServeWorld
{
public:
    std::unique_ptr<VirtualHeater> heater = std::make_unique<VirtualHeater>();
    QTemporaryDir dir;
    QProcess process;
    quint16 port = 0;
    QByteArray token;

    ~ServeWorld() { finish(); }

    static QString program() { return QStringLiteral(CALVENTO_BINARY_DIR "/bin/calvento-cli"); }

    QString logPath() const { return dir.filePath(QStringLiteral("serve.log")); }

    // device: what serve opens, the heater's own terminal when empty; extra: more options.
    bool start(const QString &device = QString(), const QStringList &extra = {})
    {
        if (!dir.isValid() || !heater->start()) {
            return false;
        }
        heater->setDrift(false);
        process.setStandardErrorFile(logPath());
        process.start(program(),
                      QStringList{QStringLiteral("--device"),
                                  device.isEmpty() ? heater->devicePath() : device,
                                  QStringLiteral("serve"), QStringLiteral("--listen"),
                                  QStringLiteral("127.0.0.1:0"), QStringLiteral("--token-file"),
                                  dir.filePath(QStringLiteral("token"))} +
                          extra);
        if (!process.waitForStarted()) {
            return false;
        }
        // "calvento-cli: serving http://127.0.0.1:PORT/"
        static const QRegularExpression served(QStringLiteral("serving http://[^:]+:(\\d+)/"));
        QByteArray out;
        const QDeadlineTimer deadline(10000);
        while (!out.contains('\n') && !deadline.hasExpired() &&
               process.state() == QProcess::Running) {
            process.waitForReadyRead(100);
            out += process.readAllStandardOutput();
        }
        const QRegularExpressionMatch match = served.match(QString::fromUtf8(out));
        QFile tokenFile(dir.filePath(QStringLiteral("token")));
        if (!match.hasMatch() || !tokenFile.open(QIODevice::ReadOnly)) {
            return false;
        }
        port = quint16(match.captured(1).toUInt());
        token = tokenFile.readAll().trimmed();
        return port != 0 && !token.isEmpty();
    }

    void finish()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(5000)) {
                process.kill();
                process.waitForFinished();
            }
        }
    }

    HttpAnswer call(const QByteArray &method, const QByteArray &path,
                    const QByteArray &body = QByteArray()) const
    {
        return httpExchange(port, httpRequestText(method, path, token, body));
    }

    // Waits until the link is as wanted in a poll that has ended: the link comes up in the
    // middle of a link attempt, whose other commands and readings follow before its poll ends
    // and goes into the history.
    bool waitLinked(bool linked, int timeoutMs = 20000) const
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            const HttpAnswer history = call("GET", "/api/history");
            const QJsonArray polls = history.json().value(QStringLiteral("linked")).toArray();
            if (history.status == 200 && !polls.isEmpty() && polls.last().toBool() == linked) {
                return true;
            }
            QThread::msleep(100);
        }
        return false;
    }

    QByteArray log() const
    {
        QFile file(logPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};
