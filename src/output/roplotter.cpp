#include "output/roplotter.h"

RoPlotter::RoPlotter(const QByteArray &job)
    : DevicePathPlotter(job)
{
}

bool RoPlotter::open()
{
    return openFirstPath(HeldPath::Stop);
}
