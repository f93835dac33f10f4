#include "dialogs/traceroad.h"

#include "common/tracing/opencvtrace.h"
#include "common/tracing/picturereader.h"
#include "common/tracing/tracesetting.h"

#include <QImageReader>

#include <new>

namespace {

// The file scaled into the box while it is decoded: a large picture is never
// held whole for its preview.
QImage previewOf(const QString &path, const QSize &box)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (size.isValid() && box.isValid() && !box.isEmpty())
        reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    return reader.read();
}

QImage previewOf(const QImage &image, const QSize &box)
{
    if (!box.isValid() || box.isEmpty())
        return image;
    return image.scaled(box, Qt::KeepAspectRatio, Qt::FastTransformation);
}

} // namespace

StraightenedPicture straightenPicture(const QString &imagePath, const QPolygon &quad,
                                      qint64 widthPx, qint64 heightPx, const QString &folder,
                                      const QSize &previewBox)
{
    StraightenedPicture result;
    try {
        Corvane::OpenCVTrace perspective;
        perspective.setOutputFolder(folder);
        result.path = perspective.doPerspective(imagePath, quad, double(widthPx), double(heightPx));
        if (result.path.isEmpty())
            return result;
        result.preview = previewOf(result.path, previewBox);
        result.step = TraceStep::Done;
    } catch (const std::bad_alloc &) {
        result.step = TraceStep::OutOfMemory;
    }
    return result;
}

TracedPicture tracePicture(const QString &path, Corvane::ImageTrace &tracer, bool reverse,
                           const QSize &previewBox, const std::optional<SentPicture> &sent)
{
    TracedPicture result;
    try {
        Corvane::TraceSetting setting;
        setting.setAlphaMax(0.5);
        setting.setOptiCurve(true);
        setting.setCurveTolerance(0.01);

        // Saved in the format the file holds, which after background removal
        // may differ from its suffix and carry transparency.
        QByteArray format;
        QImage image = Corvane::readPicture(path, &format);
        if (image.isNull())
            return result;
        // The mirrored picture written below carries the resolution on.
        if (sent && image.size() == sent->size) {
            image.setDotsPerMeterX(sent->dotsPerMeterX);
            image.setDotsPerMeterY(sent->dotsPerMeterY);
        }
        result.preview = previewOf(image, previewBox);
        const QPointF scale(1000.0 / image.dotsPerMeterX(), 1000.0 / image.dotsPerMeterY());
        image = std::move(image).mirrored(false, true);
        // A picture left unmirrored would be traced upside down.
        if (image.isNull())
            throw std::bad_alloc();
        if (!image.save(path, format.isEmpty() ? nullptr : format.constData())) {
            result.step = TraceStep::Unwritable;
            return result;
        }
        image = QImage();

        result.polygons = tracer.trace(path, setting, scale, reverse);
        if (!result.polygons.isEmpty())
            result.step = TraceStep::Done;
        else if (tracer.outcome() == Corvane::ImageTrace::Outcome::OutOfMemory)
            result.step = TraceStep::OutOfMemory;
        else if (tracer.outcome() == Corvane::ImageTrace::Outcome::Unreadable)
            result.step = TraceStep::Unreadable;
        else
            result.step = TraceStep::NothingFound;
    } catch (const std::bad_alloc &) {
        result.polygons.clear();
        result.step = TraceStep::OutOfMemory;
    }
    return result;
}
