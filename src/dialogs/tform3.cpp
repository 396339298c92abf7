#include "tform3.h"

#include "dialog_parts.h"

namespace {

constexpr QSize kBaseSize(316, 197);

} // namespace

TForm3::TForm3(QWidget *parent) : OkOnlyDialog(parent, kDialogFlags)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Грешка"));
    setFixedSize(kBaseSize);
    setFont(DialogWindowFont());

    Label1 = MakeDialogLabel(this, QStringLiteral("НЕ Е НАМЕРЕН ПОРТ"), QRect(48, 65, 220, 24));
    Button1 = MakeOkButton(this, QRect(120, 136, 89, 33));
    HintLabel = MakeHintLabel(this);
}

void TForm3::setHint(const QString &text)
{
    SetDialogHint(this, HintLabel, kBaseSize, text);
}
