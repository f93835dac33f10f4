#pragma once

#include "output/devicepathplotter.h"

// Writes the job to the first device path of the record's interface classes
// that opens. A path another program holds ends the search: the cutter is
// busy with someone else's job, so no other one is tried.
class RoPlotter : public DevicePathPlotter
{
    Q_OBJECT

public:
    explicit RoPlotter(JobPtr job);

    // False with the red line "<path> is Opened!" when the first usable path is held.
    bool open() override;
};
