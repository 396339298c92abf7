/*
 * Tests of the settings summary, driving a TForm1 directly: they set up-down positions and radio
 * buttons, fill the memo, and compare its lines. Saving replaces the form's save dialog and error
 * display with lambdas and calls Image2Click, then reads the bytes back from one temporary folder.
 * SummaryFileName is also checked on its own against a table of chosen and saved names. The
 * failed-save test lowers the process file size limit so that a write fails part way through.
 */
#include "heater_window_fixture.h"
#include "settings_summary.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <csignal>
#include <sys/resource.h>

// The settings summary, its file name rule, and the bytes of the saved file.
class TestSettingsSummary : public QObject
{
    Q_OBJECT

private:
    // One folder serves the whole run; each test names its own files in it, and the cancelled-save
    // test compares its listing before and after.
    QTemporaryDir m_dir;

    // Gives empty bytes when the file can't be opened, so a missing file fails the caller's
    // comparison instead of failing here.
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A failed QVERIFY returns from this helper only; the calling test goes on, already marked as
    // failed.
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

private slots:
    // Only the last full stop of the final name part marks an extension; full stops in folders
    // before a slash, backslash or colon don't. A trailing full stop is replaced too, so "report."
    // becomes "report.txt".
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
        QCOMPARE(SummaryFileName(chosen), saved);
    }

    void summaryOfStartValuesAndItsBytes()
    {
        TForm1 form;
        form.UpDown2->setPosition(95);
        form.TabSheet4Show();
        const QStringList lines = form.Memo1->toPlainText().split(u'\n');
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

        // The ".log" name makes the save swap the extension, and the check after the save confirms
        // that the chosen name itself is never created.
        const QString chosen = m_dir.filePath(QStringLiteral("report.log"));
        form.askSaveFileName = [&] { return chosen; };
        QString error;
        form.showFileError = [&](const QString &message) { error = message; };
        form.Image2Click();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(!QFile::exists(chosen));
        const QByteArray bytes = readFile(m_dir.filePath(QStringLiteral("report.txt")));
        // A UTF-8 byte order mark comes first, then every line ends in CRLF, including the last,
        // so nine lines give nine CRLF pairs.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(bytes.mid(3), (expected.join(QStringLiteral("\r\n")) + "\r\n").toUtf8());
        QCOMPARE(bytes.count("\r\n"), 9);
    }

    // Every row its own value, so any two lines that read each other's up-down show.
    void eachLineReadsItsOwnUpDown()
    {
        TForm1 form;
        form.UpDown1->setPosition(11);
        form.UpDown4->setPosition(22);
        form.UpDown5->setPosition(33);
        form.UpDown7->setPosition(1);
        form.UpDown3->setPosition(2);
        form.UpDown6->setPosition(3);
        form.UpDown2->setPosition(44);
        form.FillSettingsSummary();
        const QStringList lines = form.Memo1->toPlainText().split(u'\n');
        const QStringList expected = {
            "Горивна Помпа Режим Палене = 11",
            "Горивна Помпа Режим Горене 1 = 22",
            "Горивна Помпа Режим Горене 2 = 33",
            "Турбина Режим Палене = 1",
            "Турбина Режим Горене 1 = 2",
            "Турбина Режим Горене 2 = 3",
            "Време на Работа = 44",
        };
        // mid(1, 7) skips the heading line and the fan mode line.
        QCOMPARE(lines.mid(1, 7), expected);
    }

    void fanModeLineFollowsTheSelection()
    {
        TForm1 form;
        form.RadioButton1->setChecked(true);
        form.FillSettingsSummary();
        QVERIFY(form.Memo1->toPlainText().endsWith(QStringLiteral("НАД 50 ГРАДУСА")));
        // Eight newlines mean nine lines with no trailing newline, which is also why endsWith can
        // match the last line.
        QCOMPARE(form.Memo1->toPlainText().count(u'\n'), 8);
    }

    void cancelledDialogWritesNothing()
    {
        TForm1 form;
        // An empty name stands for the dialog being cancelled, which must write nothing and show
        // no error.
        form.askSaveFileName = [] { return QString(); };
        bool errorShown = false;
        form.showFileError = [&](const QString &) { errorShown = true; };
        const QStringList before = QDir(m_dir.path()).entryList(QDir::Files);
        form.Image2Click();
        QVERIFY(!errorShown);
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), before);
    }

    void failedSaveKeepsTheExistingFile_data()
    {
        QTest::addColumn<bool>("diskFull");
        QTest::newRow("no such folder") << false;
        QTest::newRow("write fails midway") << true;
    }

    // A save that fails shows the error with the file's name and leaves an existing file as
    // it was. The write failure comes from a file size limit: a full disk, as seen by the
    // process, whoever runs the test.
    void failedSaveKeepsTheExistingFile()
    {
        QFETCH(bool, diskFull);
        TForm1 form;
        form.FillSettingsSummary();
        // In the missing-folder case the open fails outright. In the disk-full case an existing
        // file is written first so that the test can check it survives.
        const QString target = diskFull ? m_dir.filePath(QStringLiteral("kept.txt"))
                                        : m_dir.filePath(QStringLiteral("missing/kept.txt"));
        if (diskFull) {
            writeFile(target, "old content\r\n");
        }
        form.askSaveFileName = [&] { return target; };
        QString error;
        form.showFileError = [&](const QString &message) { error = message; };

        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        if (diskFull) {
            // Without ignoring SIGXFSZ, going over the limit would kill the test process rather
            // than make the write fail.
            signal(SIGXFSZ, SIG_IGN);
            rlimit small = saved;
            // The 16-byte limit is above the 13 bytes of "old content\r\n" but below the nine-line
            // summary, so the save fails midway.
            small.rlim_cur = 16;
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        }
        form.Image2Click();
        // The limit is restored straight after the save so that the checks and later tests can
        // write normally.
        setrlimit(RLIMIT_FSIZE, &saved);

        QVERIFY(error.contains(QStringLiteral("kept.txt")));
        // The system's reason, not the words of the cancelled save.
        QVERIFY2(error.endsWith(diskFull ? QStringLiteral("File too large")
                                         : QStringLiteral("No such file or directory")),
                 qPrintable(error));
        if (diskFull) {
            QCOMPARE(readFile(target), QByteArray("old content\r\n"));
            // The "kept.txt*" pattern would also catch any leftover file whose name starts with
            // kept.txt; only the target may remain.
            QCOMPARE(QDir(m_dir.path()).entryList({"kept.txt*"}, QDir::Files),
                     QStringList{"kept.txt"});
        } else {
            QVERIFY(!QFile::exists(target));
        }
    }
};

QTEST_MAIN(TestSettingsSummary)
#include "tst_settings_summary.moc"
