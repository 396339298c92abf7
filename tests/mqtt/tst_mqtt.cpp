#include "heater_commands.h"
#include "virtual_heater.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <mosquitto.h>
#include <mutex>
#include <pwd.h>
#include <unistd.h>

// calvento-cli serve as a real process with --mqtt, a real mosquitto broker of the test's own
// on loopback (a user with a password, no anonymous access), a virtual heater in this process,
// and a watching MQTT client that records every message under calvento/ and homeassistant/.
namespace {

constexpr char kBrokerPath[] = "/usr/sbin/mosquitto";
constexpr char kUser[] = "calvento";
constexpr char kPassword[] = "s3cret pass";
constexpr int kWaitMs = 10000;

QString cliPath()
{
    return QStringLiteral(CALVENTO_BINARY_DIR "/bin/calvento-cli");
}

quint16 freePort()
{
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
}

QByteArray userName()
{
    const passwd *entry = getpwuid(getuid());
    return entry ? QByteArray(entry->pw_name) : QByteArray("root");
}

// A mosquitto of the test's own. Stopped and started again it keeps its port, as a broker
// restarted by its service manager does.
class Broker
{
public:
    ~Broker() { stop(); }

    bool start(QString *why)
    {
        if (m_port == 0 && !configure(why)) {
            return false;
        }
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        m_process->start(QLatin1String(kBrokerPath),
                         {QStringLiteral("-c"), m_dir.filePath(QStringLiteral("mosquitto.conf"))});
        if (!m_process->waitForStarted()) {
            *why = m_process->errorString();
            return false;
        }
        // Ready once it accepts connections.
        for (int i = 0; i < 100; ++i) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, m_port);
            if (probe.waitForConnected(100)) {
                return true;
            }
            if (m_process->state() != QProcess::Running) {
                break;
            }
            QTest::qWait(50);
        }
        *why =
            QStringLiteral("the broker did not listen: ") + QString::fromUtf8(m_process->readAll());
        return false;
    }

    void stop()
    {
        if (m_process && m_process->state() != QProcess::NotRunning) {
            m_process->terminate();
            m_process->waitForFinished(5000);
        }
        m_process.reset();
    }

    quint16 port() const { return m_port; }
    QString credentialsFile(const QString &password) const
    {
        const QString path = m_dir.filePath(QStringLiteral("credentials"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            return QString();
        }
        file.write(QByteArray("username=") + kUser + "\npassword=" + password.toUtf8() + "\n");
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }

private:
    bool configure(QString *why)
    {
        const QString passwords = m_dir.filePath(QStringLiteral("passwords"));
        const int made = QProcess::execute(QStringLiteral("mosquitto_passwd"),
                                           {QStringLiteral("-b"), QStringLiteral("-c"), passwords,
                                            QLatin1String(kUser), QLatin1String(kPassword)});
        if (made != 0) {
            *why = QStringLiteral("mosquitto_passwd failed");
            return false;
        }
        m_port = freePort();
        const QByteArray conf = "listener " + QByteArray::number(m_port) +
                                " 127.0.0.1\n"
                                "allow_anonymous false\n"
                                "password_file " +
                                passwords.toUtf8() +
                                "\n"
                                "persistence false\n"
                                // Started by root, mosquitto would become the user mosquitto,
                                // who cannot read the test's files; anyone else stays himself.
                                "user " +
                                userName() +
                                "\n"
                                "log_dest stdout\n";
        QFile file(m_dir.filePath(QStringLiteral("mosquitto.conf")));
        return file.open(QIODevice::WriteOnly) && file.write(conf) == conf.size();
    }

    QTemporaryDir m_dir;
    quint16 m_port = 0;
    std::unique_ptr<QProcess> m_process;
};

struct Message
{
    QString topic;
    QByteArray payload;
    bool retained = false;
};

// An MQTT client on the library's own thread that records what it receives; it reconnects
// and subscribes again by itself after the broker restarted.
class Watcher
{
public:
    Watcher() { mosquitto_lib_init(); }
    ~Watcher()
    {
        if (m_client) {
            mosquitto_disconnect(m_client);
            mosquitto_loop_stop(m_client, false);
            mosquitto_destroy(m_client);
        }
    }

    bool connect(quint16 port)
    {
        m_client = mosquitto_new(nullptr, true, this);
        mosquitto_username_pw_set(m_client, kUser, kPassword);
        mosquitto_connect_callback_set(m_client, [](mosquitto *client, void *, int code) {
            if (code == 0) {
                mosquitto_subscribe(client, nullptr, "calvento/#", 1);
                mosquitto_subscribe(client, nullptr, "homeassistant/#", 1);
            }
        });
        mosquitto_message_callback_set(
            m_client, [](mosquitto *, void *self, const mosquitto_message *m) {
                auto *watcher = static_cast<Watcher *>(self);
                const std::lock_guard lock(watcher->m_mutex);
                watcher->m_messages.append(
                    {QString::fromUtf8(m->topic),
                     QByteArray(static_cast<const char *>(m->payload), m->payloadlen), m->retain});
            });
        return mosquitto_connect(m_client, "127.0.0.1", port, 10) == MOSQ_ERR_SUCCESS &&
               mosquitto_loop_start(m_client) == MOSQ_ERR_SUCCESS;
    }

    bool publish(const QString &topic, const QByteArray &payload, bool retain)
    {
        const QByteArray name = topic.toUtf8();
        return mosquitto_publish(m_client, nullptr, name.constData(), int(payload.size()),
                                 payload.constData(), 1, retain) == MOSQ_ERR_SUCCESS;
    }

    QList<Message> messages(const QString &topic = QString()) const
    {
        const std::lock_guard lock(m_mutex);
        QList<Message> found;
        for (const Message &m : m_messages) {
            if (topic.isEmpty() || m.topic == topic) {
                found.append(m);
            }
        }
        return found;
    }

    std::optional<Message> last(const QString &topic) const
    {
        const QList<Message> found = messages(topic);
        return found.isEmpty() ? std::nullopt : std::optional(found.constLast());
    }

    bool waitFor(const QString &topic, const QByteArray &payload, int timeoutMs = kWaitMs) const
    {
        return QTest::qWaitFor(
            [&] {
                const std::optional<Message> m = last(topic);
                return m && m->payload == payload;
            },
            timeoutMs);
    }

    void clear()
    {
        const std::lock_guard lock(m_mutex);
        m_messages.clear();
    }

private:
    mosquitto *m_client = nullptr;
    mutable std::mutex m_mutex;
    QList<Message> m_messages;
};

QJsonObject jsonOf(const QByteArray &payload)
{
    return QJsonDocument::fromJson(payload).object();
}

// The broker, the heater, the watcher and calvento-cli serve between them.
struct World
{
    Broker broker;
    VirtualHeater heater;
    Watcher watcher;
    QTemporaryDir dir;
    std::unique_ptr<QProcess> serve;
    QString node;   // the node id serve chose, from the topic of its availability
    QString served; // what the current run of serve logged

    ~World()
    {
        if (serve && !stopServe()) {
            serve->kill();
            serve->waitForFinished();
        }
    }

    // Everything up but serve.
    bool prepare(QString *why)
    {
        if (!broker.start(why)) {
            return false;
        }
        if (!heater.start() || !dir.isValid()) {
            *why = QStringLiteral("no virtual heater");
            return false;
        }
        heater.setDrift(false);
        if (!watcher.connect(broker.port())) {
            *why = QStringLiteral("the watcher cannot connect");
            return false;
        }
        return true;
    }

    void startServe(const QString &password = QLatin1String(kPassword))
    {
        serve = std::make_unique<QProcess>();
        served.clear();
        serve->start(cliPath(),
                     {QStringLiteral("--device"), heater.devicePath(), QStringLiteral("serve"),
                      QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                      QStringLiteral("--token-file"), dir.filePath(QStringLiteral("token")),
                      QStringLiteral("--mqtt"), QStringLiteral("127.0.0.1:%1").arg(broker.port()),
                      QStringLiteral("--mqtt-credentials"), broker.credentialsFile(password)});
    }

    // serve connected: its availability is online, and the heater is linked.
    bool online()
    {
        const bool up = QTest::qWaitFor(
            [&] {
                for (const Message &m : watcher.messages()) {
                    static const QRegularExpression availability(
                        QStringLiteral("^calvento/([^/]+)/availability$"));
                    const QRegularExpressionMatch match = availability.match(m.topic);
                    if (match.hasMatch() && m.payload == "online") {
                        node = match.captured(1);
                        return true;
                    }
                }
                return false;
            },
            kWaitMs);
        return up && QTest::qWaitFor([&] { return linkedState().has_value(); }, kWaitMs);
    }

    QString topic(const QString &leaf) const
    {
        return QStringLiteral("calvento/%1/%2").arg(node, leaf);
    }

    std::optional<QJsonObject> linkedState() const
    {
        const std::optional<Message> m = watcher.last(topic(QStringLiteral("state")));
        if (!m || !jsonOf(m->payload).value(QStringLiteral("linked")).toBool()) {
            return std::nullopt;
        }
        return jsonOf(m->payload);
    }

    // Waits for n more polls, seen as state messages.
    bool polls(int n)
    {
        const int seen = watcher.messages(topic(QStringLiteral("state"))).size();
        return QTest::qWaitFor(
            [&] { return watcher.messages(topic(QStringLiteral("state"))).size() >= seen + n; },
            kWaitMs);
    }

    // Stops serve as its service manager would; log receives everything it logged.
    bool stopServe(QString *log = nullptr)
    {
        if (serve->state() != QProcess::NotRunning) {
            serve->terminate();
        }
        const bool stopped = serve->state() == QProcess::NotRunning || serve->waitForFinished(5000);
        if (log) {
            *log = errors();
        }
        return stopped;
    }

    // Everything this run of serve has logged so far.
    QString errors()
    {
        served += QString::fromUtf8(serve->readAllStandardError());
        return served;
    }
};

} // namespace

class TestMqtt : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<World> m_world;

    // A world with serve connected and the heater linked.
    World *servingWorld(bool burning = false)
    {
        m_world = std::make_unique<World>();
        QString why;
        if (!m_world->prepare(&why)) {
            qWarning("%s", qPrintable(why));
            return nullptr;
        }
        if (burning) {
            HeaterState state = VirtualHeater::factoryState();
            state.mode = kModeBurning2;
            m_world->heater.setState(state);
        }
        m_world->startServe();
        if (!m_world->online()) {
            qWarning("serve did not come online: %s", qPrintable(m_world->errors()));
            return nullptr;
        }
        return m_world.get();
    }

private slots:
    void initTestCase()
    {
        if (!QFileInfo(QLatin1String(kBrokerPath)).isExecutable()) {
            QSKIP("no mosquitto broker at /usr/sbin/mosquitto (Debian package mosquitto)");
        }
    }

    void cleanup() { m_world.reset(); }

    // Every entity Home Assistant needs, retained, one device, and templates that read
    // fields the state really carries.
    void discovery()
    {
        World *world = servingWorld();
        QVERIFY(world);
        const QString node = world->node;
        struct Expected
        {
            QString topic;
            QString deviceClass;
            QString unit;
            bool needsLink;
        };
        const QList<Expected> expected = {
            {QStringLiteral("sensor/%1/voltage"), QStringLiteral("voltage"), QStringLiteral("V"),
             true},
            {QStringLiteral("sensor/%1/housing_temperature"), QStringLiteral("temperature"),
             QStringLiteral("°C"), true},
            {QStringLiteral("sensor/%1/mode"), QString(), QString(), true},
            {QStringLiteral("binary_sensor/%1/link"), QStringLiteral("connectivity"), QString(),
             false},
            {QStringLiteral("switch/%1/heater"), QString(), QString(), true}};

        // A client that comes later, as Home Assistant starting after serve, gets them all.
        Watcher late;
        QVERIFY(late.connect(world->broker.port()));
        const QJsonObject state = *world->linkedState();
        QSet<QString> uniqueIds;
        std::optional<QJsonValue> device;
        for (const Expected &e : expected) {
            const QString topic = QStringLiteral("homeassistant/") + e.topic.arg(node) + "/config";
            QTRY_VERIFY2_WITH_TIMEOUT(late.last(topic).has_value(), qPrintable(topic), kWaitMs);
            const Message message = *late.last(topic);
            QVERIFY2(message.retained, qPrintable(topic));
            const QJsonObject config = jsonOf(message.payload);
            QVERIFY2(!config.isEmpty(), message.payload.constData());
            QCOMPARE(config.value("state_topic").toString(), world->topic("state"));
            QCOMPARE(config.value("device_class").toString(), e.deviceClass);
            QCOMPARE(config.value("unit_of_measurement").toString(), e.unit);
            const QString uniqueId = config.value("unique_id").toString();
            QVERIFY2(!uniqueId.isEmpty() && !uniqueIds.contains(uniqueId), qPrintable(uniqueId));
            uniqueIds.insert(uniqueId);
            if (!device) {
                device = config.value("device");
                QVERIFY(!device->toObject().value("identifiers").toArray().isEmpty());
            }
            QCOMPARE(config.value("device"), *device);

            const QJsonArray availability = config.value("availability").toArray();
            QCOMPARE(availability.size(), e.needsLink ? 2 : 1);
            QCOMPARE(availability.at(0).toObject().value("topic").toString(),
                     world->topic("availability"));
            if (e.needsLink) {
                QCOMPARE(config.value("availability_mode").toString(), QStringLiteral("all"));
            }
            // Each field a template reads is one the state carries.
            static const QRegularExpression field(QStringLiteral("value_json\\.(\\w+)"));
            const QString templates =
                config.value("value_template").toString() + availability.at(availability.size() - 1)
                                                                .toObject()
                                                                .value("value_template")
                                                                .toString();
            QVERIFY2(templates.contains("value_json."), qPrintable(topic));
            for (const QRegularExpressionMatch &m : field.globalMatch(templates)) {
                QVERIFY2(state.contains(m.captured(1)), qPrintable(m.captured(1)));
            }
        }
        const QJsonObject heater =
            jsonOf(late.last("homeassistant/switch/" + node + "/heater/config")->payload);
        QCOMPARE(heater.value("command_topic").toString(), world->topic("command"));
        QCOMPARE(heater.value("payload_on").toString(), QStringLiteral("START"));
        QCOMPARE(heater.value("payload_off").toString(), QStringLiteral("STOP"));
        // Availability and state are retained as well.
        QTRY_VERIFY_WITH_TIMEOUT(late.last(world->topic("availability")).has_value(), kWaitMs);
        QVERIFY(late.last(world->topic("availability"))->retained);
        QCOMPARE(late.last(world->topic("availability"))->payload, QByteArray("online"));
        QVERIFY(late.messages(world->topic("state")).constFirst().retained);
    }

    // One state message a poll, each with the heater's readings and its own time.
    void statePerPoll()
    {
        World *world = servingWorld();
        QVERIFY(world);
        world->heater.clearLog();
        world->watcher.clear();
        QVERIFY(world->polls(3));
        const QList<Message> states = world->watcher.messages(world->topic("state"));
        QSet<QString> times;
        for (const Message &m : states) {
            const QJsonObject state = jsonOf(m.payload);
            QCOMPARE(state.value("linked").toBool(), true);
            QCOMPARE(state.value("mode").toInt(-1), 0);
            QCOMPARE(state.value("voltage_v").toDouble(), 13.35);
            QCOMPARE(state.value("housing_c").toInt(), 25);
            times.insert(state.value("updated").toString());
        }
        QCOMPARE(times.size(), states.size());
        // As many readings went to the heater as state messages came, give or take the one
        // under way.
        const int requests = world->heater.receivedCommands().size();
        QVERIFY2(
            qAbs(requests - int(states.size())) <= 1,
            qPrintable(QStringLiteral("%1 requests, %2 states").arg(requests).arg(states.size())));
    }

    // Commands by the command topic: what reaches the heater and what result comes back.
    void commands_data()
    {
        QTest::addColumn<bool>("burning");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("sent");        // the command that must reach the heater, or -1
        QTest::addColumn<QString>("outcome"); // the result published, or empty for none

        QTest::newRow("START while stopped")
            << false << QByteArray("START") << int(cmdStart) << QStringLiteral("done");
        QTest::newRow("START while burning sends no start")
            << true << QByteArray("START") << -1 << QStringLiteral("not_stopped");
        QTest::newRow("STOP while burning")
            << true << QByteArray("STOP") << int(cmdStop) << QStringLiteral("done");
        QTest::newRow("unknown payload") << false << QByteArray("ON") << -1 << QString();
        QTest::newRow("empty payload") << false << QByteArray() << -1 << QString();
        QTest::newRow("START with more after it")
            << false << QByteArray("START 10 min") << -1 << QString();
    }

    void commands()
    {
        QFETCH(bool, burning);
        QFETCH(QByteArray, payload);
        QFETCH(int, sent);
        QFETCH(QString, outcome);

        World *world = servingWorld(burning);
        QVERIFY(world);
        world->heater.clearLog();
        QVERIFY(world->watcher.publish(world->topic("command"), payload, false));
        const QString resultTopic = world->topic("result");
        if (!outcome.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(world->watcher.last(resultTopic).has_value(), kWaitMs);
            const QJsonObject result = jsonOf(world->watcher.last(resultTopic)->payload);
            QCOMPARE(result.value("outcome").toString(), outcome);
        } else {
            // Nothing to wait for but time: a few polls for the bridge to have acted.
            QVERIFY(world->polls(3));
            QVERIFY(!world->watcher.last(resultTopic).has_value());
        }
        const QList<int> received = world->heater.receivedCommands();
        for (const int command : {int(cmdStart), int(cmdStop)}) {
            QCOMPARE(received.count(command), command == sent ? 1 : 0);
        }
        if (sent >= 0) {
            // The command is logged with the broker and topic it came by.
            QString log;
            QVERIFY(world->stopServe(&log));
            const QString origin = QStringLiteral("from mqtt 127.0.0.1:%1 %2")
                                       .arg(world->broker.port())
                                       .arg(world->topic("command"));
            QVERIFY2(log.contains(origin), qPrintable(log));
        }
    }

    // A START left retained on the broker, perhaps hours ago, never starts the heater.
    void retainedStartIgnored()
    {
        m_world = std::make_unique<World>();
        World *world = m_world.get();
        QString why;
        QVERIFY2(world->prepare(&why), qPrintable(why));
        // serve names its topics after the machine: a first run tells the watcher the name.
        world->startServe();
        QVERIFY2(world->online(), qPrintable(world->errors()));
        QVERIFY(world->stopServe());
        QVERIFY(world->watcher.publish(world->topic("command"), "START", true));
        // Back from the broker to the watcher: the broker holds it now.
        QVERIFY(world->watcher.waitFor(world->topic("command"), "START"));
        world->heater.clearLog();
        world->watcher.clear();

        world->startServe();
        QVERIFY2(world->online(), qPrintable(world->errors()));
        QVERIFY(world->polls(3));
        QCOMPARE(world->heater.receivedCommands().count(cmdStart), 0);
        QVERIFY(!world->watcher.last(world->topic("result")).has_value());
        QString log;
        QVERIFY(world->stopServe(&log));
        QVERIFY2(log.contains("retained"), qPrintable(log));
    }

    // How serve leaves: killed, the broker publishes its last will; stopped, it says offline
    // itself before it disconnects.
    void leaving_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("SIGKILL: the last will") << true;
        QTest::newRow("SIGTERM: offline before disconnecting") << false;
    }

    void leaving()
    {
        QFETCH(bool, killed);
        World *world = servingWorld();
        QVERIFY(world);
        const QString availability = world->topic("availability");
        if (killed) {
            world->serve->kill();
            QVERIFY(world->serve->waitForFinished(5000));
        } else {
            QVERIFY(world->stopServe());
        }
        QVERIFY(world->watcher.waitFor(availability, "offline"));
        // Retained: whoever looks later sees it offline.
        Watcher late;
        QVERIFY(late.connect(world->broker.port()));
        QVERIFY(late.waitFor(availability, "offline"));
        QVERIFY(late.last(availability)->retained);
    }

    // The broker goes away and comes back on the same port: the poll goes on meanwhile, and
    // serve reconnects by itself and publishes discovery, online and state again.
    void brokerRestart()
    {
        World *world = servingWorld();
        QVERIFY(world);
        world->broker.stop();
        const int before = world->heater.receivedCommands().size();
        QTest::qWait(3000);
        QVERIFY2(world->heater.receivedCommands().size() >= before + 2,
                 "the poll stalled while the broker was away");

        world->watcher.clear();
        QString why;
        QVERIFY2(world->broker.start(&why), qPrintable(why));
        // The watcher and serve both come back by themselves; the broker kept nothing.
        QVERIFY(world->watcher.waitFor(world->topic("availability"), "online", 20000));
        QTRY_VERIFY_WITH_TIMEOUT(world->linkedState().has_value(), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(
            world->watcher.last("homeassistant/switch/" + world->node + "/heater/config")
                .has_value(),
            kWaitMs);
        QVERIFY(world->polls(2));

        QString log;
        QVERIFY(world->stopServe(&log));
        QVERIFY2(log.contains("lost") && log.count("MQTT: connected") >= 2, qPrintable(log));
    }

    // A wrong password: the broker refuses, serve says why and keeps polling, retrying.
    void refusedCredentials()
    {
        m_world = std::make_unique<World>();
        World *world = m_world.get();
        QString why;
        QVERIFY2(world->prepare(&why), qPrintable(why));
        world->startServe(QStringLiteral("wrong"));
        QVERIFY(world->serve->waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(world->heater.receivedCommands().size() >= 12, kWaitMs);
        QCOMPARE(world->watcher.messages().size(), 0);
        QString log;
        QVERIFY(world->stopServe(&log));
        QVERIFY2(log.contains("refused") && !log.contains("wrong"), qPrintable(log));
    }
};

QTEST_GUILESS_MAIN(TestMqtt)
#include "tst_mqtt.moc"
