#include "serve_world.h"

#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTest>

// calvento-cli serve and its port as a service manager starts it: an adapter that is not
// plugged in yet is waited for, a device that can never serve is refused, and one name serves
// one heater.
namespace {

constexpr int kExitUsage = 2;
constexpr int kExitPort = 3;

struct Finished
{
    int exitCode = -1;
    QString errors;
};

// serve with arguments of its own, which must end by itself.
Finished runServe(const QStringList &arguments)
{
    QProcess process;
    process.start(ServeWorld::program(), arguments);
    Finished finished;
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        return finished;
    }
    finished.exitCode = process.exitCode();
    finished.errors = QString::fromUtf8(process.readAllStandardError());
    return finished;
}

} // namespace

class TestServePort : public QObject
{
    Q_OBJECT

private slots:
    // The adapter is missing at start: the page and the API are served with the link down
    // and the reason, and the link comes up by itself once the device appears.
    void waitsForTheAdapter()
    {
        ServeWorld world;
        QVERIFY(world.dir.isValid());
        const QString adapter = world.dir.filePath(QStringLiteral("adapter"));
        QVERIFY(world.start(adapter));

        const QJsonObject waiting = world.call("GET", "/api/status").json();
        QCOMPARE(waiting.value("port_open").toBool(true), false);
        QCOMPARE(waiting.value("linked").toBool(true), false);
        QVERIFY2(waiting.value("port_problem").toString().startsWith("missing"),
                 qPrintable(waiting.value("port_problem").toString()));
        const QJsonObject heater = waiting.value("heater").toObject();
        QCOMPARE(heater.value("device").toString(), adapter);
        QVERIFY(heater.value("port").isNull());
        // A while of nothing: still serving, still waiting.
        QTest::qWait(1500);
        QCOMPARE(world.process.state(), QProcess::Running);
        QCOMPARE(world.heater->receivedCommands(), QList<int>{});

        // The adapter is plugged in, as udev makes its link.
        QVERIFY(QFile::link(world.heater->devicePath(), adapter));
        QVERIFY(world.waitLinked(true, 10000));
        const QJsonObject linked = world.call("GET", "/api/status").json();
        QCOMPARE(linked.value("port_open").toBool(), true);
        QVERIFY(linked.value("port_problem").isNull());
        QCOMPARE(linked.value("mode").toInt(-1), 0);
        QVERIFY(!linked.value("last_reading").toString().isEmpty());
        const QByteArray log = world.log();
        QVERIFY2(log.contains("serving with the link down") && log.contains("port open"),
                 log.constData());
    }

    // What no waiting can mend is refused at start with the reason.
    void refusesWhatCannotServe_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("said");
        QTest::newRow("a character device that is no terminal")
            << QStringLiteral("/dev/null") << QStringLiteral("/dev/null");
        QTest::newRow("a regular file") << QStringLiteral("FILE") << QStringLiteral("plain");
    }

    void refusesWhatCannotServe()
    {
        QFETCH(QString, device);
        QFETCH(QString, said);
        QTemporaryDir dir;
        if (device == QLatin1String("FILE")) {
            device = dir.filePath(QStringLiteral("plain"));
            QFile file(device);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const Finished finished =
            runServe({QStringLiteral("--device"), device, QStringLiteral("serve"),
                      QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                      QStringLiteral("--token-file"), dir.filePath(QStringLiteral("token"))});
        QCOMPARE(finished.exitCode, kExitPort);
        QVERIFY2(finished.errors.contains(QStringLiteral("cannot open")) &&
                     finished.errors.contains(said) && !finished.errors.contains("link down"),
                 qPrintable(finished.errors));
    }

    // The node name defaults to the computer's and the port's; a second serve under a name in
    // use is refused before it opens its port.
    void oneServePerNodeName()
    {
        ServeWorld first;
        QVERIFY(first.start());
        const QJsonObject heater =
            first.call("GET", "/api/status").json().value("heater").toObject();
        const QString device = first.heater->devicePath();
        // The virtual heater's device is a link to a pseudo-terminal: its target names it.
        QString expected = QSysInfo::machineHostName().toLower() + QStringLiteral("-") +
                           QFileInfo(device).canonicalFilePath().mid(5).toLower();
        expected.replace(QRegularExpression(QStringLiteral("[^a-z0-9_-]")), QStringLiteral("_"));
        QCOMPARE(heater.value("node").toString(), expected);
        QCOMPARE(heater.value("device").toString(), device);

        QTemporaryDir dir;
        VirtualHeater other;
        QVERIFY(other.start());
        const Finished second =
            runServe({QStringLiteral("--device"), other.devicePath(), QStringLiteral("serve"),
                      QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                      QStringLiteral("--token-file"), dir.filePath(QStringLiteral("token")),
                      QStringLiteral("--mqtt-node"), expected});
        QCOMPARE(second.exitCode, kExitUsage);
        QVERIFY2(second.errors.contains(QStringLiteral("another calvento-cli serve (process %1)")
                                            .arg(first.process.processId())),
                 qPrintable(second.errors));
        QVERIFY(other.receivedCommands().isEmpty());
        QCOMPARE(first.process.state(), QProcess::Running);

        // Once the first has ended, the name is free again.
        first.finish();
        ServeWorld again;
        QVERIFY(again.start(other.devicePath(), {QStringLiteral("--mqtt-node"), expected}));
        QCOMPARE(again.call("GET", "/api/status").json().value("heater")["node"].toString(),
                 expected);
    }
};

QTEST_GUILESS_MAIN(TestServePort)
#include "tst_serve_port.moc"
