#pragma once

#include <QList>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <random>

class QAbstractButton;
class QTabWidget;
class TForm1;

// An impatient operator: every one to three seconds it brings a tab to the front and clicks
// one command button or setting arrow on it that a person could click there (shown and
// enabled), whatever the link is doing. Clicks that land inside a waiting exchange are what a
// person does too.
class OperatorClicks : public QObject
{
    Q_OBJECT

public:
    OperatorClicks(TForm1 &form, std::uint32_t seed, QObject *parent = nullptr);

    void start();
    void stop();
    int clicks() const { return m_clicks; }

private:
    struct Control
    {
        int tab; // index in the page control, -1 for the bottom panel
        QAbstractButton *button;
    };

    QList<Control> controls() const;
    QList<Control> clickable() const;
    void clickOne();
    int draw(int low, int high);

    TForm1 &m_form;
    QTabWidget &m_pages; // the window's PageControl1
    std::mt19937 m_random;
    QTimer m_timer;
    int m_clicks = 0;
    bool m_active = false;
};
