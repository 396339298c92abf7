/*
 * Exercises the heater service in-process against a virtual heater reached through a device path:
 * the frames it sends while linking and polling, how start, stop and settings commands are
 * answered, queued and bounded, how the link returns after the line drops, and how token and
 * credential files are created and refused. Each test builds its own ServiceWorld. Its start opens
 * the service's port on the heater's device and begins polling, waitForLink blocks until the
 * service reports linked, and run turns a callback-style command into a returned CommandResult.
 * The heater's receivedCommands list is the shared record every check reads, so tests take its
 * size as a mark before acting and compare only what came after.
 */
#include "heater_commands.h"
#include "heater_requests.h"
#include "heater_service.h"
#include "remote_json.h"
#include "secret_file.h"
#include "virtual_heater.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/stat.h>

// The service that serves the heater to the web page and MQTT, in this process against a
// virtual heater: what it puts on the wire while it polls, and what commands from outside do.
namespace {

// Passed with every command as the service's record of who asked; the tests never inspect it.
const CommandOrigin kOrigin{QStringLiteral("test"), QStringLiteral("tst_heater_service")};

// The link attempt: the mode, the five components switched off, voltage, temperature, then
// the whole settings read.
const QList<int> kLinkAttempt =
    QList<int>{cmdGetMode,    cmdGlowPlugOff, cmdWaterPumpOff, cmdFuelPumpOff,
               cmdTurbineOff, cmdCabinFanOff, cmdGetVoltage,   cmdGetHousingTemp} +
    kSettingsRead;

// Members are destroyed in reverse order, so the service (and with it its port) goes before the
// virtual heater whose device it has open.
struct ServiceWorld
{
    VirtualHeater heater;
    std::unique_ptr<HeaterService> service = std::make_unique<HeaterService>();

    bool start()
    {
        // If the virtual heater cannot start, nothing else is tried and the caller's QVERIFY
        // fails.
        if (!heater.start()) {
            return false;
        }
        // Keeps the heater's readings steady, which the exact voltage and temperature comparisons
        // below rely on.
        heater.setDrift(false);
        // The port is opened before polling begins, so the very first frame of the link attempt is
        // recorded at index 0 of receivedCommands.
        if (!service->session().port().OpenDevice(heater.devicePath())) {
            return false;
        }
        service->startPolling();
        return true;
    }

    bool waitForLink(int timeoutMs = 10000)
    {
        // qWaitFor keeps the event loop turning while it waits, so the service's timers and port
        // reads go on; it gives false once timeoutMs has passed.
        return QTest::qWaitFor([this] { return service->state().linked; }, timeoutMs);
    }

    // Runs a command to its reply.
    CommandResult run(const std::function<void(HeaterService::Reply)> &command)
    {
        // Replies come asynchronously from the event loop, never from within the call, so the
        // callback fills done and the wait below watches it.
        std::optional<CommandResult> done;
        command([&done](const CommandResult &result) { done = result; });
        if (!QTest::qWaitFor([&done] { return done.has_value(); }, 15000)) {
            // On timeout a NoAnswer result carrying a test message is returned, so the caller's
            // comparison fails readably instead of dereferencing an empty optional.
            return CommandResult{
                CommandOutcome::NoAnswer, QStringLiteral("test: no reply"), {}, {}};
        }
        return *done;
    }

    // The commands received from the given index on, without the poll's own reads.
    QList<int> commandsSince(qsizetype from) const
    {
        QList<int> commands;
        // Voltage and housing-temperature reads are dropped because every poll sends them, while
        // mode reads are kept because commands send them too; startAndStop strips the poll's
        // leading ones itself.
        for (int command : heater.receivedCommands().mid(from)) {
            if (command != cmdGetVoltage && command != cmdGetHousingTemp) {
                commands.append(command);
            }
        }
        return commands;
    }
};

// The factory state with only the mode changed, for rows that need a heater already running, where
// start is refused and stop goes out.
HeaterState burning()
{
    HeaterState state = VirtualHeater::factoryState();
    state.mode = kModeBurning1;
    return state;
}

} // namespace

// QTest runs the private slots in declaration order; each slot builds its own ServiceWorld, so no
// heater or service state carries from one to the next.
class TestHeaterService : public QObject
{
    Q_OBJECT

private slots:
    void linkAttemptThenOneReadingASecond()
    {
        ServiceWorld world;
        QSignalSpy polled(world.service.get(), &HeaterService::polled);
        QVERIFY(world.start());
        QVERIFY(world.waitForLink());
        // Waits until enough frames have arrived that the prefix comparison below has the whole
        // expected list to look at.
        QTRY_VERIFY_WITH_TIMEOUT(world.heater.receivedCommands().size() >= 20, 6000);

        const QList<int> expected =
            kLinkAttempt + QList<int>{cmdGetMode, cmdGetVoltage, cmdGetHousingTemp};
        QCOMPARE(world.heater.receivedCommands().mid(0, expected.size()), expected);
        const HeaterStatus &state = world.service->state();
        QVERIFY(state.portOpen);
        // These are the virtual heater's factory answers with drift off: mode 0, raw voltage 150,
        // housing temperature 25.
        QCOMPARE(state.mode, std::optional<std::uint8_t>(0));
        QCOMPARE(state.rawVoltage, std::optional<std::uint8_t>(150));
        QCOMPARE(state.housingTemperature, std::optional<std::uint8_t>(25));
        QVERIFY(world.service->settings().has_value());
        QCOMPARE(world.service->settings()->settings[kFuelIgnition],
                 std::optional<int>(VirtualHeater::factoryState().settings[kFuelIgnition]));
        // The history gains one sample per polled signal, so its size matches the spy's count.
        QVERIFY(polled.size() >= 3);
        QCOMPARE(qsizetype(world.service->history().size()), qsizetype(polled.size()));
        // The time of a poll says its offset from UTC, so a phone in another zone reads it right.
        const QString updated = statusJson(state).value(QStringLiteral("updated")).toString();
        // A string carrying Z or an explicit +hh:mm offset parses as UTC or OffsetFromUTC; only a
        // time with no offset comes back as Qt::LocalTime.
        QVERIFY2(QDateTime::fromString(updated, Qt::ISODateWithMs).timeSpec() != Qt::LocalTime,
                 qPrintable(updated));

        // One reading a second: from the link on, about one exchange per tick.
        const qsizetype before = world.heater.receivedCommands().size();
        QTest::qWait(3000);
        const qsizetype perThreeSeconds = world.heater.receivedCommands().size() - before;
        // Two to four frames in three seconds leaves room for one tick of timing slack either way.
        QVERIFY2(perThreeSeconds >= 2 && perThreeSeconds <= 4,
                 qPrintable(QString::number(perThreeSeconds)));
    }

    // A silent heater answers nothing, so the service never links and both commands are refused as
    // no_link without any frame going out.
    void startAndStop_data()
    {
        QTest::addColumn<bool>("heaterBurning");
        QTest::addColumn<bool>("heaterSilent");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QList<int>>("sent");

        QTest::newRow("start while stopped: asked for the mode first")
            << false << false << "start"
            << "done" << QList<int>{cmdGetMode, cmdStart, cmdGetMode};
        QTest::newRow("start while burning: nothing but the mode")
            << true << false << "start"
            << "not_stopped" << QList<int>{cmdGetMode};
        QTest::newRow("stop while burning") << true << false << "stop"
                                            << "done" << QList<int>{cmdStop, cmdGetMode};
        QTest::newRow("start with no link: nothing") << false << true << "start"
                                                     << "no_link" << QList<int>{};
        QTest::newRow("stop with no link: nothing") << false << true << "stop"
                                                    << "no_link" << QList<int>{};
    }

    void startAndStop()
    {
        QFETCH(bool, heaterBurning);
        QFETCH(bool, heaterSilent);
        QFETCH(QString, command);
        QFETCH(QString, outcome);
        QFETCH(QList<int>, sent);

        ServiceWorld world;
        if (heaterBurning) {
            world.heater.setState(burning());
        }
        // Set before start, so the link attempt itself already goes unanswered.
        world.heater.setSilent(heaterSilent);
        QVERIFY(world.start());
        // A silent heater never links, so waiting for it here would only time out.
        if (!heaterSilent) {
            QVERIFY(world.waitForLink());
        }
        QTest::qWait(300); // the first poll after the link has gone out
        // The mark comes after the wait, so the link attempt's frames are left out of the
        // comparison.
        const qsizetype from = world.heater.receivedCommands().size();
        const CommandResult done = world.run([&](HeaterService::Reply reply) {
            if (command == QLatin1String("start")) {
                world.service->start(kOrigin, reply);
            } else {
                world.service->stop(kOrigin, reply);
            }
        });
        QCOMPARE(outcomeName(done.outcome), outcome);
        // Every outcome carries a message, refusals included.
        QVERIFY(!done.message.isEmpty());
        // Leading mode reads are dropped only while the expected list does not itself begin with
        // one; for "stop while burning", a received {cmdGetMode, cmdStop, cmdGetMode} becomes
        // {cmdStop, cmdGetMode}.
        QList<int> commands = world.commandsSince(from);
        // The poll's own mode reads may fall between; only a command's frames count here.
        while (!commands.isEmpty() && commands.constFirst() == cmdGetMode && !sent.isEmpty() &&
               sent.constFirst() != cmdGetMode) {
            commands.removeFirst();
        }
        // With a silent heater only the absence of start and stop frames is checked, since
        // unanswered link attempts may keep going out.
        if (heaterSilent) {
            for (int c : commands) {
                QVERIFY2(c != cmdStart && c != cmdStop, qPrintable(QString::number(c)));
            }
        } else {
            // The expected frames must come first, and no second start or stop may follow them, so
            // the command went out once.
            QCOMPARE(commands.mid(0, sent.size()), sent);
            QVERIFY(!commands.mid(sent.size()).contains(cmdStart));
            QVERIFY(!commands.mid(sent.size()).contains(cmdStop));
        }
    }

    // The repeat window is real time: this waits it out once (about five seconds).
    void repeatedCommandAnsweredFromTheState()
    {
        ServiceWorld world;
        QVERIFY(world.start());
        QVERIFY(world.waitForLink());
        const CommandResult first =
            world.run([&](HeaterService::Reply r) { world.service->start(kOrigin, r); });
        QCOMPARE(first.outcome, CommandOutcome::Done);
        QElapsedTimer sinceFirst;
        sinceFirst.start();
        // A second START at once does not go to the heater.
        const CommandResult again =
            world.run([&](HeaterService::Reply r) { world.service->start(kOrigin, r); });
        // The count of cmdStart staying at 1 shows the repeated start was answered from the state
        // without a frame.
        QCOMPARE(again.outcome, CommandOutcome::Repeated);
        QCOMPARE(world.heater.receivedCommands().count(cmdStart), 1);
        // Once the window is out, with the heater stopped again, the same START goes out.
        world.heater.setState(VirtualHeater::factoryState());
        // Waits out the rest of the window, measured from the first reply, plus 300 ms of margin;
        // qMax makes the wait zero if the window has already passed.
        QTest::qWait(
            int(qMax<qint64>(0, HeaterService::kRepeatWindowMs + 300 - sinceFirst.elapsed())));
        const CommandResult later =
            world.run([&](HeaterService::Reply r) { world.service->start(kOrigin, r); });
        QVERIFY2(later.outcome == CommandOutcome::Done, qPrintable(later.message));
        QCOMPARE(world.heater.receivedCommands().count(cmdStart), 2);
        // A stop is another command: it goes out at once.
        const CommandResult stop =
            world.run([&](HeaterService::Reply r) { world.service->stop(kOrigin, r); });
        QCOMPARE(stop.outcome, CommandOutcome::Done);
        QCOMPARE(world.heater.receivedCommands().count(cmdStop), 1);
    }

    // A settings read that one setting leaves unanswered changes nothing held: the settings
    // held are the last ones the heater gave whole, never a mix with a gap.
    void unansweredSettingKeepsTheHeldSettings()
    {
        ServiceWorld world;
        QVERIFY(world.start());
        QVERIFY(world.waitForLink());
        const std::optional<HeaterSettingsFile> before = world.service->settings();
        QVERIFY(before);
        HeaterState changed = VirtualHeater::factoryState();
        // Every setting and the fan mode differ from before, so any part of this read that got
        // held would show in the format comparison below.
        changed.settings = {31, 32, 33, 1, 2, 3, 95};
        changed.fanMode = 255;
        world.heater.setState(changed);
        // Only this one query goes unanswered, so the settings read stops partway through.
        world.heater.setSilentTo(cmdGetTurbineIgnition, true);

        const CommandResult read =
            world.run([&](HeaterService::Reply r) { world.service->readSettings(kOrigin, r); });
        QCOMPARE(read.outcome, CommandOutcome::NoAnswer);
        QVERIFY2(read.message.contains(QStringLiteral("(83)")), qPrintable(read.message));
        QVERIFY(!read.settings);
        QVERIFY(world.service->settings());
        // Comparing the formatted text compares every setting and the fan mode at once.
        QCOMPARE(world.service->settings()->format(QString()), before->format(QString()));
    }

    void commandsWaitTheirTurnAndAreBounded()
    {
        ServiceWorld world;
        QVERIFY(world.start());
        QVERIFY(world.waitForLink());
        QList<CommandOutcome> outcomes;
        // Queued in one go from this thread, three more than the service lets wait.
        for (int i = 0; i < HeaterService::kMaxWaiting + 3; ++i) {
            world.service->readSettings(
                kOrigin, [&outcomes](const CommandResult &r) { outcomes.append(r.outcome); });
        }
        // An empty list here proves no reply came from inside readSettings, not even Busy.
        QVERIFY(outcomes.isEmpty()); // never from within the call
        QTRY_COMPARE_WITH_TIMEOUT(outcomes.size(), HeaterService::kMaxWaiting + 3, 30000);
        QCOMPARE(outcomes.count(CommandOutcome::Done), HeaterService::kMaxWaiting);
        QCOMPARE(outcomes.count(CommandOutcome::Busy), 3);
        // One after the other: every settings read is whole, never interleaved with another.
        const QList<int> received = world.heater.receivedCommands();
        // One more than the reads that were Done; the extra one fits the settings read that closes
        // the link attempt, and the three Busy reads sent nothing.
        QCOMPARE(received.count(cmdBeginSettingsRead), HeaterService::kMaxWaiting + 1);
    }

    void settingsWrittenStoredAndReadBack()
    {
        ServiceWorld world;
        QVERIFY(world.start());
        QVERIFY(world.waitForLink());
        // Only one setting and the fan mode are given; the others stay empty in the file.
        HeaterSettingsFile file;
        file.settings[kFuelBurn2] = 44;
        file.cabinFan = CabinFanMode::Above50;
        const CommandResult done = world.run(
            [&](HeaterService::Reply r) { world.service->writeSettings(file, kOrigin, r); });
        QCOMPARE(done.outcome, CommandOutcome::Done);
        QVERIFY(done.settings);
        QCOMPARE(done.settings->settings[kFuelBurn2], std::optional<int>(44));
        // stored is the virtual heater's kept copy, so 44 there shows the write was followed by a
        // store.
        QCOMPARE(world.heater.state().stored[kFuelBurn2], 44);

        // A heater that confirms another value: nothing is stored.
        world.heater.setValueOverride(cmdSetFuelBurn2, 45);
        file.settings[kFuelBurn2] = 50;
        const qsizetype from = world.heater.receivedCommands().size();
        const CommandResult mismatch = world.run(
            [&](HeaterService::Reply r) { world.service->writeSettings(file, kOrigin, r); });
        QCOMPARE(mismatch.outcome, CommandOutcome::Mismatch);
        QVERIFY(!world.heater.receivedCommands().mid(from).contains(cmdStoreSettings));
        QCOMPARE(world.heater.state().stored[kFuelBurn2], 44);
    }

    void lineDropThenBackByItself()
    {
        ServiceWorld world;
        QVERIFY(world.start());
        QVERIFY(world.waitForLink());
        world.heater.dropLine();
        // The service notices the drop on its own within five seconds, and its link goes with the
        // port.
        QTRY_VERIFY_WITH_TIMEOUT(!world.service->state().portOpen, 5000);
        QVERIFY(!world.service->state().linked);
        const CommandResult refused =
            world.run([&](HeaterService::Reply r) { world.service->start(kOrigin, r); });
        // Refused outright, with no frame sent.
        QCOMPARE(refused.outcome, CommandOutcome::NoLink);
        world.heater.restoreLine();
        QVERIFY(world.waitForLink(15000));
        // The refused start was not held back and sent once the link returned.
        QCOMPARE(world.heater.receivedCommands().count(cmdStart), 0);
    }

    // The chart's history: one sample a poll, in time order, the newest the state now. (Its
    // hour-long bound is not waited for here.)
    void historyFollowsThePolls()
    {
        ServiceWorld world;
        QVERIFY(world.start());
        QVERIFY(world.waitForLink());
        // At least four samples are needed so the ordering check below has several pairs to
        // compare.
        QTRY_VERIFY_WITH_TIMEOUT(world.service->history().size() >= 4, 6000);
        const auto &history = world.service->history();
        for (std::size_t i = 1; i < history.size(); ++i) {
            // Equal times are allowed; only a step backwards fails.
            QVERIFY(history[i - 1].time <= history[i].time);
        }
        const HeaterSample &newest = history.back();
        const HeaterStatus &now = world.service->state();
        // The newest sample must be the very reading the state now shows, time included.
        QCOMPARE(newest.time, now.updated);
        QCOMPARE(newest.state.mode, now.mode);
        QCOMPARE(newest.state.rawVoltage, now.rawVoltage);
        QCOMPARE(newest.state.housingTemperature, now.housingTemperature);
        QVERIFY(newest.state.linked);
    }

    void settingsFromJson_data()
    {
        QTest::addColumn<QByteArray>("json");
        // The error column is a substring looked for in the parser's message.
        QTest::addColumn<QString>("error"); // empty: accepted

        QTest::newRow("two settings")
            << QByteArray(R"({"fuel_burn1": 40, "cabin_fan": "constant"})") << QString();
        QTest::newRow("unknown field") << QByteArray(R"({"fuel_burn9": 40})") << "unknown setting";
        QTest::newRow("out of range") << QByteArray(R"({"run_time": 100})") << "out of its range";
        QTest::newRow("a fraction") << QByteArray(R"({"run_time": 10.5})") << "whole number";
        QTest::newRow("a string for a number")
            << QByteArray(R"({"run_time": "10"})") << "whole number";
        // A line break inside a fan-mode string is refused as not one of its values, so it cannot
        // add a second setting.
        QTest::newRow("a line break inside")
            << QByteArray(R"({"cabin_fan": "constant\nrun_time=1"})") << "cabin_fan takes";
        QTest::newRow("nothing") << QByteArray("{}") << "no setting";
    }

    void settingsFromJson()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        // The leading :: calls the free parser rather than this slot of the same name; the result
        // is a variant holding either a file or an Error.
        const auto parsed = ::settingsFromJson(QJsonDocument::fromJson(json).object());
        if (error.isEmpty()) {
            QVERIFY(std::holds_alternative<HeaterSettingsFile>(parsed));
            const auto &file = std::get<HeaterSettingsFile>(parsed);
            QCOMPARE(file.settings[kFuelBurn1], std::optional<int>(40));
            QCOMPARE(file.cabinFan, std::optional<CabinFanMode>(CabinFanMode::Constant));
            return;
        }
        QVERIFY(std::holds_alternative<HeaterSettingsFile::Error>(parsed));
        QVERIFY2(std::get<HeaterSettingsFile::Error>(parsed).message.contains(error),
                 qPrintable(std::get<HeaterSettingsFile::Error>(parsed).message));
    }

    // A new token is saved owner-only, in folders made owner-only; a folder that exists
    // already keeps its mode, whatever it is.
    void tokenFileMadeOwnerOnlyAndKept()
    {
        QTemporaryDir dir;
        const QByteArray shared = QFile::encodeName(dir.filePath(QStringLiteral("shared")));
        // mkdir's mode is reduced by the umask, so the following chmod sets 01777 exactly:
        // world-writable with the sticky bit.
        QCOMPARE(::mkdir(shared.constData(), 0700), 0);
        QCOMPARE(::chmod(shared.constData(), 01777), 0);
        // Two folder levels below shared do not exist yet, so saving has to create both.
        const QString path = dir.filePath(QStringLiteral("shared/new/deeper/serve-token"));
        QString error;
        const auto made = SecretFile::loadOrCreateToken(path, &error);
        QVERIFY2(made, qPrintable(error));
        QVERIFY(made->created);
        QVERIFY(made->value.size() >= 40);
        // loadOrCreateToken only makes the value; nothing reaches the disk until saveNewToken.
        QVERIFY2(!QFileInfo::exists(path), "saved before serving began");
        QVERIFY2(SecretFile::saveNewToken(path, *made, &error), qPrintable(error));
        const auto modeOf = [](const QString &at) {
            struct stat info
            {
            };
            // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops
            // the file-type bits; a failed stat yields 0, so the comparisons fail.
            return ::stat(QFile::encodeName(at).constData(), &info) == 0 ? info.st_mode & 07777
                                                                         : mode_t(0);
        };
        QCOMPARE(modeOf(path), mode_t(0600));
        QCOMPARE(modeOf(dir.filePath(QStringLiteral("shared/new"))), mode_t(0700));
        QCOMPARE(modeOf(dir.filePath(QStringLiteral("shared/new/deeper"))), mode_t(0700));
        QCOMPARE(modeOf(dir.filePath(QStringLiteral("shared"))), mode_t(01777));

        // The second load finds the saved file and returns its value unchanged, with created
        // false.
        const auto again = SecretFile::loadOrCreateToken(path, &error);
        QVERIFY(again);
        QVERIFY(!again->created);
        QCOMPARE(again->value, made->value);
        QVERIFY(!SecretFile::saveNewToken(path, *made, &error)); // never over an existing one
    }

    void secretFilesRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("mode");
        // Chooses which loader reads the file: credentials when true, a token otherwise.
        QTest::addColumn<bool>("credentials"); // else a token file
        QTest::addColumn<QString>("error");

        QTest::newRow("token readable by others")
            << QByteArray("abcdefghijklmnopqrstuvwxyz\n") << 0644 << false << "chmod 600";
        QTest::newRow("token too short")
            << QByteArray("abc\n") << 0600 << false << "does not hold a token";
        QTest::newRow("token with a space")
            << QByteArray("abcdefgh ijklmnopqrstu\n") << 0600 << false << "does not hold a token";
        QTest::newRow("credentials readable by the group")
            << QByteArray("username=a\npassword=b\n") << 0640 << true << "chmod 600";
        QTest::newRow("credentials without a user")
            << QByteArray("password=secret-word\n") << 0600 << true << "gives no username";
        // The second line holds no key=value pair, and the message points at that line.
        QTest::newRow("credentials with a stray line")
            << QByteArray("username=a\nsecret-word\n") << 0600 << true << ":2: not a username=";
    }

    void secretFilesRefused()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, mode);
        QFETCH(bool, credentials);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("secret"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        // chmod runs after writing so the mode is exact whatever the umask did when the file was
        // created.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
        QString message;
        const bool loaded = credentials ? SecretFile::readCredentials(path, &message).has_value()
                                        : SecretFile::loadOrCreateToken(path, &message).has_value();
        QVERIFY(!loaded);
        QVERIFY2(message.contains(error), qPrintable(message));
        // The secret text in the rows must not be echoed back in the refusal message.
        QVERIFY2(!message.contains(QStringLiteral("secret-word")), qPrintable(message));
    }
};

// Builds main on QCoreApplication, with no GUI; the .moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestHeaterService)
#include "tst_heater_service.moc"
