#pragma once

#include "dialog_parts.h"

class QLabel;
class QPushButton;

// Tells that the chosen port did not open.
class TForm4 : public OkOnlyDialog
{
    Q_OBJECT

public:
    explicit TForm4(QWidget *parent = nullptr);

    // Shown under the fixed text; empty hides it.
    void setHint(const QString &text);

private:
    void centreOnScreen();

    QLabel *Label1 = nullptr;
    QPushButton *Button1 = nullptr;
    QLabel *HintLabel = nullptr;
};
