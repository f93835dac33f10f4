#pragma once

#include "output/jobsource.h"

#include <QJsonObject>

#include <functional>
#include <memory>

class AbstractPlotter;
class QObject;

// Builds the back-end a cutter model's record asks for, reading the finished
// job. rightEdgeMm, frameLengthMm and overlapMm reach only the controller card
// (type 6), which cuts in frames itself. dialog parents what a back-end shares
// with the cut dialog (the serial port); the back-end itself has no parent.
std::unique_ptr<AbstractPlotter> createPlotterForRecord(const QJsonObject &record,
                                                        const JobPtr &job, double rightEdgeMm,
                                                        double frameLengthMm, double overlapMm,
                                                        QObject *dialog);

// The shape of createPlotterForRecord, for callers that let tests replace it.
using PlotterFactory = std::function<std::unique_ptr<AbstractPlotter>(
    const QJsonObject &record, const JobPtr &job, double rightEdgeMm, double frameLengthMm,
    double overlapMm, QObject *dialog)>;
