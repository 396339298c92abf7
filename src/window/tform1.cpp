#include "tform1.h"

#include "text_fit.h"
#include "window_fonts.h"
#include "window_placement.h"
#include "window_resources.h"

#include <QAction>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr QSize kClientSize(814, 424);
constexpr int kPanelHeight = 115;
constexpr int kIconSizes[] = {256, 128, 72, 64, 48, 32};
constexpr int kTimer1Interval = 1000;
constexpr int kTimer3Interval = 333;

// Setting rows: the edit, then its up-down attached at its right.
constexpr int kEditLeft = 290;
constexpr int kEditWidth = 64;
constexpr int kSettingHeight = 34;
constexpr int kUpDownWidth = 52;

} // namespace

TForm1::TForm1(QWidget *parent) : QMainWindow(parent)
{
    loadWindowResources();
    buildWindow();
    buildMenu();

    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    auto *layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    PageControl1 = new QTabWidget(client);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setFont(windowFont(kTextPixels));
    PageControl1->tabBar()->setFont(windowFont(kTextPixels));
    PageControl1->tabBar()->setElideMode(Qt::ElideNone);
    PageControl1->tabBar()->setUsesScrollButtons(false);
    const auto addTab = [this](const char *name, const QString &caption) {
        auto *tab = new QWidget(PageControl1);
        tab->setObjectName(QString::fromUtf8(name));
        PageControl1->addTab(tab, caption);
        return tab;
    };
    TabSheet1 = addTab("TabSheet1", tr("ПЕЧКА"));
    TabSheetFuel = addTab("ГОРИВО", tr("ГОРИВО"));
    TabSheet3 = addTab("TabSheet3", tr("ТУРБИНА"));
    TabSheet5 = addTab("TabSheet5", tr("ВЕНТИЛАТОР"));
    TabSheet2 = addTab("TabSheet2", tr("ОПЦИИ"));
    TabSheet4 = addTab("TabSheet4", tr("Лог Файл"));
    buildHeaterTab(TabSheet1);
    buildFuelTab(TabSheetFuel);
    buildTurbineTab(TabSheet3);
    buildFanTab(TabSheet5);
    buildOptionsTab(TabSheet2);
    buildLogTab(TabSheet4);
    PageControl1->setCurrentIndex(0);

    Panel1 = new QWidget(client);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(kPanelHeight);
    buildPanel(Panel1);

    layout->addWidget(PageControl1, 1);
    layout->addWidget(Panel1);
    setCentralWidget(client);
    buildStatusBar();

    // The client area between the menu bar and the status bar is 814 x 424, as on Windows
    // where the menu bar lies outside it; the status bar adds its own height below.
    setFixedSize(kClientSize.width(), kClientSize.height() + menuBar()->sizeHint().height() +
                                          StatusBar1->sizeHint().height());
    placeOnScreen();

    buildTimers();
    FormCreate();
    connectHandlers();
    setUpKeyboard();
    describeControls();
    fitTexts(this);
}

// Fixed size, minimize but no maximize.
void TForm1::buildWindow()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Pyrolinea"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // Under an application style sheet a font set here does not reach the children, so
    // every control below gets its font explicitly as well.
    setFont(windowFont(kTextPixels));

    QIcon icon;
    for (int size : kIconSizes) {
        icon.addFile(QStringLiteral(":/icons/calvento_%1.png").arg(size), QSize(size, size));
    }
    setWindowIcon(icon);
}

// Centred on the screen when it fits; a screen too small for it (a high scale factor) gets
// it at its top left, with the menu reachable.
void TForm1::placeOnScreen()
{
    if (const QScreen *where = screen()) {
        move(windowPlace(frameGeometry().size(), where->availableGeometry()));
    }
}

void TForm1::buildMenu()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    bar->setFont(menuFont());
    Config1 = new QAction(tr("Конфигурация"), this);
    Config1->setObjectName(QStringLiteral("Config1"));
    bar->addAction(Config1);
}

void TForm1::buildPanel(QWidget *panel)
{
    LabelPechka = makeLabel(panel, "LabelPechka", tr("ПЕЧКА ИЗКЛЮЧЕНА"), QRect(17, 4, 780, 48));
    LabelPechka->setFont(windowFont(kStatusPixels));
    LabelPechka->setAlignment(Qt::AlignCenter);
    Button11 =
        makeButton(panel, "Button11", tr("Запис на Настройките в Печката"), QRect(17, 58, 386, 46));
    Button12 = makeButton(panel, "Button12", tr("Възстанови Заводските Настройки"),
                          QRect(411, 58, 386, 46));
}

// Under everything else: which port and device the window talks through. It is filled when
// the port is opened at start and after the configuration; until then it is empty.
void TForm1::buildStatusBar()
{
    StatusBar1 = statusBar();
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    LabelPort = new QLabel(StatusBar1);
    LabelPort->setObjectName(QStringLiteral("LabelPort"));
    LabelPort->setFont(statusBarFont());
    LabelPort->setTextFormat(Qt::PlainText);
    // At least one line of its font, so the bar's height does not depend on the text.
    LabelPort->setMinimumHeight(QFontMetrics(LabelPort->font()).height());
    StatusBar1->addWidget(LabelPort, 1);
}

void TForm1::buildTimers()
{
    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(kTimer1Interval);
    Timer1.setTimerType(Qt::PreciseTimer);
    Timer3.setObjectName(QStringLiteral("Timer3"));
    Timer3.setInterval(kTimer3Interval);
    Timer3.setTimerType(Qt::PreciseTimer);
    connect(&Timer3, &QTimer::timeout, this, &TForm1::Timer3Timer);
}

QLabel *TForm1::makeLabel(QWidget *parent, const char *name, const QString &text, const QRect &box)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(windowFont(kTextPixels));
    label->setGeometry(box);
    return label;
}

QPushButton *TForm1::makeButton(QWidget *parent, const char *name, const QString &text,
                                const QRect &box)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFont(windowFont(kButtonPixels));
    button->setGeometry(box);
    button->setAutoDefault(false);
    return button;
}

QProgressBar *TForm1::makeBar(QWidget *parent, const char *name, int maximum, const QRect &box)
{
    auto *bar = new QProgressBar(parent);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setRange(0, maximum);
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setGeometry(box);
    return bar;
}

UpDown *TForm1::makeSetting(QWidget *parent, const char *editName, const char *upDownName,
                            const HeaterSetting &setting, int top, QLineEdit **edit)
{
    *edit = new UpDownEdit(parent);
    (*edit)->setObjectName(QString::fromLatin1(editName));
    (*edit)->setGeometry(kEditLeft, top, kEditWidth, kSettingHeight);
    (*edit)->setFont(windowFont(kTextPixels));
    (*edit)->setAlignment(Qt::AlignCenter);

    auto *upDown = new UpDown(*edit, parent);
    upDown->setObjectName(QString::fromLatin1(upDownName));
    upDown->setGeometry(kEditLeft + kEditWidth, top, kUpDownWidth, kSettingHeight);
    upDown->setRange(setting.minimum, setting.maximum);
    upDown->setPosition(setting.startValue);
    return upDown;
}
