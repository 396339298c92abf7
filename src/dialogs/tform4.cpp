#include "tform4.h"

#include "dialog_parts.h"
#include "text_fit.h"

namespace {

constexpr QSize kBaseSize(468, 184);

} // namespace

#include <QScreen>

TForm4::TForm4(QWidget *parent) : OkOnlyDialog(parent, kDialogFlags)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(tr("Грешка"));
    setFixedSize(kBaseSize);
    setFont(dialogWindowFont());

    Label1 = makeDialogLabel(this, tr("ГРЕШКА ПРИ ОТВАРЯНЕТО НА ПОРТА"), QRect(32, 49, 399, 24));
    Button1 = makeOkButton(this, QRect(192, 112, 89, 33));

    centreOnScreen();
    HintLabel = makeHintLabel(this);
    fitTexts(this);
}

// Unlike the other dialogs this one stands in the middle of the screen, not over the main
// window; a position given here keeps QDialog from centring it over its parent.
void TForm4::centreOnScreen()
{
    if (const QScreen *where = screen()) {
        move(where->availableGeometry().center() - rect().center());
    }
}

void TForm4::setHint(const QString &text)
{
    setDialogHint(this, HintLabel, kBaseSize, text);
    centreOnScreen();
}
