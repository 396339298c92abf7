/*
 * The port configuration dialog. The window fills the list with setPorts and sets the selection
 * with selectPort. Both raise m_showingWindowChoice while they work, so onCurrentIndexChanged
 * emits portChosen only for the operator's own picks. showDevice writes the device's path and
 * description into a small label, eliding whatever is too wide.
 */
#include "tform2.h"

#include "dialog_parts.h"
#include "text_fit.h"

#include <QComboBox>
#include <QLabel>
#include <QScopedValueRollback>
#include <QStringList>

TForm2::TForm2(QWidget *parent) : OkOnlyDialog(parent, kDialogFlags)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(tr("Конфигурация"));
    setFixedSize(266, 187);
    setFont(dialogWindowFont());

    // Created first, OK leads the tab order and takes the focus when the dialog opens.
    Button1 = makeOkButton(this, QRect(88, 136, 89, 33));

    Label1 = makeDialogLabel(this, tr("PORT"), QRect(24, 65, 58, 24));

    // A pick-only list: a port name cannot be typed.
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setFont(dialogLabelFont());
    ComboBox1->setEditable(false);
    // COM1 stands in the list only until setPorts replaces it.
    ComboBox1->addItem(QStringLiteral("COM1"));
    ComboBox1->setCurrentIndex(0);
    // The height comes from sizeHint, so the installed font decides it, while the width stays as
    // designed.
    ComboBox1->setGeometry(104, 62, 121, ComboBox1->sizeHint().height());
    ComboBox1->setAccessibleName(Label1->text());
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TForm2::onCurrentIndexChanged);

    DeviceLabel = new QLabel(this);
    DeviceLabel->setObjectName(QStringLiteral("DeviceLabel"));
    QFont small(QStringLiteral("Arial"));
    small.setPixelSize(kHintPixels);
    DeviceLabel->setFont(small);
    DeviceLabel->setTextFormat(Qt::PlainText);
    DeviceLabel->setGeometry(16, 96, 234, 36);
    // fitTexts runs last so that it sees every child already created.
    fitTexts(this);
}

void TForm2::setPorts(const QStringList &entries)
{
    // The rollback restores the flag on return. clear and addItems move the current index, to -1
    // and then 0, without emitting portChosen.
    const QScopedValueRollback showing(m_showingWindowChoice, true);
    ComboBox1->clear();
    ComboBox1->addItems(entries);
}

void TForm2::selectPort(const QString &entry)
{
    // MatchFixedString matches regardless of case, so "com3" finds "COM3".
    const int index = ComboBox1->findText(entry, Qt::MatchFixedString);
    if (index < 0) {
        return;
    }
    const QScopedValueRollback showing(m_showingWindowChoice, true);
    ComboBox1->setCurrentIndex(index);
}

QString TForm2::currentPort() const
{
    return ComboBox1->currentText();
}

// Whatever changes the selection but the window itself is the operator's choice.
void TForm2::onCurrentIndexChanged(int index)
{
    // An index of -1 comes when the list is emptied.
    if (m_showingWindowChoice || index < 0) {
        return;
    }
    emit portChosen(ComboBox1->itemText(index));
}

void TForm2::showDevice(const QString &path, const QString &description)
{
    const QFontMetrics metrics = DeviceLabel->fontMetrics();
    const int width = DeviceLabel->contentsRect().width();
    QStringList whole;
    QStringList shown;
    const auto add = [&](const QString &line, Qt::TextElideMode mode) {
        // Empty lines are skipped, so a missing description leaves no blank line.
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
