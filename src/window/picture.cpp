#include "picture.h"

#include <QMouseEvent>
#include <QPainter>

Picture::Picture(QWidget *parent) : QWidget(parent) {}

void Picture::setImage(const QPixmap &image)
{
    m_image = image;
    rescale();
    update();
}

void Picture::paintEvent(QPaintEvent *)
{
    if (m_scaled.isNull()) {
        return;
    }
    QPainter painter(this);
    const QSize shown = m_scaled.deviceIndependentSize().toSize();
    const QPoint topLeft((width() - shown.width()) / 2, (height() - shown.height()) / 2);
    painter.drawPixmap(topLeft, m_scaled);
}

void Picture::resizeEvent(QResizeEvent *)
{
    rescale();
}

void Picture::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
}

// Like a button: the click counts when the press and the release are both on the picture.
void Picture::mouseReleaseEvent(QMouseEvent *event)
{
    const bool wasPressed = m_pressed;
    m_pressed = false;
    if (wasPressed && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint())) {
        emit clicked();
    }
}

// Scaling once per size keeps painting cheap while the picture blinks.
void Picture::rescale()
{
    if (m_image.isNull() || width() <= 0 || height() <= 0) {
        m_scaled = QPixmap();
        return;
    }
    const qreal ratio = devicePixelRatioF();
    m_scaled = m_image.scaled(size() * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    m_scaled.setDevicePixelRatio(ratio);
}
