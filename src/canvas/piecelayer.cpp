#include "canvas/piecelayer.h"

#include "canvas/svggraphicsitem.h"
#include "document/svgdocument.h"
#include "model/outlinewidthpass.h"
#include "model/svgelementshape.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Room around an area for what a piece draws outside its outline: the
// stroke, the open-end and handle marks, and, where labels are shown, its
// label (as the pieces themselves reckon when they pass over their parts).
constexpr double kMarginPixels = 16.0;
constexpr double kLabelMarginPixels = 400.0;

// Complete pictures kept for the zooms they were drawn at.
constexpr std::size_t kRememberedPictures = 3;

bool sameLinearPart(const QTransform &a, const QTransform &b)
{
    return a.m11() == b.m11() && a.m12() == b.m12() && a.m21() == b.m21() && a.m22() == b.m22()
        && a.type() <= QTransform::TxScale && b.type() <= QTransform::TxScale;
}

// Whether b is a moved by whole pixels; shift receives the move.
bool isPixelShift(const QTransform &a, const QTransform &b, QPoint &shift)
{
    if (!sameLinearPart(a, b))
        return false;
    const double dx = b.dx() - a.dx();
    const double dy = b.dy() - a.dy();
    const double rx = std::round(dx);
    const double ry = std::round(dy);
    // A move beyond any screen is no scroll: everything is drawn again.
    constexpr double kFarthest = 1e6;
    if (!(std::abs(rx) < kFarthest && std::abs(ry) < kFarthest))
        return false;
    if (std::abs(dx - rx) > 0.01 || std::abs(dy - ry) > 0.01)
        return false;
    shift = QPoint(int(rx), int(ry));
    return true;
}

// Whether b shows the scene as a did, moved by whole pixels (shift): the
// same zoom up to the rounding that zooming in and back out leaves.
bool isSameZoomShifted(const QTransform &a, const QTransform &b, QPoint &shift)
{
    const auto close = [](double x, double y) {
        return std::abs(x - y) <= 1e-9 * std::max(std::abs(x), std::abs(y));
    };
    if (a.type() > QTransform::TxScale || b.type() > QTransform::TxScale || !close(a.m11(), b.m11())
        || !close(a.m22(), b.m22()))
        return false;
    QTransform scaledLikeB = a;
    scaledLikeB.setMatrix(b.m11(), 0.0, 0.0, 0.0, b.m22(), 0.0, a.dx(), a.dy(), 1.0);
    return isPixelShift(scaledLikeB, b, shift);
}

// Whether the region covers at least three quarters of the rectangle.
bool coversMostOf(const QRegion &region, const QRect &rect)
{
    qint64 covered = 0;
    for (const QRect &part : region & QRegion(rect))
        covered += qint64(part.width()) * part.height();
    return covered * 4 >= qint64(rect.width()) * rect.height() * 3;
}

} // namespace

struct CSVGPieceLayer::Job
{
    QTransform transform;
    QRect area;
    QImage image;
    std::vector<CSVGPieceEntry> pieces;
    std::size_t next = 0;
};

CSVGPieceLayer::CSVGPieceLayer(CSVGScene *scene)
    : m_scene(scene)
{
}

CSVGPieceLayer::~CSVGPieceLayer() = default;

void CSVGPieceLayer::invalidate(const QRectF &sceneRect)
{
    if (sceneRect.isEmpty())
        return;
    forgetRemembered();
    constexpr int kKeptAreas = 16;
    if (m_marked.size() >= kKeptAreas) {
        QRectF joined = sceneRect;
        for (const QRectF &area : qAsConst(m_marked))
            joined |= area;
        m_marked = { joined };
    } else {
        m_marked.append(sceneRect);
    }
}

void CSVGPieceLayer::invalidateAll()
{
    forgetRemembered();
    m_marked.clear();
    m_dirty = QRegion(viewportRect());
}

bool CSVGPieceLayer::isDrawingPending() const
{
    return m_job || !m_dirty.isEmpty() || !m_marked.isEmpty() || !m_started;
}

void CSVGPieceLayer::release()
{
    m_job.reset();
    m_jobRestarted = false;
    m_shown = QImage();
    m_shownValid = false;
    m_shownExact = false;
    forgetRemembered();
    m_dirty = QRegion();
    m_marked.clear();
    m_unshown = QRect();
    m_started = false;
    if (!m_floatActive) {
        m_float = QImage();
        m_floatLingers = false;
    }
}

QImage CSVGPieceLayer::blankImage() const
{
    // Viewport pixels to whoever paints on it or draws it; as many device
    // pixels as the screen has.
    const QSize pixels(int(std::ceil(m_size.width() * m_pixelRatio)),
                       int(std::ceil(m_size.height() * m_pixelRatio)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(m_pixelRatio);
    image.fill(Qt::transparent);
    return image;
}

QRectF CSVGPieceLayer::sceneAreaOf(const QRect &deviceArea) const
{
    const CSVGDocument *document = m_scene->document();
    const double margin
        = document && !document->isShowComment() ? kMarginPixels : kLabelMarginPixels;
    const QRectF grown = QRectF(deviceArea).adjusted(-margin, -margin, margin, margin);
    return m_transform.inverted().mapRect(grown);
}

// --- Painting --------------------------------------------------------------------

void CSVGPieceLayer::paint(QPainter &painter, const QTransform &sceneToDevice, const QSize &size,
                           bool smooth)
{
    const QPaintDevice *device = painter.device();
    const qreal ratio = device ? device->devicePixelRatioF() : 1.0;
    reconcile(sceneToDevice, size, smooth, ratio > 0.0 ? ratio : 1.0);
    takeInvalidations();
    if (!m_job && !m_dirty.isEmpty())
        startPartialJob();
    if (m_job)
        runSlice();
    show(painter, sceneToDevice);
    m_unshown = QRect();
    if (isDrawingPending())
        emit drawingContinues();
}

bool CSVGPieceLayer::continueDrawing(const QTransform &sceneToDevice, const QSize &size)
{
    if (!m_started || sceneToDevice != m_transform || size != m_size)
        return false;
    takeInvalidations();
    if (!m_job && !m_dirty.isEmpty())
        startPartialJob();
    if (!m_job)
        return false;
    runSlice();
    return true;
}

void CSVGPieceLayer::reconcile(const QTransform &transform, const QSize &size, bool smooth,
                               qreal pixelRatio)
{
    if (pixelRatio != m_pixelRatio) {
        // Another screen: every picture is drawn again at its resolution.
        release();
        m_pixelRatio = pixelRatio;
    }
    if (!m_started || size != m_size || smooth != m_smooth) {
        startFullJob(transform, size, smooth);
        return;
    }
    if (transform == m_transform)
        return;
    QPoint shift;
    if (isPixelShift(m_transform, transform, shift)) {
        m_transform = transform;
        scrollBy(shift);
        return;
    }
    startFullJob(transform, size, smooth);
}

bool CSVGPieceLayer::isComplete() const
{
    return m_started && m_shownValid && m_shownExact && !m_job && m_dirty.isEmpty()
        && m_marked.isEmpty() && m_shownTransform == m_transform;
}

void CSVGPieceLayer::rememberShown()
{
    for (const Remembered &picture : m_remembered) {
        if (picture.transform == m_shownTransform)
            return;
    }
    if (m_remembered.size() >= kRememberedPictures)
        m_remembered.erase(m_remembered.begin());
    m_remembered.push_back({ m_shown, m_shownTransform });
}

bool CSVGPieceLayer::recall(const QTransform &transform)
{
    for (auto it = m_remembered.begin(); it != m_remembered.end(); ++it) {
        QPoint shift;
        if (!isSameZoomShifted(it->transform, transform, shift))
            continue;
        const QRect view = viewportRect();
        m_shown = blankImage();
        {
            QPainter painter(&m_shown);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(shift, it->image);
        }
        m_shownTransform = transform;
        m_shownValid = true;
        m_shownExact = true;
        m_remembered.erase(it);
        // What the view shows beyond the remembered picture is drawn.
        m_dirty = QRegion(view) - QRegion(view.translated(shift));
        return true;
    }
    return false;
}

void CSVGPieceLayer::forgetRemembered()
{
    m_remembered.clear();
}

void CSVGPieceLayer::startFullJob(const QTransform &transform, const QSize &size, bool smooth)
{
    // The last complete picture stays shown, scaled, until the new one is
    // complete. Dragged pieces float on, scaled as well, over the new
    // picture of the others, which is complete while the button is still
    // held; pieces that landed are drawn in place by the new picture.
    //
    // A complete picture is remembered for its zoom: zooming back, or
    // scrolling there, shows it again at once, as long as no piece changed.
    const bool sameView = m_started && size == m_size && smooth == m_smooth;
    if (sameView && isComplete())
        rememberShown();
    else if (!sameView)
        forgetRemembered();
    m_started = true;
    m_size = size;
    m_smooth = smooth;
    m_transform = transform;
    m_dirty = QRegion();
    m_marked.clear();
    m_job.reset();
    if (sameView && recall(transform))
        return;
    if (m_shownValid && m_shownTransform != transform) {
        // Scaled once to the new view, not on every paint until the new
        // picture is complete.
        QImage scaled = blankImage();
        QPainter painter(&scaled);
        painter.setTransform(m_shownTransform.inverted() * transform);
        painter.drawImage(QPointF(0.0, 0.0), m_shown);
        painter.end();
        m_shown = std::move(scaled);
        m_shownTransform = transform;
        m_shownExact = false;
    }
    m_job = std::make_unique<Job>();
    m_job->transform = transform;
    m_job->area = viewportRect();
    m_job->image = blankImage();
    m_job->pieces = m_scene->piecesIn(sceneAreaOf(m_job->area), CSVGScene::Floating::Exclude);
}

void CSVGPieceLayer::startPartialJob()
{
    if (!m_shownValid || m_shownTransform != m_transform) {
        startFullJob(m_transform, m_size, m_smooth);
        return;
    }
    // One area at a time: the box of two strips along two edges of the view
    // (a scroll by a pixel each way) is the whole view.
    QRect area = m_dirty.boundingRect();
    qint64 covered = 0;
    for (const QRect &part : m_dirty)
        covered += qint64(part.width()) * part.height();
    if (covered * 2 < qint64(area.width()) * area.height())
        area = *m_dirty.begin();
    m_dirty -= QRegion(area);
    area &= viewportRect();
    if (area.isEmpty())
        return;
    m_job = std::make_unique<Job>();
    m_job->transform = m_transform;
    m_job->area = area;
    m_job->image = m_shown;
    {
        QPainter clear(&m_job->image);
        clear.setCompositionMode(QPainter::CompositionMode_Source);
        clear.fillRect(area, Qt::transparent);
    }
    m_job->pieces = m_scene->piecesIn(sceneAreaOf(area), CSVGScene::Floating::Exclude);
}

void CSVGPieceLayer::takeInvalidations()
{
    const QVector<QRectF> marked = std::exchange(m_marked, {});
    const QRect view = viewportRect();
    for (const QRectF &area : marked) {
        // A pixel more on each side: antialiased edges reach into it. Cut to
        // the viewport before it becomes whole pixels: a huge piece's box lies
        // far beyond what an int holds, and a box without a place (NaN)
        // could be anywhere, so all is drawn again.
        const QRectF device = m_transform.mapRect(area).adjusted(-1.0, -1.0, 1.0, 1.0);
        const bool placed = std::isfinite(device.left()) && std::isfinite(device.top())
            && std::isfinite(device.right()) && std::isfinite(device.bottom());
        const QRect shown = placed ? device.intersected(QRectF(view)).toAlignedRect() & view : view;
        if (!shown.isEmpty())
            m_dirty += shown;
    }
    // A picture mostly still to draw whose area changed nearly all over
    // again starts over: going on would draw most of its pieces twice (the
    // end of the overlap check after a paste changes what the paste began
    // to draw). Once per complete picture, so that a stream of changes
    // still shows one now and then.
    if (m_job && !marked.isEmpty() && !m_jobRestarted && m_job->next * 2 < m_job->pieces.size()
        && coversMostOf(m_dirty, m_job->area)) {
        m_dirty += m_job->area;
        m_job.reset();
        m_jobRestarted = true;
    }
}

void CSVGPieceLayer::scrollBy(const QPoint &shift)
{
    const QRect view = viewportRect();
    const auto moved = [&](const QImage &image) {
        QImage result = blankImage();
        QPainter painter(&result);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(shift, image);
        return result;
    };
    // What the scroll uncovers has not been drawn.
    const QRegion uncovered = QRegion(view) - QRegion(view.translated(shift));
    m_dirty.translate(shift);
    m_dirty += uncovered;
    m_dirty &= QRegion(view);
    // A picture drawn at the view before the scroll moves with it; one of
    // an older zoom stays as it is, shown scaled.
    QPoint shownShift;
    if (m_shownValid && isPixelShift(m_shownTransform, m_transform, shownShift)) {
        m_shown = moved(m_shown);
        m_shownTransform = m_transform;
    }
    if (m_job) {
        // The pieces drawn so far move with the view; the strip the job
        // does not cover is drawn after it.
        m_job->image = moved(m_job->image);
        m_job->transform = m_transform;
        m_job->area.translate(shift);
    }
}

void CSVGPieceLayer::runSlice()
{
    QElapsedTimer clock;
    clock.start();
    {
        QPainter painter(&m_job->image);
        painter.setClipRect(m_job->area);
        painter.setTransform(m_job->transform);
        painter.setRenderHint(QPainter::Antialiasing, m_smooth);
        painter.setRenderHint(QPainter::TextAntialiasing, m_smooth);
        const CSVGOutlineWidthPass widthPass;
        const std::size_t count = m_job->pieces.size();
        while (m_job->next < count) {
            m_scene->drawPiece(&painter, m_job->pieces[m_job->next]);
            ++m_job->next;
            if (clock.elapsed() >= m_sliceMilliseconds)
                break;
        }
    }
    // Without a complete picture the one under way is shown.
    if (!m_shownValid)
        m_unshown |= m_job->area;
    if (m_job->next >= m_job->pieces.size())
        finishJob();
}

void CSVGPieceLayer::finishJob()
{
    m_unshown |= m_job->area;
    m_jobRestarted = false;
    m_shown = std::move(m_job->image);
    m_shownTransform = m_job->transform;
    m_shownValid = true;
    m_shownExact = true;
    m_job.reset();
    if (m_floatLingers && m_dirty.isEmpty() && m_marked.isEmpty()) {
        m_floatLingers = false;
        m_float = QImage();
        m_unshown = viewportRect();
    }
}

void CSVGPieceLayer::show(QPainter &painter, const QTransform &transform) const
{
    painter.save();
    painter.resetTransform();
    if (m_shownValid) {
        if (m_shownTransform != transform)
            painter.setTransform(m_shownTransform.inverted() * transform);
        painter.drawImage(QPointF(0.0, 0.0), m_shown);
    } else if (m_job) {
        painter.drawImage(QPointF(0.0, 0.0), m_job->image);
    }
    if ((m_floatActive || m_floatLingers) && !m_float.isNull()) {
        // Back to the scene, moved on as far as the drag went since the
        // picture was drawn, and into the view as it is now.
        const QTransform placed = m_floatTransform.inverted()
            * QTransform::fromTranslate(m_floatShift.x(), m_floatShift.y()) * transform;
        painter.setTransform(placed);
        painter.drawImage(QPointF(0.0, 0.0), m_float);
    }
    painter.restore();
}

// --- Dragged selection ----------------------------------------------------------

void CSVGPieceLayer::beginFloat(const QPointF &shift)
{
    const QVector<CSVGGraphicsItem *> floating = m_scene->selectedItems();
    if (floating.isEmpty() || !m_started)
        return;
    m_scene->setFloatingItems(floating);
    m_floatItems.clear();
    for (CSVGGraphicsItem *item : floating)
        m_floatItems.append(item);
    m_floatActive = true;
    m_floatLingers = false;
    m_floatTransform = m_transform;
    m_floatShift = shift;
    if (floating.size() == m_scene->itemCount() && m_shownValid
        && m_shownTransform == m_transform) {
        // Everything floats: the picture as it was before the drag moves.
        m_float = std::exchange(m_shown, blankImage());
        m_shownExact = false;
        m_job.reset();
        m_dirty = QRegion();
        m_marked.clear();
        return;
    }
    // The selected pieces where their elements stand; the others are drawn
    // again where the selection was, without them.
    for (const CSVGGraphicsItem *item : floating)
        invalidate(item->boundingRect());
    m_float = blankImage();
    QPainter painter(&m_float);
    painter.setTransform(m_transform);
    painter.setRenderHint(QPainter::Antialiasing, m_smooth);
    painter.setRenderHint(QPainter::TextAntialiasing, m_smooth);
    const std::vector<CSVGPieceEntry> pieces
        = m_scene->piecesIn(sceneAreaOf(viewportRect()), CSVGScene::Floating::Only);
    const CSVGOutlineWidthPass widthPass;
    for (const CSVGPieceEntry &piece : pieces)
        m_scene->drawPiece(&painter, piece);
    if (m_job) {
        // The picture under way goes on without the floating pieces; those
        // it drew already stand where the drag began, an area their items
        // marked when they moved, drawn again once the picture is complete.
        auto &remaining = m_job->pieces;
        const auto floats = [this](const CSVGPieceEntry &entry) {
            return !entry.item || m_scene->isFloating(entry.item.data());
        };
        remaining.erase(std::remove_if(remaining.begin() + std::ptrdiff_t(m_job->next),
                                       remaining.end(), floats),
                        remaining.end());
    }
}

void CSVGPieceLayer::moveFloat(const QPointF &shift)
{
    if (m_floatActive)
        m_floatShift = shift;
}

void CSVGPieceLayer::endFloat()
{
    if (!m_floatActive)
        return;
    m_scene->setFloatingItems({});
    m_floatActive = false;
    m_floatLingers = true;
    // The landed pieces are drawn where they are now.
    for (const QPointer<CSVGGraphicsItem> &item : qAsConst(m_floatItems)) {
        if (item)
            invalidate(item->boundingRect());
    }
    m_floatItems.clear();
}
