/*
 * Compares the closed outlines a design shows when painted with those a cutting job contains. The
 * job side turns pen commands into runs of points and keeps the box of each run that returns to
 * its start. The canvas side paints the top-level shapes into a PaintRecorder and takes boxes from
 * the stroked paths among the recorded calls. Both sides yield boxes in millimetres with y
 * pointing down, which lets outlineDifference pair them. Since just boxes are compared, the
 * direction and starting point of an outline do not matter.
 */
#include "support/cutoutlines.h"

#include "document/svgdocument.h"
#include "document/svgutils.h"
#include "model/svgelementshape.h"
#include "model/svgmatrix.h"
#include "model/svgrect.h"
#include "support/paintrecorder.h"

#include <QPainter>

#include <cmath>
#include <vector>

namespace ZorbixTest {

namespace {

constexpr double kUnitsPerMm = 40.0;

// Needs at least three points. The gap between first and last point is checked per axis, not as a
// distance.
bool isClosed(const QPolygonF &polygon, double tolerance)
{
    if (polygon.size() < 3)
        return false;
    const QPointF gap = polygon.first() - polygon.last();
    return std::abs(gap.x()) <= tolerance && std::abs(gap.y()) <= tolerance;
}

QString boxText(const QRectF &box)
{
    return QStringLiteral("(%1,%2 %3x%4)")
        .arg(box.left(), 0, 'f', 3)
        .arg(box.top(), 0, 'f', 3)
        .arg(box.width(), 0, 'f', 3)
        .arg(box.height(), 0, 'f', 3);
}

bool near(const QRectF &a, const QRectF &b, double tolerance)
{
    return std::abs(a.left() - b.left()) <= tolerance && std::abs(a.top() - b.top()) <= tolerance
        && std::abs(a.right() - b.right()) <= tolerance
        && std::abs(a.bottom() - b.bottom()) <= tolerance;
}

} // namespace

QVector<QPolygonF> cutRunsOfJob(const QByteArray &job, double pageHeight)
{
    QVector<QPolygonF> runs;
    QPolygonF run;
    QPointF position;
    // Runs several times per job, also when no pen-down came since the last "PU"; the empty run is
    // then dropped.
    const auto finishRun = [&] {
        if (!run.isEmpty())
            runs.append(run);
        run.clear();
    };
    for (QByteArray command : job.split(';')) {
        command = command.trimmed();
        if (command.size() < 2)
            continue;
        const QByteArray name = command.left(2);
        if (name != "PU" && name != "PD")
            continue;
        QVector<QPointF> points;
        const QList<QByteArray> numbers = command.mid(2).split(',');
        for (int i = 0; i + 1 < numbers.size(); i += 2) {
            // For a page height of 100, "PU400,800" gives x = 400 / 40 = 10 and y = 100 - 800 / 40
            // = 80. A last number without a partner is ignored.
            const double x = numbers.at(i).toDouble() / kUnitsPerMm;
            const double y = pageHeight - numbers.at(i + 1).toDouble() / kUnitsPerMm;
            points.append(QPointF(x, y));
        }
        if (name == "PU") {
            finishRun();
            if (!points.isEmpty())
                position = points.last();
            continue;
        }
        // The first "PD" after a "PU" starts the run where the pen stands; later ones extend the
        // same run.
        if (run.isEmpty())
            run.append(position);
        for (const QPointF &p : qAsConst(points))
            run.append(p);
        if (!points.isEmpty())
            position = points.last();
    }
    finishRun();
    return runs;
}

QVector<QRectF> closedOutlinesOfJob(const QByteArray &job, double pageHeight)
{
    QVector<QRectF> boxes;
    for (const QPolygonF &run : cutRunsOfJob(job, pageHeight)) {
        // Zero tolerance works here because equal plotter coordinates go through the same
        // arithmetic and give identical doubles.
        if (isClosed(run, 0.0))
            boxes.append(run.boundingRect());
    }
    return boxes;
}

QVector<QRectF> closedOutlinesOnCanvas(CSVGDocument &document, const QRectF &clip)
{
    QVector<QRectF> boxes;
    CSVGElement *root = document.getRootElement();
    if (!root)
        return boxes;
    PaintRecorder recorder;
    {
        // The painter lives in this block alone, so painting has ended before the recorded calls
        // are read.
        QPainter painter(&recorder);
        const CSVGRect inside = CSVGRect::fromQRectF(clip);
        for (CSVGElement *top : root->childElements()) {
            CSVGElementShape *shape = CSVGElementShape::fromElement(top);
            if (!shape || (!clip.isEmpty() && !top->liesInsideClip(inside)))
                continue;
            // Each piece starts from the identity, whatever transform the one before it left on
            // the painter.
            painter.resetTransform();
            shape->paint(painter, CSVGMatrix(), false, false, false, false);
        }
    }
    // Half a plotter unit: what the job cannot tell apart.
    const double tolerance = 0.5 / kUnitsPerMm;
    for (const PaintRecorder::Call &call : qAsConst(recorder.calls)) {
        // Without a pen the path is at most filled, so it draws no outline to compare.
        if (call.kind != PaintRecorder::Call::Path || call.pen.style() == Qt::NoPen)
            continue;
        // Qt's own intersection of areas, not the program's clipping.
        const QPainterPath clip = call.clipped ? call.transform.map(call.clip) : QPainterPath();
        for (const QPolygonF &polygon : CSVGUtils::pathToPolygons(call.path, call.transform)) {
            if (!isClosed(polygon, tolerance))
                continue;
            if (!call.clipped) {
                boxes.append(polygon.boundingRect());
                continue;
            }
            // The clip, mapped above, and the polygon now share device coordinates. The
            // intersection may fall into several outlines, each with its own box, or be empty and
            // add none.
            QPainterPath area;
            area.addPolygon(polygon);
            for (const QPolygonF &inside : area.intersected(clip).toSubpathPolygons()) {
                if (isClosed(inside, tolerance))
                    boxes.append(inside.boundingRect());
            }
        }
    }
    return boxes;
}

QString outlineDifference(const QVector<QRectF> &canvas, const QVector<QRectF> &job,
                          double tolerance)
{
    // Marks job boxes already paired, so two equal boxes on the canvas need two in the job, and a
    // duplicate cut shows up as extra.
    std::vector<bool> taken(size_t(job.size()), false);
    QStringList missing;
    for (const QRectF &box : canvas) {
        bool found = false;
        for (int i = 0; i < job.size() && !found; ++i) {
            if (!taken[size_t(i)] && near(box, job.at(i), tolerance)) {
                taken[size_t(i)] = true;
                found = true;
            }
        }
        if (!found)
            missing << boxText(box);
    }
    QStringList extra;
    for (int i = 0; i < job.size(); ++i) {
        if (!taken[size_t(i)])
            extra << boxText(job.at(i));
    }
    if (missing.isEmpty() && extra.isEmpty())
        return QString();
    // The counts cover whole lists, while at most eight boxes of each kind are spelled out.
    return QStringLiteral("%1 closed outlines on the canvas, %2 in the job; not cut: %3; "
                          "cut but not drawn: %4")
        .arg(canvas.size())
        .arg(job.size())
        .arg(missing.mid(0, 8).join(QLatin1Char(' ')), extra.mid(0, 8).join(QLatin1Char(' ')));
}

} // namespace ZorbixTest
