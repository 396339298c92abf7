#include "heater_commands.h"
#include "heater_requests.h"
#include "heater_settings.h"
#include "virtual_heater.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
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
// Blanks at either end belong to a password like any other character.
constexpr char kPassword[] = " s3cret pass ";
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
        m_output.clear();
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
    // Everything the broker logged since it started last.
    QByteArray output()
    {
        if (m_process) {
            m_output += m_process->readAll();
        }
        return m_output;
    }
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
    QByteArray m_output;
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
        mosquitto_disconnect_callback_set(m_client, [](mosquitto *, void *self, int) {
            static_cast<Watcher *>(self)->m_disconnects.fetch_add(1);
        });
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

    // How often the broker's connection to this client ended.
    int disconnects() const { return m_disconnects.load(); }

private:
    mosquitto *m_client = nullptr;
    std::atomic<int> m_disconnects{0};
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
    QString node;    // the node id serve chose, from the topic of its availability
    QString served;  // what the current run of serve logged
    QString printed; // what it printed on standard output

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
        serve = launchServe(heater.devicePath(), password);
        served.clear();
    }

    // A serve of the device through this world's broker.
    std::unique_ptr<QProcess> launchServe(const QString &device,
                                          const QString &password = QLatin1String(kPassword))
    {
        auto process = std::make_unique<QProcess>();
        process->start(cliPath(),
                       {QStringLiteral("--device"), device, QStringLiteral("serve"),
                        QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                        QStringLiteral("--token-file"), dir.filePath(QStringLiteral("token")),
                        QStringLiteral("--mqtt"), QStringLiteral("127.0.0.1:%1").arg(broker.port()),
                        QStringLiteral("--mqtt-credentials"), broker.credentialsFile(password)});
        return process;
    }

    // The nodes whose availability is online now.
    QSet<QString> onlineNodes() const
    {
        static const QRegularExpression availability(
            QStringLiteral("^calvento/([^/]+)/availability$"));
        QMap<QString, QByteArray> last;
        for (const Message &m : watcher.messages()) {
            const QRegularExpressionMatch match = availability.match(m.topic);
            if (match.hasMatch()) {
                last[match.captured(1)] = m.payload;
            }
        }
        QSet<QString> nodes;
        for (auto it = last.cbegin(); it != last.cend(); ++it) {
            if (it.value() == "online") {
                nodes.insert(it.key());
            }
        }
        return nodes;
    }

    // The page's address serve printed when it began serving.
    QString pageUrl()
    {
        if (!serve) {
            return QString();
        }
        served += QString::fromUtf8(serve->readAllStandardError());
        printed += QString::fromUtf8(serve->readAllStandardOutput());
        static const QRegularExpression url(QStringLiteral("serving (http://\\S+/) for"));
        return url.match(printed).captured(1);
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

    // Every entity Home Assistant needs, retained, one device named after the node, and
    // templates that read fields the topics really carry.
    void discovery()
    {
        World *world = servingWorld();
        QVERIFY(world);
        const QString node = world->node;
        struct Expected
        {
            QString component;
            QString object;
            QString deviceClass;
            QString unit;
            QString stateLeaf; // the topic it reads, under calvento/<node>/; empty for none
            bool needsLink;
        };
        QList<Expected> expected = {
            {"sensor", "voltage", "voltage", "V", "state", true},
            {"sensor", "housing_temperature", "temperature", "°C", "state", true},
            {"sensor", "mode", "enum", "", "state", true},
            {"binary_sensor", "burning", "running", "", "state", true},
            {"binary_sensor", "link", "connectivity", "", "state", false},
            {"sensor", "last_reading", "timestamp", "", "state", false},
            {"button", "start", "", "", "", true},
            {"button", "stop", "", "", "", true},
            {"sensor", "last_result", "enum", "", "result", false},
            {"select", "cabin_fan", "", "", "settings", true}};
        for (const HeaterSetting &setting : kHeaterSettings) {
            expected.append({"number", QLatin1String(setting.name), "",
                             setting.name == QLatin1String("run_time") ? "min" : "", "settings",
                             true});
        }

        // A client that comes later, as Home Assistant starting after serve, gets them all.
        Watcher late;
        QVERIFY(late.connect(world->broker.port()));
        QTRY_VERIFY_WITH_TIMEOUT(late.last(world->topic("settings")).has_value(), kWaitMs);
        const QMap<QString, QJsonObject> payloads = {
            {"state", *world->linkedState()},
            {"settings", jsonOf(late.last(world->topic("settings"))->payload)},
            {"result", QJsonObject{{"outcome", "done"}, {"message", ""}}}};
        const QString pageUrl = world->pageUrl();
        QVERIFY(pageUrl.startsWith("http://127.0.0.1:"));
        QSet<QString> uniqueIds;
        for (const Expected &e : expected) {
            const QString topic =
                QStringLiteral("homeassistant/%1/%2/%3/config").arg(e.component, node, e.object);
            QTRY_VERIFY2_WITH_TIMEOUT(late.last(topic).has_value(), qPrintable(topic), kWaitMs);
            const Message message = *late.last(topic);
            QVERIFY2(message.retained, qPrintable(topic));
            const QJsonObject config = jsonOf(message.payload);
            QVERIFY2(!config.isEmpty(), message.payload.constData());
            QCOMPARE(config.value("unique_id").toString(),
                     QStringLiteral("calvento_%1_%2").arg(node, e.object));
            QVERIFY(!uniqueIds.contains(config.value("unique_id").toString()));
            uniqueIds.insert(config.value("unique_id").toString());
            QCOMPARE(config.value("device_class").toString(), e.deviceClass);
            QCOMPARE(config.value("unit_of_measurement").toString(), e.unit);
            QCOMPARE(config.value("state_topic").toString(),
                     e.stateLeaf.isEmpty() ? QString() : world->topic(e.stateLeaf));

            // One device per node, with its maker, its page and the software that made it.
            const QJsonObject device = config.value("device").toObject();
            QCOMPARE(device.value("identifiers").toArray(),
                     QJsonArray{QStringLiteral("calvento_") + node});
            QCOMPARE(device.value("name").toString(), QStringLiteral("Calvento ") + node);
            QVERIFY(!device.value("manufacturer").toString().isEmpty());
            QCOMPARE(device.value("configuration_url").toString(), pageUrl);
            QCOMPARE(config.value("origin")["name"].toString(), QStringLiteral("calvento-cli"));

            const QJsonArray availability = config.value("availability").toArray();
            QCOMPARE(availability.size(), e.needsLink ? 2 : 1);
            QCOMPARE(availability.at(0).toObject().value("topic").toString(),
                     world->topic("availability"));
            if (e.needsLink) {
                QCOMPARE(config.value("availability_mode").toString(), QStringLiteral("all"));
            }
            // Each field a template reads is one its topic carries.
            static const QRegularExpression field(QStringLiteral("value_json\\.(\\w+)"));
            if (!e.stateLeaf.isEmpty()) {
                const QString read = config.value("value_template").toString();
                QVERIFY2(read.contains("value_json."), qPrintable(topic));
                for (const QRegularExpressionMatch &m : field.globalMatch(read)) {
                    QVERIFY2(payloads[e.stateLeaf].contains(m.captured(1)),
                             qPrintable(m.captured(1)));
                }
            }
            for (const QRegularExpressionMatch &m : field.globalMatch(
                     availability.last().toObject().value("value_template").toString())) {
                QVERIFY2(payloads["state"].contains(m.captured(1)), qPrintable(m.captured(1)));
            }
        }

        auto config = [&](const QString &component, const QString &object) {
            return jsonOf(late.last(QStringLiteral("homeassistant/%1/%2/%3/config")
                                        .arg(component, node, object))
                              ->payload);
        };
        // The mode by stable English keys; the state carries the key.
        QCOMPARE(config("sensor", "mode").value("options").toArray(),
                 (QJsonArray{"stopped", "igniting", "burning1", "burning2", "purging", "other"}));
        QCOMPARE(payloads["state"].value("mode_key").toString(), QStringLiteral("stopped"));
        // The buttons send START and STOP, at least once.
        for (const auto &[object, payload] :
             {std::pair{"start", "START"}, std::pair{"stop", "STOP"}}) {
            const QJsonObject button = config("button", object);
            QCOMPARE(button.value("command_topic").toString(), world->topic("command"));
            QCOMPARE(button.value("payload_press").toString(), QLatin1String(payload));
            QCOMPARE(button.value("qos").toInt(), 1);
        }
        // A number's command, as Home Assistant renders it, is the JSON of PUT /api/settings.
        const QJsonObject runTime = config("number", "run_time");
        QCOMPARE(runTime.value("command_topic").toString(), world->topic("settings/set"));
        QCOMPARE(runTime.value("min").toInt(-1), 0);
        QCOMPARE(runTime.value("max").toInt(), 99);
        QCOMPARE(runTime.value("qos").toInt(), 1);
        QCOMPARE(jsonOf(runTime.value("command_template")
                            .toString()
                            .replace("{{ value | int }}", "30")
                            .toUtf8()),
                 (QJsonObject{{"run_time", 30}}));
        const QJsonObject fan = config("select", "cabin_fan");
        QCOMPARE(fan.value("options").toArray(), (QJsonArray{"above50", "constant"}));
        QCOMPARE(jsonOf(fan.value("command_template")
                            .toString()
                            .replace("{{ value }}", "constant")
                            .toUtf8()),
                 (QJsonObject{{"cabin_fan", "constant"}}));
        // Availability and state are retained as well.
        QTRY_VERIFY_WITH_TIMEOUT(late.last(world->topic("availability")).has_value(), kWaitMs);
        QVERIFY(late.last(world->topic("availability"))->retained);
        QCOMPARE(late.last(world->topic("availability"))->payload, QByteArray("online"));
        QVERIFY(late.messages(world->topic("state")).constFirst().retained);

        // Home Assistant announces that it started again: the configurations come again.
        const QString modeTopic = QStringLiteral("homeassistant/sensor/%1/mode/config").arg(node);
        late.clear();
        QVERIFY(late.publish(QStringLiteral("homeassistant/status"), "online", false));
        QTRY_VERIFY_WITH_TIMEOUT(late.last(modeTopic).has_value(), kWaitMs);
        QVERIFY(!late.last(modeTopic)->retained); // live, not the broker's copy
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

    // A START left retained on the broker, perhaps hours ago, never starts the heater: not
    // when serve connects later, and not when it is published retained while serve listens
    // (the broker then delivers it live). Clearing it is no command either.
    void retainedStartIgnored_data()
    {
        QTest::addColumn<bool>("whileConnected");
        QTest::newRow("retained before serve connects") << false;
        QTest::newRow("retained while serve is connected") << true;
    }

    void retainedStartIgnored()
    {
        QFETCH(bool, whileConnected);
        m_world = std::make_unique<World>();
        World *world = m_world.get();
        QString why;
        QVERIFY2(world->prepare(&why), qPrintable(why));
        // serve names its topics after the machine: a first run tells the watcher the name.
        world->startServe();
        QVERIFY2(world->online(), qPrintable(world->errors()));
        if (!whileConnected) {
            QVERIFY(world->stopServe());
        }
        world->heater.clearLog();
        QVERIFY(world->watcher.publish(world->topic("command"), "START", true));
        // Back from the broker to the watcher: the broker holds it now.
        QVERIFY(world->watcher.waitFor(world->topic("command"), "START"));
        if (!whileConnected) {
            world->heater.clearLog();
            world->watcher.clear();
            world->startServe();
            QVERIFY2(world->online(), qPrintable(world->errors()));
        }
        QVERIFY(world->polls(3));
        QCOMPARE(world->heater.receivedCommands().count(cmdStart), 0);
        QVERIFY(!world->watcher.last(world->topic("result")).has_value());

        // The owner clears it as the broker's documentation says: an empty retained message.
        QVERIFY(world->watcher.publish(world->topic("command"), QByteArray(), true));
        QTRY_VERIFY_WITH_TIMEOUT(world->errors().contains("was cleared"), kWaitMs);
        QString log;
        QVERIFY(world->stopServe(&log));
        QVERIFY2(log.contains("retained message \"START\"") && !log.contains("unknown command"),
                 qPrintable(log));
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
            world->watcher.last("homeassistant/sensor/" + world->node + "/mode/config").has_value(),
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

    // Settings from Home Assistant's number and select entities: through the same checks as
    // PUT /api/settings, stored only when the heater confirmed them, the settings topic then
    // as read back; a refusal says why on the result topic and sends nothing.
    void settingsWrites_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QList<int>>("written"); // write codes and their arguments, in turn
        QTest::addColumn<QString>("field");      // in the settings topic afterwards
        QTest::addColumn<QJsonValue>("value");

        const int runTime = kHeaterSettings[kRunTime].writeCode;
        QTest::newRow("run time") << QByteArray(R"({"run_time": 30})") << "done"
                                  << QList<int>{runTime, 30} << "run_time" << QJsonValue(30);
        QTest::newRow("cabin fan")
            << QByteArray(R"({"cabin_fan": "above50"})") << "done"
            << QList<int>{kCabinFanSetting.writeCode, 255} << "cabin_fan" << QJsonValue("above50");
        QTest::newRow("out of range") << QByteArray(R"({"run_time": 100})") << "refused"
                                      << QList<int>{} << QString() << QJsonValue();
        QTest::newRow("unknown setting") << QByteArray(R"({"glow": 1})") << "refused"
                                         << QList<int>{} << QString() << QJsonValue();
        QTest::newRow("not JSON") << QByteArray("30") << "refused" << QList<int>{} << QString()
                                  << QJsonValue();
    }

    void settingsWrites()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, outcome);
        QFETCH(QList<int>, written);
        QFETCH(QString, field);
        QFETCH(QJsonValue, value);

        World *world = servingWorld();
        QVERIFY(world);
        const QString settingsTopic = world->topic("settings");
        QTRY_VERIFY_WITH_TIMEOUT(world->watcher.last(settingsTopic).has_value(), kWaitMs);
        world->heater.clearLog();
        world->watcher.clear();
        QVERIFY(world->watcher.publish(world->topic("settings/set"), payload, false));
        QTRY_VERIFY_WITH_TIMEOUT(world->watcher.last(world->topic("result")).has_value(), kWaitMs);
        const Message result = *world->watcher.last(world->topic("result"));
        QCOMPARE(jsonOf(result.payload).value("outcome").toString(), outcome);

        // The writes the heater got, the reads and the poll left out.
        const QList<int> commands = world->heater.receivedCommands();
        const QList<int> arguments = requestArguments(world->heater);
        QList<int> writes;
        for (qsizetype i = 0; i < commands.size(); ++i) {
            const bool isWrite = commands[i] == kCabinFanSetting.writeCode ||
                                 std::any_of(kHeaterSettings.begin(), kHeaterSettings.end(),
                                             [&](const HeaterSetting &setting) {
                                                 return setting.writeCode == commands[i];
                                             });
            if (isWrite) {
                writes << commands[i] << arguments.value(i, -1);
            }
        }
        QCOMPARE(writes, written);
        if (outcome != QLatin1String("done")) {
            // Nothing changed, so the settings are not published again.
            QVERIFY(world->polls(2));
            QVERIFY(!world->watcher.last(settingsTopic).has_value());
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(world->watcher.last(settingsTopic).has_value(), kWaitMs);
        QCOMPARE(jsonOf(world->watcher.last(settingsTopic)->payload).value(field), value);
    }

    // Two heaters on one computer and one broker, each with its serve under its default node
    // name: two identities, no connection closed by the broker, and each START reaches only
    // its own heater.
    void twoHeatersOneBroker()
    {
        World *world = servingWorld();
        QVERIFY(world);
        const QString first = world->node;
        VirtualHeater otherHeater;
        QVERIFY(otherHeater.start());
        otherHeater.setDrift(false);
        std::unique_ptr<QProcess> other = world->launchServe(otherHeater.devicePath());
        QVERIFY(QTest::qWaitFor([&] { return world->onlineNodes().size() == 2; }, kWaitMs));
        QSet<QString> nodes = world->onlineNodes();
        nodes.remove(first);
        QCOMPARE(nodes.size(), 1);
        const QString second = *nodes.begin();
        // Named after the computer and the port: the same host, two ports.
        const QString host = QSysInfo::machineHostName().toLower();
        for (const QString &node : {first, second}) {
            QVERIFY2(node.startsWith(host + u'-'), qPrintable(node));
        }
        // Each virtual heater's device is a link to a pseudo-terminal, which names it.
        auto portOf = [](const QString &device) {
            return QFileInfo(device).canonicalFilePath().mid(5).replace(u'/', u'_');
        };
        QVERIFY(first.endsWith(portOf(world->heater.devicePath())));
        QVERIFY(second.endsWith(portOf(otherHeater.devicePath())));
        auto topicOf = [](const QString &node, const QString &leaf) {
            return QStringLiteral("calvento/%1/%2").arg(node, leaf);
        };
        QTRY_VERIFY_WITH_TIMEOUT(world->watcher.last(topicOf(second, "state")).has_value(),
                                 kWaitMs);
        const QByteArray brokerBefore = world->broker.output();
        QElapsedTimer together;
        together.start();

        // Each START by its own topic reaches its own heater only.
        world->heater.clearLog();
        otherHeater.clearLog();
        QVERIFY(world->watcher.publish(topicOf(first, "command"), "START", false));
        QTRY_COMPARE_WITH_TIMEOUT(world->heater.receivedCommands().count(cmdStart), 1, kWaitMs);
        QVERIFY(world->watcher.publish(topicOf(second, "command"), "START", false));
        QTRY_COMPARE_WITH_TIMEOUT(otherHeater.receivedCommands().count(cmdStart), 1, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(world->watcher.last(topicOf(second, "result")).has_value(),
                                 kWaitMs);
        QCOMPARE(world->heater.receivedCommands().count(cmdStart), 1);
        QCOMPARE(otherHeater.receivedCommands().count(cmdStart), 1);

        // Two devices with their own ids.
        for (const QString &node : {first, second}) {
            const QString topic =
                QStringLiteral("homeassistant/sensor/%1/voltage/config").arg(node);
            QTRY_VERIFY_WITH_TIMEOUT(world->watcher.last(topic).has_value(), kWaitMs);
            const QJsonObject config = jsonOf(world->watcher.last(topic)->payload);
            QCOMPARE(config.value("unique_id").toString(), "calvento_" + node + "_voltage");
            QCOMPARE(config.value("device")["identifiers"].toArray(),
                     QJsonArray{"calvento_" + node});
        }

        // Ten seconds side by side: the broker closed nothing and availability never flipped.
        QTest::qWait(int(std::max<qint64>(0, 10000 - together.elapsed())));
        const QByteArray brokerLog = world->broker.output().mid(brokerBefore.size());
        QVERIFY2(!brokerLog.contains("closing old connection") &&
                     !brokerLog.contains("disconnected"),
                 brokerLog.constData());
        for (const QString &node : {first, second}) {
            for (const Message &m : world->watcher.messages(topicOf(node, "availability"))) {
                QCOMPARE(m.payload, QByteArray("online"));
            }
        }
        QCOMPARE(world->watcher.disconnects(), 0);
        other->terminate();
        QVERIFY(other->waitForFinished(5000));
    }
};

QTEST_GUILESS_MAIN(TestMqtt)
#include "tst_mqtt.moc"
