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
const QStringList kTuning = {"UpDown1", "UpDown4", "UpDown5", "UpDown3", "UpDown6"};
const QStringList kHidden = {"Label5",      "Button10",     "Button9",      "ProgressBar4",
                             "Label9",      "Label6",       "ProgressBar8", "Label10",
                             "Label11",     "ProgressBar9", "RadioGroup1",  "RadioButton1",
                             "RadioButton2"};
// Controls that no group ever disables.
const QStringList kNeverDisabled = {
    "PageControl1", "TabSheet1", "ГОРИВО", "TabSheet3", "TabSheet5",    "TabSheet2",
    "TabSheet4",    "Edit1",     "Edit2",  "Edit3",     "Edit4",        "Edit5",
    "Edit6",        "Edit7",     "Memo1",  "Image2",    "RadioButton1", "RadioButton2"};

QStringList Sorted(QStringList list)
{
    list.sort();
    return list;
}

QStringList Without(QStringList list, const QString &name)
{
    list.removeAll(name);
    return list;
}

QString TextOf(const QWidget *widget)
{
    if (const auto *box = qobject_cast<const QGroupBox *>(widget)) {
        return box->title();
    }
    return widget->property("text").toString();
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TForm1> m_form;

    QWidget *control(const QString &name) const
    {
        auto *widget = m_form->findChild<QWidget *>(name);
        if (!widget) {
            qFatal("no control %s", qPrintable(name));
        }
        return widget;
    }

    QStringList enabledOfAllGroup() const
    {
        QStringList enabled;
        for (const QString &name : kAllGroup) {
            if (control(name)->isEnabled()) {
                enabled << name;
            }
        }
        return Sorted(enabled);
    }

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
        for (const QString &name : kHidden) {
            QVERIFY2(control(name)->isHidden(), qPrintable(name + " became visible"));
        }
        for (const QString &name : kNeverDisabled) {
            QVERIFY2(control(name)->isEnabled(), qPrintable(name + " was disabled"));
        }
        QVERIFY(m_form->Config1->isEnabled());
    }

private slots:
    void initTestCase() { ApplyTheme(*qApp); }

    void init()
    {
        m_form = std::make_unique<TForm1>();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }

    void cleanup()
    {
        m_form.reset();
        QLocale::setDefault(QLocale::c());
    }

    void windowShape()
    {
        TForm1 &form = *m_form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Pyrolinea"));
        // The client area below the menu bar, as on Windows.
        QCOMPARE(form.centralWidget()->size(), QSize(814, 424));
        QCOMPARE(form.centralWidget()->y(), form.menuBar()->height());
        // Centred on the screen in each direction in which it fits, else at the screen's edge
        // (the offscreen screen is 800 pixels wide, less than the window); the frame is unknown
        // before the first show and may shift the window by its width.
        const QRect frame = form.frameGeometry();
        const QRect available = form.screen()->availableGeometry();
        const QPoint offCentre = frame.center() - available.center();
        const QPoint offEdge = frame.topLeft() - available.topLeft();
        const bool fitsAcross = frame.width() <= available.width();
        const bool fitsDown = frame.height() <= available.height();
        QVERIFY2(std::abs(fitsAcross ? offCentre.x() : offEdge.x()) <= 8,
                 qPrintable(QStringLiteral("%1 across").arg(offCentre.x())));
        QVERIFY2(std::abs(fitsDown ? offCentre.y() : offEdge.y()) <= 8,
                 qPrintable(QStringLiteral("%1 down").arg(offCentre.y())));
        QCOMPARE(form.minimumSize(), form.maximumSize());
        const Qt::WindowFlags flags = form.windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));

        // The icon comes from the resources compiled into the library.
        const QList<QSize> sizes = form.windowIcon().availableSizes();
        for (int size : {256, 128, 72, 64, 48, 32}) {
            QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
        }

        const QList<QAction *> menu = form.menuBar()->actions();
        QCOMPARE(menu.size(), 1);
        QCOMPARE(menu.first(), form.Config1);
        QCOMPARE(form.Config1->objectName(), QStringLiteral("Config1"));
        QCOMPARE(form.Config1->text(), QStringLiteral("Конфигурация"));
        QVERIFY(!form.Config1->menu());

        const QStringList captions = {"ПЕЧКА",      "ГОРИВО", "ТУРБИНА",
                                      "ВЕНТИЛАТОР", "ОПЦИИ",  "Лог Файл"};
        const QList<QWidget *> tabs = {form.TabSheet1, form.TabSheetFuel, form.TabSheet3,
                                       form.TabSheet5, form.TabSheet2,    form.TabSheet4};
        QCOMPARE(form.PageControl1->count(), captions.size());
        for (int i = 0; i < captions.size(); ++i) {
            QCOMPARE(form.PageControl1->tabText(i), captions[i]);
            QCOMPARE(form.PageControl1->widget(i), tabs[i]);
        }
        QCOMPARE(form.TabSheetFuel->objectName(), QStringLiteral("ГОРИВО"));
        QCOMPARE(form.PageControl1->currentIndex(), 0);

        QCOMPARE(form.LabelPechka->size(), QSize(780, 48));
        QCOMPARE(form.Image1->size(), QSize(57, 59));
        QCOMPARE(form.Panel1->height(), 115);
        QCOMPARE(form.Panel1->width(), 814);
        QCOMPARE(form.Panel1->geometry().bottom(), form.centralWidget()->height() - 1);
        QCOMPARE(form.PageControl1->geometry().bottom() + 1, form.Panel1->geometry().top());
        // The status bar lies under the client area: the window grows by its height alone.
        QCOMPARE(form.StatusBar1->geometry().top(), form.centralWidget()->geometry().bottom() + 1);
        QCOMPARE(form.height(), form.menuBar()->height() + 424 + form.StatusBar1->height());
        QVERIFY(!form.StatusBar1->isSizeGripEnabled());
        QVERIFY(form.LabelPort->text().isEmpty());

        QVERIFY(!form.Timer1.isActive());
        QVERIFY(!form.Timer3.isActive());
        QCOMPARE(form.Timer1.interval(), 1000);
        QCOMPARE(form.Timer3.interval(), 333);
        QVERIFY(!form.isConnected());
        QVERIFY(!form.isHeaterRunning());
        QCOMPARE(form.nextPollPhase(), 0);
    }

    // The theme, the pictures and the icon are compiled into the static library and must be
    // there for any program that links it.
    void artworkAndTheme()
    {
        QCOMPARE(qApp->palette().color(QPalette::Window), QColor(0x2a, 0x2c, 0x31));
        QVERIFY(qApp->styleSheet().contains(QStringLiteral("QTabBar::tab")));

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
        QVERIFY(qAlpha(save.pixel(save.width() / 2, save.height() / 2)) == 255);
    }

    // The picture keeps the image's proportions, centred in its box, and reports a click
    // only when press and release are both on it.
    void picture()
    {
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
        QTest::mouseClick(&picture, Qt::LeftButton, {}, QPoint(30, 30));
        QCOMPARE(clicked.count(), 1);
        QTest::mousePress(&picture, Qt::LeftButton, {}, QPoint(30, 30));
        QTest::mouseRelease(&picture, Qt::LeftButton, {}, QPoint(90, 30));
        QCOMPARE(clicked.count(), 1);
        QTest::mouseClick(&picture, Qt::RightButton, {}, QPoint(30, 30));
        QCOMPARE(clicked.count(), 1);
    }

    // Each member is the control of its designer name, and the name is unique in the window.
    void designerNames()
    {
        TForm1 &f = *m_form;
        const QList<QPair<QString, QObject *>> members = {
            {"PageControl1", f.PageControl1},
            {"TabSheet1", f.TabSheet1},
            {"ГОРИВО", f.TabSheetFuel},
            {"TabSheet3", f.TabSheet3},
            {"TabSheet5", f.TabSheet5},
            {"TabSheet2", f.TabSheet2},
            {"TabSheet4", f.TabSheet4},
            {"Panel1", f.Panel1},
            {"LabelPechka", f.LabelPechka},
            {"LabelCalvento", f.LabelCalvento},
            {"Button1", f.Button1},
            {"Button2", f.Button2},
            {"Button3", f.Button3},
            {"Button4", f.Button4},
            {"Button7", f.Button7},
            {"Button8", f.Button8},
            {"Button9", f.Button9},
            {"Button10", f.Button10},
            {"Button11", f.Button11},
            {"Button12", f.Button12},
            {"Button13", f.Button13},
            {"Button14", f.Button14},
            {"Button15", f.Button15},
            {"Button16", f.Button16},
            {"ProgressBar1", f.ProgressBar1},
            {"ProgressBar3", f.ProgressBar3},
            {"ProgressBar4", f.ProgressBar4},
            {"ProgressBar5", f.ProgressBar5},
            {"ProgressBar6", f.ProgressBar6},
            {"ProgressBar8", f.ProgressBar8},
            {"ProgressBar9", f.ProgressBar9},
            {"Label1", f.Label1},
            {"Label2", f.Label2},
            {"Label4", f.Label4},
            {"Label5", f.Label5},
            {"Label6", f.Label6},
            {"Label7", f.Label7},
            {"Label8", f.Label8},
            {"Label9", f.Label9},
            {"Label10", f.Label10},
            {"Label11", f.Label11},
            {"Label12", f.Label12},
            {"Label13", f.Label13},
            {"Label14", f.Label14},
            {"Label15", f.Label15},
            {"Label16", f.Label16},
            {"Label17", f.Label17},
            {"Label18", f.Label18},
            {"Label19", f.Label19},
            {"Label20", f.Label20},
            {"Label21", f.Label21},
            {"Label22", f.Label22},
            {"Label24", f.Label24},
            {"Label27", f.Label27},
            {"Label28", f.Label28},
            {"Label30", f.Label30},
            {"Edit1", f.Edit1},
            {"Edit2", f.Edit2},
            {"Edit3", f.Edit3},
            {"Edit4", f.Edit4},
            {"Edit5", f.Edit5},
            {"Edit6", f.Edit6},
            {"Edit7", f.Edit7},
            {"UpDown1", f.UpDown1},
            {"UpDown2", f.UpDown2},
            {"UpDown3", f.UpDown3},
            {"UpDown4", f.UpDown4},
            {"UpDown5", f.UpDown5},
            {"UpDown6", f.UpDown6},
            {"UpDown7", f.UpDown7},
            {"RadioGroup1", f.RadioGroup1},
            {"RadioButton1", f.RadioButton1},
            {"RadioButton2", f.RadioButton2},
            {"Memo1", f.Memo1},
            {"Image1", f.Image1},
            {"Image2", f.Image2},
            {"Config1", f.Config1},
            {"Timer1", &f.Timer1},
            {"Timer3", &f.Timer3},
        };
        for (const auto &[name, member] : members) {
            QVERIFY2(member, qPrintable(name));
            QCOMPARE(member->objectName(), name);
            QCOMPARE(f.findChildren<QObject *>(name).size(), 1);
        }
        // The up-downs drive their own edits.
        const QList<QPair<UpDown *, QLineEdit *>> pairs = {
            {f.UpDown1, f.Edit1}, {f.UpDown2, f.Edit2}, {f.UpDown3, f.Edit3}, {f.UpDown4, f.Edit4},
            {f.UpDown5, f.Edit5}, {f.UpDown6, f.Edit6}, {f.UpDown7, f.Edit7}};
        for (const auto &[upDown, edit] : pairs) {
            QCOMPARE(upDown->associate(), edit);
        }
    }

    void startTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<QString>("tab");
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
        QCOMPARE(TextOf(widget), text);
        QCOMPARE(widget->isHidden(), hidden);
        QVERIFY(widget->isEnabled());
        QVERIFY(control(tab)->isAncestorOf(widget));
    }

    void startValues()
    {
        TForm1 &f = *m_form;
        const QList<QPair<QProgressBar *, int>> bars = {
            {f.ProgressBar1, 255}, {f.ProgressBar3, 255}, {f.ProgressBar4, 255},
            {f.ProgressBar5, 255}, {f.ProgressBar6, 255}, {f.ProgressBar8, 255},
            {f.ProgressBar9, 100}};
        for (const auto &[bar, maximum] : bars) {
            QCOMPARE(bar->minimum(), 0);
            QCOMPARE(bar->maximum(), maximum);
            QCOMPARE(bar->value(), 0);
        }
        struct Setting
        {
            UpDown *upDown;
            int min, max, start;
        };
        const Setting settings[] = {{f.UpDown1, 10, 100, 70}, {f.UpDown4, 10, 100, 70},
                                    {f.UpDown5, 10, 100, 70}, {f.UpDown7, 0, 10, 5},
                                    {f.UpDown3, 0, 10, 5},    {f.UpDown6, 0, 10, 5},
                                    {f.UpDown2, 0, 99, 60}};
        for (const Setting &s : settings) {
            QCOMPARE(s.upDown->minimum(), s.min);
            QCOMPARE(s.upDown->maximum(), s.max);
            QCOMPARE(s.upDown->position(), s.start);
            QCOMPARE(s.upDown->associate()->text(), QString::number(s.start));
            QVERIFY(s.upDown->associate()->isReadOnly());
        }
        QVERIFY(f.RadioButton2->isChecked());
        QVERIFY(!f.RadioButton1->isChecked());
        f.RadioButton1->setChecked(true);
        QVERIFY2(!f.RadioButton2->isChecked(), "the two choices form one exclusive pair");
        QVERIFY(f.Memo1->isReadOnly());
        QCOMPARE(f.Memo1->lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(f.Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QVERIFY(!f.Image1->image().isNull());
        QVERIFY(!f.Image2->image().isNull());
    }

    void fonts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<bool>("italic");
        const QString sans = QStringLiteral("Liberation Sans");
        QTest::newRow("row label") << "Label16" << sans << 21 << false;
        QTest::newRow("unit label") << "Label17" << sans << 21 << false;
        QTest::newRow("value label") << "Label6" << sans << 21 << false;
        QTest::newRow("summary") << "Memo1" << sans << 21 << false;
        QTest::newRow("edit") << "Edit1" << sans << 21 << false;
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
        QTest::newRow("right steps up") << 10 << 100 << 70 << "R" << 71 << 1;
        QTest::newRow("left steps down") << 10 << 100 << 70 << "L" << 69 << 1;
        QTest::newRow("right at the top does nothing") << 0 << 10 << 10 << "RR" << 10 << 0;
        QTest::newRow("left at the bottom does nothing") << 0 << 99 << 0 << "L" << 0 << 0;
        QTest::newRow("up to the bound and no further") << 0 << 10 << 9 << "RRR" << 10 << 1;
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

        QWidget host;
        QLineEdit edit(&host);
        UpDown upDown(&edit, &host);
        upDown.setGeometry(100, 0, 48, 30);
        host.show();
        upDown.setRange(min, max);
        upDown.setPosition(start);
        QSignalSpy spy(&upDown, &UpDown::clicked);

        // Every click signal comes after the position moved, so a handler sees the new value.
        QList<int> seen;
        connect(&upDown, &UpDown::clicked, &upDown, [&] { seen << upDown.position(); });
        for (QChar arrow : arrows) {
            QAbstractButton *button = arrow == 'L' ? upDown.leftArrow() : upDown.rightArrow();
            QTest::mouseClick(button, Qt::LeftButton);
        }
        QCOMPARE(upDown.position(), position);
        QCOMPARE(edit.text(), QString::number(position));
        QCOMPARE(spy.count(), clicks);
        if (clicks > 0) {
            QCOMPARE(seen.last(), position);
        }
    }

    void upDownFromCode_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("position");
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
        QCOMPARE(spy.count(), 0);
    }

    void upDownRangeHoldsPosition()
    {
        QLineEdit edit;
        UpDown upDown(&edit);
        upDown.setRange(10, 100);
        upDown.setPosition(70);
        upDown.setRange(0, 10);
        QCOMPARE(upDown.position(), 10);
        QCOMPARE(edit.text(), QStringLiteral("10"));
    }

    void disabledUpDownIgnoresArrows()
    {
        m_form->PageControl1->setCurrentWidget(m_form->TabSheetFuel);
        QSignalSpy spy(m_form->UpDown1, &UpDown::clicked);
        m_form->DisableAllControls();
        QTest::mouseClick(m_form->UpDown1->rightArrow(), Qt::LeftButton);
        QCOMPARE(m_form->UpDown1->position(), 70);
        QCOMPARE(spy.count(), 0);
        m_form->EnableAllControls();
        QTest::mouseClick(m_form->UpDown1->rightArrow(), Qt::LeftButton);
        QCOMPARE(m_form->UpDown1->position(), 71);
        QCOMPARE(spy.count(), 1);
    }

    void controlGroups_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("enabled");
        QTest::newRow("enable all") << QStringList{"disable", "enable"} << kAllGroup;
        QTest::newRow("disable all") << QStringList{"disable"} << QStringList{};
        QTest::newRow("tuning after disable") << QStringList{"disable", "tuning"} << kTuning;
        QTest::newRow("tuning after enable locks the turbine ignition")
            << QStringList{"enable", "tuning"} << Without(kAllGroup, "UpDown7");
        QTest::newRow("enable after tuning")
            << QStringList{"disable", "tuning", "enable"} << kAllGroup;
    }

    void controlGroups()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, enabled);
        for (const QString &step : steps) {
            if (step == "enable") {
                m_form->EnableAllControls();
            } else if (step == "disable") {
                m_form->DisableAllControls();
            } else {
                m_form->EnableTuningControls();
            }
        }
        QCOMPARE(enabledOfAllGroup(), Sorted(enabled));
        verifyUntouchables();
        QVERIFY(!m_form->Button1->isHidden());
        QVERIFY(!m_form->UpDown2->isHidden());
    }

    void heaterMode_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<int>("previousMode");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("enabled");
        const QStringList some = {"Button1", "UpDown2"};
        const QStringList tuningAndStop = QStringList(kTuning) << "Button2";
        QTest::newRow("0 enables STOP and leaves the rest")
            << some << -1 << 0 << "ПЕЧКА РЕЖИМ 0 СТОП" << (QStringList(some) << "Button2");
        QTest::newRow("1 from all")
            << kAllGroup << -1 << 1 << "ПЕЧКА РЕЖИМ 1 ЗАПАЛВАНЕ" << tuningAndStop;
        QTest::newRow("2 sets the enabling afresh")
            << QStringList{"Button12", "UpDown7", "UpDown2"} << -1 << 2 << "ПЕЧКА РЕЖИМ 2 ГОРЕНЕ 1"
            << tuningAndStop;
        QTest::newRow("3 from all")
            << kAllGroup << -1 << 3 << "ПЕЧКА РЕЖИМ 3 ГОРЕНЕ 2" << tuningAndStop;
        QTest::newRow("4 disables everything")
            << kAllGroup << -1 << 4 << "ПЕЧКА РЕЖИМ 4 ПРОДУХВАНЕ" << QStringList{};
        QTest::newRow("0 after 4 enables STOP only")
            << kAllGroup << 4 << 0 << "ПЕЧКА РЕЖИМ 0 СТОП" << QStringList{"Button2"};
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
        setEnabledOfAllGroup(before);
        if (previousMode >= 0) {
            m_form->ShowHeaterMode(std::uint8_t(previousMode));
        }
        m_form->ShowHeaterMode(std::uint8_t(mode));
        QCOMPARE(m_form->LabelPechka->text(), status);
        QCOMPARE(enabledOfAllGroup(), Sorted(enabled));
        verifyUntouchables();
    }

    void setLinkLostInHiddenBlinkPhase()
    {
        TForm1 &form = *m_form;
        form.SetLinkUp();
        form.Timer3Timer();
        QVERIFY(form.LabelCalvento->isHidden());

        form.SetLinkLost();
        QVERIFY(!form.isConnected());
        QVERIFY(!form.Timer3.isActive());
        QVERIFY(!form.LabelCalvento->isHidden());
        QVERIFY(!form.Image1->isHidden());
        QCOMPARE(form.LabelPechka->text(), QStringLiteral("НЯМА ВРЪЗКА С ПЕЧКАТА"));
    }

    void setLinkLostWhileHeaterRuns()
    {
        TForm1 &form = *m_form;
        form.SetLinkUp();
        form.setHeaterRunningForTest(true);
        form.Timer3Timer();
        QVERIFY(form.Image1->isHidden());
        form.ShowHeaterMode(4);
        QCOMPARE(enabledOfAllGroup(), QStringList{});

        form.SetLinkLost();
        QVERIFY(!form.isHeaterRunning());
        QVERIFY(!form.isConnected());
        QVERIFY(!form.Image1->isHidden());
        QVERIFY(!form.LabelCalvento->isHidden());
        QCOMPARE(enabledOfAllGroup(), Sorted(kAllGroup));
        verifyUntouchables();

        // Steady: a late tick would only find the timer stopped; a tick run by hand leaves
        // the picture alone now that the heater counts as stopped.
        form.Timer3Timer();
        QVERIFY(!form.Image1->isHidden());
    }

    // Starting the blink timer again would restart its period and shift the blink.
    void setLinkUpTwiceKeepsPhase()
    {
        TForm1 &form = *m_form;
        form.SetLinkUp();
        QVERIFY(form.isConnected());
        QVERIFY(form.Timer3.isActive());
        QTest::qWait(120);
        const int before = form.Timer3.remainingTime();
        form.SetLinkUp();
        QVERIFY(form.Timer3.isActive());
        QVERIFY2(form.Timer3.remainingTime() <= before,
                 qPrintable(QStringLiteral("%1 ms left before, %2 after")
                                .arg(before)
                                .arg(form.Timer3.remainingTime())));
        QVERIFY(!form.LabelCalvento->isHidden());
        QVERIFY(!form.Image1->isHidden());
        QVERIFY(form.isConnected());
    }

    // The running timer drives the blink by itself.
    void blinkTimerTicks()
    {
        m_form->SetLinkUp();
        QTRY_VERIFY_WITH_TIMEOUT(m_form->LabelCalvento->isHidden(), 2000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_form->LabelCalvento->isHidden(), 2000);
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
        QHash<QWidget *, QRect> places;
        for (QWidget *widget : form.findChildren<QWidget *>()) {
            places.insert(widget, widget->geometry());
        }

        form.SetLinkUp();
        form.setHeaterRunningForTest(running);
        for (int tick = 1; tick <= 4; ++tick) {
            form.Timer3Timer();
            const bool titleHidden = tick % 2 == 1;
            QCOMPARE(form.LabelCalvento->isHidden(), titleHidden);
            QCOMPARE(form.Image1->isHidden(), running && titleHidden);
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
        QLocale::setDefault(locale);
        TForm1 &form = *m_form;

        form.ShowSupplyVoltage(150);
        QCOMPARE(form.Label6->text(), voltage);
        QCOMPARE(form.ProgressBar8->value(), 150);

        form.ShowHousingTemperature(25);
        QCOMPARE(form.Label11->text(), QStringLiteral("25c"));
        QCOMPARE(form.ProgressBar9->value(), 25);
        form.ShowHousingTemperature(150);
        QCOMPARE(form.Label11->text(), QStringLiteral("150c"));
        QCOMPARE(form.ProgressBar9->value(), 100);

        form.UpDown1->setPosition(70);
        form.UpDown4->setPosition(32);
        form.UpDown5->setPosition(0); // a reported 0 is held at 10
        form.UpDown2->setPosition(90);
        form.UpdateSettingLabels();
        QCOMPARE(form.Label17->text(), ignition);
        QCOMPARE(form.Label18->text(), burn1);
        QCOMPARE(form.Label20->text(), QStringLiteral("10 Hz"));
        QCOMPARE(form.Label14->text(), QStringLiteral("Минути"));
        form.UpDown2->setPosition(91);
        form.UpdateSettingLabels();
        QCOMPARE(form.Label14->text(), QStringLiteral("Непрекъснато"));
        verifyUntouchables();
    }

    // Every routine and every tab, one after another: the hidden rows never show.
    void hiddenRowsStayHidden()
    {
        TForm1 &form = *m_form;
        for (int tab = 0; tab < form.PageControl1->count(); ++tab) {
            form.PageControl1->setCurrentIndex(tab);
            form.SetLinkUp();
            form.setHeaterRunningForTest(true);
            form.Timer3Timer();
            form.ShowHeaterMode(std::uint8_t(tab));
            form.ShowSupplyVoltage(std::uint8_t(40 * tab));
            form.ShowHousingTemperature(std::uint8_t(50 * tab));
            form.RadioButton1->setChecked(tab % 2 == 0);
            form.EnableAllControls();
            form.SetLinkLost();
            form.UpdateSettingLabels();
            verifyUntouchables();
            for (const QString &name : kHidden) {
                QVERIFY(!control(name)->isVisible());
            }
        }
    }

    // Under the theme, on every tab: each visible text fits its control, controls stay inside
    // their parent and no two visible neighbours overlap.
    void nothingCutOffOrOverlapping()
    {
        TForm1 &form = *m_form;
        QVERIFY(form.PageControl1->tabBar()->sizeHint().width() <= form.PageControl1->width());
        const QStringList statusTexts = {"ПЕЧКА ИЗКЛЮЧЕНА", "НЯМА ВРЪЗКА С ПЕЧКАТА",
                                         "ПЕЧКА РЕЖИМ 4 ПРОДУХВАНЕ", "ПЕЧКА РЕЖИМ 255"};
        for (const QString &text : statusTexts) {
            form.LabelPechka->setText(text);
            verifyFits(form.LabelPechka);
        }
        form.UpDown2->setPosition(99);
        form.UpdateSettingLabels();

        QList<QWidget *> parents = {form.Panel1};
        for (int tab = 0; tab < form.PageControl1->count(); ++tab) {
            parents << form.PageControl1->widget(tab);
        }
        for (int tab = 0; tab < form.PageControl1->count(); ++tab) {
            form.PageControl1->setCurrentIndex(tab);
            QWidget *parent = parents[tab + 1];
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            checkChildren(parent);
        }
        checkChildren(form.Panel1);
    }

private:
    // The hidden rows are checked for fit too, so that they read well should they ever be
    // shown; only the visible controls must not overlap (the fan mode choices sit inside their
    // hidden frame).
    void checkChildren(QWidget *parent)
    {
        QList<QWidget *> shown;
        for (QWidget *child : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            child->ensurePolished(); // hidden controls are never polished by showing
            QVERIFY2(parent->rect().contains(child->geometry()), qPrintable(child->objectName()));
            verifyFits(child);
            if (child->isVisible()) {
                shown << child;
            }
        }
        QVERIFY2(!shown.isEmpty(), qPrintable(parent->objectName()));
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
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            const QFontMetrics metrics(label->font());
            const QRect ink = metrics.tightBoundingRect(label->text());
            QVERIFY2(ink.width() <= label->contentsRect().width(), qPrintable(name));
            QVERIFY2(metrics.height() <= label->contentsRect().height(), qPrintable(name));
        } else if (auto *frame = qobject_cast<QGroupBox *>(widget)) {
            const QFontMetrics metrics(frame->font());
            QVERIFY2(metrics.tightBoundingRect(frame->title()).width() + 40 <= frame->width(),
                     qPrintable(name));
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            QVERIFY2(button->sizeHint().width() <= button->width(), qPrintable(name));
            QVERIFY2(button->sizeHint().height() <= button->height(), qPrintable(name));
        } else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
            const QFontMetrics metrics(edit->font());
            QVERIFY2(metrics.horizontalAdvance(QStringLiteral("100")) + 8 <=
                         edit->contentsRect().width(),
                     qPrintable(name));
            QVERIFY2(edit->sizeHint().height() <= edit->height(), qPrintable(name));
        }
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
