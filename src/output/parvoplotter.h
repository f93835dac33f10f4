#pragma once

#include "output/roplotter.h"

#include <array>

// The device-path transport for cutters that take a framed job: a fixed
// header, every job byte shifted by an amount that depends on its position
// (modulo 16), then "@". The pieces keep the size computed from the unframed
// job, so with no "serial/buffer" a job of N bytes goes out as N bytes, then 13.
class ParvoPlotter : public RoPlotter
{
    Q_OBJECT

public:
    static const QByteArray Header; // 12 printable bytes
    static const std::array<quint8, 16> Shifts;

    explicit ParvoPlotter(JobPtr job);

    // The job framed as it is read.
    static JobPtr frame(JobPtr job);
};
