// Which control runs which handler.
#include "tform1.h"

#include <QAction>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

// Wires every signal the window reacts to. Qt's connect adds a connection on each call, so calling
// this twice would run each handler twice per click.
void TForm1::connectHandlers()
{
    connect(&Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    connect(Config1, &QAction::triggered, this, &TForm1::Config1Click);

    // Each row pairs a control with a handler that takes no argument. Qt drops the bool of
    // clicked() when it calls such a handler, so the same table form serves every button.
    const std::pair<QPushButton *, void (TForm1::*)()> buttons[] = {
        {Button1, &TForm1::Button1Click},   {Button2, &TForm1::Button2Click},
        {Button3, &TForm1::Button3Click},   {Button4, &TForm1::Button4Click},
        {Button7, &TForm1::Button7Click},   {Button8, &TForm1::Button8Click},
        {Button9, &TForm1::Button9Click},   {Button10, &TForm1::Button10Click},
        {Button11, &TForm1::Button11Click}, {Button12, &TForm1::Button12Click},
        {Button13, &TForm1::Button13Click}, {Button14, &TForm1::Button14Click},
        {Button15, &TForm1::Button15Click}, {Button16, &TForm1::Button16Click},
    };
    for (const auto &[button, handler] : buttons) {
        connect(button, &QPushButton::clicked, this, handler);
    }

    // This table pairs the up-downs with their handlers, in the same way as the buttons.
    const std::pair<UpDown *, void (TForm1::*)()> upDowns[] = {
        {UpDown1, &TForm1::UpDown1Click}, {UpDown2, &TForm1::UpDown2Click},
        {UpDown3, &TForm1::UpDown3Click}, {UpDown4, &TForm1::UpDown4Click},
        {UpDown5, &TForm1::UpDown5Click}, {UpDown6, &TForm1::UpDown6Click},
        {UpDown7, &TForm1::UpDown7Click},
    };
    for (const auto &[upDown, handler] : upDowns) {
        connect(upDown, &UpDown::clicked, this, handler);
    }

    // A radio button runs its handler whenever it becomes selected, by a click or by the
    // program; being deselected runs nothing.
    connect(RadioButton1, &QRadioButton::toggled, this, [this](bool selected) {
        if (selected) {
            RadioButton1Click();
        }
    });
    connect(RadioButton2, &QRadioButton::toggled, this, [this](bool selected) {
        if (selected) {
            RadioButton2Click();
        }
    });

    connect(Image2, &Picture::clicked, this, &TForm1::Image2Click);
    // currentChanged passes the new index, but the lambda ignores it and compares the current
    // widget instead. TabSheet4Show therefore runs each time that sheet becomes current, whether
    // the operator or the program switched to it, and no matter where the sheet stands among the
    // tabs.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int) {
        if (PageControl1->currentWidget() == TabSheet4) {
            TabSheet4Show();
        }
    });
}
