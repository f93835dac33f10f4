#pragma once

#include "output/abstractplotter.h"
#include "output/devicelistsource.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QJsonObject>

// The cut dialog's road without a cutter: no devices to list, a plotter
// that takes the whole job at once and keeps nothing, and the record of the
// model the road converts for.

class NoDeviceList : public DeviceListSource
{
public:
    QJsonObject fetch() override { return { { QStringLiteral("error"), QStringLiteral("none") } }; }
};

// The SHA-1 of a job, read a piece at a time as a back-end reads it.
inline QByteArray jobSha1(const JobSource &job)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (qint64 at = 0; at < job.size(); at += JobPiece::kBlock)
        hash.addData(job.read(at, JobPiece::kBlock));
    return hash.result();
}

class AcceptingPlotter : public AbstractPlotter
{
public:
    explicit AcceptingPlotter(JobPtr job)
        : AbstractPlotter(std::move(job))
    {
    }
    bool close() override { return true; }
    bool open() override { return true; }
    qint64 write(const JobPiece &piece) override { return piece.size(); }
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
