#include "operator_clicks.h"

#include "tform1.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QTabWidget>

namespace {

constexpr int kClickMinMs = 1000;
constexpr int kClickMaxMs = 3000;

} // namespace

OperatorClicks::OperatorClicks(TForm1 &form, std::uint32_t seed, QObject *parent)
    : QObject(parent), m_form(form), m_random(seed)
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
    QList<QAbstractButton *> buttons = {
        m_form.Button1,  m_form.Button2,  m_form.Button3,  m_form.Button4,  m_form.Button7,
        m_form.Button8,  m_form.Button9,  m_form.Button10, m_form.Button11, m_form.Button12,
        m_form.Button13, m_form.Button14, m_form.Button15, m_form.Button16};
    for (UpDown *upDown : {m_form.UpDown1, m_form.UpDown2, m_form.UpDown3, m_form.UpDown4,
                           m_form.UpDown5, m_form.UpDown6, m_form.UpDown7}) {
        buttons << upDown->leftArrow() << upDown->rightArrow();
    }
    QList<Control> all;
    for (QAbstractButton *button : buttons) {
        int tab = -1;
        for (QWidget *w = button; w && tab < 0; w = w->parentWidget()) {
            tab = m_form.PageControl1->indexOf(w);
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
        const QWidget *shownWith = control.tab < 0 ? static_cast<const QWidget *>(&m_form)
                                                   : m_form.PageControl1->widget(control.tab);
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
            m_form.PageControl1->setCurrentIndex(control.tab);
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
