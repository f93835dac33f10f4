#pragma once

#include <QLineF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <QVector>

#include <memory>

namespace ZorbixTest {

// A paint device that draws nothing and records what was asked of it, in the
// painter's logical coordinates with the painter's transform and clip at that
// moment.
class PaintRecorder : public QPaintDevice
{
public:
    struct Call
    {
        enum Kind { Text, Lines, Rects, Path, Image, Other } kind = Other;
        QTransform transform;
        QPen pen;
        // The painter's clip in the same coordinates, when it clips.
        bool clipped = false;
        QPainterPath clip;
        QString text;
        QPointF position;
        QVector<QLineF> lines;
        QVector<QRectF> rects;
        QPainterPath path;
        // Image: rects holds the target, then the source rectangle.
        QSize imageSize;
    };

    PaintRecorder();
    ~PaintRecorder() override;

    QPaintEngine *paintEngine() const override;
    QVector<Call> calls;

    QVector<Call> callsOf(Call::Kind kind) const;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    class Engine;
    std::unique_ptr<Engine> m_engine;
};

} // namespace ZorbixTest
