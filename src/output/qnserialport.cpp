#include "output/qnserialport.h"

QNSerialPort::QNSerialPort(JobPtr job, bool syncIo)
    : DevicePathPlotter(std::move(job))
{
    setSyncIo(syncIo);
}

bool QNSerialPort::open()
{
    return openFirstPath(HeldPath::Skip);
}
