#pragma once

#include <QByteArray>
#include <QRectF>
#include <QString>
#include <QVector>

class CSVGDocument;

namespace ZorbixTest {

// The boxes of the closed outlines a job cuts, in design millimetres: every
// pen-down run of "PU x,y;PD x,y[,x,y...]" commands (plotter units, 40 a
// millimetre) that ends where it started, y turned about the page height.
// Other commands are passed over.
QVector<QRectF> closedOutlinesOfJob(const QByteArray &job, double pageHeight);

// The boxes of the closed outlines the canvas draws of the top-level pieces
// lying wholly inside the clip (the whole design when it is empty): every
// outline painting strokes, flattened as the cutting road flattens curves.
QVector<QRectF> closedOutlinesOnCanvas(CSVGDocument &document, const QRectF &clip);

// Empty when both lists hold as many boxes and each box of one has a partner
// in the other within the tolerance on every edge; otherwise what differs.
QString outlineDifference(const QVector<QRectF> &canvas, const QVector<QRectF> &job,
                          double tolerance);

} // namespace ZorbixTest
