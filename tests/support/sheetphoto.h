#pragma once

#include <QImage>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>

namespace ZorbixTest {

// A photo of a white sheet taken at an angle: the sheet carries a black
// outline with one hole, lies in perspective on a grey background, and the
// photo is blurred and noisy. Sizes are in millimetres on the sheet.
struct SheetPhoto
{
    QImage image;
    int dotsPerMeter = 0;
    QSizeF sheetMm;
    QPolygonF cornersPx; // top-left, bottom-left, bottom-right, top-right
    QPainterPath shapeMm; // outline and hole, odd-even, sheet coordinates
    double shapeAreaMm2 = 0; // outline less hole
};

SheetPhoto makeSheetPhoto();

// Sum of the areas of a path's flattened subpaths (pass outlines and holes apart).
double pathArea(const QPainterPath &path);

// Writes a copy of the image with its horizontal and vertical dots per metre
// replaced in the BMP header (QImage refuses to set 0 or negative values).
bool writeBmpWithDotsPerMeter(const QImage &image, const QString &path, qint32 dpm);

} // namespace ZorbixTest
