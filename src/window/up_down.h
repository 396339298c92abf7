#pragma once

#include <QWidget>

class QAbstractButton;
class QLineEdit;
class QToolButton;

// A stepping control with two horizontal arrows that drives a read-only edit beside it.
// The edit always shows the position. The position never leaves the range: a value set
// beyond a bound is held at that bound. clicked() tells that an arrow moved the position;
// an arrow pressed at its bound does nothing and setting the position from code is silent,
// so handlers that talk to the heater run only for an operator's step.
class UpDown : public QWidget
{
    Q_OBJECT

public:
    explicit UpDown(QLineEdit *associate, QWidget *parent = nullptr);

    void setRange(int min, int max);
    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }

    int position() const { return m_position; }
    void setPosition(int position);

    QLineEdit *associate() const { return m_associate; }
    // Left steps down, right steps up.
    QAbstractButton *leftArrow() const;
    QAbstractButton *rightArrow() const;

signals:
    void clicked();

private:
    void step(int delta);
    void showPosition();

    QLineEdit *m_associate;
    QToolButton *m_left;
    QToolButton *m_right;
    int m_minimum = 0;
    int m_maximum = 100;
    int m_position = 0;
};
