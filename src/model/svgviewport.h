#pragma once

#include "model/svgmatrix.h"

#include <QRectF>
#include <QString>

// How a viewport ("svg" inside a drawing, a "symbol" shown by a "use")
// places what it holds.
namespace SvgViewport {

// The matrix from the user space inside into the viewport's: the viewBox
// (its text as written) fitted into the viewport as preserveAspectRatio
// says (centred and whole unless it says otherwise), or without a viewBox
// of any area a move to the viewport's corner.
CSVGMatrix fit(const QRectF &viewport, const QString &viewBox, const QString &preserveAspectRatio);

// The viewBox's rectangle, false when the text does not give one with area.
bool viewBoxOf(const QString &viewBox, QRectF &box);

} // namespace SvgViewport
