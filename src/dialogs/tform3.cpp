/*
 * The error dialog shown when no port is found at start. setHint adds a note under the OK button
 * and grows the dialog from kBaseSize to hold it.
 */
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
    setFont(dialogWindowFont());

    Label1 = makeDialogLabel(this, tr("НЕ Е НАМЕРЕН ПОРТ"), QRect(48, 65, 220, 24));
    Button1 = makeOkButton(this, QRect(120, 136, 89, 33));
    HintLabel = makeHintLabel(this);
    fitTexts(this);
}

void TForm3::setHint(const QString &text)
{
    setDialogHint(this, HintLabel, kBaseSize, text);
}
