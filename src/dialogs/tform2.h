#pragma once

#include "dialog_parts.h"

class QComboBox;
class QLabel;
class QPushButton;

// The port configuration dialog. Its combo box holds the port list; the selected entry is
// the port in use.
class TForm2 : public OkOnlyDialog
{
    Q_OBJECT

public:
    explicit TForm2(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QPushButton *Button1 = nullptr;
    // The device behind the selected entry and what the system says of it.
    QLabel *DeviceLabel = nullptr;

    // Shows the device path and its description on a line each; a line too long for the
    // label is elided (the path in its middle) and the whole text goes to the tooltip.
    void showDevice(const QString &path, const QString &description);
};
