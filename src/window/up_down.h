#pragma once

#include <QLineEdit>
#include <QWidget>

class QAbstractButton;
class QToolButton;

// The read-only edit that shows an up-down's position and takes the keyboard focus for it.
// Its own class, so that assistive technology is told it is a spin box.
class UpDownEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit UpDownEdit(QWidget *parent = nullptr);
};

// A stepping control with two horizontal arrows that drives a read-only edit beside it.
// The edit always shows the position. The position never leaves the range: a value set
// beyond a bound is held at that bound. clicked() tells that an arrow moved the position;
// an arrow pressed at its bound does nothing and setting the position from code is silent,
// so handlers that talk to the heater run only for an operator's step.
//
// The edit takes the keyboard focus for the up-down: Left/Down/Minus and Right/Up/Plus in
// it step by one exactly as the arrows do (a disabled up-down ignores them). To assistive
// technology the edit is a spin box named after the setting, with the position as its value,
// and the arrows are buttons named "less" and "more".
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

    // The setting's name for assistive technology, for example "ГОРИВО, РЕЖИМ ПАЛЕНЕ".
    void setAccessibleSettingName(const QString &name);

signals:
    void clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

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
