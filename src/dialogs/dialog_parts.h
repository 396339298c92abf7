#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QFont>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

// The dialogs' texts are 21 pixels high. The buttons use Arial Black where it is installed;
// elsewhere (Linux has no metric twin for it) the bold Arial face stands in. Asking for a
// missing family would let fontconfig pick an unrelated fallback instead.
inline constexpr int kDialogTextPixels = 21;
inline constexpr int kDialogWindowPixels = 11;
inline constexpr int kDialogMargin = 12;

inline QFont dialogWindowFont()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(kDialogWindowPixels);
    return font;
}

inline QFont dialogLabelFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(kDialogTextPixels);
    font.setBold(true);
    return font;
}

inline QFont dialogButtonFont()
{
    const QString black = QStringLiteral("Arial Black");
    QFont font(QFontDatabase::hasFamily(black) ? black : QStringLiteral("Arial"));
    font.setPixelSize(kDialogTextPixels);
    font.setBold(true);
    return font;
}

// A fixed border and a caption without any buttons: the dialogs close only through their OK.
inline constexpr Qt::WindowFlags kDialogFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

// A dialog that waits for its OK: Escape, which QDialog takes for a cancel, does nothing.
// The configuration dialog applies the choice however it closes, so a cancel key would only
// pretend. reject() from code still closes it.
class OkOnlyDialog : public QDialog
{
public:
    using QDialog::QDialog;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->matches(QKeySequence::Cancel)) {
            event->accept();
            return;
        }
        QDialog::keyPressEvent(event);
    }
};

// A label at its place with at least its designed size, grown where the installed font runs
// wider than the one the layout was drawn with, but never closer than kDialogMargin to the
// dialog's right edge; a text still wider gets a smaller font (fitTexts), so it is never cut.
inline QLabel *makeDialogLabel(QWidget *dialog, const QString &text, const QRect &box)
{
    auto *label = new QLabel(text, dialog);
    label->setObjectName(QStringLiteral("Label1"));
    label->setFont(dialogLabelFont());
    const QSize grown = box.size().expandedTo(label->sizeHint());
    const int room = qMax(box.width(), dialog->width() - box.left() - kDialogMargin);
    label->setGeometry(QRect(box.topLeft(), QSize(qMin(grown.width(), room), grown.height())));
    return label;
}

// The OK button ("ОК" in Cyrillic letters), which closes its dialog with the result OK.
inline QPushButton *makeOkButton(QDialog *dialog, const QRect &box)
{
    auto *button = new QPushButton(QCoreApplication::translate("Dialogs", "ОК"), dialog);
    button->setObjectName(QStringLiteral("Button1"));
    button->setFont(dialogButtonFont());
    button->setGeometry(box);
    button->setDefault(true);
    QObject::connect(button, &QPushButton::clicked, dialog, &QDialog::accept);
    return button;
}

// A note under a dialog's OK button, for what the fixed text cannot say (which device was
// refused and how to get access). Hidden while empty; the dialog grows to hold it.
inline constexpr int kHintPixels = 12;

inline QLabel *makeHintLabel(QDialog *dialog)
{
    auto *label = new QLabel(dialog);
    label->setObjectName(QStringLiteral("HintLabel"));
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(kHintPixels);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->hide();
    return label;
}

// A path has no blank to wrap at: a word wider than the line is elided in its middle, which
// keeps the device's stem and its distinctive end (the serial number, the port) in view.
QString elideLongWords(const QString &text, const QFontMetrics &metrics, int width);

// Shows the note under the OK button, as tall as its wrapped lines need, and grows the dialog
// to hold it. The whole text goes to the tooltip when a word had to be elided.
void setDialogHint(QDialog *dialog, QLabel *hint, const QSize &baseSize, const QString &text);
