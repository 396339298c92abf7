#include "heater_commands.h"
#include "settings_file.h"
#include "startup_fixture.h"
#include "user_settings.h"
#include "virtual_heater.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <sys/stat.h>

namespace {

// Enough of a file's identity to tell that it was written again, even with the same bytes:
// settings are saved through a new file that replaces the old one.
struct FileStamp
{
    bool exists = false;
    bool folder = false;
    QByteArray bytes;
    ino_t inode = 0;
    qint64 mtimeNs = 0;

    static FileStamp of(const QString &path)
    {
        FileStamp stamp;
        struct stat info = {};
        if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
            return stamp;
        }
        stamp.exists = true;
        stamp.folder = S_ISDIR(info.st_mode);
        stamp.inode = info.st_ino;
        stamp.mtimeNs = qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
        QFile file(path);
        // Only a plain file is read: opening a FIFO would wait for a writer.
        if (S_ISREG(info.st_mode) && file.open(QIODevice::ReadOnly)) {
            stamp.bytes = file.readAll();
        }
        return stamp;
    }

    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};

enum class ConfigShape
{
    File,
    Folder,
    Fifo
};

} // namespace

Q_DECLARE_METATYPE(ConfigShape)

// Bad input from the user's side: a remembered port of another type, Devices entries that are
// garbage or lead to something that is no serial line, a configuration file that cannot be
// read. Start-up must go on as with no remembered port, open only a real line, and leave the
// file as it found it.
//
// Every row offers a good heater A as COM5 where the file can be read, and points the bad
// entry, where there is one, at a second heater B that must never hear a word.
class TestBadSettings : public QObject
{
    Q_OBJECT

private:
    StartupFixture w;
    std::unique_ptr<VirtualHeater> m_heaterA;
    std::unique_ptr<VirtualHeater> m_heaterB;

    QString configFile() const { return w.configFile(); }

    // %A and %B stand for the heaters' devices, %FILE for a plain file, %DIR for a folder.
    QByteArray expand(QByteArray text) const
    {
        return text.replace("%A", QFile::encodeName(m_heaterA->devicePath()))
            .replace("%B", QFile::encodeName(m_heaterB->devicePath()))
            .replace("%FILE", QFile::encodeName(w.config->filePath(QStringLiteral("plain.txt"))))
            .replace("%DIR", QFile::encodeName(w.config->filePath(QStringLiteral("folder"))));
    }

    void makeConfig(ConfigShape shape, const QByteArray &text)
    {
        if (shape == ConfigShape::Folder) {
            QVERIFY(QDir().mkpath(configFile()));
            return;
        }
        if (shape == ConfigShape::Fifo) {
            QCOMPARE(::mkfifo(QFile::encodeName(configFile()).constData(), 0600), 0);
            return;
        }
        QFile file(configFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(expand(text));
    }

private slots:
    void initTestCase() { StartupFixture::ignoreSystemPorts(); }

    void init()
    {
        QVERIFY(w.freshSettings());
        QFile plain(w.config->filePath(QStringLiteral("plain.txt")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write("not a serial line\r");
        QVERIFY(QDir(w.config->path()).mkdir(QStringLiteral("folder")));
        m_heaterA = std::make_unique<VirtualHeater>();
        m_heaterB = std::make_unique<VirtualHeater>();
        QVERIFY(m_heaterA->start());
        QVERIFY(m_heaterB->start());
        w.makeWindows();
    }

    void cleanup()
    {
        w.closeWindows();
        m_heaterB.reset();
        m_heaterA.reset();
    }

    void startUpGoesOn_data()
    {
        QTest::addColumn<ConfigShape>("shape");
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QStringList>("ports");

        const QStringList both{"COM5", "COM6"};
        const QStringList onlyA{"COM5"};
        const auto row = [](const char *name, const QByteArray &config, const QStringList &ports,
                            ConfigShape shape = ConfigShape::File) {
            QTest::newRow(name) << shape << config << ports;
        };
        const QByteArray twoHeaters("[Devices]\nCOM5=%A\nCOM6=%B\n");

        // The remembered port is not a text; read naively, each would give COM6.
        row("Port a list", "[General]\nPort=COM6, COM5\n" + twoHeaters, both);
        row("Port a number", "[General]\nPort=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x6)\n" + twoHeaters,
            both);
        row("Port a byte array", "[General]\nPort=@ByteArray(COM6)\n" + twoHeaters, both);

        // The remembered port names an entry that must not count.
        row("Devices key COMx", "[General]\nPort=COMx\n[Devices]\nCOM5=%A\nCOMx=%B\n", onlyA);
        row("Devices key COM0", "[General]\nPort=COM0\n[Devices]\nCOM5=%A\nCOM0=%B\n", onlyA);
        row("Devices key COM300", "[General]\nPort=COM300\n[Devices]\nCOM5=%A\nCOM300=%B\n", onlyA);
        row("Devices value empty", "[General]\nPort=COM6\n[Devices]\nCOM5=%A\nCOM6=\n", onlyA);
        row("Devices value a list", "[General]\nPort=COM6\n[Devices]\nCOM5=%A\nCOM6=%B, %B\n",
            onlyA);
        row("Devices a plain file", "[General]\nPort=COM6\n[Devices]\nCOM5=%A\nCOM6=%FILE\n",
            onlyA);
        row("Devices a folder", "[General]\nPort=COM6\n[Devices]\nCOM5=%A\nCOM6=%DIR\n", onlyA);
        row("Devices /dev/null", "[General]\nPort=COM6\n[Devices]\nCOM5=%A\nCOM6=/dev/null\n",
            onlyA);

        // Nothing can be trusted, Devices included: as if there were no settings at all.
        row("configuration a folder", {}, {}, ConfigShape::Folder);
        // Lines that are not text are skipped alone; the good ones around them count.
        const QByteArray garbage("\xff\xfe\x01[\x80\n");
        row("configuration with invalid bytes",
            "[Devices]\nCOM5=%A\n" + garbage + "COM6=%B\n[General]\n" + garbage + "Port=COM5\n",
            both);
    }

    void startUpGoesOn()
    {
        QFETCH(ConfigShape, shape);
        QFETCH(QByteArray, config);
        QFETCH(QStringList, ports);
        makeConfig(shape, config);
        const FileStamp before = FileStamp::of(configFile());

        DialogAnswerer answerer;
        w.form->show();

        QCOMPARE(w.portList(), ports);
        QCOMPARE(FileStamp::of(configFile()), before);
        if (ports.isEmpty()) {
            QCOMPARE(answerer.shown, QStringList{"TForm3"});
            QVERIFY(!w.form->PortOpen());
            QVERIFY(!w.control<QTimer>("Timer1")->isActive());
            w.form->close();
            QCOMPARE(FileStamp::of(configFile()), before);
            return;
        }
        QVERIFY(answerer.shown.isEmpty());
        QCOMPARE(w.portBox()->currentIndex(), 0);
        QVERIFY(w.form->PortOpen());
        QVERIFY(w.control<QTimer>("Timer1")->isActive());
        // The port opened is heater A's; the bad entry's heater is never spoken to.
        QVERIFY(w.form->ExecuteCommand(cmdGetMode, 0));
        QCOMPARE(m_heaterA->receivedCommands(), QList<int>{cmdGetMode});
        QVERIFY(m_heaterB->received().isEmpty());
        QCOMPARE(FileStamp::of(configFile()), before);

        // Closing stores the port in use, as a text, over whatever was there.
        w.form->close();
        QCOMPARE(SettingsFile::read(configFile()).value("General", "Port"),
                 std::optional<QString>(QStringLiteral("COM5")));
    }

    // The file is the user's: what they wrote is read line by line, a line that cannot be read
    // is skipped alone and named, and after a run every byte stands as it was, but for the
    // tool's own Port line when the port in use changed. %L is a device path holding
    // , ; \ = and blanks (a link to heater A): the key ends at the first '='.
    void userFileKept_data()
    {
        QTest::addColumn<ConfigShape>("shape");
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QStringList>("ports");
        QTest::addColumn<QList<int>>("skipped"); // 0: the whole file was not read
        QTest::addColumn<QByteArray>("after");   // empty: unchanged, not even rewritten

        const QByteArray devices("[Devices]\nCOM5=%A\nCOM6=%B\n");
        QTest::newRow("comments of both kinds")
            << ConfigShape::File
            << QByteArray("# my heater\n; second comment\n[General]\nPort=COM5\n\n[Devices]\n"
                          "# the adapter in the van\nCOM5=%A\n  ; off: COM6=%B\n")
            << QStringList{"COM5"} << QList<int>{} << QByteArray();
        QTest::newRow("BOM and CR LF, Port changes")
            << ConfigShape::File
            << QByteArray("\xEF\xBB\xBF[General]\r\nPort=COM9\r\n\r\n[Devices]\r\nCOM5=%A\r\n")
            << QStringList{"COM5"} << QList<int>{}
            << QByteArray("\xEF\xBB\xBF[General]\r\nPort=COM5\r\n\r\n[Devices]\r\nCOM5=%A\r\n");
        QTest::newRow("a line without '=', no Port yet")
            << ConfigShape::File << QByteArray("[Devices]\nCOM5=%A\nan adapter I lent\nCOM6=%B\n")
            << QStringList{"COM5", "COM6"} << QList<int>{3}
            << QByteArray("[General]\nPort=COM5\n\n[Devices]\nCOM5=%A\nan adapter I lent\n"
                          "COM6=%B\n");
        QTest::newRow("NUL padding after a power loss")
            << ConfigShape::File
            << QByteArray("[General]\nPort=COM5\n[Devices]\nCOM5=%A\n") + QByteArray(64, '\0')
            << QStringList{"COM5"} << QList<int>{5} << QByteArray();
        QTest::newRow("a device path with , ; \\ = and blanks")
            << ConfigShape::File << QByteArray("[General]\nPort=COM6\n[Devices]\nCOM5 = %L\n")
            << QStringList{"COM5"} << QList<int>{}
            << QByteArray("[General]\nPort=COM5\n[Devices]\nCOM5 = %L\n");
        QTest::newRow("a FIFO in its place")
            << ConfigShape::Fifo << QByteArray() << QStringList{} << QList<int>{0} << QByteArray();
        QTest::newRow("over 1 MiB")
            << ConfigShape::File
            << QByteArray(1100 * 1024, '#').replace(1000, 1, "\n") + "\n" + devices << QStringList{}
            << QList<int>{0} << QByteArray();
    }

    void userFileKept()
    {
        QFETCH(ConfigShape, shape);
        QFETCH(QByteArray, config);
        QFETCH(QStringList, ports);
        QFETCH(QList<int>, skipped);
        QFETCH(QByteArray, after);
        const QString oddPath = w.config->filePath(QStringLiteral("my dev,1;x\\y z=w"));
        QVERIFY(QFile::link(m_heaterA->devicePath(), oddPath));
        config.replace("%L", QFile::encodeName(oddPath));
        after.replace("%L", QFile::encodeName(oddPath));
        after = expand(after);
        makeConfig(shape, config);
        const FileStamp before = FileStamp::of(configFile());

        DialogAnswerer answerer;
        w.form->show();
        QCOMPARE(w.portList(), ports);

        const QStringList problems = UserSettings::problems();
        QCOMPARE(problems.size(), skipped.size());
        for (int i = 0; i < skipped.size(); ++i) {
            QVERIFY2(problems[i].startsWith(
                         skipped[i] == 0
                             ? configFile() + QStringLiteral(": not read")
                             : QStringLiteral("%1:%2:").arg(configFile()).arg(skipped[i])),
                     qPrintable(problems[i]));
        }
        if (ports.isEmpty()) {
            QCOMPARE(answerer.shown, QStringList{"TForm3"});
            const auto *hint = w.form3->findChild<QLabel *>(QStringLiteral("HintLabel"));
            QVERIFY(hint && hint->text().contains(problems.value(0)));
        } else {
            QVERIFY(w.form->ExecuteCommand(cmdGetMode, 0));
            QCOMPARE(m_heaterA->receivedCommands(), QList<int>{cmdGetMode});
            QVERIFY(m_heaterB->received().isEmpty());
        }
        w.form->close();
        if (after.isEmpty()) {
            QCOMPARE(FileStamp::of(configFile()), before);
        } else {
            QCOMPARE(FileStamp::of(configFile()).bytes, after);
        }
    }
};

QTEST_MAIN(TestBadSettings)
#include "tst_bad_settings.moc"
