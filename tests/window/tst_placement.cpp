// Where the main window is put on its screen: the rule for every shape of screen, and the
// window itself at scale factor 2 on a 1280 x 800 screen, which leaves it a screen of
// 640 x 400 device-independent pixels, smaller than the window.
#include "find_control.h"
#include "tform1.h"
#include "theme.h"
#include "window_placement.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenuBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

class TestPlacement : public QObject
{
    Q_OBJECT

private slots:
    void rule_data()
    {
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("place");
        QTest::newRow("fits: centred")
            << QSize(816, 451) << QRect(0, 0, 1920, 1040) << QPoint(552, 294);
        QTest::newRow("fits below a top panel")
            << QSize(816, 451) << QRect(0, 32, 1280, 768) << QPoint(232, 190);
        QTest::newRow("fits exactly") << QSize(640, 400) << QRect(0, 0, 640, 400) << QPoint(0, 0);
        QTest::newRow("a second screen to the right")
            << QSize(816, 451) << QRect(1920, 0, 1280, 1024) << QPoint(2152, 286);
        QTest::newRow("too wide and too high: top left")
            << QSize(816, 451) << QRect(0, 0, 640, 400) << QPoint(0, 0);
        QTest::newRow("too wide only: left edge, centred down")
            << QSize(816, 451) << QRect(0, 0, 800, 600) << QPoint(0, 74);
        QTest::newRow("too high only: top edge, centred across")
            << QSize(816, 451) << QRect(0, 24, 1024, 400) << QPoint(104, 24);
        QTest::newRow("too big on a second screen")
            << QSize(816, 451) << QRect(-640, 0, 640, 400) << QPoint(-640, 0);
    }

    // Centred as QRect::center() counts: an odd spare pixel goes below and to the right.
    void rule()
    {
        QFETCH(QSize, frame);
        QFETCH(QRect, available);
        QFETCH(QPoint, place);
        QCOMPARE(windowPlace(frame, available), place);
    }

    // The window, its menu and "Конфигурация" start on the screen, at its top left.
    void scaleTwoOnSmallScreen()
    {
        applyTheme(*qApp);
        QScreen *screen = QGuiApplication::primaryScreen();
        QCOMPARE(screen->devicePixelRatio(), 2.0);
        const QRect available = screen->availableGeometry();
        QCOMPARE(available.size(), QSize(640, 400));

        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.frameGeometry().topLeft(), available.topLeft());
        const QRect menu(form.menuBar()->mapToGlobal(QPoint(0, 0)), form.menuBar()->size());
        const QRect config1 = form.menuBar()
                                  ->actionGeometry(findControl<QAction>(form, "Config1"))
                                  .translated(menu.topLeft());
        QVERIFY(available.contains(config1));
        QVERIFY(available.contains(menu.topLeft()));
        QVERIFY(available.contains(
            findControl<QTabWidget>(form, "PageControl1")->mapToGlobal(QPoint(0, 0))));
    }
};

// The screen is set up before the application starts: a 1280 x 800 offscreen screen at
// scale factor 2.
int main(int argc, char *argv[])
{
    QTemporaryDir dir;
    QFile config(dir.filePath(QStringLiteral("screen.json")));
    if (!config.open(QIODevice::WriteOnly) ||
        config.write(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 1280,
                         "height": 800, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})") <=
            0) {
        return 2;
    }
    config.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestPlacement test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_placement.moc"
