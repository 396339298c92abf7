#include "tform3.h"

#include "dialog_parts.h"
#include "text_fit.h"

namespace {

constexpr QSize kBaseSize(316, 197);

} // namespace

TForm3::TForm3(QWidget *parent) : OkOnlyDialog(parent, kDialogFlags)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(tr("Грешка"));
    setFixedSize(kBaseSize);
    setFont(DialogWindowFont());

    Label1 = MakeDialogLabel(this, tr("НЕ Е НАМЕРЕН ПОРТ"), QRect(48, 65, 220, 24));
    Button1 = MakeOkButton(this, QRect(120, 136, 89, 33));
    HintLabel = MakeHintLabel(this);
    FitTexts(this);
}

void TForm3::setHint(const QString &text)
{
    SetDialogHint(this, HintLabel, kBaseSize, text);
}
