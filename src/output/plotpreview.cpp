#include "output/plotpreview.h"

#include "document/svgrendering.h"
#include "editing/plotcut.h"
#include "model/svgmatrix.h"

#include <QPainter>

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
