#pragma once

#include "output/abstractplotter.h"
#include "output/devicelistsource.h"

#include <QByteArray>
#include <QJsonObject>

// The cut dialog's road without a cutter: no devices to list, a plotter
// that takes the whole job at once and keeps nothing, and the record of the
// model the road converts for.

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

// The record of the cutter model the road converts for, with what the cut
// dialog adds to it: a plain serial model whose knife trails 0.25 mm, the
// other options from the settings, no window cutting.
inline QJsonObject benchRecord()
{
    return { { QStringLiteral("id"), 7 },
             { QStringLiteral("name"), QStringLiteral("Bench cutter") },
             { QStringLiteral("type"), 10000 },
             { QStringLiteral("section"), 0 },
             { QStringLiteral("offsetcorrect"), QStringLiteral("0.25") },
             { QStringLiteral("windowcutting"), QStringLiteral("false") },
             { QStringLiteral("CuttingLength"), 20.0 },
             { QStringLiteral("CuttingGap"), 0.2 } };
}
