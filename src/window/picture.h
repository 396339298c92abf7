#pragma once

#include <QPixmap>
#include <QWidget>

// Shows an image scaled proportionally into the widget's box, centred, with the rest of the
// box left to the background, and reports a click on it.
class Picture : public QWidget
{
    Q_OBJECT

public:
    explicit Picture(QWidget *parent = nullptr);

    void setImage(const QPixmap &image);
    const QPixmap &image() const { return m_image; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void rescale();

    QPixmap m_image;
    QPixmap m_scaled;
    bool m_pressed = false;
};
