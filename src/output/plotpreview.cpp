#include "output/plotpreview.h"

#include "document/svgrendering.h"
#include "editing/plotcut.h"
#include "model/svgmatrix.h"

#include <QHash>
#include <QPainter>
#include <QVector>

QImage paintPlotPreview(const PlotCut &cut, const PlotPreviewOptions &options)
{
    const QRectF &canvas = options.canvas;
    return renderPreviewPage(options.size.width(), options.size.height(), canvas, options.marks,
                             options.frames, options.frameLength,
                             QRectF(0, 0, canvas.width(), canvas.height()), QSizeF(),
                             [&](QPainter &painter, const CSVGMatrix &placing) {
                                 return cut.paint(painter, placing, options.endMarks);
                             });
}

QImage compactPicture(QImage picture)
{
    const QImage::Format format = picture.format();
    if (picture.isNull()
        || (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32
            && format != QImage::Format_ARGB32_Premultiplied))
        return picture;
    QImage indexed(picture.size(), QImage::Format_Indexed8);
    if (indexed.isNull())
        return picture;
    constexpr int kMostColours = 256;
    // The unused byte of an opaque format reads as opaque.
    const QRgb opaque = format == QImage::Format_RGB32 ? 0xff000000u : 0u;
    QVector<QRgb> table;
    QHash<QRgb, uchar> indexOf;
    // Neighbouring pixels mostly share a colour: only a change is looked up
    // (and checked: every pixel equals one that was). Unequal to the first.
    QRgb last = ~(reinterpret_cast<const QRgb *>(picture.constScanLine(0))[0] | opaque);
    uchar lastIndex = 0;
    const int width = picture.width();
    const int height = picture.height();
    for (int y = 0; y < height; ++y) {
        const auto *from = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        uchar *to = indexed.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const QRgb colour = from[x] | opaque;
            if (colour != last) {
                if (qAlpha(colour) != 255)
                    return picture; // see-through pixels keep their own blending
                const auto found = indexOf.constFind(colour);
                if (found != indexOf.constEnd()) {
                    lastIndex = found.value();
                } else {
                    if (table.size() == kMostColours)
                        return picture;
                    lastIndex = uchar(table.size());
                    indexOf.insert(colour, lastIndex);
                    table.append(colour);
                }
                last = colour;
            }
            to[x] = lastIndex;
        }
    }
    indexed.setColorTable(table);
    indexed.setDotsPerMeterX(picture.dotsPerMeterX());
    indexed.setDotsPerMeterY(picture.dotsPerMeterY());
    indexed.setDevicePixelRatio(picture.devicePixelRatio());
    return indexed;
}
