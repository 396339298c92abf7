#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QFont>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>

// The dialogs' texts are 21 pixels high. The buttons use Arial Black where it is installed;
// elsewhere (Linux has no metric twin for it) the bold Arial face stands in. Asking for a
// missing family would let fontconfig pick an unrelated fallback instead.
inline constexpr int kDialogTextPixels = 21;
inline constexpr int kDialogWindowPixels = 11;
inline constexpr int kDialogMargin = 12;

inline QFont DialogWindowFont()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(kDialogWindowPixels);
    return font;
}

inline QFont DialogLabelFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(kDialogTextPixels);
    font.setBold(true);
    return font;
}

inline QFont DialogButtonFont()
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

// A label at its place with at least its designed size, grown where the installed font runs
// wider than the one the layout was drawn with, but never closer than kDialogMargin to the
// dialog's right edge; a text still wider gets a smaller font (FitTexts), so it is never cut.
inline QLabel *MakeDialogLabel(QWidget *dialog, const QString &text, const QRect &box)
{
    auto *label = new QLabel(text, dialog);
    label->setObjectName(QStringLiteral("Label1"));
    label->setFont(DialogLabelFont());
    const QSize grown = box.size().expandedTo(label->sizeHint());
    const int room = qMax(box.width(), dialog->width() - box.left() - kDialogMargin);
    label->setGeometry(QRect(box.topLeft(), QSize(qMin(grown.width(), room), grown.height())));
    return label;
}

// The OK button ("ОК" in Cyrillic letters), which closes its dialog with the result OK.
inline QPushButton *MakeOkButton(QDialog *dialog, const QRect &box)
{
    auto *button = new QPushButton(QCoreApplication::translate("Dialogs", "ОК"), dialog);
    button->setObjectName(QStringLiteral("Button1"));
    button->setFont(DialogButtonFont());
    button->setGeometry(box);
    button->setDefault(true);
    QObject::connect(button, &QPushButton::clicked, dialog, &QDialog::accept);
    return button;
}

// A note under a dialog's OK button, for what the fixed text cannot say (which device was
// refused and how to get access). Hidden while empty; the dialog grows to hold it.
inline constexpr int kHintPixels = 12;
inline constexpr int kHintHeight = 56;

inline QLabel *MakeHintLabel(QDialog *dialog)
{
    auto *label = new QLabel(dialog);
    label->setObjectName(QStringLiteral("HintLabel"));
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(kHintPixels);
    label->setFont(font);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->hide();
    return label;
}

inline void SetDialogHint(QDialog *dialog, QLabel *hint, const QSize &baseSize, const QString &text)
{
    hint->setText(text);
    hint->setVisible(!text.isEmpty());
    hint->setGeometry(12, baseSize.height() - 4, baseSize.width() - 24, kHintHeight - 8);
    dialog->setFixedSize(baseSize.width(), baseSize.height() + (text.isEmpty() ? 0 : kHintHeight));
}
