#include "find_control.h"
#include "heater_window_fixture.h"
#include "pseudo_terminal.h"
#include "qt_translation.h"
#include "settings_summary.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTranslator>
#include <csignal>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// What the window's Memo1 shows.
QString summaryShown(const TForm1 &form)
{
    return findControl<QPlainTextEdit>(form, "Memo1")->toPlainText();
}

// What stands at the chosen name when the summary is saved.
enum class Target
{
    MissingFolder, // the folder does not exist
    SizeLimit,     // the file-size limit stops the write midway, as a full disk does
    NoSpace,       // the file system is full
    Fifo,          // a named pipe without a reader
    Device,        // a device node (made with mknod, so root only)
    LinkToDevice,  // a symlink to one
    Folder,        // a folder of that name
};

// A small tmpfs that is full from the start; needs the right to mount (root).
class FullFileSystem
{
public:
    explicit FullFileSystem(const QString &folder) : m_folder(QFile::encodeName(folder))
    {
        QDir().mkpath(folder);
        m_mounted = ::mount("tmpfs", m_folder.constData(), "tmpfs", 0, "size=4k") == 0;
    }
    ~FullFileSystem()
    {
        if (m_mounted) {
            ::umount2(m_folder.constData(), MNT_DETACH);
        }
    }
    bool mounted() const { return m_mounted; }

private:
    QByteArray m_folder;
    bool m_mounted = false;
};

// File access as another user for this thread alone: root is never refused by a folder's
// mode, so a test of a folder the user may not write runs as nobody.
class AccessAsNobody
{
public:
    AccessAsNobody()
    {
        if (::geteuid() == 0) {
            ::setfsgid(65534);
            ::setfsuid(65534);
        }
    }
    ~AccessAsNobody()
    {
        if (::geteuid() == 0) {
            ::setfsuid(0);
            ::setfsgid(0);
        }
    }
};

mode_t fileType(const QString &path, bool followLink = true)
{
    struct stat status = {};
    const QByteArray name = QFile::encodeName(path);
    const int result =
        followLink ? ::stat(name.constData(), &status) : ::lstat(name.constData(), &status);
    return result == 0 ? status.st_mode & S_IFMT : 0;
}

} // namespace

Q_DECLARE_METATYPE(Target)

// The settings summary, its file name rule, and the bytes of the saved file.
class TestSettingsSummary : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

private slots:
    void fileName_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("saved");
        QTest::newRow("no extension") << "report"
                                      << "report.txt";
        QTest::newRow("other extension") << "report.log"
                                         << "report.txt";
        QTest::newRow("txt kept") << "report.txt"
                                  << "report.txt";
        QTest::newRow("last full stop counts") << "report.2026.log"
                                               << "report.2026.txt";
        QTest::newRow("dotted folder, backslash") << "old.data\\report"
                                                  << "old.data\\report.txt";
        QTest::newRow("dotted folder, slash") << "/home/u/old.data/report"
                                              << "/home/u/old.data/report.txt";
        QTest::newRow("drive colon") << "a.b:report"
                                     << "a.b:report.txt";
        QTest::newRow("ends in full stop") << "report."
                                           << "report.txt";
    }

    void fileName()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, saved);
        QCOMPARE(summaryFileName(chosen), saved);
    }

    void summaryOfStartValuesAndItsBytes()
    {
        TForm1 form;
        findControl<UpDown>(form, "UpDown2")->setPosition(95);
        form.TabSheet4Show();
        const QStringList lines = summaryShown(form).split(u'\n');
        const QStringList expected = {
            "Настройки",
            "Горивна Помпа Режим Палене = 70",
            "Горивна Помпа Режим Горене 1 = 70",
            "Горивна Помпа Режим Горене 2 = 70",
            "Турбина Режим Палене = 5",
            "Турбина Режим Горене 1 = 5",
            "Турбина Режим Горене 2 = 5",
            "Време на Работа = 95",
            "ВЕНТИЛАТОР КУПЕ ПОСТОЯННО",
        };
        QCOMPARE(lines, expected);

        const QString chosen = m_dir.filePath(QStringLiteral("report.log"));
        QString error;
        form.setSaveHooksForTest([&] { return chosen; },
                                 [&](const QString &message) { error = message; });
        form.Image2Click();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(!QFile::exists(chosen));
        const QByteArray bytes = readFile(m_dir.filePath(QStringLiteral("report.txt")));
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(bytes.mid(3), (expected.join(QStringLiteral("\r\n")) + "\r\n").toUtf8());
        QCOMPARE(bytes.count("\r\n"), 9);
    }

    // The name the operator typed is not the one written: an existing file of the written
    // name is replaced only when they say so. A name kept as typed is not asked about.
    void forcedNameAsksBeforeReplacing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("other extension, file there, keep")
            << "report.log" << true << false << true << false;
        QTest::newRow("other extension, file there, replace")
            << "report.log" << true << true << true << true;
        QTest::newRow("no extension, file there, keep")
            << "report" << true << false << true << false;
        QTest::newRow("other extension, no file")
            << "report.log" << false << false << false << true;
        QTest::newRow("txt as typed, file there") << "report.txt" << true << false << false << true;
    }

    void forcedNameAsksBeforeReplacing()
    {
        QFETCH(QString, typed);
        QFETCH(bool, exists);
        QFETCH(bool, answer);
        QFETCH(bool, asked);
        QFETCH(bool, replaced);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString chosen = dir.filePath(typed);
        const QString target = dir.filePath(QStringLiteral("report.txt"));
        const QByteArray old("unrelated\r\n");
        if (exists) {
            writeFile(target, old);
        }
        TForm1 form;
        form.FillSettingsSummary();
        QStringList questions;
        QString error;
        form.setSaveHooksForTest([&] { return chosen; },
                                 [&](const QString &message) { error = message; },
                                 [&](const QString &asChosen, const QString &asWritten) {
                                     questions << asChosen << asWritten;
                                     return answer;
                                 });
        form.Image2Click();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QStringList expected = asked ? QStringList{chosen, target} : QStringList();
        QCOMPARE(questions, expected);
        QCOMPARE(readFile(target), replaced ? encodeSummary(summaryShown(form)) : old);
        QVERIFY(!QFile::exists(chosen) || chosen == target);
    }

    // The question itself: it names both files, and Enter keeps the file.
    void replaceQuestionDefaultsToKeeping()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString target = dir.filePath(QStringLiteral("report.txt"));
        writeFile(target, "unrelated\r\n");
        TForm1 form;
        form.FillSettingsSummary();
        form.setSaveHooksForTest([&] { return dir.filePath(QStringLiteral("report.log")); },
                                 [](const QString &) {});
        QString question;
        QTimer answerer;
        answerer.setInterval(10);
        connect(&answerer, &QTimer::timeout, &form, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                question = box->text() + u'\n' + box->informativeText();
                QTest::keyClick(box, Qt::Key_Return);
            }
        });
        answerer.start();
        QTimer::singleShot(5000, &form, [] {
            if (QWidget *stuck = QApplication::activeModalWidget()) {
                stuck->close();
            }
        });
        form.Image2Click();
        QVERIFY2(question.contains(QStringLiteral("report.log")), qPrintable(question));
        QVERIFY2(question.contains(QStringLiteral("report.txt")), qPrintable(question));
        QCOMPARE(readFile(target), QByteArray("unrelated\r\n"));
    }

    // Every row its own value, so any two lines that read each other's up-down show.
    void eachLineReadsItsOwnUpDown()
    {
        TForm1 form;
        const QList<QPair<QString, int>> positions = {
            {"UpDown1", 11}, {"UpDown4", 22}, {"UpDown5", 33}, {"UpDown7", 1},
            {"UpDown3", 2},  {"UpDown6", 3},  {"UpDown2", 44}};
        for (const auto &[name, position] : positions) {
            findControl<UpDown>(form, name)->setPosition(position);
        }
        form.FillSettingsSummary();
        const QStringList lines = summaryShown(form).split(u'\n');
        const QStringList expected = {
            "Горивна Помпа Режим Палене = 11",
            "Горивна Помпа Режим Горене 1 = 22",
            "Горивна Помпа Режим Горене 2 = 33",
            "Турбина Режим Палене = 1",
            "Турбина Режим Горене 1 = 2",
            "Турбина Режим Горене 2 = 3",
            "Време на Работа = 44",
        };
        QCOMPARE(lines.mid(1, 7), expected);
    }

    void fanModeLineFollowsTheSelection()
    {
        TForm1 form;
        findControl<QRadioButton>(form, "RadioButton1")->setChecked(true);
        form.FillSettingsSummary();
        QVERIFY(summaryShown(form).endsWith(QStringLiteral("НАД 50 ГРАДУСА")));
        QCOMPARE(summaryShown(form).count(u'\n'), 8);
    }

    void cancelledDialogWritesNothing()
    {
        TForm1 form;
        bool errorShown = false;
        form.setSaveHooksForTest([] { return QString(); },
                                 [&](const QString &) { errorShown = true; });
        const QStringList before = QDir(m_dir.path()).entryList(QDir::Files);
        form.Image2Click();
        QVERIFY(!errorShown);
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), before);
    }

    void failedSave_data()
    {
        QTest::addColumn<Target>("target");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no such folder") << Target::MissingFolder << "No such file or directory";
        QTest::newRow("file-size limit midway") << Target::SizeLimit << "File too large";
        QTest::newRow("no space left") << Target::NoSpace << "No space left on device";
        QTest::newRow("FIFO") << Target::Fifo << "It is a pipe (FIFO), not a regular file.";
        QTest::newRow("device") << Target::Device << "It is a device, not a regular file.";
        QTest::newRow("symlink to a device")
            << Target::LinkToDevice << "It is a device, not a regular file.";
        QTest::newRow("folder") << Target::Folder << "Filename refers to a directory";
    }

    // A save that fails shows the file's name and the real reason, leaves an existing file as
    // it was, and leaves a pipe, a device or a link to one what it was. Neither a pipe without
    // a reader nor a device may block the window: the guard below ends a blocked test.
    void failedSave()
    {
        QFETCH(Target, target);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        TForm1 form;
        form.FillSettingsSummary();
        QString name = dir.filePath(QStringLiteral("kept.txt"));
        std::unique_ptr<FullFileSystem> full;
        PseudoTerminal pty;
        switch (target) {
        case Target::MissingFolder:
            name = dir.filePath(QStringLiteral("missing/kept.txt"));
            break;
        case Target::SizeLimit:
            writeFile(name, "old content\r\n");
            break;
        case Target::NoSpace:
            full = std::make_unique<FullFileSystem>(dir.filePath(QStringLiteral("full")));
            if (!full->mounted()) {
                QSKIP("mounting a small tmpfs needs root");
            }
            name = dir.filePath(QStringLiteral("full/kept.txt"));
            writeFile(name, "old content\r\n");
            break;
        case Target::Fifo:
            QCOMPARE(::mkfifo(QFile::encodeName(name).constData(), 0644), 0);
            break;
        case Target::Device:
            // A twin of /dev/full: written through, it would fail with ENOSPC.
            if (::mknod(QFile::encodeName(name).constData(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
                QSKIP("making a device node needs root");
            }
            break;
        case Target::LinkToDevice:
            QVERIFY(pty.open());
            QVERIFY(QFile::link(pty.slavePath(), name));
            break;
        case Target::Folder:
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("kept.txt")));
            break;
        }
        const mode_t typeBefore = fileType(name);
        // Only a regular file is read: a FIFO would block the reader.
        const QByteArray contentBefore = typeBefore == S_IFREG ? readFile(name) : QByteArray();
        QString error;
        form.setSaveHooksForTest([&] { return name; },
                                 [&](const QString &message) { error = message; });

        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        if (target == Target::SizeLimit) {
            // Without this the limit would kill the test instead of failing the write.
            signal(SIGXFSZ, SIG_IGN);
            rlimit small = saved;
            small.rlim_cur = 16;
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        }
        alarm(20);
        form.Image2Click();
        alarm(0);
        setrlimit(RLIMIT_FSIZE, &saved);

        QCOMPARE(error, QStringLiteral("Cannot create file \"%1\". %2").arg(name, reason));
        QCOMPARE(fileType(name), typeBefore);
        if (target == Target::LinkToDevice) {
            QCOMPARE(fileType(name, false), mode_t(S_IFLNK));
        }
        if (typeBefore == S_IFREG) {
            QCOMPARE(readFile(name), contentBefore);
        }
        const QDir folder = QFileInfo(name).dir();
        if (folder.exists()) {
            // No temporary file is left behind.
            QCOMPARE(folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                      QDir::NoDotAndDotDot),
                     typeBefore ? QStringList{QStringLiteral("kept.txt")} : QStringList());
        }
    }

    // Saving over a file the user may write, in a folder where they may not create one (so no
    // temporary file beside it): the summary goes straight into the file. Its permissions are
    // kept, as they are on every save over an existing file.
    void savesIntoAWritableFileOfAReadOnlyFolder_data()
    {
        QTest::addColumn<bool>("readOnlyFolder");
        QTest::newRow("read-only folder") << true;
        QTest::newRow("writable folder") << false;
    }

    void savesIntoAWritableFileOfAReadOnlyFolder()
    {
        QFETCH(bool, readOnlyFolder);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString name = dir.filePath(QStringLiteral("report.txt"));
        writeFile(name, "old content\r\n");
        const QByteArray nameBytes = QFile::encodeName(name);
        QCOMPARE(::chmod(nameBytes.constData(), 0646), 0);
        if (::geteuid() == 0) {
            QCOMPARE(::chown(nameBytes.constData(), 65534, 65534), 0);
        }
        const QByteArray folder = QFile::encodeName(dir.path());
        QCOMPARE(::chmod(folder.constData(), readOnlyFolder ? 0555 : 0777), 0);

        TForm1 form;
        form.FillSettingsSummary();
        QString error;
        form.setSaveHooksForTest([&] { return name; },
                                 [&](const QString &message) { error = message; });
        {
            AccessAsNobody nobody;
            form.Image2Click();
        }
        QCOMPARE(::chmod(folder.constData(), 0700), 0);

        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(readFile(name), encodeSummary(summaryShown(form)));
        struct stat status = {};
        QCOMPARE(::stat(nameBytes.constData(), &status), 0);
        QCOMPARE(status.st_mode & 07777, mode_t(0646));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"report.txt"});
    }

    // The save dialog and the error box are Qt's own: with Qt's translation loaded, as the
    // program does at start, they speak Bulgarian like the window.
    void qtDialogsSpeakBulgarian()
    {
        std::unique_ptr<QTranslator> translator(loadQtTranslation(*qApp));
        QVERIFY2(translator, "Qt's translations are missing (qt6-translations-l10n)");

        QMessageBox box(QMessageBox::Critical, QStringLiteral("Calvento"), QStringLiteral("x"),
                        QMessageBox::Ok);
        QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("Добре"));

        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        const auto *buttons = dialog.findChild<QDialogButtonBox *>();
        QVERIFY(buttons);
        QStringList texts;
        for (const QAbstractButton *button : buttons->buttons()) {
            texts.append(button->text());
        }
        QVERIFY2(texts.contains(QStringLiteral("&Запазване")), qPrintable(texts.join(u'|')));
        QCoreApplication::removeTranslator(translator.get());
    }
};

QTEST_MAIN(TestSettingsSummary)
#include "tst_settings_summary.moc"
