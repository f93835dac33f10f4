/*
 * Records paint calls instead of drawing them. A QPainter opened on the recorder gets its Engine,
 * whose draw functions each append one Call to the recorder's list. The painter's state is copied
 * into that Call at the same moment, so later changes to the painter do not affect it.
 */
#include "support/paintrecorder.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTextItem>

namespace ZorbixTest {

class PaintRecorder::Engine : public QPaintEngine
{
public:
    // Claiming all features keeps QPainter from emulating transforms, brushes or clips itself, so
    // primitives arrive in logical coordinates.
    explicit Engine(PaintRecorder *device)
        : QPaintEngine(QPaintEngine::AllFeatures)
        , m_device(device)
    {
    }

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    // Nothing is tracked here, because record() asks the painter for its state at each call.
    void updateState(const QPaintEngineState &) override { }
    Type type() const override { return QPaintEngine::User; }

    void drawPixmap(const QRectF &target, const QPixmap &pixmap, const QRectF &source) override
    {
        Call &call = record(Call::Image);
        call.rects = { target, source };
        call.imageSize = pixmap.size();
    }
    void drawImage(const QRectF &target, const QImage &image, const QRectF &source,
                   Qt::ImageConversionFlags) override
    {
        Call &call = record(Call::Image);
        call.rects = { target, source };
        call.imageSize = image.size();
    }
    void drawTextItem(const QPointF &p, const QTextItem &textItem) override
    {
        Call &call = record(Call::Text);
        call.position = p;
        call.text = textItem.text();
    }
    void drawLines(const QLineF *lines, int count) override
    {
        Call &call = record(Call::Lines);
        for (int i = 0; i < count; ++i)
            call.lines.append(lines[i]);
    }
    void drawLines(const QLine *lines, int count) override
    {
        Call &call = record(Call::Lines);
        for (int i = 0; i < count; ++i)
            call.lines.append(QLineF(lines[i]));
    }
    void drawRects(const QRectF *rects, int count) override
    {
        Call &call = record(Call::Rects);
        for (int i = 0; i < count; ++i)
            call.rects.append(rects[i]);
    }
    void drawRects(const QRect *rects, int count) override
    {
        Call &call = record(Call::Rects);
        for (int i = 0; i < count; ++i)
            call.rects.append(QRectF(rects[i]));
    }
    void drawPath(const QPainterPath &path) override { record(Call::Path).path = path; }
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode) override
    {
        QPainterPath path;
        if (count > 0)
            path.moveTo(points[0]);
        for (int i = 1; i < count; ++i)
            path.lineTo(points[i]);
        record(Call::Path).path = path;
    }
    // Ellipses and points leave just a trace of kind Other with the painter's state, without their
    // geometry.
    void drawEllipse(const QRectF &) override { record(Call::Other); }
    void drawPoints(const QPointF *, int) override { record(Call::Other); }

private:
    // Appends a call holding the painter's present state and returns it for the caller to fill in.
    // The reference points into the vector, so it must not be used after the next call is
    // recorded.
    Call &record(Call::Kind kind)
    {
        Call call;
        call.kind = kind;
        if (QPainter *p = painter()) {
            call.transform = p->transform();
            call.pen = p->pen();
            call.clipped = p->hasClipping();
            if (call.clipped)
                call.clip = p->clipPath();
        }
        m_device->calls.append(call);
        return m_device->calls.last();
    }

    PaintRecorder *m_device;
};

PaintRecorder::PaintRecorder()
    : m_engine(std::make_unique<Engine>(this))
{
}

// Defined here, where Engine is a complete type, as the unique_ptr needs for deleting it.
PaintRecorder::~PaintRecorder() = default;

QPaintEngine *PaintRecorder::paintEngine() const
{
    return m_engine.get();
}

QVector<PaintRecorder::Call> PaintRecorder::callsOf(Call::Kind kind) const
{
    QVector<Call> out;
    for (const Call &call : calls) {
        if (call.kind == kind)
            out.append(call);
    }
    return out;
}

// The values agree with each other: 2000 pixels at 96 dpi are 2000 / 96 * 25.4 = 529 mm, rounded
// down.
int PaintRecorder::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
    case PdmHeight:
        return 2000;
    case PdmWidthMM:
    case PdmHeightMM:
        return 529;
    case PdmNumColors:
        return INT_MAX;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return 96;
    case PdmDevicePixelRatio:
        return 1;
    // Qt divides this value by the same scale, so the ratio comes out as 1, matching
    // PdmDevicePixelRatio.
    case PdmDevicePixelRatioScaled:
        return int(devicePixelRatioFScale());
    }
    return 0;
}

} // namespace ZorbixTest
