#pragma once

#include "dialog_parts.h"

class QLabel;
class QPushButton;

// Tells that no port could be opened at start.
class TForm3 : public OkOnlyDialog
{
    Q_OBJECT

public:
    explicit TForm3(QWidget *parent = nullptr);

    // Shown under the fixed text; empty hides it.
    void setHint(const QString &text);

private:
    QLabel *Label1 = nullptr;
    QPushButton *Button1 = nullptr;
    QLabel *HintLabel = nullptr;
};
