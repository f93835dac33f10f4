#include "model/svgviewport.h"

#include "model/svgconfig.h"

#include <QStringList>

#include <algorithm>

bool SvgViewport::viewBoxOf(const QString &viewBox, QRectF &box)
{
    QString text = viewBox;
    text.replace(QLatin1Char(','), QLatin1Char(' '));
    const QStringList parts = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return false;
    box = QRectF(CSVGConfig::parseLength(parts.at(0)), CSVGConfig::parseLength(parts.at(1)),
                 CSVGConfig::parseLength(parts.at(2)), CSVGConfig::parseLength(parts.at(3)));
    return box.width() > 0 && box.height() > 0;
}

CSVGMatrix SvgViewport::fit(const QRectF &viewport, const QString &viewBox,
                            const QString &preserveAspectRatio)
{
    QRectF box;
    if (!viewBoxOf(viewBox, box) || !(viewport.width() > 0 && viewport.height() > 0))
        return CSVGMatrix::translation(viewport.x(), viewport.y());
    double sx = viewport.width() / box.width();
    double sy = viewport.height() / box.height();
    double tx = viewport.x();
    double ty = viewport.y();
    const QStringList aspect
        = preserveAspectRatio.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString align = aspect.value(0, QStringLiteral("xMidYMid"));
    if (align != QLatin1String("none")) {
        const bool slice = aspect.value(1) == QLatin1String("slice");
        sx = sy = slice ? std::max(sx, sy) : std::min(sx, sy);
        const double freeX = viewport.width() - box.width() * sx;
        const double freeY = viewport.height() - box.height() * sy;
        if (align.contains(QLatin1String("xMid")))
            tx += freeX / 2;
        else if (align.contains(QLatin1String("xMax")))
            tx += freeX;
        if (align.contains(QLatin1String("YMid")))
            ty += freeY / 2;
        else if (align.contains(QLatin1String("YMax")))
            ty += freeY;
    }
    return CSVGMatrix(sx, 0.0, 0.0, sy, tx - box.x() * sx, ty - box.y() * sy);
}
