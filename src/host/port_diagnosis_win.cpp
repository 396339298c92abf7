// What Windows tells of a port that did not open: the error alone.
#include "port_diagnosis.h"

PortOpenFacts gatherPortOpenFacts(const QString &device, QSerialPort::SerialPortError error,
                                  const QString &systemReason)
{
    return windowsPortOpenFacts(device, error, systemReason);
}
