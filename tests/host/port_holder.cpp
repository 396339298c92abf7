// A second program for the port tests.
//   port-holder hold PATH      opens PATH as the tool does, prints "held", and keeps it open
//                              until its standard input closes;
//   port-holder diagnose PATH  tries to open PATH and prints the diagnosis: the kind's
//                              number on the first line, then the text.
#include "device_path.h"
#include "port_diagnosis.h"
#include "port_table.h"

#include <QCoreApplication>
#include <QSerialPort>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: port-holder hold|diagnose PATH\n");
        return 2;
    }
    const QString path = args.at(2);
    QSerialPort port;
    port.setPortName(resolveDevicePath(path));
    const bool opened = port.open(QIODevice::ReadWrite);
    if (args.at(1) == QLatin1String("hold")) {
        if (!opened) {
            std::fprintf(stderr, "%s\n", qPrintable(port.errorString()));
            return 1;
        }
        std::printf("held\n");
        std::fflush(stdout);
        while (std::fgetc(stdin) != EOF) {
        }
        return 0;
    }
    if (opened) {
        std::printf("opened\n");
        return 0;
    }
    const PortDiagnosis diagnosis = diagnosePortOpen(path, port.error(), port.errorString());
    std::printf("%d\n%s\n", int(diagnosis.kind), diagnosis.text().toUtf8().constData());
    return 0;
}
