#include "up_down.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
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
QPixmap ArrowPixmap(bool pointsLeft, const QColor &colour)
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

QToolButton *MakeArrow(bool pointsLeft, const char *name, QWidget *parent)
{
    auto *arrow = new QToolButton(parent);
    arrow->setObjectName(QString::fromLatin1(name));
    QIcon icon;
    icon.addPixmap(ArrowPixmap(pointsLeft, kArrowColor), QIcon::Normal);
    icon.addPixmap(ArrowPixmap(pointsLeft, kDisabledArrowColor), QIcon::Disabled);
    arrow->setIcon(icon);
    arrow->setIconSize(QSize(kArrowPixels, kArrowPixels));
    arrow->setFocusPolicy(Qt::NoFocus);
    arrow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return arrow;
}

} // namespace

UpDown::UpDown(QLineEdit *associate, QWidget *parent)
    : QWidget(parent), m_associate(associate), m_left(MakeArrow(true, "left", this)),
      m_right(MakeArrow(false, "right", this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_left);
    layout->addWidget(m_right);

    connect(m_left, &QToolButton::clicked, this, [this] { step(-1); });
    connect(m_right, &QToolButton::clicked, this, [this] { step(+1); });

    // The number is only ever changed through the arrows.
    m_associate->setReadOnly(true);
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
}
