#include "tform2.h"

#include "dialog_parts.h"

#include <QComboBox>
#include <QLabel>
#include <QStringList>

TForm2::TForm2(QWidget *parent) : OkOnlyDialog(parent, kDialogFlags)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Конфигурация"));
    setFixedSize(266, 187);
    setFont(DialogWindowFont());

    // Created first, OK leads the tab order and takes the focus when the dialog opens.
    Button1 = MakeOkButton(this, QRect(88, 136, 89, 33));

    Label1 = MakeDialogLabel(this, QStringLiteral("PORT"), QRect(24, 65, 58, 24));

    // A pick-only list: a port name cannot be typed.
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setFont(DialogLabelFont());
    ComboBox1->setEditable(false);
    ComboBox1->addItem(QStringLiteral("COM1"));
    ComboBox1->setCurrentIndex(0);
    ComboBox1->setGeometry(104, 62, 121, ComboBox1->sizeHint().height());

    DeviceLabel = new QLabel(this);
    DeviceLabel->setObjectName(QStringLiteral("DeviceLabel"));
    QFont small(QStringLiteral("Arial"));
    small.setPixelSize(kHintPixels);
    DeviceLabel->setFont(small);
    DeviceLabel->setTextFormat(Qt::PlainText);
    DeviceLabel->setGeometry(16, 96, 234, 36);
}

void TForm2::showDevice(const QString &path, const QString &description)
{
    const QFontMetrics metrics = DeviceLabel->fontMetrics();
    const int width = DeviceLabel->contentsRect().width();
    QStringList whole;
    QStringList shown;
    const auto add = [&](const QString &line, Qt::TextElideMode mode) {
        if (!line.isEmpty()) {
            whole.append(line);
            shown.append(metrics.elidedText(line, mode, width));
        }
    };
    add(path, Qt::ElideMiddle);
    add(description, Qt::ElideRight);
    DeviceLabel->setText(shown.join(u'\n'));
    DeviceLabel->setToolTip(shown == whole ? QString() : whole.join(u'\n'));
}
