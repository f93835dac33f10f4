#pragma once

#include "common/tracing/tracepolygon.h"
#include "common/tracing/tracesetting.h"

#include <QObject>
#include <QPointF>

namespace Corvane {

// Traces the foreground of a bitmap into closed outlines.
class ImageTrace : public QObject
{
    Q_OBJECT
public:
    explicit ImageTrace(QObject *parent = nullptr);
    ~ImageTrace() override;

    // The foreground is opaque pixels (alpha above 127) when the image has any
    // transparency, else the dark side of an Otsu threshold on grey; reverse
    // swaps the two. Bitmap row r is traced as y = height - r, so an image that
    // was mirrored top to bottom comes back upright in y-down coordinates.
    // Coordinates are pixels times mmPerPixel. An empty or unreadable file, or
    // an image without foreground, gives an empty list.
    virtual QList<Polygon> trace(const QString &imagePath, const TraceSetting &setting,
                                 QPointF mmPerPixel, bool reverse);
};

} // namespace Corvane
