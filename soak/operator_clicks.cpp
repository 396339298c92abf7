#include "operator_clicks.h"

#include "find_control.h"
#include "tform1.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QTabWidget>

namespace {

constexpr int kClickMinMs = 1000;
constexpr int kClickMaxMs = 3000;

} // namespace

OperatorClicks::OperatorClicks(TForm1 &form, std::uint32_t seed, QObject *parent)
    : QObject(parent), m_form(form), m_pages(*findControl<QTabWidget>(form, "PageControl1")),
      m_random(seed)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &OperatorClicks::clickOne);
}

void OperatorClicks::start()
{
    m_active = true;
    m_timer.start(draw(kClickMinMs, kClickMaxMs));
}

void OperatorClicks::stop()
{
    m_active = false;
    m_timer.stop();
}

int OperatorClicks::draw(int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(m_random);
}

// Every control that sends a command: the component and heater buttons, the two buttons of
// the bottom panel and both arrows of the seven setting up-downs. The radio buttons, the
// menu and the save picture are left out: the first are never shown, the others open dialogs.
QList<OperatorClicks::Control> OperatorClicks::controls() const
{
    QList<QAbstractButton *> buttons;
    for (const char *name :
         {"Button1", "Button2", "Button3", "Button4", "Button7", "Button8", "Button9", "Button10",
          "Button11", "Button12", "Button13", "Button14", "Button15", "Button16"}) {
        buttons << findControl<QPushButton>(m_form, name);
    }
    for (const char *name :
         {"UpDown1", "UpDown2", "UpDown3", "UpDown4", "UpDown5", "UpDown6", "UpDown7"}) {
        UpDown *upDown = findControl<UpDown>(m_form, name);
        buttons << upDown->leftArrow() << upDown->rightArrow();
    }
    QList<Control> all;
    for (QAbstractButton *button : buttons) {
        int tab = -1;
        for (QWidget *w = button; w && tab < 0; w = w->parentWidget()) {
            tab = m_pages.indexOf(w);
        }
        all.append({tab, button});
    }
    return all;
}

// What a person could click once the control's tab is in front.
QList<OperatorClicks::Control> OperatorClicks::clickable() const
{
    QList<Control> result;
    for (const Control &control : controls()) {
        const QWidget *shownWith =
            control.tab < 0 ? static_cast<const QWidget *>(&m_form) : m_pages.widget(control.tab);
        if (control.button->isVisibleTo(shownWith) && control.button->isEnabled()) {
            result.append(control);
        }
    }
    return result;
}

void OperatorClicks::clickOne()
{
    const QList<Control> candidates = clickable();
    if (!candidates.isEmpty()) {
        const Control &control = candidates.at(draw(0, int(candidates.size()) - 1));
        if (control.tab >= 0) {
            m_pages.setCurrentIndex(control.tab);
        }
        ++m_clicks;
        // The handler may wait for the heater in here, dispatching other events meanwhile.
        control.button->click();
    }
    // The run may have been stopped while the click waited.
    if (m_active) {
        m_timer.start(draw(kClickMinMs, kClickMaxMs));
    }
}
