#pragma once

#include "model/svgmatrix.h"

#include <QObject>
#include <QPointF>
#include <QPointer>

#include <map>

class CSVGDocument;
class CSVGElement;

// The state of one rotation gesture: the matrices the turned shapes had when
// it began and the angle turned so far. Every step rewrites the shapes from
// their start matrices with the whole angle, so many small steps add up no
// rounding error.
class CSVGRotation : public QObject
{
    Q_OBJECT

public:
    explicit CSVGRotation(CSVGDocument *document);
    ~CSVGRotation() override;

    // Records each selected shape's current matrix (again, when already
    // recorded) and takes the pivot (document coordinates).
    void begin(const QList<CSVGElement *> &selection, const QPointF &pivot);
    // Adds the step (degrees) to the angle and rewrites the "transform" of
    // every recorded shape as its start matrix turned by the whole angle
    // about the pivot. Shapes deleted meanwhile are skipped.
    void rotate(double step);
    // Tells the document its content changed.
    void finish();

    QPointF pivot() const { return m_pivot; }
    double totalAngle() const { return m_totalAngle; }
    int recordedCount() const { return static_cast<int>(m_startMatrices.size()); }

    // True between the beginning and the end of a gesture, in any document.
    static bool isRotating();
    static void setRotating(bool rotating);

private:
    struct Start
    {
        QPointer<CSVGElement> element;
        CSVGMatrix matrix;
        // Centre of the outline's box when the gesture began.
        QPointF centre;
    };

    QPointF m_pivot;
    std::map<CSVGElement *, Start> m_startMatrices;
    double m_totalAngle = 0.0;
    CSVGDocument *m_document;
};
