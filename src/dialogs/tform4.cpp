#include "tform4.h"

#include "dialog_parts.h"

namespace {

constexpr QSize kBaseSize(468, 184);

} // namespace

#include <QScreen>

TForm4::TForm4(QWidget *parent) : OkOnlyDialog(parent, kDialogFlags)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Грешка"));
    setFixedSize(kBaseSize);
    setFont(DialogWindowFont());

    Label1 = MakeDialogLabel(this, QStringLiteral("ГРЕШКА ПРИ ОТВАРЯНЕТО НА ПОРТА"),
                             QRect(32, 49, 399, 24));
    Button1 = MakeOkButton(this, QRect(192, 112, 89, 33));

    centreOnScreen();
    HintLabel = MakeHintLabel(this);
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
    SetDialogHint(this, HintLabel, kBaseSize, text);
    centreOnScreen();
}
