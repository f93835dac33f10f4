#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// Model-specific edits of an HPGL job. The encoder writes the same job for
// every cutter ("IN;PU;SP1;" ... "SP0;PU0,0;IN; "); these turn it into the
// bytes a given cutter model expects. All edits are in place and cannot fail:
// a job without the header or trailer is left as it is by the steps that look
// for them.

// One strip of the segment road. position counts from 0 among count strips;
// frameUnits (P), lowestEdge (B) and lastRightEdge (R) are plotter units,
// frameLengthMm (L) millimetres. firstStrip is the strip index of position 0
// (only model 35 writes absolute offsets and needs it). Models other than 40,
// 46 and 35 are left unchanged.
void patchSegmentForDevice(QString &strip, int dialectId, int position, int count, int frameUnits,
                           int lowestEdge, int lastRightEdge, double frameLengthMm,
                           int firstStrip = 0);

// The wrapper around an assembled segment job (models 40 and 46).
void wrapSegmentedJob(QByteArray &job, int dialectId);

// Replaces the last trailer core by the chosen end position: -1 ends at the
// design's right edge, a positive value moves that many units times plotEnd
// beyond it, 0 keeps the trailer. The first form reads "PlotEnd".
void applyEndPosition(QByteArray &job, int endPosition, double rightEdgeMm);
void applyEndPosition(QByteArray &job, int endPosition, double rightEdgeMm, double plotEnd);

// The model's dialect, chosen by the record's "id".
void adaptHpglForDevice(QByteArray &job, const QJsonObject &deviceRecord);

// The record's "start_code" before and "end_code" after the job (UTF-8).
void applyStartEndCodes(QByteArray &job, const QJsonObject &deviceRecord);

// The steps after the conversion that make a job the model's: the end
// position, the model's dialect (models 40 and 35 are written in theirs by
// the conversion) and the record's start and end codes.
void finishJobForDevice(QByteArray &job, const QJsonObject &deviceRecord, int endPosition,
                        double rightEdgeMm);

// Writes every second comma of a coordinate list as separator: with ";PD",
// "PD1,2,3,4" becomes "PD1,2;PD3,4" (an odd count splits the tail: "PD1;PD2;PD3").
QString splitCoordinatePairs(QString part, const QString &separator);
