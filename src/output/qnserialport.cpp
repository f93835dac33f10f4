#include "output/qnserialport.h"

QNSerialPort::QNSerialPort(const QByteArray &job, bool syncIo)
    : DevicePathPlotter(job)
{
    setSyncIo(syncIo);
}

bool QNSerialPort::open()
{
    return openFirstPath(HeldPath::Skip);
}
