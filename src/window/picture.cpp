/*
 * Paints a copy of the image that is kept scaled to the widget's size, and turns mouse and key
 * input into the clicked signal. rescale refreshes that copy whenever the image or the size
 * changes, so paintEvent only centres and draws it. m_button decides whether focus and keys act,
 * and which role the accessibility factory reports; the factory is installed when the first
 * Picture is constructed.
 */
#include "picture.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

const QColor kFocusColour(0xef, 0x4a, 0x64);
constexpr int kFocusFrameWidth = 2;

class PictureAccessible : public QAccessibleWidget
{
public:
    explicit PictureAccessible(Picture *picture)
        : QAccessibleWidget(picture,
                            picture->isButton() ? QAccessible::Button : QAccessible::Graphic)
    {
    }

    QStringList actionNames() const override
    {
        auto *picture = static_cast<Picture *>(widget());
        return picture->isButton() ? QStringList{pressAction()} : QStringList{};
    }

    void doAction(const QString &name) override
    {
        if (name == pressAction()) {
            // An action through assistive technology emits the same signal as a click, without the
            // mouse or key checks.
            emit static_cast<Picture *>(widget())->clicked();
        }
    }
};

QAccessibleInterface *pictureFactory(const QString &className, QObject *object)
{
    // Returning null for any other class leaves that object to Qt's other interfaces.
    if (className == QLatin1String("Picture")) {
        return new PictureAccessible(static_cast<Picture *>(object));
    }
    return nullptr;
}

} // namespace

Picture::Picture(QWidget *parent) : QWidget(parent)
{
    // A function-local static runs the lambda once per program, so only the first Picture installs
    // the factory.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(pictureFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
}

void Picture::setButton(bool button)
{
    m_button = button;
    // Reached by Tab; a mouse click saves without moving the focus, as before.
    setFocusPolicy(button ? Qt::TabFocus : Qt::NoFocus);
}

void Picture::setImage(const QPixmap &image)
{
    m_image = image;
    rescale();
    update();
}

void Picture::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The scaled pixmap carries the device pixel ratio, so its logical size is used for centring:
    // a 100x50 picture in a 120x80 widget starts at (10, 15).
    const QSize shown = m_scaled.deviceIndependentSize().toSize();
    const QPoint topLeft((width() - shown.width()) / 2, (height() - shown.height()) / 2);
    painter.drawPixmap(topLeft, m_scaled);
    if (hasFocus()) {
        painter.setPen(QPen(kFocusColour, kFocusFrameWidth, Qt::DashLine));
        painter.drawRect(rect().adjusted(1, 1, -1, -1));
    }
}

void Picture::resizeEvent(QResizeEvent *)
{
    rescale();
}

void Picture::mousePressEvent(QMouseEvent *event)
{
    // A press with another button clears the flag, so a right press followed by a left release is
    // no click.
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

void Picture::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool activates = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
    // Any modifier but the keypad one passes the key on, so Ctrl+Enter is no click while keypad
    // Enter is.
    if (!m_button || !activates || event->modifiers() & ~Qt::KeypadModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    // A held key saves once, not once per repeat.
    if (!event->isAutoRepeat()) {
        emit clicked();
    }
}

void Picture::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void Picture::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

// Scaling once per size keeps painting cheap while the picture blinks.
void Picture::rescale()
{
    if (m_image.isNull() || width() <= 0 || height() <= 0) {
        m_scaled = QPixmap();
        return;
    }
    const qreal ratio = devicePixelRatioF();
    // Scaled in device pixels: on a 2x screen a 200x100 widget gets up to 400x200 pixels, and the
    // ratio set next makes it paint at 200x100.
    m_scaled = m_image.scaled(size() * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    m_scaled.setDevicePixelRatio(ratio);
}
