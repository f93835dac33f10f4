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
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32
        && format != QImage::Format_ARGB32_Premultiplied)
        return picture;
    QImage indexed(picture.size(), QImage::Format_Indexed8);
    if (indexed.isNull())
        return picture;
    constexpr int kMostColours = 256;
    QVector<QRgb> table;
    QHash<QRgb, uchar> indexOf;
    // Neighbouring pixels mostly share a colour: the last one is asked first.
    QRgb last = 0;
    uchar lastIndex = 0;
    bool any = false;
    for (int y = 0; y < picture.height(); ++y) {
        const auto *from = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        uchar *to = indexed.scanLine(y);
        for (int x = 0; x < picture.width(); ++x) {
            QRgb colour = from[x];
            if (format == QImage::Format_RGB32)
                colour |= 0xff000000u;
            else if (qAlpha(colour) != 255)
                return picture; // see-through pixels keep their own blending
            if (!any || colour != last) {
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
                any = true;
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
