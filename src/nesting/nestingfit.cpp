#include "nesting/nestingfit.h"

#include "document/svgdocument.h"
#include "geometry/douglaspeucker.h"
#include "model/svgelementshape.h"

#include <QTransform>

QList<int> candidateRotations(int rotationCode)
{
    QList<int> angles;
    switch (rotationCode) {
    case 0:
        for (int a = 0; a < 360; ++a)
            angles.append(a);
        break;
    case 360:
        angles = { 0 };
        break;
    case 90:
        angles = { 0, 90, 180, 270 };
        break;
    case 180:
        angles = { 0, 180 };
        break;
    default:
        break;
    }
    return angles;
}

bool anyPieceTooLarge(CSVGDocument *document, double sheetWidth, double sheetLength,
                      int rotationCode)
{
    if (!document || sheetWidth <= 0.01)
        return false;
    const QList<CSVGElement *> selection = document->getSelection();
    if (selection.isEmpty())
        return false;

    // A margin of 0.01 mm: a piece exactly as tall as the sheet does not fit.
    const double w = sheetWidth - 0.01;
    const double l = sheetLength > 0.01 ? sheetLength - 0.01 : -1.0;
    const QList<int> angles = candidateRotations(rotationCode);

    for (CSVGElement *element : selection) {
        if (!element->isShape() || element->hasTearLine())
            continue;
        CSVGElementShape *shape = CSVGElementShape::fromElement(element);
        if (!shape)
            continue;
        const QPainterPath outline = shape->outlinePath();
        if (outline.isEmpty())
            continue;
        QPolygonF polygon = DouglasPeuckerSimplify().simplify(pathToPolygon(outline), 1e-6);
        if (polygon.size() > 1 && polygon.first() == polygon.last())
            polygon.removeLast();
        if (polygon.size() < 3)
            continue;

        const QPointF pivot = polygon.first();
        bool fits = false;
        for (const int angle : angles) {
            QTransform turn;
            turn.translate(pivot.x(), pivot.y());
            turn.rotate(angle);
            turn.translate(-pivot.x(), -pivot.y());
            const QRectF box = turn.map(polygon).boundingRect();
            if (w >= box.height() && (l < 0 || l >= box.width())) {
                fits = true;
                break;
            }
        }
        if (!fits)
            return true;
    }
    return false;
}
