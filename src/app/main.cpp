#include "close_on_signal.h"
#include "tform1.h"
#include "tform2.h"
#include "tform3.h"
#include "tform4.h"
#include "theme.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The application's name, not a display name: Qt would append that to the caption.
    QApplication::setApplicationName(QStringLiteral("Calvento"));
    ApplyTheme(app);

    TForm1 Form1;
    TForm2 Form2(&Form1);
    TForm3 Form3(&Form1);
    TForm4 Form4;
    Form1.AttachDialogs(&Form2, &Form3, &Form4);

    CloseOnSignal closeOnSignal(Form1);
    Form1.show();
    return QApplication::exec();
}
