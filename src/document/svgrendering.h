#pragma once

#include <QImage>
#include <QRectF>
#include <QString>

#include <functional>

class CSVGMatrix;
class QPainter;

// Pictures of SVG text, each drawn through the shapes' own painting in a
// temporary document of its own (the caller's documents are not touched).

// A preview scaled into width x height pixels (both -1: the reference size,
// which is the crop rectangle less one unit, else the frame rectangle plus
// one, else the design's bounds). A rectangle counts when it is valid. With a
// crop rectangle the picture shows a white page and, with showTicks > 0 and
// tickStep > 0, a red line at every tickStep units, the first tickCount of
// them numbered in blue; else a frame rectangle is drawn as a white page with
// such lines. pieceCount receives the number of top-level nodes. A design
// without extent gives a transparent 32 x 32 image.
QImage renderSvgPreview(int &pieceCount, const QString &text, int width, int height,
                        const QRectF &frameRect, int showTicks, int tickCount, double tickStep,
                        const QRectF &cropRect);

// The same picture of a design the caller holds and paints itself: the page
// and the placing as above, designSize standing for the design's bounds.
// paintDesign paints the design through the placing matrix (from user units
// to the picture's pixels); when it returns false (its work was cancelled)
// the picture is null.
using PreviewPainter = std::function<bool(QPainter &, const CSVGMatrix &placing)>;
QImage renderPreviewPage(int width, int height, const QRectF &frameRect, int showTicks,
                         int tickCount, double tickStep, const QRectF &cropRect,
                         const QSizeF &designSize, const PreviewPainter &paintDesign);

// The design at one pixel per user unit, sized from the root's "width" and
// "height" when both are plain integers of at least 2, else from the last
// two numbers of its "viewBox". Format "jpg" gives RGB32 on white, any other
// ARGB32 on transparent. A size that cannot be read gives a null image.
QImage renderSvgImage(const QString &text, const QString &format);
