/*
 * Qt Test suite for the main window TForm1. Before each test slot it builds, shows and waits for a
 * fresh window, and after each slot it destroys it and resets the default locale. The slots check
 * the window's shape and resources, its control names and types, and the starting texts, values
 * and fonts. They also check how the up-downs behave and which controls the enable, disable,
 * tuning and heater-mode routines leave enabled. The rest cover the link and blink timer,
 * locale-dependent readouts, and that nothing is cut off or overlapping. Controls are found by
 * object name through findControl, the constant lists below say which controls each routine may
 * touch, and verifyUntouchables checks the rest after a routine has run.
 */
#include "find_control.h"
#include "tform1.h"
#include "theme.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFontInfo>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// The "all" group, and the part of it that the tuning group enables.
const QStringList kAllGroup = {"Button1",  "Button2",  "Button3", "Button4", "Button9",  "Button10",
                               "Button15", "Button16", "Button7", "Button8", "Button13", "Button14",
                               "Button11", "Button12", "UpDown1", "UpDown4", "UpDown5",  "UpDown7",
                               "UpDown3",  "UpDown6",  "UpDown2"};
// The subset of kAllGroup that stays enabled when EnableTuningControls runs after
// DisableAllControls; UpDown7 is in the all group but not here.
const QStringList kTuning = {"UpDown1", "UpDown4", "UpDown5", "UpDown3", "UpDown6"};
// Controls expected hidden from the start and after every routine; startTexts marks the same
// labels, buttons and frame as hidden, and three progress bars are added here.
const QStringList kHidden = {"Label5",      "Button10",     "Button9",      "ProgressBar4",
                             "Label9",      "Label6",       "ProgressBar8", "Label10",
                             "Label11",     "ProgressBar9", "RadioGroup1",  "RadioButton1",
                             "RadioButton2"};
// Controls that no group ever disables.
const QStringList kNeverDisabled = {
    "PageControl1", "TabSheet1", "ГОРИВО", "TabSheet3", "TabSheet5",    "TabSheet2",
    "TabSheet4",    "Edit1",     "Edit2",  "Edit3",     "Edit4",        "Edit5",
    "Edit6",        "Edit7",     "Memo1",  "Image2",    "RadioButton1", "RadioButton2"};

// Takes the list by value so the caller's list keeps its order; used so that two enabled sets
// compare equal whatever order they were built in.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Drops every occurrence of the name from a copy, e.g. kAllGroup without UpDown7 gives the 20
// controls expected after enable then tuning.
QStringList without(QStringList list, const QString &name)
{
    list.removeAll(name);
    return list;
}

// A group box shows its title rather than a text property, so it is read separately; a widget with
// no text property yields an invalid variant and so an empty string.
QString textOf(const QWidget *widget)
{
    if (const auto *box = qobject_cast<const QGroupBox *>(widget)) {
        return box->title();
    }
    return widget->property("text").toString();
}

} // namespace

// Each private slot is one test; the slots run in declaration order between initTestCase and the
// per-slot init and cleanup pair.
class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    // Owned by the fixture and replaced in init, so no test sees enable states, timers or link
    // state left by another.
    std::unique_ptr<TForm1> m_form;

    // Looks the name up anywhere under the current form; T lets callers ask for a QAction, QTimer
    // or custom control directly.
    template <typename T = QWidget> T *control(const QString &name) const
    {
        return findControl<T>(*m_form, name);
    }

    // Walks kAllGroup and returns the enabled names sorted, so the result can be compared with
    // sorted(expected) regardless of list order.
    QStringList enabledOfAllGroup() const
    {
        QStringList enabled;
        for (const QString &name : kAllGroup) {
            if (control(name)->isEnabled()) {
                enabled << name;
            }
        }
        return sorted(enabled);
    }

    // Sets each control of the all group to exactly the given state; names in the list that are
    // not in kAllGroup have no effect.
    void setEnabledOfAllGroup(const QStringList &enabled)
    {
        for (const QString &name : kAllGroup) {
            control(name)->setEnabled(enabled.contains(name));
        }
    }

    // What must hold whatever the routines did: the hidden rows stay hidden and the controls
    // outside the groups stay enabled.
    void verifyUntouchables() const
    {
        // A failing check returns from this helper only, so the calling slot goes on, but the
        // failure is already recorded.
        for (const QString &name : kHidden) {
            QVERIFY2(control(name)->isHidden(), qPrintable(name + " became visible"));
        }
        for (const QString &name : kNeverDisabled) {
            QVERIFY2(control(name)->isEnabled(), qPrintable(name + " was disabled"));
        }
        // Config1 is a menu action, not a widget, so it is fetched as QAction and checked on its
        // own.
        QVERIFY(control<QAction>("Config1")->isEnabled());
    }

private slots:
    // Applied once to the application before any form exists, so every window built in init gets
    // the theme's palette and style sheet.
    void initTestCase() { applyTheme(*qApp); }

    void init()
    {
        // The previous form, if any, is destroyed by the assignment before this one takes its
        // place.
        m_form = std::make_unique<TForm1>();
        m_form->show();
        // Waiting for exposure lets the frame and layout settle, so geometry checks in the slots
        // see final sizes.
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }

    void cleanup()
    {
        m_form.reset();
        // readoutsInWindow changes the default locale; resetting to C here keeps number formatting
        // in later slots independent of test order.
        QLocale::setDefault(QLocale::c());
    }

    void windowShape()
    {
        TForm1 &form = *m_form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Pyrolinea"));
        // The client area below the menu bar, as on Windows.
        QCOMPARE(form.centralWidget()->size(), QSize(814, 424));
        // The client area must start right under the menu bar, so its top equals the bar's height.
        QCOMPARE(form.centralWidget()->y(), form.menuBar()->height());
        // Centred on the screen in each direction in which it fits, else at the screen's edge
        // (the offscreen screen is 800 pixels wide, less than the window); the frame is unknown
        // before the first show and may shift the window by its width.
        const QRect frame = form.frameGeometry();
        const QRect available = form.screen()->availableGeometry();
        // Two offsets are measured and the one that applies is chosen per axis: e.g. a frame wider
        // than the 800-pixel offscreen screen does not fit across, so its left edge, not its
        // centre, must be within 8 pixels of the screen's edge.
        const QPoint offCentre = frame.center() - available.center();
        const QPoint offEdge = frame.topLeft() - available.topLeft();
        const bool fitsAcross = frame.width() <= available.width();
        const bool fitsDown = frame.height() <= available.height();
        // The 8-pixel tolerance covers the frame shift described above.
        QVERIFY2(std::abs(fitsAcross ? offCentre.x() : offEdge.x()) <= 8,
                 qPrintable(QStringLiteral("%1 across").arg(offCentre.x())));
        QVERIFY2(std::abs(fitsDown ? offCentre.y() : offEdge.y()) <= 8,
                 qPrintable(QStringLiteral("%1 down").arg(offCentre.y())));
        // Equal minimum and maximum sizes mean the window cannot be resized, which matches the
        // missing maximise button checked below.
        QCOMPARE(form.minimumSize(), form.maximumSize());
        const Qt::WindowFlags flags = form.windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));

        // The icon comes from the resources compiled into the library.
        const QList<QSize> sizes = form.windowIcon().availableSizes();
        // Each listed icon size must be present; a missing one names its size in the failure.
        for (int size : {256, 128, 72, 64, 48, 32}) {
            QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
        }

        const QList<QAction *> menu = form.menuBar()->actions();
        // Exactly one top-level menu entry, and it is the Config1 action itself with no submenu,
        // so choosing it acts directly.
        QCOMPARE(menu.size(), 1);
        const QAction *config = control<QAction>("Config1");
        QCOMPARE(menu.first(), config);
        QCOMPARE(menu.first()->objectName(), QStringLiteral("Config1"));
        QCOMPARE(config->text(), QStringLiteral("Конфигурация"));
        QVERIFY(!config->menu());

        const QStringList captions = {"ПЕЧКА",      "ГОРИВО", "ТУРБИНА",
                                      "ВЕНТИЛАТОР", "ОПЦИИ",  "Лог Файл"};
        const QStringList tabs = {"TabSheet1", "ГОРИВО",    "TabSheet3",
                                  "TabSheet5", "TabSheet2", "TabSheet4"};
        const auto *pages = control<QTabWidget>("PageControl1");
        QCOMPARE(pages->count(), captions.size());
        // Captions and pages are checked index by index, so the tab order is fixed; the second
        // page's object name is its caption rather than a TabSheet name.
        for (int i = 0; i < captions.size(); ++i) {
            QCOMPARE(pages->tabText(i), captions[i]);
            QCOMPARE(pages->widget(i), control(tabs[i]));
        }
        QCOMPARE(pages->widget(1)->objectName(), QStringLiteral("ГОРИВО"));
        QCOMPARE(pages->currentIndex(), 0);

        const QWidget *panel = control("Panel1");
        QCOMPARE(control<QLabel>("LabelPechka")->size(), QSize(780, 48));
        QCOMPARE(control<Picture>("Image1")->size(), QSize(57, 59));
        // The panel takes the bottom 115 pixels of the 424-pixel client area, so with the check
        // below the tab widget ends at y 308 and the panel starts at 309.
        QCOMPARE(panel->height(), 115);
        QCOMPARE(panel->width(), 814);
        QCOMPARE(panel->geometry().bottom(), form.centralWidget()->height() - 1);
        QCOMPARE(pages->geometry().bottom() + 1, panel->geometry().top());
        // The status bar lies under the client area: the window grows by its height alone.
        const QStatusBar *statusBar = control<QStatusBar>("StatusBar1");
        QCOMPARE(statusBar->geometry().top(), form.centralWidget()->geometry().bottom() + 1);
        // Window height is menu bar plus the fixed 424-pixel client area plus the status bar, with
        // nothing else added.
        QCOMPARE(form.height(), form.menuBar()->height() + 424 + statusBar->height());
        QVERIFY(!statusBar->isSizeGripEnabled());
        // The port label starts empty until something writes to it.
        QVERIFY(control<QLabel>("LabelPort")->text().isEmpty());

        const QTimer *timer1 = control<QTimer>("Timer1");
        const QTimer *timer3 = control<QTimer>("Timer3");
        // Neither timer runs on a freshly built window; the blink timer starts only with
        // SetLinkUp, as later slots show.
        QVERIFY(!timer1->isActive());
        QVERIFY(!timer3->isActive());
        QCOMPARE(timer1->interval(), 1000);
        QCOMPARE(timer3->interval(), 333);
        QVERIFY(!form.isConnected());
        QVERIFY(!form.isHeaterRunning());
        // A new window is not connected, has no running heater and starts polling at phase 0.
        QCOMPARE(form.nextPollPhase(), 0);
    }

    // The theme, the pictures and the icon are compiled into the static library and must be
    // there for any program that links it.
    void artworkAndTheme()
    {
        // This window colour comes from applyTheme in initTestCase.
        QCOMPARE(qApp->palette().color(QPalette::Window), QColor(0x2a, 0x2c, 0x31));
        QVERIFY(qApp->styleSheet().contains(QStringLiteral("QTabBar::tab")));

        // The flame picture must have a transparent corner and contain both a strong red and a
        // yellow opaque pixel; the scan keeps going over every pixel even after both are found.
        const QImage flame(QStringLiteral(":/images/flame.png"));
        QVERIFY(flame.hasAlphaChannel());
        QCOMPARE(qAlpha(flame.pixel(0, 0)), 0);
        bool red = false;
        bool yellow = false;
        for (int y = 0; y < flame.height(); ++y) {
            for (int x = 0; x < flame.width(); ++x) {
                const QColor c = flame.pixelColor(x, y);
                red = red || (c.alpha() == 255 && c.red() > 160 && c.green() < 60);
                yellow = yellow || (c.alpha() == 255 && c.red() > 230 && c.green() > 200);
            }
        }
        QVERIFY2(red && yellow, "the flame runs from red to yellow");

        const QImage save(QStringLiteral(":/images/save.png"));
        QVERIFY(save.hasAlphaChannel());
        QCOMPARE(qAlpha(save.pixel(0, 0)), 0);
        // The save icon is transparent at its corner and fully opaque in its middle.
        QVERIFY(qAlpha(save.pixel(save.width() / 2, save.height() / 2)) == 255);
    }

    // The picture keeps the image's proportions, centred in its box, and reports a click
    // only when press and release are both on it.
    void picture()
    {
        // A 200 by 100 image in a 60 by 60 box keeps its 2:1 shape at 60 by 30, centred, so red
        // spans roughly rows 15 to 44: mid-height points near both sides are red, points near the
        // top and bottom are not.
        QImage wide(200, 100, QImage::Format_ARGB32);
        wide.fill(Qt::red);
        Picture picture;
        picture.setImage(QPixmap::fromImage(wide));
        picture.resize(60, 60);
        picture.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picture));
        const QImage shown = picture.grab().toImage();
        const auto isRed = [&](int x, int y) { return shown.pixelColor(x, y) == QColor(Qt::red); };
        QVERIFY(isRed(1, 30));
        QVERIFY(isRed(58, 30));
        QVERIFY(!isRed(30, 5));
        QVERIFY(!isRed(30, 55));

        QSignalSpy clicked(&picture, &Picture::clicked);
        // A press and release on the picture gives one click.
        QTest::mouseClick(&picture, Qt::LeftButton, {}, QPoint(30, 30));
        QCOMPARE(clicked.count(), 1);
        QTest::mousePress(&picture, Qt::LeftButton, {}, QPoint(30, 30));
        // Releasing at x 90, outside the 60-pixel-wide picture, must not add a click.
        QTest::mouseRelease(&picture, Qt::LeftButton, {}, QPoint(90, 30));
        QCOMPARE(clicked.count(), 1);
        // The right button never counts as a click.
        QTest::mouseClick(&picture, Qt::RightButton, {}, QPoint(30, 30));
        QCOMPARE(clicked.count(), 1);
    }

    // Each designer name is one control of the window, of the class its member has.
    void designerNames()
    {
        // Designer names paired with the class each control must inherit; the UpDown and Picture
        // entries are the window's own control classes.
        const QList<QPair<QString, const char *>> controls = {
            {"PageControl1", "QTabWidget"},
            {"TabSheet1", "QWidget"},
            {"ГОРИВО", "QWidget"},
            {"TabSheet3", "QWidget"},
            {"TabSheet5", "QWidget"},
            {"TabSheet2", "QWidget"},
            {"TabSheet4", "QWidget"},
            {"Panel1", "QWidget"},
            {"LabelPechka", "QLabel"},
            {"LabelCalvento", "QLabel"},
            {"Button1", "QPushButton"},
            {"Button2", "QPushButton"},
            {"Button3", "QPushButton"},
            {"Button4", "QPushButton"},
            {"Button7", "QPushButton"},
            {"Button8", "QPushButton"},
            {"Button9", "QPushButton"},
            {"Button10", "QPushButton"},
            {"Button11", "QPushButton"},
            {"Button12", "QPushButton"},
            {"Button13", "QPushButton"},
            {"Button14", "QPushButton"},
            {"Button15", "QPushButton"},
            {"Button16", "QPushButton"},
            {"ProgressBar1", "QProgressBar"},
            {"ProgressBar3", "QProgressBar"},
            {"ProgressBar4", "QProgressBar"},
            {"ProgressBar5", "QProgressBar"},
            {"ProgressBar6", "QProgressBar"},
            {"ProgressBar8", "QProgressBar"},
            {"ProgressBar9", "QProgressBar"},
            {"Label1", "QLabel"},
            {"Label2", "QLabel"},
            {"Label4", "QLabel"},
            {"Label5", "QLabel"},
            {"Label6", "QLabel"},
            {"Label7", "QLabel"},
            {"Label8", "QLabel"},
            {"Label9", "QLabel"},
            {"Label10", "QLabel"},
            {"Label11", "QLabel"},
            {"Label12", "QLabel"},
            {"Label13", "QLabel"},
            {"Label14", "QLabel"},
            {"Label15", "QLabel"},
            {"Label16", "QLabel"},
            {"Label17", "QLabel"},
            {"Label18", "QLabel"},
            {"Label19", "QLabel"},
            {"Label20", "QLabel"},
            {"Label21", "QLabel"},
            {"Label22", "QLabel"},
            {"Label24", "QLabel"},
            {"Label27", "QLabel"},
            {"Label28", "QLabel"},
            {"Label30", "QLabel"},
            {"Edit1", "QLineEdit"},
            {"Edit2", "QLineEdit"},
            {"Edit3", "QLineEdit"},
            {"Edit4", "QLineEdit"},
            {"Edit5", "QLineEdit"},
            {"Edit6", "QLineEdit"},
            {"Edit7", "QLineEdit"},
            {"UpDown1", "UpDown"},
            {"UpDown2", "UpDown"},
            {"UpDown3", "UpDown"},
            {"UpDown4", "UpDown"},
            {"UpDown5", "UpDown"},
            {"UpDown6", "UpDown"},
            {"UpDown7", "UpDown"},
            {"RadioGroup1", "QGroupBox"},
            {"RadioButton1", "QRadioButton"},
            {"RadioButton2", "QRadioButton"},
            {"Memo1", "QPlainTextEdit"},
            {"Image1", "Picture"},
            {"Image2", "Picture"},
            {"Config1", "QAction"},
            {"Timer1", "QTimer"},
            {"Timer3", "QTimer"},
        };
        // findChildren searches recursively by object name, so the checks below prove each name is
        // present, unique in the whole window and of the right class.
        for (const auto &[name, className] : controls) {
            const QList<QObject *> found = m_form->findChildren<QObject *>(name);
            QVERIFY2(!found.isEmpty(), qPrintable(name + " is missing"));
            QVERIFY2(found.size() == 1, qPrintable(name + " is given more than once"));
            // inherits compares meta-object class names, so a class without its own meta-object
            // would be reported under its base class's name.
            QVERIFY2(found.first()->inherits(className),
                     qPrintable(name + " is not a " + QLatin1String(className)));
        }
        // The up-downs drive their own edits.
        const QList<QPair<QString, QString>> pairs = {
            {"UpDown1", "Edit1"}, {"UpDown2", "Edit2"}, {"UpDown3", "Edit3"}, {"UpDown4", "Edit4"},
            {"UpDown5", "Edit5"}, {"UpDown6", "Edit6"}, {"UpDown7", "Edit7"}};
        // Each up-down writes to the edit with the same number, which startValues relies on when
        // it reads the edit's text.
        for (const auto &[upDown, edit] : pairs) {
            QCOMPARE(control<UpDown>(upDown)->associate(), control<QLineEdit>(edit));
        }
    }

    void startTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<QString>("tab");
        // The control name doubles as the row tag; the literals are UTF-8 source text, hence
        // fromUtf8. The last column names the page or panel that must contain the control.
        const auto row = [](const char *name, const char *text, bool hidden, const char *tab) {
            QTest::newRow(name) << QString::fromUtf8(name) << QString::fromUtf8(text) << hidden
                                << QString::fromUtf8(tab);
        };
        row("LabelPechka", "ПЕЧКА ИЗКЛЮЧЕНА", false, "Panel1");
        row("Button11", "Запис на Настройките в Печката", false, "Panel1");
        row("Button12", "Възстанови Заводските Настройки", false, "Panel1");
        row("Label1", "ПЕЧКА", false, "TabSheet1");
        row("Button1", "СТАРТ", false, "TabSheet1");
        row("Button2", "СТОП", false, "TabSheet1");
        row("LabelCalvento", "Pyrolinea", false, "TabSheet1");
        row("Label2", "СВЕЩ", false, "TabSheet1");
        row("Button3", "Включи", false, "TabSheet1");
        row("Button4", "Изключи", false, "TabSheet1");
        row("Label5", "ВОДНА ПОМПА", true, "TabSheet1");
        row("Button10", "Включи", true, "TabSheet1");
        row("Button9", "Изключи", true, "TabSheet1");
        row("Label9", "ЗАХРАНВАНЕ", true, "TabSheet1");
        row("Label6", "12.5v", true, "TabSheet1");
        row("Label10", "ТЕМПЕРАТУРА на КОРПУСА", true, "TabSheet1");
        row("Label11", "25.1c", true, "TabSheet1");
        row("Label8", "ГОРИВНА ПОМПА", false, "ГОРИВО");
        row("Button16", "Включи", false, "ГОРИВО");
        row("Button15", "Изключи", false, "ГОРИВО");
        row("Label16", "РЕЖИМ ПАЛЕНЕ", false, "ГОРИВО");
        row("Label17", "7.1 Hz", false, "ГОРИВО");
        row("Label19", "РЕЖИМ ГОРЕНЕ 1", false, "ГОРИВО");
        row("Label18", "7.1 Hz", false, "ГОРИВО");
        row("Label21", "РЕЖИМ ГОРЕНЕ 2", false, "ГОРИВО");
        row("Label20", "7.1 Hz", false, "ГОРИВО");
        row("Label4", "ТУРБИНА", false, "TabSheet3");
        row("Button7", "Включи", false, "TabSheet3");
        row("Button8", "Изключи", false, "TabSheet3");
        row("Label27", "РЕЖИМ ПАЛЕНЕ", false, "TabSheet3");
        row("Label15", "Степен", false, "TabSheet3");
        row("Label24", "РЕЖИМ ГОРЕНЕ 1", false, "TabSheet3");
        row("Label28", "Степен", false, "TabSheet3");
        row("Label22", "РЕЖИМ ГОРЕНЕ 2", false, "TabSheet3");
        row("Label30", "Степен", false, "TabSheet3");
        row("Label7", "ВЕНТИЛАТОР КУПЕ", false, "TabSheet5");
        row("Button13", "Включи", false, "TabSheet5");
        row("Button14", "Изключи", false, "TabSheet5");
        row("RadioGroup1", "ВЕНТИЛАТОР КУПЕ", true, "TabSheet5");
        row("RadioButton2", "ВЕНТИЛАТОР КУПЕ ПОСТОЯННО", true, "TabSheet5");
        row("RadioButton1", "ВЕНТИЛАТОР КУПЕ НАД 50 ГРАДУСА", true, "TabSheet5");
        row("Label13", "ВРЕМЕ на РАБОТА", false, "TabSheet2");
        row("Label14", "Минути", false, "TabSheet2");
        row("Label12", "ЗАПИШИ", false, "TabSheet4");
    }

    void startTexts()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(bool, hidden);
        QFETCH(QString, tab);
        QWidget *widget = control(name);
        // Compares the starting text, hidden state, enabled state and containing page for one
        // control per data row.
        QCOMPARE(textOf(widget), text);
        QCOMPARE(widget->isHidden(), hidden);
        QVERIFY(widget->isEnabled());
        // isAncestorOf walks up through the parent chain, so a control nested in a frame on the
        // page still passes.
        QVERIFY(control(tab)->isAncestorOf(widget));
    }

    void startValues()
    {
        // All bars start at 0 with range 0 to 255, except ProgressBar9, whose range ends at 100.
        const QList<QPair<QString, int>> bars = {{"ProgressBar1", 255}, {"ProgressBar3", 255},
                                                 {"ProgressBar4", 255}, {"ProgressBar5", 255},
                                                 {"ProgressBar6", 255}, {"ProgressBar8", 255},
                                                 {"ProgressBar9", 100}};
        for (const auto &[name, maximum] : bars) {
            const QProgressBar *bar = control<QProgressBar>(name);
            QCOMPARE(bar->minimum(), 0);
            QCOMPARE(bar->maximum(), maximum);
            QCOMPARE(bar->value(), 0);
        }
        struct Setting
        {
            const char *upDown;
            int min, max, start;
        };
        // Starting range and position per up-down; the three settings in 10 to 100 start at 70,
        // the three in 0 to 10 at 5, and UpDown2 in 0 to 99 at 60.
        const Setting settings[] = {{"UpDown1", 10, 100, 70}, {"UpDown4", 10, 100, 70},
                                    {"UpDown5", 10, 100, 70}, {"UpDown7", 0, 10, 5},
                                    {"UpDown3", 0, 10, 5},    {"UpDown6", 0, 10, 5},
                                    {"UpDown2", 0, 99, 60}};
        for (const Setting &s : settings) {
            const UpDown *upDown = control<UpDown>(s.upDown);
            QCOMPARE(upDown->minimum(), s.min);
            QCOMPARE(upDown->maximum(), s.max);
            QCOMPARE(upDown->position(), s.start);
            // The paired edit shows the position as text and cannot be typed into, so the value
            // only changes through the arrows or code.
            QCOMPARE(upDown->associate()->text(), QString::number(s.start));
            QVERIFY(upDown->associate()->isReadOnly());
        }
        auto *always = control<QRadioButton>("RadioButton2");
        auto *above50 = control<QRadioButton>("RadioButton1");
        QVERIFY(always->isChecked());
        QVERIFY(!above50->isChecked());
        // Checking one choice must uncheck the other, which proves they share one exclusive group.
        above50->setChecked(true);
        QVERIFY2(!always->isChecked(), "the two choices form one exclusive pair");
        const auto *memo = control<QPlainTextEdit>("Memo1");
        QVERIFY(memo->isReadOnly());
        QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        // Both pictures load an image at construction.
        QVERIFY(!control<Picture>("Image1")->image().isNull());
        QVERIFY(!control<Picture>("Image2")->image().isNull());
    }

    void fonts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<bool>("italic");
        // QFontInfo reports the font actually resolved, so these rows fail if the family is
        // missing and a substitute is used.
        const QString sans = QStringLiteral("Liberation Sans");
        QTest::newRow("row label") << "Label16" << sans << 21 << false;
        QTest::newRow("unit label") << "Label17" << sans << 21 << false;
        QTest::newRow("value label") << "Label6" << sans << 21 << false;
        QTest::newRow("summary") << "Memo1" << sans << 21 << false;
        QTest::newRow("edit") << "Edit1" << sans << 21 << false;
        // The tab widget's own tab bar carries this object name, which lets control() reach it
        // like any other child.
        QTest::newRow("tab captions") << "qt_tabwidget_tabbar" << sans << 21 << false;
        QTest::newRow("component button") << "Button3" << sans << 19 << false;
        QTest::newRow("settings button") << "Button11" << sans << 19 << false;
        QTest::newRow("status line") << "LabelPechka" << sans << 29 << false;
        QTest::newRow("title") << "LabelCalvento" << QStringLiteral("Liberation Serif") << 37
                               << true;
    }

    void fonts()
    {
        QFETCH(QString, name);
        QFETCH(QString, family);
        QFETCH(int, pixels);
        QFETCH(bool, italic);
        const QFontInfo info(control(name)->font());
        QCOMPARE(info.family(), family);
        QCOMPARE(info.pixelSize(), pixels);
        // Every row expects a bold font; only the title row is also italic.
        QVERIFY(info.bold());
        QCOMPARE(info.italic(), italic);
    }

    void upDownArrows_data()
    {
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("arrows");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("clicks");
        // Each row gives a range, a start, a sequence of left and right arrow clicks, the expected
        // final position and the number of clicked signals.
        QTest::newRow("right steps up") << 10 << 100 << 70 << "R" << 71 << 1;
        QTest::newRow("left steps down") << 10 << 100 << 70 << "L" << 69 << 1;
        QTest::newRow("right at the top does nothing") << 0 << 10 << 10 << "RR" << 10 << 0;
        QTest::newRow("left at the bottom does nothing") << 0 << 99 << 0 << "L" << 0 << 0;
        // From 9 with top 10 the first right click moves to 10 and signals; the other two change
        // nothing, so one signal.
        QTest::newRow("up to the bound and no further") << 0 << 10 << 9 << "RRR" << 10 << 1;
        // From 11 with bottom 10 the first left click reaches 10 and signals, the next two are
        // held, then the right click returns to 11: two signals.
        QTest::newRow("down, held, up again") << 10 << 100 << 11 << "LLLR" << 11 << 2;
    }

    void upDownArrows()
    {
        QFETCH(int, min);
        QFETCH(int, max);
        QFETCH(int, start);
        QFETCH(QString, arrows);
        QFETCH(int, position);
        QFETCH(int, clicks);

        // A shown host gives the arrows real geometry to click on.
        QWidget host;
        QLineEdit edit(&host);
        UpDown upDown(&edit, &host);
        upDown.setGeometry(100, 0, 48, 30);
        host.show();
        // The range is set before the position so the start value is not held by whatever range
        // the up-down had before.
        upDown.setRange(min, max);
        upDown.setPosition(start);
        QSignalSpy spy(&upDown, &UpDown::clicked);

        // Every click signal comes after the position moved, so a handler sees the new value.
        QList<int> seen;
        // The lambda runs when the signal is emitted, so it records the position a handler would
        // see at that moment.
        connect(&upDown, &UpDown::clicked, &upDown, [&] { seen << upDown.position(); });
        for (QChar arrow : arrows) {
            QAbstractButton *button = arrow == 'L' ? upDown.leftArrow() : upDown.rightArrow();
            QTest::mouseClick(button, Qt::LeftButton);
        }
        QCOMPARE(upDown.position(), position);
        QCOMPARE(edit.text(), QString::number(position));
        QCOMPARE(spy.count(), clicks);
        // seen is empty when no click moved the position, so the last value is compared only after
        // at least one signal.
        if (clicks > 0) {
            QCOMPARE(seen.last(), position);
        }
    }

    void upDownFromCode_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("position");
        // Setting the position from code holds it inside the 10 to 100 range: 255 becomes 100 and
        // 0 becomes 10.
        QTest::newRow("inside") << 42 << 42;
        QTest::newRow("beyond the top is held at it") << 255 << 100;
        QTest::newRow("below the bottom is held at it") << 0 << 10;
    }

    void upDownFromCode()
    {
        QFETCH(int, value);
        QFETCH(int, position);
        QLineEdit edit;
        UpDown upDown(&edit);
        upDown.setRange(10, 100);
        QSignalSpy spy(&upDown, &UpDown::clicked);
        upDown.setPosition(value);
        QCOMPARE(upDown.position(), position);
        QCOMPARE(edit.text(), QString::number(position));
        QVERIFY(edit.isReadOnly());
        // Positions set from code never emit clicked, unlike arrow clicks.
        QCOMPARE(spy.count(), 0);
    }

    void upDownRangeHoldsPosition()
    {
        QLineEdit edit;
        UpDown upDown(&edit);
        upDown.setRange(10, 100);
        upDown.setPosition(70);
        // Narrowing the range to 0 to 10 must pull the position of 70 down to the new top of 10
        // and rewrite the edit to match.
        upDown.setRange(0, 10);
        QCOMPARE(upDown.position(), 10);
        QCOMPARE(edit.text(), QStringLiteral("10"));
    }

    void disabledUpDownIgnoresArrows()
    {
        // Bringing UpDown1's page to the front makes its arrows visible, so the clicks below reach
        // a shown button.
        control<QTabWidget>("PageControl1")->setCurrentWidget(control("ГОРИВО"));
        UpDown *upDown1 = control<UpDown>("UpDown1");
        QSignalSpy spy(upDown1, &UpDown::clicked);
        m_form->DisableAllControls();
        QTest::mouseClick(upDown1->rightArrow(), Qt::LeftButton);
        // While disabled the click leaves the start value of 70 and emits nothing; after
        // re-enabling, one click gives 71 and one signal.
        QCOMPARE(upDown1->position(), 70);
        QCOMPARE(spy.count(), 0);
        m_form->EnableAllControls();
        QTest::mouseClick(upDown1->rightArrow(), Qt::LeftButton);
        QCOMPARE(upDown1->position(), 71);
        QCOMPARE(spy.count(), 1);
    }

    void controlGroups_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("enabled");
        // Each row lists routines to run in order and the part of kAllGroup expected enabled
        // afterwards.
        QTest::newRow("enable all") << QStringList{"disable", "enable"} << kAllGroup;
        QTest::newRow("disable all") << QStringList{"disable"} << QStringList{};
        QTest::newRow("tuning after disable") << QStringList{"disable", "tuning"} << kTuning;
        // Tuning run on a fully enabled window disables only UpDown7, the one all-group control
        // that is not in kTuning.
        QTest::newRow("tuning after enable locks the turbine ignition")
            << QStringList{"enable", "tuning"} << without(kAllGroup, "UpDown7");
        QTest::newRow("enable after tuning")
            << QStringList{"disable", "tuning", "enable"} << kAllGroup;
    }

    void controlGroups()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, enabled);
        // Any step other than enable or disable runs the tuning routine.
        for (const QString &step : steps) {
            if (step == "enable") {
                m_form->EnableAllControls();
            } else if (step == "disable") {
                m_form->DisableAllControls();
            } else {
                m_form->EnableTuningControls();
            }
        }
        QCOMPARE(enabledOfAllGroup(), sorted(enabled));
        verifyUntouchables();
        // The routines only enable and disable; they must not hide the group's visible controls.
        QVERIFY(!control<QPushButton>("Button1")->isHidden());
        QVERIFY(!control<UpDown>("UpDown2")->isHidden());
    }

    void heaterMode_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<int>("previousMode");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("enabled");
        // A small starting selection shows which modes keep the enable states they find and which
        // set them from scratch.
        const QStringList some = {"Button1", "UpDown2"};
        // The state modes 1 to 3 produce: the tuning controls plus the STOP button, Button2.
        const QStringList tuningAndStop = QStringList(kTuning) << "Button2";
        // Mode 0 adds Button2 to whatever was enabled and changes nothing else.
        QTest::newRow("0 enables STOP and leaves the rest")
            << some << -1 << 0 << "ПЕЧКА РЕЖИМ 0 СТОП" << (QStringList(some) << "Button2");
        QTest::newRow("1 from all")
            << kAllGroup << -1 << 1 << "ПЕЧКА РЕЖИМ 1 ЗАПАЛВАНЕ" << tuningAndStop;
        // Starting from a different selection still yields tuningAndStop, so mode 2 does not
        // depend on the prior state.
        QTest::newRow("2 sets the enabling afresh")
            << QStringList{"Button12", "UpDown7", "UpDown2"} << -1 << 2 << "ПЕЧКА РЕЖИМ 2 ГОРЕНЕ 1"
            << tuningAndStop;
        QTest::newRow("3 from all")
            << kAllGroup << -1 << 3 << "ПЕЧКА РЕЖИМ 3 ГОРЕНЕ 2" << tuningAndStop;
        QTest::newRow("4 disables everything")
            << kAllGroup << -1 << 4 << "ПЕЧКА РЕЖИМ 4 ПРОДУХВАНЕ" << QStringList{};
        // Mode 4 first disables the whole group, then mode 0 adds only Button2.
        QTest::newRow("0 after 4 enables STOP only")
            << kAllGroup << 4 << 0 << "ПЕЧКА РЕЖИМ 0 СТОП" << QStringList{"Button2"};
        // Modes with no dedicated handling only write the status text with the number and leave
        // the enable states as found.
        QTest::newRow("5 leaves the controls") << some << -1 << 5 << "ПЕЧКА РЕЖИМ 5" << some;
        QTest::newRow("255 leaves the controls")
            << kAllGroup << -1 << 255 << "ПЕЧКА РЕЖИМ 255" << kAllGroup;
    }

    void heaterMode()
    {
        QFETCH(QStringList, before);
        QFETCH(int, previousMode);
        QFETCH(int, mode);
        QFETCH(QString, status);
        QFETCH(QStringList, enabled);
        // Sets the starting enable states directly, so each row starts from a known selection.
        setEnabledOfAllGroup(before);
        // A previous mode of -1 means none, so only the row's own mode is shown.
        if (previousMode >= 0) {
            m_form->ShowHeaterMode(std::uint8_t(previousMode));
        }
        m_form->ShowHeaterMode(std::uint8_t(mode));
        QCOMPARE(control<QLabel>("LabelPechka")->text(), status);
        QCOMPARE(enabledOfAllGroup(), sorted(enabled));
        verifyUntouchables();
    }

    void setLinkLostInHiddenBlinkPhase()
    {
        TForm1 &form = *m_form;
        form.SetLinkUp();
        // One blink tick after the link comes up hides the title, putting the blink in its hidden
        // phase.
        form.Timer3Timer();
        QVERIFY(control<QLabel>("LabelCalvento")->isHidden());

        form.SetLinkLost();
        QVERIFY(!form.isConnected());
        // Losing the link must stop the blink timer and bring the title and picture back,
        // whichever phase they were in.
        QVERIFY(!control<QTimer>("Timer3")->isActive());
        QVERIFY(!control<QLabel>("LabelCalvento")->isHidden());
        QVERIFY(!control<Picture>("Image1")->isHidden());
        QCOMPARE(control<QLabel>("LabelPechka")->text(), QStringLiteral("НЯМА ВРЪЗКА С ПЕЧКАТА"));
    }

    void setLinkLostWhileHeaterRuns()
    {
        TForm1 &form = *m_form;
        form.SetLinkUp();
        // Test hook that marks the heater as running without going through the device, so the
        // blink also hides the picture.
        form.setHeaterRunningForTest(true);
        form.Timer3Timer();
        QVERIFY(control<Picture>("Image1")->isHidden());
        // Mode 4 disables the whole group, giving SetLinkLost a fully disabled state to restore
        // from.
        form.ShowHeaterMode(4);
        QCOMPARE(enabledOfAllGroup(), QStringList{});

        form.SetLinkLost();
        QVERIFY(!form.isHeaterRunning());
        QVERIFY(!form.isConnected());
        QVERIFY(!control<Picture>("Image1")->isHidden());
        QVERIFY(!control<QLabel>("LabelCalvento")->isHidden());
        // After the link is lost the whole group is enabled again and the heater no longer counts
        // as running.
        QCOMPARE(enabledOfAllGroup(), sorted(kAllGroup));
        verifyUntouchables();

        // Steady: a late tick would only find the timer stopped; a tick run by hand leaves
        // the picture alone now that the heater counts as stopped.
        form.Timer3Timer();
        QVERIFY(!control<Picture>("Image1")->isHidden());
    }

    // Starting the blink timer again would restart its period and shift the blink.
    void setLinkUpTwiceKeepsPhase()
    {
        TForm1 &form = *m_form;
        const QTimer *timer3 = control<QTimer>("Timer3");
        form.SetLinkUp();
        QVERIFY(form.isConnected());
        QVERIFY(timer3->isActive());
        // After 120 ms of a 333 ms period about 213 ms remain; restarting the timer would reset
        // that to about 333, so remaining time must not grow.
        QTest::qWait(120);
        const int before = timer3->remainingTime();
        form.SetLinkUp();
        QVERIFY(timer3->isActive());
        QVERIFY2(timer3->remainingTime() <= before,
                 qPrintable(QStringLiteral("%1 ms left before, %2 after")
                                .arg(before)
                                .arg(timer3->remainingTime())));
        QVERIFY(!control<QLabel>("LabelCalvento")->isHidden());
        QVERIFY(!control<Picture>("Image1")->isHidden());
        QVERIFY(form.isConnected());
    }

    // The running timer drives the blink by itself.
    void blinkTimerTicks()
    {
        m_form->SetLinkUp();
        // The timeouts are several blink periods long, so both the hiding and the showing tick are
        // observed even on a slow machine.
        QTRY_VERIFY_WITH_TIMEOUT(control<QLabel>("LabelCalvento")->isHidden(), 2000);
        QTRY_VERIFY_WITH_TIMEOUT(!control<QLabel>("LabelCalvento")->isHidden(), 2000);
    }

    void blinkTick_data()
    {
        QTest::addColumn<bool>("running");
        QTest::newRow("heater stopped: the picture stays") << false;
        QTest::newRow("heater running: the picture follows the title") << true;
    }

    void blinkTick()
    {
        QFETCH(bool, running);
        TForm1 &form = *m_form;
        // Every child's geometry is recorded before any tick, for the check that blinking moves
        // nothing.
        QHash<QWidget *, QRect> places;
        for (QWidget *widget : form.findChildren<QWidget *>()) {
            places.insert(widget, widget->geometry());
        }

        form.SetLinkUp();
        form.setHeaterRunningForTest(running);
        for (int tick = 1; tick <= 4; ++tick) {
            form.Timer3Timer();
            // Ticks alternate starting with hidden: ticks 1 and 3 hide the title, ticks 2 and 4
            // show it; the picture hides along with it only when the heater runs.
            const bool titleHidden = tick % 2 == 1;
            QCOMPARE(control<QLabel>("LabelCalvento")->isHidden(), titleHidden);
            QCOMPARE(control<Picture>("Image1")->isHidden(), running && titleHidden);
            // The blinking pair keeps its space: nothing else moves or resizes.
            for (auto it = places.cbegin(); it != places.cend(); ++it) {
                QVERIFY2(it.key()->geometry() == it.value(), qPrintable(it.key()->objectName()));
            }
        }
    }

    void readoutsInWindow_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("voltage");
        QTest::addColumn<QString>("ignition");
        QTest::addColumn<QString>("burn1");
        // The same raw values are formatted with the decimal separator of the default locale: a
        // point under C, a comma under Bulgarian.
        QTest::newRow("point") << QLocale::c() << "13.35v"
                               << "1.43 Hz"
                               << "3.12 Hz";
        QTest::newRow("comma") << QLocale(QLocale::Bulgarian, QLocale::Bulgaria) << "13,35v"
                               << "1,43 Hz"
                               << "3,12 Hz";
    }

    void readoutsInWindow()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, voltage);
        QFETCH(QString, ignition);
        QFETCH(QString, burn1);
        // Set after the form was built, so the readouts must take the locale when they format, not
        // when the window is made.
        QLocale::setDefault(locale);
        TForm1 &form = *m_form;

        // A raw supply value of 150 reads as 13.35 volts in the label, while the bar takes the raw
        // 150 within its 0 to 255 range.
        form.ShowSupplyVoltage(150);
        QCOMPARE(control<QLabel>("Label6")->text(), voltage);
        QCOMPARE(control<QProgressBar>("ProgressBar8")->value(), 150);

        form.ShowHousingTemperature(25);
        QCOMPARE(control<QLabel>("Label11")->text(), QStringLiteral("25c"));
        QCOMPARE(control<QProgressBar>("ProgressBar9")->value(), 25);
        // A housing temperature of 150 keeps its text, but the bar with range 0 to 100 is held at
        // 100.
        form.ShowHousingTemperature(150);
        QCOMPARE(control<QLabel>("Label11")->text(), QStringLiteral("150c"));
        QCOMPARE(control<QProgressBar>("ProgressBar9")->value(), 100);

        control<UpDown>("UpDown1")->setPosition(70);
        control<UpDown>("UpDown4")->setPosition(32);
        control<UpDown>("UpDown5")->setPosition(0); // a reported 0 is held at 10
        control<UpDown>("UpDown2")->setPosition(90);
        // The setting labels are recomputed from the current up-down positions only when this is
        // called.
        form.UpdateSettingLabels();
        QCOMPARE(control<QLabel>("Label17")->text(), ignition);
        QCOMPARE(control<QLabel>("Label18")->text(), burn1);
        QCOMPARE(control<QLabel>("Label20")->text(), QStringLiteral("10 Hz"));
        QCOMPARE(control<QLabel>("Label14")->text(), QStringLiteral("Минути"));
        // At 91 the time label switches from its minutes text to the other text, so 90 and 91 lie
        // on either side of that switch.
        control<UpDown>("UpDown2")->setPosition(91);
        form.UpdateSettingLabels();
        QCOMPARE(control<QLabel>("Label14")->text(), QStringLiteral("Непрекъснато"));
        verifyUntouchables();
    }

    // Every routine and every tab, one after another: the hidden rows never show.
    void hiddenRowsStayHidden()
    {
        TForm1 &form = *m_form;
        auto *pages = control<QTabWidget>("PageControl1");
        // The tab index also drives the mode 0 to 5, voltages 0 to 200 and temperatures 0 to 250,
        // which all fit in a byte.
        for (int tab = 0; tab < pages->count(); ++tab) {
            pages->setCurrentIndex(tab);
            form.SetLinkUp();
            form.setHeaterRunningForTest(true);
            form.Timer3Timer();
            form.ShowHeaterMode(std::uint8_t(tab));
            form.ShowSupplyVoltage(std::uint8_t(40 * tab));
            form.ShowHousingTemperature(std::uint8_t(50 * tab));
            control<QRadioButton>("RadioButton1")->setChecked(tab % 2 == 0);
            form.EnableAllControls();
            form.SetLinkLost();
            form.UpdateSettingLabels();
            verifyUntouchables();
            for (const QString &name : kHidden) {
                // isVisible also turns false when an ancestor is hidden, so checking it after
                // isHidden proves the rows are not shown on any page.
                QVERIFY(!control(name)->isVisible());
            }
        }
    }

    // Under the theme, on every tab: each visible text fits its control, controls stay inside
    // their parent and no two visible neighbours overlap.
    void nothingCutOffOrOverlapping()
    {
        TForm1 &form = *m_form;
        auto *pages = control<QTabWidget>("PageControl1");
        QWidget *panel = control("Panel1");
        // The tab captions must fit the tab widget's width, so no scroll buttons are needed.
        QVERIFY(pages->tabBar()->sizeHint().width() <= pages->width());
        const QStringList statusTexts = {"ПЕЧКА ИЗКЛЮЧЕНА", "НЯМА ВРЪЗКА С ПЕЧКАТА",
                                         "ПЕЧКА РЕЖИМ 4 ПРОДУХВАНЕ", "ПЕЧКА РЕЖИМ 255"};
        auto *status = control<QLabel>("LabelPechka");
        for (const QString &text : statusTexts) {
            status->setText(text);
            // Each status text the window can show must fit the status label, whichever is
            // longest.
            verifyFits(status);
        }
        // Position 99 puts Label14 into its other text, so that text is measured as well.
        control<UpDown>("UpDown2")->setPosition(99);
        form.UpdateSettingLabels();

        // The panel is at index 0, so page i is at i plus 1.
        QList<QWidget *> parents = {panel};
        for (int tab = 0; tab < pages->count(); ++tab) {
            parents << pages->widget(tab);
        }
        for (int tab = 0; tab < pages->count(); ++tab) {
            pages->setCurrentIndex(tab);
            QWidget *parent = parents[tab + 1];
            // Re-exposure after switching tabs lets the newly current page lay out before its
            // children are measured.
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            checkChildren(parent);
        }
        // The panel stays visible under every tab, so it is checked once at the end.
        checkChildren(panel);
    }

private:
    // The hidden rows are checked for fit too, so that they read well should they ever be
    // shown; only the visible controls must not overlap (the fan mode choices sit inside their
    // hidden frame).
    void checkChildren(QWidget *parent)
    {
        // Not a slot, so QTest calls it only through nothingCutOffOrOverlapping; only direct
        // children are checked, and nested controls are covered when their own parent is passed.
        QList<QWidget *> shown;
        for (QWidget *child : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            child->ensurePolished(); // hidden controls are never polished by showing
            // Each child's rectangle must lie wholly within the parent's, in the parent's
            // coordinates.
            QVERIFY2(parent->rect().contains(child->geometry()), qPrintable(child->objectName()));
            verifyFits(child);
            if (child->isVisible()) {
                shown << child;
            }
        }
        // A parent with no visible child means the page came up empty, which counts as a failure.
        QVERIFY2(!shown.isEmpty(), qPrintable(parent->objectName()));
        // Every ordered pair is compared, so each overlap is reported twice, once per control's
        // name first.
        for (QWidget *child : shown) {
            for (QWidget *other : shown) {
                if (other != child) {
                    QVERIFY2(!child->geometry().intersects(other->geometry()),
                             qPrintable(child->objectName() + " overlaps " + other->objectName()));
                }
            }
        }
    }

    static void verifyFits(QWidget *widget)
    {
        const QString name = widget->objectName();
        // For a label, the tight ink width of its text must fit the contents width and the font's
        // line height must fit the contents height.
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            const QFontMetrics metrics(label->font());
            const QRect ink = metrics.tightBoundingRect(label->text());
            QVERIFY2(ink.width() <= label->contentsRect().width(), qPrintable(name));
            QVERIFY2(metrics.height() <= label->contentsRect().height(), qPrintable(name));
        } else if (auto *frame = qobject_cast<QGroupBox *>(widget)) {
            const QFontMetrics metrics(frame->font());
            // A frame's title must fit with 40 pixels spare for the frame's border and indent.
            QVERIFY2(metrics.tightBoundingRect(frame->title()).width() + 40 <= frame->width(),
                     qPrintable(name));
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            // Buttons must be at least their size hint in both directions, so the style never
            // clips their text.
            QVERIFY2(button->sizeHint().width() <= button->width(), qPrintable(name));
            QVERIFY2(button->sizeHint().height() <= button->height(), qPrintable(name));
        } else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
            const QFontMetrics metrics(edit->font());
            // Edits must show "100", the widest value any up-down reaches, plus 8 pixels of
            // margin.
            QVERIFY2(metrics.horizontalAdvance(QStringLiteral("100")) + 8 <=
                         edit->contentsRect().width(),
                     qPrintable(name));
            QVERIFY2(edit->sizeHint().height() <= edit->height(), qPrintable(name));
        }
    }
};

// Creates the QApplication that widgets need and runs every slot; the moc include is required
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
