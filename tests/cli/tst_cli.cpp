/*
 * Runs the built calvento-cli binary as a child process against a VirtualHeater that lives in the
 * test process, then checks the tool's exit status, its standard output and standard error, and
 * the command codes and arguments the heater recorded. CliWorld ties these together: start()
 * launches the heater and writes Calvento.conf into a temporary folder, configure() points the
 * child's XDG_CONFIG_HOME at that folder and applies per-run environment changes, and run() feeds
 * standard input, waits with a timeout and collects the result. Within one world, the heater keeps
 * every command it received across runs, so a test that runs the tool several times compares
 * cumulative lists. Most cases are data-driven: each _data slot builds rows, and its partner runs
 * one scenario per row in a fresh world.
 */
#include "heater_commands.h"
#include "heater_requests.h"
#include "heater_settings.h"
#include "port_unit.h"
#include "pseudo_terminal.h"
#include "virtual_heater.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

// calvento-cli as a real process against a virtual heater in this process: its exit status,
// what it printed, and every frame the heater received.
namespace {

// Upper bound in milliseconds on any single child process or wait in these tests; run() kills a
// child that outlives it, and hand-driven processes use it for every wait.
constexpr int kRunTimeoutMs = 15000;

QString cliPath()
{
    // CALVENTO_BINARY_DIR is a string-literal macro from the build, which the compiler joins to
    // the fixed suffix, so the tested binary is the one just built.
    return QStringLiteral(CALVENTO_BINARY_DIR "/bin/calvento-cli");
}

// Result of one run. The defaults (exit code -1, empty texts) are what run() returns when the
// process did not start or timed out, so such a run fails any check that expects a real status.
struct CliRun
{
    int exitCode = -1;
    // Standard output and standard error, each read whole after the process has ended and decoded
    // as UTF-8.
    QString out;
    QString err;
};

// Variables set for one run; an empty value removes the variable.
using Environment = QList<std::pair<QString, QString>>;

// One virtual heater, registered as COM1 and remembered as the port in a private settings
// folder; the process gets that folder as its XDG_CONFIG_HOME.
struct CliWorld
{
    // Each world owns its own heater. The commands it records pile up over every run() of this
    // world, so later checks see the sum of all runs so far.
    std::unique_ptr<VirtualHeater> heater = std::make_unique<VirtualHeater>();
    // Holds Calvento.conf and any files a test writes there; the folder and its contents are
    // deleted when the world is destroyed.
    QTemporaryDir config;

    // language: the settings file's Language, none when empty.
    bool start(bool rememberPort = true, const QByteArray &language = QByteArray())
    {
        // Fails early when the heater cannot start or the temporary folder could not be created,
        // so callers only need QVERIFY(start()).
        if (!heater->start() || !config.isValid()) {
            return false;
        }
        heater->setDrift(false);
        // Builds an INI text. With the defaults it is [General] with Port=COM1, then [Devices]
        // with COM1=<device path>. Passing rememberPort false leaves [General] empty, which
        // portProblems uses for its no-port case.
        QByteArray text = "[General]\n";
        if (rememberPort) {
            text += "Port=COM1\n";
        }
        if (!language.isEmpty()) {
            text += "Language=" + language + "\n";
        }
        // The [Devices] section maps the port name COM1 to the heater's device path; --port, the
        // ports command and the remembered Port all resolve through it.
        text += "\n[Devices]\nCOM1=" + heater->devicePath().toUtf8() + "\n";
        QFile file(config.filePath(QStringLiteral("Calvento.conf")));
        // Succeeds only when the whole text was written; a short write counts as a failure.
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    }

    // Path of a file inside the world's temporary folder, used for traces, backups and fifos. Only
    // the path is built; no file is created.
    QString path(const QString &name) const { return config.filePath(name); }

    void configure(QProcess &process, const Environment &changes = {}) const
    {
        // Starts from this process's full environment, so PATH and the like reach the child. It
        // then overrides the settings folder and applies the changes in order.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        for (const auto &[name, value] : changes) {
            // An empty value removes the variable instead of setting it to empty; languages()
            // relies on this to leave LC_ALL, LC_MESSAGES or LANG unset.
            if (value.isEmpty()) {
                env.remove(name);
            } else {
                env.insert(name, value);
            }
        }
        process.setProcessEnvironment(env);
    }

    // Runs the tool once and waits for it. input goes to its standard input, and changes adjust
    // the environment for this run only.
    CliRun run(const QStringList &arguments, const QByteArray &input = QByteArray(),
               const Environment &changes = {}) const
    {
        QProcess process;
        configure(process, changes);
        process.start(cliPath(), arguments);
        // A child that cannot be started yields a default CliRun with exit code -1.
        if (!process.waitForStarted()) {
            return {};
        }
        // Writes all input, then closes standard input, so a tool reading settings from '-' sees
        // end of file. With empty input it sees end of file at once.
        process.write(input);
        process.closeWriteChannel();
        // On timeout the child is killed and reaped, so no process outlives the test, and the run
        // reports -1 with no output.
        if (!process.waitForFinished(kRunTimeoutMs)) {
            process.kill();
            process.waitForFinished();
            return {};
        }
        // A crash or a death by signal maps to -1 rather than whatever exitCode() holds, so only a
        // real exit can pass an exit status check.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    // Command codes the heater received, in order, over every run of this world.
    QList<int> commands() const { return heater->receivedCommands(); }

    // One argument value per received command, as requestArguments reads them from the heater, in
    // the same order as commands().
    QList<int> arguments() const { return requestArguments(*heater); }
};

HeaterState burningState()
{
    // Factory state with the mode set to kModeBurning2; the tool reports it as mode 3 BURNING 2,
    // as commandMainPaths and jsonOutputs expect.
    HeaterState state = VirtualHeater::factoryState();
    state.mode = kModeBurning2;
    return state;
}

// A heater whose settings differ from the factory ones everywhere, fan mode included.
HeaterState otherSettings()
{
    HeaterState state = VirtualHeater::factoryState();
    // Seven setting values and a fan mode of 255. Stored is made equal to current, so a backup
    // reflects one consistent set, whichever the tool reads.
    state.settings = {31, 32, 33, 1, 2, 3, 95};
    state.stored = state.settings;
    state.fanMode = 255;
    return state;
}

QStringList rowsOf(const QString &out)
{
    // Splits output into lines and drops empty ones, so the final newline and blank lines add no
    // rows; for "a\nb\n" the result is two rows.
    return out.split(u'\n', Qt::SkipEmptyParts);
}

// What calvento-cli says in each of its languages: a status, its JSON's shown mode name, a
// missing device's diagnosis and a wrong command line.
struct LanguageTexts
{
    QString status;
    QString modeName;
    QStringList missingDevice;
    QString usageError;
};

// Any language other than bg, including en, gets the English texts.
LanguageTexts textsIn(const QString &language)
{
    if (language == QLatin1String("bg")) {
        // status must equal the whole standard output, each missingDevice line must appear in
        // standard error, and usageError must end standard error.
        return {QStringLiteral("режим: 0 СТОП\nзахранващо напрежение: 13.35 V\n"
                               "температура на корпуса: 25 °C\n"),
                QStringLiteral("СТОП"),
                {QStringLiteral("calvento-cli: /nonexistent/ttyUSB9 не може да се отвори\n"
                                "/nonexistent/ttyUSB9 липсва: няма такова устройство.\n"),
                 QStringLiteral("Проверете дали адаптерът е включен.")},
                QStringLiteral("calvento-cli: Непозната команда „restart“.\n"
                               "Вижте „calvento-cli --help“ за повече сведения.\n")};
    }
    return {QStringLiteral("mode: 0 STOP\nsupply voltage: 13.35 V\nhousing temperature: 25 °C\n"),
            QStringLiteral("STOP"),
            {QStringLiteral("calvento-cli: cannot open /nonexistent/ttyUSB9\n"
                            "/nonexistent/ttyUSB9 is missing: there is no such device.\n"),
             QStringLiteral("Check that the adapter is plugged in.")},
            QStringLiteral("calvento-cli: Unknown command 'restart'.\n"
                           "Try 'calvento-cli --help' for more information.\n")};
}

// Everything that can be read from a pseudo-terminal's master now.
QByteArray drain(int masterFd)
{
    // Reads in 4096-byte chunks until read returns zero or an error, and returns everything
    // gathered. It is called only after the child has exited.
    QByteArray all;
    char buffer[4096];
    for (ssize_t n; (n = ::read(masterFd, buffer, sizeof buffer)) > 0;) {
        all.append(buffer, n);
    }
    return all;
}

} // namespace

// Each private slot is one QTest case. A slot named x_data supplies rows for x, which runs once
// per row, with QFETCH reading that row's columns.
class TestCli : public QObject
{
    Q_OBJECT

private slots:
    // Each command's main path: its exit status, what it printed, and exactly the frames the
    // heater received.
    void commandMainPaths_data()
    {
        // Columns: command line, standard input, whether the heater starts in burning mode,
        // expected command codes, expected argument per command, and texts that must each appear
        // in standard output.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<bool>("burning");
        QTest::addColumn<QList<int>>("commands");
        QTest::addColumn<QList<int>>("arguments_sent");
        QTest::addColumn<QStringList>("printed");

        // An empty expected argument list means every command carried argument 0, which is checked
        // in commandMainPaths.
        const QList<int> noArguments = {};
        // ports lists the port table without opening a port, so the heater sees nothing. %DEVICE%
        // is replaced with the heater's device path before matching.
        QTest::newRow("ports sends nothing")
            << QStringList{"ports"} << QByteArray() << false << QList<int>{} << noArguments
            << QStringList{"PORT\tDEVICE\tDESCRIPTION\tSTATE\nCOM1\t%DEVICE%\t-\tok\n"};
        QTest::newRow("ports --names opens nothing")
            << QStringList{"ports", "--names"} << QByteArray() << false << QList<int>{}
            << noArguments << QStringList{"COM1\n"};
        QTest::newRow("status") << QStringList{"status"} << QByteArray() << false
                                << QList<int>{50, 59, 60} << noArguments
                                << QStringList{"mode: 0 STOP\n", "supply voltage: 13.35 V\n",
                                               "housing temperature: 25 °C\n"};
        // --port is given com1 in lower case and still finds COM1 in the port table.
        QTest::newRow("status through --port")
            << QStringList{"--port", "com1", "status"} << QByteArray() << false
            << QList<int>{50, 59, 60} << noArguments << QStringList{"mode: 0 STOP\n"};
        QTest::newRow("settings get")
            << QStringList{"settings", "get"} << QByteArray() << false << kSettingsRead
            << noArguments
            << QStringList{"# Heater settings read from COM1 (", "\nfuel_ignition=60\n",
                           "\nrun_time=30\n", "\ncabin_fan=constant\n"};
        // CRLF line ends, a comment, a blank line and spaces around '=' are all accepted. Three
        // values are sent, followed by one more command and the full read back, so the untouched
        // fuel_burn1 still shows 55. cabin_fan=above50 goes out as 255.
        QTest::newRow("settings set, some settings")
            << QStringList{"settings", "set", "-"}
            << QByteArray("# from a workshop sheet\r\nrun_time = 45\r\n\r\nfuel_ignition=12\r\n"
                          "cabin_fan=above50\r\n")
            << false << (QList<int>{64, 73, 61, 75} + kSettingsRead)
            << (QList<int>{12, 45, 255, 0} + QList<int>(9, 0))
            << QStringList{"\nfuel_ignition=12\n", "\nfuel_burn1=55\n", "\nrun_time=45\n",
                           "\ncabin_fan=above50\n"};
        // reset sends one command, then reads the settings back and prints them under a Factory
        // heading.
        QTest::newRow("reset --yes")
            << QStringList{"reset", "--yes"} << QByteArray() << false
            << (QList<int>{76} + kSettingsRead) << noArguments
            << QStringList{"# Factory settings read from COM1 (", "\nfuel_burn1=55\n"};
        // start reads the mode, sends the start, then reads the mode again and prints the new one;
        // startOnlyWhenStopped covers the refusal after the first read.
        QTest::newRow("start") << QStringList{"start"} << QByteArray() << false
                               << QList<int>{50, 48, 50} << noArguments
                               << QStringList{"mode: 1 IGNITION\n"};
        // The row starts from burning, so the mode read after the stop shows PURGE.
        QTest::newRow("stop") << QStringList{"stop"} << QByteArray() << true << QList<int>{49, 50}
                              << noArguments << QStringList{"mode: 4 PURGE\n"};
        // Two rounds of the same three status requests. The leading time field of a CSV row is
        // left out of the match; only the text from its first comma on is compared.
        QTest::newRow("monitor, two rounds as CSV")
            << QStringList{"monitor", "--count", "2", "--interval", "0.1", "--csv"} << QByteArray()
            << true << QList<int>{50, 59, 60, 50, 59, 60} << noArguments
            << QStringList{"time,mode,mode_key,mode_name,voltage_v,housing_c\n",
                           ",3,burning2,BURNING 2,13.35,25\n"};
    }

    void commandMainPaths()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(bool, burning);
        QFETCH(QList<int>, commands);
        QFETCH(QList<int>, arguments_sent);
        QFETCH(QStringList, printed);

        // A fresh world per row, so the command and argument lists compared below start empty.
        CliWorld world;
        QVERIFY(world.start());
        if (burning) {
            world.heater->setState(burningState());
        }
        const CliRun run = world.run(arguments, input);
        // The standard error text is shown on failure to explain a nonzero exit.
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(world.commands(), commands);
        if (!arguments_sent.isEmpty()) {
            QCOMPARE(world.arguments(), arguments_sent);
        } else {
            // Example: status sends 3 commands, so its arguments must be {0, 0, 0}.
            QCOMPARE(world.arguments(), QList<int>(commands.size(), 0));
        }
        // Taken by value so the placeholder can be replaced in this row's copy.
        for (QString text : printed) {
            text.replace(QStringLiteral("%DEVICE%"), world.heater->devicePath());
            QVERIFY2(run.out.contains(text), qPrintable(run.out));
        }
        // Progress goes to a terminal only; a pipe gets nothing but real messages.
        QCOMPARE(run.err, QString());
    }

    void monitorRowsCountAndTime()
    {
        CliWorld world;
        QVERIFY(world.start());
        // Without --csv there is no header, so three rounds give exactly three rows.
        const CliRun run = world.run({"monitor", "--count", "3", "--interval", "0.1"});
        QCOMPARE(run.exitCode, 0);
        const QStringList rows = rowsOf(run.out);
        QCOMPARE(rows.size(), 3);
        for (const QString &row : rows) {
            // The timestamp is everything before the first double space, and it must parse as ISO
            // 8601.
            const QString time = row.section(QStringLiteral("  "), 0, 0);
            QVERIFY2(QDateTime::fromString(time, Qt::ISODate).isValid(), qPrintable(row));
            QVERIFY2(row.endsWith(QStringLiteral("  mode 0 STOP  13.35 V  25 °C")),
                     qPrintable(row));
        }
    }

    // --trace writes the tool's trace lines: each request sent, then its reply.
    void traceOfAStatus()
    {
        CliWorld world;
        QVERIFY(world.start());
        const QString tracePath = world.path(QStringLiteral("trace.txt"));
        const CliRun run = world.run({"--trace", tracePath, "status"});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QFile file(tracePath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QStringList events;
        // Keeps only the last three words of each trace line longer than three words and discards
        // what precedes them. For example, a line ending in "cmdGetMode request sent" yields that
        // phrase, while shorter lines and the empty piece after the last newline are dropped.
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QList<QByteArray> words = line.simplified().split(' ');
            if (words.size() > 3) {
                events.append(QString::fromLatin1(words.mid(words.size() - 3).join(' ')));
            }
        }
        QCOMPARE(events, (QStringList{"cmdGetMode request sent", "cmdGetMode reply latched",
                                      "cmdGetVoltage request sent", "cmdGetVoltage reply latched",
                                      "cmdGetHousingTemp request sent",
                                      "cmdGetHousingTemp reply latched"}));
        // An unopenable trace path is refused with exit 2 before the port is used: the heater's
        // list stays at the three commands of the first run.
        const CliRun bad = world.run({"--trace", "/nonexistent-calvento/t.txt", "status"});
        QCOMPARE(bad.exitCode, 2);
        QVERIFY2(bad.err.contains(QStringLiteral("cannot open the trace file")),
                 qPrintable(bad.err));
        QCOMPARE(world.commands(), (QList<int>{50, 59, 60}));
        // A trace that opens but cannot be written: the command runs, and then says so.
        const CliRun full = world.run({"--trace", "/dev/full", "status"});
        QCOMPARE(full.exitCode, 2);
        QVERIFY2(full.err.contains(QStringLiteral("cannot write the trace file /dev/full")),
                 qPrintable(full.err));
        QVERIFY(full.out.contains(QStringLiteral("mode")));
    }

    // A file written by settings get, restored into another heater: both then hold the same
    // settings, stored as well as current.
    void backupRestoredIntoAnotherHeater()
    {
        // Two worlds, each with its own heater and settings folder. The backup file lives in the
        // source's folder and is read by the target's run.
        CliWorld source;
        QVERIFY(source.start());
        source.heater->setState(otherSettings());
        const QString backup = source.path(QStringLiteral("heater.conf"));
        const CliRun get = source.run({"settings", "get", backup});
        QVERIFY2(get.exitCode == 0, qPrintable(get.err));
        // With a file named, get writes the backup there and prints nothing on standard output.
        QCOMPARE(get.out, QString());
        QCOMPARE(source.commands(), kSettingsRead);

        CliWorld target;
        QVERIFY(target.start());
        const CliRun set = target.run({"settings", "set", backup});
        QVERIFY2(set.exitCode == 0, qPrintable(set.err));
        // Every value differs from the factory ones, so each is sent, followed by two more
        // commands and then the full read back.
        QCOMPARE(target.commands(),
                 (QList<int>{64, 65, 66, 69, 70, 71, 73, 61, 75} + kSettingsRead));
        const HeaterState restored = target.heater->state();
        // The target's current and stored settings both equal the source's, and so does the fan
        // mode, so the backup carried everything.
        QCOMPARE(restored.settings, otherSettings().settings);
        QCOMPARE(restored.stored, otherSettings().settings);
        QCOMPARE(restored.fanMode, std::uint8_t(255));
        // In the read-back, run_time 95 and fan mode 255 appear as run_time=95 and
        // cabin_fan=above50.
        QVERIFY2(set.out.contains(QStringLiteral("\nrun_time=95\ncabin_fan=above50\n")),
                 qPrintable(set.out));
    }

    // A settings file that is not right is refused whole, naming every line that cannot be
    // used, before any port is opened.
    void badSettingsFiles_data()
    {
        // Each row is a settings file and where the error must be reported: the file name followed
        // by ":<line>: ", or by ": " alone when no single line is at fault.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("where");
        QTest::newRow("unknown name") << QByteArray("fuel_burn1=40\nfuel_burn3=40\n") << ":2: ";
        QTest::newRow("fuel below its range") << QByteArray("# x\n\nfuel_burn2=9\n") << ":3: ";
        QTest::newRow("turbine above its range") << QByteArray("turbine_burn1=11\n") << ":1: ";
        QTest::newRow("negative run time") << QByteArray("run_time=-1\n") << ":1: ";
        QTest::newRow("duplicate")
            << QByteArray("run_time=10\ncabin_fan=constant\nrun_time=10\n") << ":3: ";
        QTest::newRow("no equals sign") << QByteArray("run_time 10\n") << ":1: ";
        QTest::newRow("value not a number") << QByteArray("run_time=10m\n") << ":1: ";
        QTest::newRow("fan mode unknown") << QByteArray("cabin_fan=sometimes\n") << ":1: ";
        // A file with no setting at all is refused as a whole, not at a line.
        QTest::newRow("nothing given") << QByteArray("# only a comment\n") << ": ";
        QTest::newRow("three bad lines among good ones")
            << QByteArray("run_time=10\nfuel_burn3=40\nfuel_burn1=40\nturbine_burn1=11\n"
                          "cabin_fan=sometimes\n")
            << ":2: |:4: |:5: |: nothing sent; lines that cannot be used: 2, 4, 5\n";
    }

    void badSettingsFiles()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, where);
        CliWorld world;
        QVERIFY(world.start());
        const QString name = world.path(QStringLiteral("bad.conf"));
        QFile out(name);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file);
        out.close();

        // Every file is refused with exit 2, nothing on standard output and no command to the
        // heater.
        const CliRun run = world.run({"settings", "set", name});
        QCOMPARE(run.exitCode, 2);
        for (const QString &place : where.split(u'|')) {
            QVERIFY2(run.err.contains(name + place), qPrintable(run.err));
        }
        QCOMPARE(run.out, QString());
        QVERIFY(world.commands().isEmpty());
    }

    // What settings set reads is bounded as the tool's own settings file is: a named file must
    // be a regular file, and standard input (a pipe) is read no further than the bound.
    void settingsInputBounded_data()
    {
        QTest::addColumn<QString>("file"); // %DIR% is the test's folder
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("reason");
        // /dev/zero is a character device that never ends, so reading it without a bound would
        // never finish.
        QTest::newRow("a device that never ends") << "/dev/zero" << QByteArray() << "not a regular";
        QTest::newRow("a pipe by name") << "%DIR%/fifo" << QByteArray() << "not a regular";
        QTest::newRow("a folder") << "%DIR%" << QByteArray() << "not a regular";
        // One byte over 1 MiB, all '#', so every line is a comment and the only possible reason to
        // refuse is the size bound of 1048576 bytes.
        QTest::newRow("standard input past the bound")
            << "-" << QByteArray(1024 * 1024 + 1, '#') << "larger than 1048576 bytes";
    }

    void settingsInputBounded()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, input);
        QFETCH(QString, reason);
        CliWorld world;
        QVERIFY(world.start());
        // The fifo is made in every row, though only the pipe-by-name row names it; in a fresh
        // folder mkfifo returns 0.
        QCOMPARE(::mkfifo(QFile::encodeName(world.path(QStringLiteral("fifo"))).constData(), 0600),
                 0);
        // Substitutes the world's folder, so the folder row names the folder itself and the fifo
        // row names the fifo inside it.
        file.replace(QStringLiteral("%DIR%"), world.config.path());
        const CliRun run = world.run({"settings", "set", file}, input);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(reason), qPrintable(run.err));
        QVERIFY(world.commands().isEmpty());
    }

    void heaterConfirmsAnotherValue()
    {
        CliWorld world;
        QVERIFY(world.start());
        // Whatever value is sent with cmdSetFuelBurn2, the heater will confirm it as 44.
        world.heater->setValueOverride(cmdSetFuelBurn2, 44);
        const CliRun run =
            world.run({"settings", "set", "-"}, "fuel_burn1=40\nfuel_burn2=50\nrun_time=20\n");
        // Exit 5 marks a heater confirming a value other than the one sent.
        QCOMPARE(run.exitCode, 5);
        QVERIFY2(run.err.contains(QStringLiteral("fuel_burn2 with 44, not 50")),
                 qPrintable(run.err));
        // Only two set commands went out: the second came back with 44, and the run stopped there.
        // run_time was never sent, nothing was stored, and the stored settings are still the
        // factory ones.
        QCOMPARE(world.commands(), (QList<int>{65, 66}));
        QVERIFY(!world.commands().contains(cmdStoreSettings));
        QCOMPARE(world.heater->state().stored, VirtualHeater::factoryState().stored);
    }

    // A settings read that one unanswered command ends: exit 4, and no backup at all, neither
    // on standard output nor in the file, rather than one short of a value.
    void settingsReadUnanswered_data()
    {
        QTest::addColumn<int>("silentTo"); // 0: the whole heater is silent
        QTest::addColumn<bool>("toFile");
        QTest::addColumn<QList<int>>("commands");
        // With the whole heater silent, the first request of the read is sent three times, and
        // then the read ends.
        QTest::newRow("silent heater, to standard output") << 0 << false << QList<int>{96, 96, 96};
        // Only cmdGetTurbineIgnition goes unanswered: the earlier requests are answered once each,
        // and the silent one appears three times at the end.
        QTest::newRow("one setting unanswered, to a file")
            << int(cmdGetTurbineIgnition) << true << QList<int>{96, 80, 81, 82, 83, 83, 83};
    }

    void settingsReadUnanswered()
    {
        QFETCH(int, silentTo);
        QFETCH(bool, toFile);
        QFETCH(QList<int>, commands);
        CliWorld world;
        QVERIFY(world.start());
        if (silentTo == 0) {
            world.heater->setSilent(true);
        } else {
            world.heater->setSilentTo(std::uint8_t(silentTo), true);
        }
        const QString backup = world.path(QStringLiteral("heater.conf"));
        const CliRun run = world.run(toFile ? QStringList{"settings", "get", backup}
                                            : QStringList{"settings", "get"});
        QCOMPARE(run.exitCode, 4);
        QCOMPARE(world.commands(), commands);
        // The message names the request that went unanswered, in words with its code.
        const QString code =
            QStringLiteral("(code %1) after three sends").arg(commands.constLast());
        QVERIFY2(run.err.contains(QStringLiteral("no answer")) && run.err.contains(code),
                 qPrintable(run.err));
        // The message uses words, so no internal request name like those in the trace (cmdGetMode
        // and the like) may appear.
        QVERIFY2(!run.err.contains(QStringLiteral("cmd")), qPrintable(run.err));
        QCOMPARE(run.out, QString());
        // A failed read must not leave even a partial backup file behind.
        QVERIFY(!QFile::exists(backup));
    }

    // settings get that cannot write its file says so and fails, so that a backup script
    // does not believe in a backup that is not there. /sys refuses a new file even to root.
    void settingsFileNotWritten_data()
    {
        QTest::addColumn<QString>("file"); // %DIR: the test's own folder
        QTest::newRow("a missing folder") << "%DIR/no-such-folder/heater.conf";
        QTest::newRow("a read-only folder") << "/sys/calvento-heater.conf";
    }

    void settingsFileNotWritten()
    {
        QFETCH(QString, file);
        CliWorld world;
        QVERIFY(world.start());
        // Here the placeholder is "%DIR", with no closing percent sign.
        file.replace(QStringLiteral("%DIR"), world.config.path());
        const CliRun run = world.run({"settings", "get", file});
        QCOMPARE(run.exitCode, 2);
        // The system's reason follows the file's name.
        const QRegularExpression said(
            QStringLiteral("%1: \\S").arg(QRegularExpression::escape(file)));
        QVERIFY2(said.match(run.err).hasMatch(), qPrintable(run.err));
        // The whole read happens before the write is tried, so the heater sees the full read even
        // though the file never appears.
        QCOMPARE(world.commands(), kSettingsRead);
        QVERIFY(!QFile::exists(file));
    }

    // The line goes away after the first row and comes back: three rows all the same, the
    // middle one without answer or taken after the line came back.
    void monitorRidesOutALineDrop()
    {
        CliWorld world;
        QVERIFY(world.start());
        // Driven by hand instead of through run(), so the line can be dropped while the monitor is
        // still going.
        QProcess process;
        world.configure(process);
        process.start(cliPath(), {"monitor", "--count", "3", "--interval", "0.3", "--csv"});
        QVERIFY(process.waitForStarted());
        // peek reads without consuming, so the rows remain for readAllStandardOutput later. Two
        // rows means the header and the first data row are out.
        while (rowsOf(QString::fromUtf8(process.peek(4096))).size() < 2) {
            QVERIFY(process.waitForReadyRead(kRunTimeoutMs));
        }
        world.heater->dropLine();
        // 400 ms is longer than the 0.3 s interval, so at least one round falls due while the line
        // is gone.
        QTest::qWait(400);
        world.heater->restoreLine();
        QVERIFY(process.waitForFinished(kRunTimeoutMs));
        QCOMPARE(process.exitCode(), 0);

        const QStringList rows = rowsOf(QString::fromUtf8(process.readAllStandardOutput()));
        // The header plus three data rows.
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[0], QStringLiteral("time,mode,mode_key,mode_name,voltage_v,housing_c"));
        const QString answered = QStringLiteral(",0,stopped,STOP,13.35,25");
        QVERIFY2(rows[1].endsWith(answered), qPrintable(rows[1]));
        // The middle row is either a no-answer row, with empty mode and readings, or a normal row
        // if its round ran after the line came back.
        QVERIFY2(rows[2].endsWith(answered) ||
                     rows[2].endsWith(QStringLiteral(",,no_answer,no answer,,")),
                 qPrintable(rows[2]));
        QVERIFY2(rows[3].endsWith(answered), qPrintable(rows[3]));
        const QString notes = QString::fromUtf8(process.readAllStandardError());
        // Both the drop and the return are reported on standard error.
        QVERIFY2(notes.contains(QStringLiteral("the line is gone")) &&
                     notes.contains(QStringLiteral("the line is back")),
                 qPrintable(notes));
    }

    // A stop signal in the middle of a round lets the round finish and print its row.
    void monitorStopsAfterTheRoundUnderWay()
    {
        CliWorld world;
        QVERIFY(world.start());
        // Each reply is delayed by 100 ms, which keeps a round in progress long enough for the
        // signal to land inside it.
        world.heater->setReplyDelayMs(100);
        QProcess process;
        world.configure(process);
        process.start(cliPath(), {"monitor", "--interval", "0.1"});
        QVERIFY(process.waitForStarted());
        // Four requests means the second round has begun, because the first round was requests 1
        // to 3. SIGINT is sent then, and the tool finishes that round, which gives six commands
        // and two rows.
        QVERIFY(world.heater->waitForRequests(4, kRunTimeoutMs));
        ::kill(pid_t(process.processId()), SIGINT);
        QVERIFY(process.waitForFinished(kRunTimeoutMs));
        // The signal must be handled: the result is a normal exit with 0, not death by signal.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(world.commands(), (QList<int>{50, 59, 60, 50, 59, 60}));
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        // The last row is complete and ends in a newline rather than being cut off.
        QVERIFY(out.endsWith(u'\n'));
        const QStringList rows = rowsOf(out);
        QCOMPARE(rows.size(), 2);
        QVERIFY2(rows[1].endsWith(QStringLiteral("  mode 0 STOP  13.35 V  25 °C")),
                 qPrintable(rows[1]));
    }

    void jsonOutputs()
    {
        CliWorld world;
        QVERIFY(world.start());
        world.heater->setState(burningState());

        const CliRun status = world.run({"status", "--json"});
        QCOMPARE(status.exitCode, 0);
        // Zero-initialised, then filled in by each fromJson call; it is checked after each parse.
        QJsonParseError error{};
        const QJsonObject object = QJsonDocument::fromJson(status.out.toUtf8(), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        // QJsonObject::keys() returns the keys sorted, so this pins the exact key set, with none
        // missing and none extra.
        QCOMPARE(object.keys(),
                 (QStringList{"heater", "housing_c", "last_reading", "linked", "mode", "mode_key",
                              "mode_name", "port_open", "port_problem", "updated", "voltage_v"}));
        QCOMPARE(object.value("linked").toBool(), true);
        // updated must be an ISO date and time that includes milliseconds.
        QVERIFY(
            QDateTime::fromString(object.value("updated").toString(), Qt::ISODateWithMs).isValid());
        QCOMPARE(object.value("mode").toInt(), 3);
        QCOMPARE(object.value("mode_key").toString(), QStringLiteral("burning2"));
        QCOMPARE(object.value("mode_name").toString(), QStringLiteral("BURNING 2"));
        QCOMPARE(object.value("voltage_v").toDouble(), 13.35);
        QCOMPARE(object.value("housing_c").toInt(), 25);

        const CliRun ports = world.run({"ports", "--json"});
        QCOMPARE(ports.exitCode, 0);
        const QJsonArray list = QJsonDocument::fromJson(ports.out.toUtf8(), &error).array();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QVERIFY(!list.isEmpty());
        const QJsonObject first = list.first().toObject();
        QCOMPARE(first.keys(), (QStringList{"available", "description", "device", "fix", "message",
                                            "port", "reason", "state"}));
        QCOMPARE(first.value("port").toString(), QStringLiteral("COM1"));
        QCOMPARE(first.value("device").toString(), world.heater->devicePath());
        QCOMPARE(first.value("available").toBool(), true);
        // ports --json opens nothing, so only the status run's three commands reached the heater.
        QCOMPARE(world.commands(), (QList<int>{50, 59, 60}));
    }

    // A start goes out only to a heater that answers mode 0; any other mode is named, nothing
    // is sent and the exit status is 6. A silent heater gets no start either.
    void startOnlyWhenStopped_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QList<int>>("commands");
        QTest::addColumn<QString>("message");
        // Stopped: mode read, start, mode read back, and no error text.
        QTest::newRow("stopped") << int(kModeStopped) << false << 0 << QList<int>{50, 48, 50}
                                 << QString();
        QTest::newRow("burning 2") << int(kModeBurning2) << false << 6 << QList<int>{50}
                                   << "is in mode 3 BURNING 2, not stopped; start not sent";
        QTest::newRow("purging") << int(kModePurge) << false << 6 << QList<int>{50}
                                 << "is in mode 4 PURGE, not stopped";
        // Mode 7 has no name, so it is shown as the bare number.
        QTest::newRow("a mode without a name")
            << 7 << false << 6 << QList<int>{50} << "is in mode 7, not stopped";
        // With a silent heater, the mode request goes out three times, start is never sent, and
        // the exit is 4, as for any unanswered request.
        QTest::newRow("silent") << int(kModeStopped) << true << 4 << QList<int>{50, 50, 50}
                                << "after three sends; start not sent";
    }

    void startOnlyWhenStopped()
    {
        QFETCH(int, mode);
        QFETCH(bool, silent);
        QFETCH(int, exitCode);
        QFETCH(QList<int>, commands);
        QFETCH(QString, message);
        CliWorld world;
        QVERIFY(world.start());
        HeaterState state = VirtualHeater::factoryState();
        state.mode = std::uint8_t(mode);
        world.heater->setState(state);
        world.heater->setSilent(silent);
        const QString tracePath = world.path(QStringLiteral("trace.txt"));
        const CliRun run = world.run({"--trace", tracePath, "start"});
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(world.commands(), commands);
        QFile trace(tracePath);
        QVERIFY(trace.open(QIODevice::ReadOnly));
        // The trace shows a start request exactly when the run succeeded, which confirms that no
        // start left in the refused cases.
        QCOMPARE(trace.readAll().contains("cmdStart request sent"), exitCode == 0);
        if (message.isEmpty()) {
            QCOMPARE(run.err, QString());
        } else {
            QVERIFY2(run.err.contains(message), qPrintable(run.err));
            // On a refusal nothing goes to standard output.
            QCOMPARE(run.out, QString());
        }
    }

    // No port opened, nothing sent: exit 3 with the reason.
    void portProblems_data()
    {
        QTest::addColumn<bool>("remembered");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("reason");
        // With remembered false, start() writes no Port line, so status has no port to use.
        QTest::newRow("no port remembered") << false << QStringList{"status"} << "none remembered";
        QTest::newRow("port not in the table") << true << QStringList{"--port", "COM200", "status"}
                                               << "COM200 is not in the port table";
        // The trailing newline checks that the message ends right after the path.
        QTest::newRow("device missing")
            << true << QStringList{"--device", "/nonexistent/ttyUSB9", "start"}
            << "cannot open /nonexistent/ttyUSB9\n";
    }

    void portProblems()
    {
        QFETCH(bool, remembered);
        QFETCH(QStringList, arguments);
        QFETCH(QString, reason);
        CliWorld world;
        QVERIFY(world.start(remembered));
        const CliRun run = world.run(arguments);
        QCOMPARE(run.exitCode, 3);
        QVERIFY2(run.err.contains(reason), qPrintable(run.err));
        // Each problem is caught before any frame is sent.
        QVERIFY(world.commands().isEmpty());
    }

    // A port another program holds: the open fails with the window's diagnosis, which names
    // the holder, and the ports command says the same.
    void portInUse()
    {
        CliWorld world;
        QVERIFY(world.start());
        // A second opener in this very process holds the device, so the tool's diagnosis names
        // this test program, tst_cli.
        PortUnit holder;
        QVERIFY(holder.OpenDevice(world.heater->devicePath()));

        const CliRun status = world.run({"status"});
        QCOMPARE(status.exitCode, 3);
        QVERIFY2(status.err.contains(QStringLiteral("calvento-cli: cannot open COM1 (")),
                 qPrintable(status.err));
        QVERIFY2(status.err.contains(QStringLiteral("tst_cli")), qPrintable(status.err));
        // The diagnosis names the holder and does not mention locking.
        QVERIFY2(!status.err.contains(QStringLiteral("locking")), qPrintable(status.err));

        const CliRun ports = world.run({"ports", "--json"});
        QCOMPARE(ports.exitCode, 0);
        const QJsonObject com1 =
            QJsonDocument::fromJson(ports.out.toUtf8()).array().first().toObject();
        QCOMPARE(com1.value("port").toString(), QStringLiteral("COM1"));
        QCOMPARE(com1.value("available").toBool(), false);
        QCOMPARE(com1.value("state").toString(), QStringLiteral("in use"));
        QVERIFY2(com1.value("message").toString().contains(QStringLiteral("tst_cli")),
                 qPrintable(ports.out));
        // reason is empty for a port that exists but is held; the holder shows up in message
        // instead.
        QCOMPARE(com1.value("reason").toString(), QString());
        // Neither run reached the heater: status failed to open the port, and ports does not send.
        QVERIFY(world.commands().isEmpty());
    }

    // The language comes from --language, else the settings file's Language, else the locale
    // (LC_ALL, then LC_MESSAGES, then LANG), and every text follows it: the readouts, the mode
    // names, the port diagnosis and the command line's errors. JSON keeps its English keys.
    void languages_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("settingsLanguage");
        QTest::addColumn<QString>("lcAll");
        QTest::addColumn<QString>("lcMessages");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("language");

        // No extra options: the language comes from the settings file or the locale.
        const QStringList none;
        QTest::newRow("--language bg in a C locale")
            << QStringList{"--language", "bg"} << QByteArray() << "C.UTF-8"
            << ""
            << ""
            << "bg";
        QTest::newRow("--language=en beats the file and the locale")
            << QStringList{"--language=en"} << QByteArray("bg") << ""
            << ""
            << "bg_BG.UTF-8"
            << "en";
        QTest::newRow("Language=bg beats the locale") << none << QByteArray("bg") << "C.UTF-8"
                                                      << ""
                                                      << ""
                                                      << "bg";
        QTest::newRow("Language=en_GB beats LANG=bg") << none << QByteArray("en_GB") << ""
                                                      << ""
                                                      << "bg_BG.UTF-8"
                                                      << "en";
        QTest::newRow("Language the program lacks: the locale decides")
            << none << QByteArray("de") << ""
            << ""
            << "bg_BG.UTF-8"
            << "bg";
        QTest::newRow("LANG=bg_BG.UTF-8") << none << QByteArray() << ""
                                          << ""
                                          << "bg_BG.UTF-8"
                                          << "bg";
        QTest::newRow("LC_ALL beats LANG") << none << QByteArray() << "C.UTF-8"
                                           << ""
                                           << "bg_BG.UTF-8"
                                           << "en";
        QTest::newRow("LC_MESSAGES beats LANG") << none << QByteArray() << ""
                                                << "bg_BG.UTF-8"
                                                << "en_US.UTF-8"
                                                << "bg";
        QTest::newRow("no locale at all") << none << QByteArray() << ""
                                          << ""
                                          << ""
                                          << "en";
    }

    void languages()
    {
        QFETCH(QStringList, options);
        QFETCH(QByteArray, settingsLanguage);
        QFETCH(QString, lcAll);
        QFETCH(QString, lcMessages);
        QFETCH(QString, lang);
        QFETCH(QString, language);
        CliWorld world;
        QVERIFY(world.start(true, settingsLanguage));
        // An empty string removes that variable for the run. For example, the "LC_ALL beats LANG"
        // row sets LC_ALL=C.UTF-8, removes LC_MESSAGES, sets LANG=bg_BG.UTF-8 and expects English.
        const Environment locale = {{"LC_ALL", lcAll}, {"LC_MESSAGES", lcMessages}, {"LANG", lang}};
        const LanguageTexts expected = textsIn(language);

        const CliRun status = world.run(options + QStringList{"status"}, {}, locale);
        QVERIFY2(status.exitCode == 0, qPrintable(status.err));
        // The whole status output must equal the expected text, not just contain it.
        QCOMPARE(status.out, expected.status);

        const CliRun json = world.run(options + QStringList{"status", "--json"}, {}, locale);
        const QJsonObject object = QJsonDocument::fromJson(json.out.toUtf8()).object();
        // mode_key stays English in every language; only mode_name is translated.
        QCOMPARE(object.value("mode_key").toString(), QStringLiteral("stopped"));
        QCOMPARE(object.value("mode_name").toString(), expected.modeName);

        const CliRun missing = world.run(
            options + QStringList{"--device", "/nonexistent/ttyUSB9", "status"}, {}, locale);
        QCOMPARE(missing.exitCode, 3);
        for (const QString &text : expected.missingDevice) {
            QVERIFY2(missing.err.contains(text), qPrintable(missing.err));
        }

        // A wrong command line: the error and where the help is, not the whole help.
        const CliRun usage = world.run(options + QStringList{"restart"}, {}, locale);
        QCOMPARE(usage.exitCode, 2);
        QVERIFY2(usage.err.endsWith(expected.usageError), qPrintable(usage.err));
        QVERIFY2(!usage.err.contains(QStringLiteral("--device")), qPrintable(usage.err));
        // Only the two status runs reached the heater; the missing device and the usage error sent
        // nothing.
        QCOMPARE(world.commands(), (QList<int>{50, 59, 60, 50, 59, 60}));
    }

    void unknownLanguageRefused()
    {
        CliWorld world;
        QVERIFY(world.start());
        // An unsupported --language is a usage error, while an unsupported Language in the
        // settings file only falls back to the locale, as a row of languages_data shows.
        const CliRun run = world.run({"--language", "de", "status"});
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(QStringLiteral("--language takes bg or en, not 'de'.")),
                 qPrintable(run.err));
        QVERIFY(world.commands().isEmpty());
    }

    // A heater holding what no settings file takes: settings get writes it as the heater gave
    // it and names each such value at once; settings set then refuses the backup on exactly
    // those lines.
    void backupThatCannotBeRestoredIsToldAtOnce()
    {
        CliWorld world;
        QVERIFY(world.start());
        HeaterState state = VirtualHeater::factoryState();
        // Values that a settings file does not accept: 5 is below 10, 120 is above 99, and fan
        // mode 30 is neither 255 nor 0, as the warnings below state.
        state.settings[kFuelIgnition] = 5;
        state.settings[kRunTime] = 120;
        state.fanMode = 30;
        world.heater->setState(state);
        const QString backup = world.path(QStringLiteral("backup.conf"));

        const CliRun get = world.run({"settings", "get", backup});
        QVERIFY2(get.exitCode == 0, qPrintable(get.err));
        QFile file(backup);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString written = QString::fromUtf8(file.readAll());
        // get still writes each value exactly as the heater gave it.
        for (const char *line : {"\nfuel_ignition=5\n", "\nrun_time=120\n", "\ncabin_fan=30\n"}) {
            QVERIFY2(written.contains(QLatin1String(line)), qPrintable(written));
        }
        for (const char *warning :
             {"fuel_ignition=5, outside 10..100", "run_time=120, outside 0..99",
              "cabin fan mode as 30, neither 255 (above50) nor 0 (constant)"}) {
            QVERIFY2(get.err.contains(QLatin1String(warning)), qPrintable(get.err));
        }
        // Exactly one warning per unacceptable value, no more.
        QCOMPARE(get.err.count(QStringLiteral("calvento-cli: warning: ")), 3);

        const CliRun set = world.run({"settings", "set", backup});
        QCOMPARE(set.exitCode, 2);
        // The refusal names the lines of the written backup that hold those three values. The
        // heater's list shows only the read from get, so set sent nothing.
        QVERIFY2(set.err.contains(backup + ": nothing sent; lines that cannot be used: 2, 8, 9\n"),
                 qPrintable(set.err));
        QCOMPARE(world.commands(), kSettingsRead);
    }

    // On a terminal the progress line is ended before the error that stops it.
    void progressLineEndsBeforeAnError()
    {
        CliWorld world;
        QVERIFY(world.start());
        world.heater->setSilent(true);
        // A pseudo-terminal takes the place of standard error, so the tool sees a terminal and
        // shows its progress line.
        PseudoTerminal terminal;
        QVERIFY(terminal.open());
        QProcess process;
        world.configure(process);
        // Only standard error goes to the terminal; standard output stays a pipe.
        process.setStandardErrorFile(terminal.slavePath());
        process.start(cliPath(), {"settings", "get"});
        QVERIFY(process.waitForFinished(kRunTimeoutMs));
        QCOMPARE(process.exitCode(), 4);
        // The child has exited, so everything it wrote to the terminal is waiting on the master
        // side.
        const QByteArray shown = drain(terminal.masterFd());
        // The progress text ends with a newline before the error begins, rather than the error
        // continuing the same line.
        QVERIFY2(shown.contains("starting the settings read ...\n"
                                "calvento-cli: no answer from the heater"),
                 shown.constData());
    }

    // The link's own warnings repeat what the program says; they come back on request.
    void linkWarningsOnRequest()
    {
        CliWorld world;
        QVERIFY(world.start());
        const QStringList arguments = {"--device", "/nonexistent/ttyUSB9", "status"};
        // By default only the program's own message appears, with no calvento.link lines.
        const CliRun quiet = world.run(arguments);
        QCOMPARE(quiet.exitCode, 3);
        QVERIFY2(quiet.err.startsWith(QStringLiteral("calvento-cli: cannot open ")),
                 qPrintable(quiet.err));
        QVERIFY2(!quiet.err.contains(QStringLiteral("calvento.link")), qPrintable(quiet.err));

        // Enabling the calvento.link warning category brings its messages back on standard error.
        const CliRun told =
            world.run(arguments, {}, {{"QT_LOGGING_RULES", "calvento.link.warning=true"}});
        QCOMPARE(told.exitCode, 3);
        QVERIFY2(told.err.contains(QStringLiteral("calvento.link: cannot open /nonexistent/")),
                 qPrintable(told.err));
    }

    // The bash completion, sourced into a bash as bash-completion would, with calvento-cli
    // itself giving the port names.
    void bashCompletion_data()
    {
        QTest::addColumn<QStringList>("words"); // after the program; the last is completed
        QTest::addColumn<QStringList>("offered");
        // An empty word completes to every command, offered in this order.
        QTest::newRow("commands") << QStringList{""}
                                  << QStringList{"ports", "status", "settings", "reset",
                                                 "start", "stop",   "monitor",  "serve"};
        QTest::newRow("commands by their start")
            << QStringList{"s"} << QStringList{"status", "settings", "start", "stop", "serve"};
        QTest::newRow("settings") << QStringList{"settings", ""} << QStringList{"get", "set"};
        // %PORTS%: what ports --names lists, COM1 first (the system may add serial ports).
        QTest::newRow("ports from the port table")
            << QStringList{"--port", "CO"} << QStringList{"%PORTS%"};
        QTest::newRow("ports after the command")
            << QStringList{"status", "--port", ""} << QStringList{"%PORTS%"};
        QTest::newRow("languages") << QStringList{"--language", ""} << QStringList{"bg", "en"};
        QTest::newRow("options of monitor")
            << QStringList{"--port", "COM1", "monitor", "--c"} << QStringList{"--count", "--csv"};
        QTest::newRow("options of ports, which opens none")
            << QStringList{"ports", "--"}
            << QStringList{"--json", "--names", "--language", "--help", "--version"};
        QTest::newRow("nothing after a finished command")
            << QStringList{"status", ""} << QStringList{};
    }

    void bashCompletion()
    {
        QFETCH(QStringList, words);
        QFETCH(QStringList, offered);
        CliWorld world;
        QVERIFY(world.start());
        // %PORTS% is replaced by the live list, because the system may add its own serial ports
        // after COM1.
        if (offered == QStringList{"%PORTS%"}) {
            offered = rowsOf(world.run({"ports", "--names"}).out);
            QCOMPARE(offered.value(0), QStringLiteral("COM1"));
        }
        // COMP_WORDS gets the program path, then each word in single quotes, so an empty word
        // stays an element of the array.
        QStringList quoted = {cliPath()};
        for (const QString &word : words) {
            quoted.append(u'\'' + word + u'\'');
        }
        // COMP_CWORD is the number of words, which is the index of the last one since the program
        // sits at 0; for {"settings", ""} it is 2. A failed source exits with 9, which fails the
        // exit code check.
        const QString script =
            QStringLiteral("source '%1' || exit 9\n"
                           "COMP_WORDS=(%2)\nCOMP_CWORD=%3\n_calvento_cli\n"
                           "printf '%s\\n' \"${COMPREPLY[@]}\"\n")
                .arg(QStringLiteral(CALVENTO_SOURCE_DIR "/resources/completion/calvento-cli"),
                     quoted.join(u' '))
                .arg(words.size());
        QProcess bash;
        // Same environment as the tool's runs, so when the completion calls calvento-cli for the
        // ports it finds this world's COM1.
        world.configure(bash);
        // --norc and --noprofile keep the user's startup files from affecting the result.
        bash.start(QStringLiteral("bash"), {"--norc", "--noprofile", "-c", script});
        QVERIFY(bash.waitForFinished(kRunTimeoutMs));
        QCOMPARE(bash.exitCode(), 0);
        // Each COMPREPLY entry is printed on its own line. An empty array prints no rows, which
        // matches an empty expected list.
        QCOMPARE(QString::fromUtf8(bash.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts),
                 offered);
        // Completion, including its call to ports --names, sends nothing to the heater.
        QVERIFY(world.commands().isEmpty());
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("reason");
        QTest::newRow("reset without --yes") << QStringList{"reset"} << "reset --yes";
        QTest::newRow("unknown command") << QStringList{"restart"} << "Unknown command 'restart'";
        QTest::newRow("option of another command")
            << QStringList{"status", "--csv"} << "--csv is not an option of 'status'";
        QTest::newRow("settings set without a file")
            << QStringList{"settings", "set"} << "'settings set' needs a file";
        // A zero interval is refused, and the message names --interval.
        QTest::newRow("interval zero") << QStringList{"monitor", "--interval", "0"} << "--interval";
        QTest::newRow("port and device")
            << QStringList{"--port", "COM1", "--device", "/dev/null", "status"} << "not both";
        QTest::newRow("empty device") << QStringList{"--device", "", "status"} << "--device";
    }

    // Each row is a command-line error: exit 2, the reason on standard error, and nothing sent to
    // the heater.
    void refusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, reason);
        CliWorld world;
        QVERIFY(world.start());
        const CliRun run = world.run(arguments);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(reason), qPrintable(run.err));
        QVERIFY(world.commands().isEmpty());
    }
};

// Creates a QCoreApplication without a GUI and runs every slot of TestCli. The .moc include
// supplies the meta-object code that Q_OBJECT needs for a class declared in this .cpp.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
