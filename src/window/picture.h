#pragma once

#include <QPixmap>
#include <QWidget>

// Shows an image scaled proportionally into the widget's box, centred, with the rest of the
// box left to the background, and reports a click on it. A picture made a button takes the
// keyboard focus, shows it with a frame, and is clicked by Enter or Space as well; to
// assistive technology it is a button, any other picture a graphic.
class Picture : public QWidget
{
    Q_OBJECT

public:
    explicit Picture(QWidget *parent = nullptr);

    void setImage(const QPixmap &image);
    const QPixmap &image() const { return m_image; }

    void setButton(bool button);
    bool isButton() const { return m_button; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void rescale();

    QPixmap m_image;
    QPixmap m_scaled;
    bool m_pressed = false;
    bool m_button = false;
};
