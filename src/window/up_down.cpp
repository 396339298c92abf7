#include "up_down.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <algorithm>

namespace {

constexpr int kArrowPixels = 14;
const QColor kArrowColor(0xec, 0xec, 0xef);
const QColor kDisabledArrowColor(0x6d, 0x70, 0x78);

// The arrows are painted here rather than left to the style: a styled tool button draws its
// arrow as a speck whatever room it has.
QPixmap arrowPixmap(bool pointsLeft, const QColor &colour)
{
    QPixmap pixmap(kArrowPixels, kArrowPixels);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    const qreal tip = pointsLeft ? 2.5 : kArrowPixels - 2.5;
    const qreal back = pointsLeft ? kArrowPixels - 4.0 : 4.0;
    const QPointF triangle[] = {{tip, kArrowPixels / 2.0}, {back, 2.0}, {back, kArrowPixels - 2.0}};
    painter.drawPolygon(triangle, 3);
    return pixmap;
}

QToolButton *makeArrow(bool pointsLeft, const char *name, QWidget *parent)
{
    auto *arrow = new QToolButton(parent);
    arrow->setObjectName(QString::fromLatin1(name));
    QIcon icon;
    icon.addPixmap(arrowPixmap(pointsLeft, kArrowColor), QIcon::Normal);
    icon.addPixmap(arrowPixmap(pointsLeft, kDisabledArrowColor), QIcon::Disabled);
    arrow->setIcon(icon);
    arrow->setIconSize(QSize(kArrowPixels, kArrowPixels));
    arrow->setFocusPolicy(Qt::NoFocus);
    arrow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return arrow;
}

// The step a key asks for in the edit: -1, +1, or 0 for a key that is not a step.
int stepOfKey(const QKeyEvent &key)
{
    // Shift is needed for + on many layouts and the keypad sets its own flag; a key held with
    // Ctrl or Alt belongs to a shortcut.
    if (key.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) {
        return 0;
    }
    switch (key.key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
    case Qt::Key_Minus:
        return -1;
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Plus:
        return +1;
    default:
        return 0;
    }
}

const char *const kUpDownProperty = "calventoUpDown";

// The edit as assistive technology sees it: a spin box whose value is the position. The
// value cannot be set from outside: a new value goes to the heater only through a step.
// The up-down is looked up at each call: the interface may be made before it is attached.
class SettingEditAccessible : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit SettingEditAccessible(QLineEdit *edit) : QAccessibleWidget(edit, QAccessible::SpinBox)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value) {
            return static_cast<const QLineEdit *>(object())->text();
        }
        return QAccessibleWidget::text(t);
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface) {
            return static_cast<QAccessibleValueInterface *>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override
    {
        const UpDown *owner = upDown();
        return owner ? QVariant(owner->position()) : QVariant();
    }
    void setCurrentValue(const QVariant &) override {}
    QVariant maximumValue() const override
    {
        const UpDown *owner = upDown();
        return owner ? QVariant(owner->maximum()) : QVariant();
    }
    QVariant minimumValue() const override
    {
        const UpDown *owner = upDown();
        return owner ? QVariant(owner->minimum()) : QVariant();
    }
    QVariant minimumStepSize() const override { return 1; }

private:
    const UpDown *upDown() const
    {
        return qobject_cast<const UpDown *>(object()->property(kUpDownProperty).value<QObject *>());
    }
};

QAccessibleInterface *settingEditFactory(const QString &className, QObject *object)
{
    if (className != QLatin1String("UpDownEdit")) {
        return nullptr;
    }
    return new SettingEditAccessible(static_cast<QLineEdit *>(object));
}

} // namespace

UpDownEdit::UpDownEdit(QWidget *parent) : QLineEdit(parent)
{
    // Before anything asks for (and caches) the edit's interface.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(settingEditFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
}

UpDown::UpDown(QLineEdit *associate, QWidget *parent)
    : QWidget(parent), m_associate(associate), m_left(makeArrow(true, "left", this)),
      m_right(makeArrow(false, "right", this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_left);
    layout->addWidget(m_right);

    connect(m_left, &QToolButton::clicked, this, [this] { step(-1); });
    connect(m_right, &QToolButton::clicked, this, [this] { step(+1); });

    // The number is only ever changed through the arrows and the step keys.
    m_associate->setReadOnly(true);
    m_associate->setFocusPolicy(Qt::StrongFocus);
    m_associate->installEventFilter(this);
    m_associate->setProperty(kUpDownProperty, QVariant::fromValue<QObject *>(this));
    m_left->setAccessibleName(tr("по-малко"));
    m_right->setAccessibleName(tr("повече"));
    showPosition();
}

void UpDown::setRange(int min, int max)
{
    m_minimum = min;
    m_maximum = std::max(min, max);
    setPosition(m_position);
}

void UpDown::setPosition(int position)
{
    m_position = std::clamp(position, m_minimum, m_maximum);
    showPosition();
}

void UpDown::setAccessibleSettingName(const QString &name)
{
    setAccessibleName(name);
    m_associate->setAccessibleName(name);
    m_left->setAccessibleDescription(name);
    m_right->setAccessibleDescription(name);
}

// A step key in the edit is one step, handled at once: while an exchange waits, events are
// dispatched, so a held key's repeats run nested and meet the busy exchange like a click
// would; none is kept for later.
bool UpDown::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_associate && event->type() == QEvent::KeyPress) {
        const int delta = stepOfKey(*static_cast<QKeyEvent *>(event));
        if (delta != 0) {
            if (isEnabled()) {
                step(delta);
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QAbstractButton *UpDown::leftArrow() const
{
    return m_left;
}

QAbstractButton *UpDown::rightArrow() const
{
    return m_right;
}

void UpDown::step(int delta)
{
    const int next = std::clamp(m_position + delta, m_minimum, m_maximum);
    if (next == m_position) {
        return;
    }
    m_position = next;
    showPosition();
    emit clicked();
}

void UpDown::showPosition()
{
    m_associate->setText(QString::number(m_position));
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent changed(m_associate, m_position);
        QAccessible::updateAccessibility(&changed);
    }
}
