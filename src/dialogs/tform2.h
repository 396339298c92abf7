#pragma once

#include "dialog_parts.h"

#include <QStringList>

class QComboBox;
class QLabel;
class QPushButton;

// The port configuration dialog. It shows the port list the window hands it and the device
// behind the selected entry; a pick of the operator is told through portChosen.
class TForm2 : public OkOnlyDialog
{
    Q_OBJECT

public:
    explicit TForm2(QWidget *parent = nullptr);

    // Replaces the list; its first entry is then the one selected.
    void setPorts(const QStringList &entries);
    // Selects the entry of that name, in any case; a name not in the list changes nothing.
    void selectPort(const QString &entry);
    QString currentPort() const;

    // Shows the device path and its description on a line each; a line too long for the
    // label is elided (the path in its middle) and the whole text goes to the tooltip.
    void showDevice(const QString &path, const QString &description);

signals:
    // The operator selected another entry; setPorts and selectPort do not tell it.
    void portChosen(const QString &entry);

private:
    void onCurrentIndexChanged(int index);

    QLabel *Label1 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QPushButton *Button1 = nullptr;
    // The device behind the selected entry and what the system says of it.
    QLabel *DeviceLabel = nullptr;
    // True while the window's own list or selection is being shown.
    bool m_showingWindowChoice = false;
};
