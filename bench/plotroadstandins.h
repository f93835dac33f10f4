#pragma once

#include "output/abstractplotter.h"
#include "output/devicelistsource.h"

#include <QByteArray>
#include <QJsonObject>

// The cut dialog's road without a cutter: no devices to list, and a plotter
// that takes the whole job at once and keeps nothing.

class NoDeviceList : public DeviceListSource
{
public:
    QJsonObject fetch() override { return { { QStringLiteral("error"), QStringLiteral("none") } }; }
};

class AcceptingPlotter : public AbstractPlotter
{
public:
    explicit AcceptingPlotter(const QByteArray &job)
        : AbstractPlotter(job)
    {
    }
    bool close() override { return true; }
    bool open() override { return true; }
    qint64 write(const QByteArray &piece) override { return piece.size(); }
    bool flush() override { return true; }
};
