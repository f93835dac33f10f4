/*
 * Opens through the base class's path search, which stops at a held path.
 */
#include "output/roplotter.h"

RoPlotter::RoPlotter(JobPtr job)
    : DevicePathPlotter(std::move(job))
{
}

bool RoPlotter::open()
{
    return openFirstPath(HeldPath::Stop);
}
