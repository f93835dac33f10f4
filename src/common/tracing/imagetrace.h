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
    // Coordinates are pixels times mmPerPixel. An empty or unreadable file, an
    // image without foreground, or a picture too large for the memory gives an
    // empty list; outcome() tells which.
    virtual QList<Polygon> trace(const QString &imagePath, const TraceSetting &setting,
                                 QPointF mmPerPixel, bool reverse);

    enum class Outcome { Traced, NothingFound, Unreadable, OutOfMemory };
    // How the last trace ended.
    Outcome outcome() const { return m_outcome; }

private:
    // The trace; throws std::bad_alloc when the memory runs out.
    QList<Polygon> traceFile(const QString &imagePath, const TraceSetting &setting,
                             QPointF mmPerPixel, bool reverse);

    Outcome m_outcome = Outcome::NothingFound;
};

} // namespace Corvane
