#include "dialogs/traceroad.h"

#include "common/tracing/opencvtrace.h"
#include "common/tracing/tracesetting.h"
#include "platform/picturereader.h"

#include <QImageReader>

#include <cmath>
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

LoadedPicture loadPicture(const QString &path)
{
    LoadedPicture result;
    result.size = Pictures::readHeader(path).size;
    try {
        Pictures::Failure failure = Pictures::Failure::None;
        const QImage read = Pictures::read(path, nullptr, &failure);
        if (read.isNull()) {
            result.step = failure == Pictures::Failure::OutOfMemory ? TraceStep::OutOfMemory
                                                                    : TraceStep::Unreadable;
            return result;
        }
        result.size = read.size();
        // Kept as it is, transparency and all: the tracer takes transparent
        // parts for background, whatever the colour of the rest.
        result.picture = read;
        result.transparent = Pictures::hasTransparency(read);
        Corvane::OpenCVTrace mark;
        result.mark = mark.getPerspectiveRectFromMark(result.picture, result.markWidthCm,
                                                      result.markHeightCm);
        if (mark.failure() == Corvane::OpenCVTrace::Failure::OutOfMemory)
            throw std::bad_alloc();
        result.step = TraceStep::Done;
    } catch (const std::bad_alloc &) {
        result.picture = QImage();
        result.step = TraceStep::OutOfMemory;
    }
    return result;
}

StraightenedPicture straightenPicture(const QImage &picture, const QPolygon &quad, qint64 widthPx,
                                      qint64 heightPx, const QString &folder,
                                      const QSize &previewBox)
{
    StraightenedPicture result;
    try {
        Corvane::OpenCVTrace perspective;
        perspective.setOutputFolder(folder);
        // JPEG has no transparency: a picture with an alpha channel keeps it as PNG.
        const QString kind
            = picture.hasAlphaChannel() ? QStringLiteral("png") : QStringLiteral("jpg");
        result.path
            = perspective.doPerspective(picture, kind, quad, double(widthPx), double(heightPx));
        switch (perspective.failure()) {
        case Corvane::OpenCVTrace::Failure::None:
            break;
        case Corvane::OpenCVTrace::Failure::OutOfMemory:
            result.step = TraceStep::OutOfMemory;
            return result;
        case Corvane::OpenCVTrace::Failure::Unwritable:
            result.step = TraceStep::Unwritable;
            return result;
        default:
            return result;
        }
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
        Pictures::Failure failure = Pictures::Failure::None;
        QImage image = Pictures::read(path, &format, &failure);
        if (image.isNull()) {
            if (failure == Pictures::Failure::OutOfMemory)
                result.step = TraceStep::OutOfMemory;
            return result;
        }
        QPointF scale(1000.0 / image.dotsPerMeterX(), 1000.0 / image.dotsPerMeterY());
        if (sent && !sent->size.isEmpty()) {
            const QSizeF sentMm
                = Pictures::millimetres(sent->size, sent->dotsPerMeterX, sent->dotsPerMeterY);
            scale = QPointF(sentMm.width() / image.width(), sentMm.height() / image.height());
            // The mirrored picture written below carries the resolution on.
            image.setDotsPerMeterX(int(std::lround(1000.0 / scale.x())));
            image.setDotsPerMeterY(int(std::lround(1000.0 / scale.y())));
        }
        result.preview = previewOf(image, previewBox);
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
