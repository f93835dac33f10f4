#pragma once

#include <QByteArray>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QVector>

class CSVGDocument;

namespace ZorbixTest {

// Every pen-down run a job cuts, in design millimetres: the point the pen
// went down at and the points of the "PD x,y[,x,y...]" commands that follow
// it (plotter units, 40 a millimetre) up to the next "PU", y turned about the
// page height. Other commands are passed over.
QVector<QPolygonF> cutRunsOfJob(const QByteArray &job, double pageHeight);

// The boxes of the runs of cutRunsOfJob that end where they started.
QVector<QRectF> closedOutlinesOfJob(const QByteArray &job, double pageHeight);

// The boxes of the closed outlines the canvas draws of the top-level pieces
// lying wholly inside the clip (the whole design when it is empty): every
// outline painting strokes, flattened as the cutting road flattens curves,
// and where the painter clipped it, its area inside the painter's clip.
QVector<QRectF> closedOutlinesOnCanvas(CSVGDocument &document, const QRectF &clip);

// Empty when both lists hold as many boxes and each box of one has a partner
// in the other within the tolerance on every edge; otherwise what differs.
QString outlineDifference(const QVector<QRectF> &canvas, const QVector<QRectF> &job,
                          double tolerance);

} // namespace ZorbixTest
