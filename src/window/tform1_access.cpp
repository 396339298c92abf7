// What the window offers beyond the mouse: keys, focus and names for assistive technology.
#include "tform1.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>

namespace {

QString joinedName(const QString &first, const QString &second)
{
    return QStringLiteral("%1, %2").arg(first, second);
}

} // namespace

void TForm1::setUpKeyboard()
{
    Image2->setButton(true);

    // Ctrl+S saves the summary while its tab is shown, whichever control has the focus.
    auto *save = new QShortcut(QKeySequence::Save, this);
    connect(save, &QShortcut::activated, this, [this] {
        if (PageControl1->currentWidget() == TabSheet4) {
            Image2Click();
        }
    });

    // Alt reaches the menu through the style; F10 does the same by hand.
    auto *menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(menuKey, &QShortcut::activated, this, &TForm1::enterMenuBar);
    menuBar()->installEventFilter(this);
    connect(Config1, &QAction::triggered, this, &TForm1::leaveMenuBar);

    // The control groups disable the control that has the focus (START while it starts the
    // heater, STOP at every mode poll while it burns); Qt then parks the focus on the tab
    // bar. Once the routine has set the enabling, the focus goes back, or on to the next
    // control that can take it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *) {
        if (old && !old->isEnabled() && isAncestorOf(old) && !m_focusTakenByDisabling) {
            m_focusTakenByDisabling = old;
            QMetaObject::invokeMethod(this, &TForm1::returnFocus, Qt::QueuedConnection);
        }
    });
}

void TForm1::returnFocus()
{
    QWidget *lost = m_focusTakenByDisabling;
    m_focusTakenByDisabling = nullptr;
    // Only from where Qt parked it: a focus the operator has moved meanwhile stays.
    QWidget *now = QApplication::focusWidget();
    if (!lost || (now && now != PageControl1->tabBar() && now->window() == this)) {
        return;
    }
    for (QWidget *next = lost; next; next = next->nextInFocusChain()) {
        if (next->isEnabled() && next->isVisible() && next->window() == this &&
            (next->focusPolicy() & Qt::TabFocus)) {
            next->setFocus(Qt::OtherFocusReason);
            return;
        }
        if (next->nextInFocusChain() == lost) {
            return;
        }
    }
}

void TForm1::enterMenuBar()
{
    if (m_menuByF10) {
        leaveMenuBar();
        return;
    }
    m_menuByF10 = true;
    m_focusBeforeMenu = focusWidget();
    menuBar()->setFocus(Qt::MenuBarFocusReason);
    menuBar()->setActiveAction(Config1);
}

// Alt's own way back is Qt's; this one undoes only what F10 did.
void TForm1::leaveMenuBar()
{
    if (!m_menuByF10) {
        return;
    }
    m_menuByF10 = false;
    menuBar()->setActiveAction(nullptr);
    if (m_focusBeforeMenu) {
        m_focusBeforeMenu->setFocus(Qt::MenuBarFocusReason);
    } else {
        PageControl1->tabBar()->setFocus(Qt::MenuBarFocusReason);
    }
}

// Escape (or F10 again) leaves a menu bar entered by F10, as it leaves one entered by Alt.
bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == menuBar() && m_menuByF10) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Escape || key == Qt::Key_F10) {
                leaveMenuBar();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // A click elsewhere took the focus: the menu bar is left.
            m_menuByF10 = false;
            menuBar()->setActiveAction(nullptr);
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Names and descriptions in the window's language, built from the captions the operator
// reads, so a screen reader says the same as the screen.
void TForm1::describeControls()
{
    const auto tabCaption = [this](QWidget *tab) {
        return PageControl1->tabText(PageControl1->indexOf(tab));
    };

    const struct
    {
        UpDown *upDown;
        QWidget *tab;
        QLabel *caption;
    } settings[] = {
        {UpDown1, TabSheetFuel, Label16}, {UpDown4, TabSheetFuel, Label19},
        {UpDown5, TabSheetFuel, Label21}, {UpDown7, TabSheet3, Label27},
        {UpDown3, TabSheet3, Label24},    {UpDown6, TabSheet3, Label22},
        {UpDown2, TabSheet2, Label13},
    };
    for (const auto &setting : settings) {
        setting.upDown->setAccessibleSettingName(
            joinedName(tabCaption(setting.tab), setting.caption->text()));
    }

    const struct
    {
        QLabel *caption;
        QPushButton *on;
        QPushButton *off;
        QProgressBar *bar;
    } components[] = {
        {Label1, Button1, Button2, nullptr},       {Label2, Button3, Button4, ProgressBar1},
        {Label5, Button10, Button9, ProgressBar4}, {Label8, Button16, Button15, ProgressBar3},
        {Label4, Button7, Button8, ProgressBar5},  {Label7, Button13, Button14, ProgressBar6},
    };
    for (const auto &component : components) {
        const QString caption = component.caption->text();
        component.on->setAccessibleName(joinedName(caption, component.on->text()));
        component.off->setAccessibleName(joinedName(caption, component.off->text()));
        if (component.bar) {
            component.bar->setAccessibleName(tr("%1, включено").arg(caption));
            component.bar->setAccessibleDescription(tr("пълна лента: включено, празна: изключено"));
        }
    }
    ProgressBar8->setAccessibleName(Label9->text());
    ProgressBar9->setAccessibleName(Label10->text());

    PageControl1->setAccessibleName(tr("раздели"));
    LabelPechka->setAccessibleDescription(tr("състояние на печката"));
    Image1->setAccessibleName(tr("пламък"));
    Image1->setAccessibleDescription(tr("мига, докато печката работи"));
    Memo1->setAccessibleName(tr("обобщение на настройките"));
    Image2->setAccessibleName(Label12->text());
    Image2->setAccessibleDescription(tr("записва обобщението на настройките във файл"));
}
