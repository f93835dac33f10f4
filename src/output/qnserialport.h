#pragma once

#include "output/devicepathplotter.h"

// Writes the job to the first device path of the record's interface classes
// that opens; a path another program holds is passed over.
class QNSerialPort : public DevicePathPlotter
{
    Q_OBJECT

public:
    QNSerialPort(JobPtr job, bool syncIo);

    bool open() override;
};
