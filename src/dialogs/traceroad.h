#pragma once

#include "common/tracing/imagetrace.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QImage>
#include <QPolygon>
#include <QSize>
#include <QString>
#include <QtConcurrent>

#include <optional>
#include <utility>

// The heavy steps of turning a photo into outlines. They run off the GUI
// thread, touch no widget, and report running out of memory instead of
// throwing.

// How a step ended.
enum class TraceStep { Done, NothingFound, Unreadable, Unwritable, OutOfMemory };

// A photo read for tracing: decoded once, upright, with the marked sheet
// found in it.
struct LoadedPicture
{
    TraceStep step = TraceStep::Unreadable;
    QImage picture;
    // Whether the picture has transparent parts: its background is marked
    // already.
    bool transparent = false;
    // The picture's size in pixels, also when it could not be held.
    QSize size;
    QPolygon mark;
    double markWidthCm = 0;
    double markHeightCm = 0;
};

LoadedPicture loadPicture(const QString &path);

struct StraightenedPicture
{
    TraceStep step = TraceStep::Unreadable;
    // The straightened picture file; empty unless Done.
    QString path;
    // The picture scaled into the preview box, keeping its aspect ratio.
    QImage preview;
};

// The quad of the picture warped to widthPx x heightPx, written into folder
// as a JPEG, the kind of file the image server is sent, or as a PNG when the
// picture has an alpha channel.
StraightenedPicture straightenPicture(const QImage &picture, const QPolygon &quad, qint64 widthPx,
                                      qint64 heightPx, const QString &folder,
                                      const QSize &previewBox);

struct TracedPicture
{
    TraceStep step = TraceStep::Unreadable;
    QList<Corvane::Polygon> polygons;
    QImage preview;
};

// A picture as it went to the image server. Servers drop the resolution and
// may answer at another pixel size: the answer covers the same area, so it is
// traced at the physical size that was sent.
struct SentPicture
{
    QSize size;
    int dotsPerMeterX = 0;
    int dotsPerMeterY = 0;
};

// Mirrors the picture file top to bottom in place (the tracer counts rows
// upwards) and traces it at the picture's own resolution, or over the
// physical size that was sent.
TracedPicture tracePicture(const QString &path, Corvane::ImageTrace &tracer, bool reverse,
                           const QSize &previewBox,
                           const std::optional<SentPicture> &sent = std::nullopt);

// Runs work on the global thread pool and returns its result; meanwhile the
// caller's windows keep answering events. work must not throw.
template<typename Work> auto runOffGuiThread(Work work) -> decltype(work())
{
    using Result = decltype(work());
    QFutureWatcher<Result> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcher<Result>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run(std::move(work)));
    // The finished signal comes through this thread's event queue, so it
    // cannot slip by between the test and the loop.
    if (!watcher.isFinished())
        loop.exec();
    return watcher.result();
}
