#include "canvas/svgview.h"

#include "canvas/canvashost.h"
#include "canvas/piecelayer.h"
#include "canvas/scenemutex.h"
#include "canvas/svgscene.h"
#include "document/svgoverlapcheck.h"
#include "model/svgconfig.h"
#include "platform/screenmetrics.h"
#include "platform/userprompt.h"

#include <QDebug>
#include <QFileInfo>
#include <QMutexLocker>

#include <cmath>
#include <exception>

namespace {

constexpr double kMinimumZoom = 0.001;

double zoomLimit()
{
    return CSVGConfig::value(QStringLiteral("ZoomLimit")).toDouble();
}

} // namespace

CSVGView::CSVGView(CanvasHost *host)
    : QGraphicsView(static_cast<QWidget *>(nullptr))
    , m_host(host)
{
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_MouseTracking);
    setFocus(Qt::NoFocusReason);
    setAttribute(Qt::WA_InputMethodEnabled);
    setTransform(QTransform());

    m_scene = std::make_unique<CSVGScene>(host);
    setScene(m_scene.get());
    m_scene->setDocument(&m_document);
    attachPieceLayer();

    setAlignment(Qt::AlignCenter);
    if (m_host) {
        // The page a new canvas starts with is no edit: an untouched design
        // must not be autosaved and offered for recovery.
        const bool wasModified = m_document.isModified();
        m_document.setCanvasRect(m_host->pageRect());
        m_document.setModified(wasModified);
    }

    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setRenderHint(QPainter::Antialiasing, false);
    setRenderHint(QPainter::TextAntialiasing, false);
    // HighQualityAntialiasing is off by default and ignored by Qt 5.15.
    setRenderHint(QPainter::SmoothPixmapTransform, false);
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    // The pieces are cached by the view's own piece layer, which survives a
    // zoom step and draws progressively; the page is a few fills.
    setCacheMode(QGraphicsView::CacheNone);
    setOptimizationFlag(QGraphicsView::DontAdjustForAntialiasing, true);

    m_templateTimer.setSingleShot(true);
    m_templateTimer.setInterval(1000);
    connect(&m_templateTimer, &QTimer::timeout, this, &CSVGView::updateTemplate);

    restartAutosaveTimer();
}

CSVGView::~CSVGView()
{
    cancelLoad();
    finishAutosave();
    m_templateTimer.stop();
    m_pieceLayer.reset();
    // The scene (and every item in it) goes before the document.
    setScene(nullptr);
    m_scene.reset();
}

// --- Zoom -----------------------------------------------------------------------

double CSVGView::zoomFactor() const
{
    const QRectF unit = transform().mapRect(QRectF(0.0, 0.0, 1.0, 1.0));
    return unit.height() / ScreenMetrics::current().pixelsPerMm();
}

bool CSVGView::clampZoom(double &fx, double &fy) const
{
    if (!std::isfinite(fx) || !std::isfinite(fy))
        return false;
    const double z = zoomFactor();
    if (!(z > 0.0) || !std::isfinite(z))
        return false;
    const double limit = zoomLimit();
    const double smallest = smallestZoom();
    // The bounds keep the ratio fy / fx; a zero fx has none and zooms evenly.
    const double ratio = fx != 0.0 ? fy / fx : 1.0;
    if (fx > 1.0 && fx * z > limit) {
        fx = limit / z;
        fy = fx * ratio;
    } else if (fx * z < smallest) {
        fx = smallest / z;
        fy = fx * ratio;
    }
    return std::isfinite(fx) && std::isfinite(fy);
}

void CSVGView::zoomBy(double fx, double fy, const QPoint &at)
{
    if (!clampZoom(fx, fy)) {
        // A degenerate transform has no point to keep; start from actual size.
        if (!(zoomFactor() > 0.0))
            showActualSize();
        return;
    }
    const QPointF kept = mapToScene(at);
    scale(fx, fy);
    // Centre on the scene point that puts kept back under at, computed in
    // scene units so that no pixel rounding adds up from step to step.
    const QPointF centre(viewport()->width() / 2.0, viewport()->height() / 2.0);
    const QTransform inverse = transform().inverted();
    const QPointF shift = inverse.map(centre - QPointF(at)) - inverse.map(QPointF(0.0, 0.0));
    centerOn(kept + shift);
}

void CSVGView::zoomCentered(double fx, double fy)
{
    if (!clampZoom(fx, fy)) {
        if (!(zoomFactor() > 0.0))
            showActualSize();
        return;
    }
    scale(fx, fy);
    centerOn(m_scene->pageRect().center());
}

void CSVGView::showActualSize()
{
    const double z = zoomFactor();
    if (z > 0.0 && std::isfinite(z)) {
        zoomCentered(1.0 / z, 1.0 / z);
        return;
    }
    const double ppm = ScreenMetrics::current().pixelsPerMm();
    setTransform(QTransform::fromScale(ppm, ppm));
    centerOn(m_scene->pageRect().center());
}

QRectF CSVGView::fitRect() const
{
    QRectF r = m_scene->contentRect();
    if (r.isNull())
        r = m_scene->pageRect();
    if (r.isNull())
        return r;
    const double margin = 0.02 * std::max(r.width(), r.height());
    return r.adjusted(-margin, -margin, margin, margin);
}

double CSVGView::fitFactor(const QRectF &r) const
{
    const QRectF shown = transform().mapRect(r);
    return std::min(std::abs(viewport()->width() / shown.width()),
                    std::abs(viewport()->height() / shown.height()));
}

double CSVGView::smallestZoom() const
{
    // Computed as zoomToFit computes its step, so that Fit is never clamped.
    const QRectF r = fitRect();
    if (r.isNull())
        return kMinimumZoom;
    const double fit = fitFactor(r) * zoomFactor();
    return fit > 0.0 && std::isfinite(fit) ? std::min(kMinimumZoom, fit) : kMinimumZoom;
}

void CSVGView::zoomToFit()
{
    // A design just changed may lie beyond the scene's rectangle still.
    m_scene->applySceneBounds();
    const QRectF r = fitRect();
    if (r.isNull()) {
        showActualSize();
        return;
    }
    const double f = fitFactor(r);
    if (!std::isfinite(f)) {
        showActualSize();
        return;
    }
    zoomCentered(f, f);
    centerOn(r.center());
}

// --- Painting and refresh ----------------------------------------------------------

void CSVGView::repaint()
{
    try {
        if (m_document.isContentChanged())
            m_document.overlapCheck().checkQueued(false);
        const QRectF selection = m_document.selectionRect();
        if (m_host)
            m_host->updateSizeFields(selection.width(), selection.height());
    } catch (const std::exception &e) {
        qDebug() << e.what();
    } catch (...) {
    }
}

void CSVGView::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    m_document.setViewportSize(rect().width(), rect().height());
    repaint();
}

// --- Loading ---------------------------------------------------------------------

bool CSVGView::showLoadedFile(const QString &path, bool holesMarked)
{
    if (!m_document.loadError().isEmpty()) {
        // A refused file is said so, never shown as an empty drawing. A
        // missing one opens as an empty design of that name.
        UserPrompt::current().warning(tr("Warning"),
                                      tr("%1 could not be opened. %2")
                                          .arg(QFileInfo(path).fileName(), m_document.loadError()));
        m_document.setModified(false);
        return false;
    }
    const CSVGElement *root = m_document.getRootElement();
    qInfo().noquote() << "Opened" << path << "with" << (root ? root->childCount() : 0) << "pieces";
    if (m_document.loadEndedEarly()) {
        int pieces = 0;
        for (const CSVGElement *child : root ? root->childElements() : QList<CSVGElement *>())
            pieces += child->isShape() ? 1 : 0;
        UserPrompt::current().warning(
            tr("Warning"),
            tr("%1 ends early: the file is cut short. Only what comes before the break was "
               "read, %2 pieces; anything after it is missing.")
                .arg(QFileInfo(path).fileName())
                .arg(pieces));
    }
    m_document.setFolder(QFileInfo(path).absolutePath() + QLatin1Char('/'));
    zoomToFit();
    if (!holesMarked)
        m_document.updateHoleMarks();
    m_document.overlapCheck().checkQueued(false);
    // Reading builds the tree through the same calls as editing does; what
    // was just read matches the file, so the tab shows no modification mark.
    m_document.setModified(false);
    return true;
}

void CSVGView::loadData(const QByteArray &data)
{
    if (!m_document.appendSvgData(data)) {
        UserPrompt::current().warning(tr("Warning"), m_document.loadError());
        return;
    }
    // Appending below an existing drawing announces nothing; the items (and
    // the fit below) must include the new pieces now, not after the check.
    m_document.emitChanged();
    m_document.updateHoleMarks();
    m_document.overlapCheck().checkQueued(false);
    zoomToFit();
}

void CSVGView::reloadFile()
{
    // Without a file there is nothing to reload, so nothing to ask either.
    if (m_filePath.isEmpty())
        return;
    const bool dropsEdits = hasUnsavedChanges();
    if (dropsEdits) {
        if (!UserPrompt::current().confirm(
                tr("Warning"),
                tr("%1 has changes that are not saved. Reloading the file drops them.")
                    .arg(QFileInfo(m_filePath).fileName()),
                tr("Reload"), UserPrompt::Answer::Cancel))
            return;
        // A running online nesting of this design is asked about as well.
        if (m_host && !m_host->confirmCloseView(this))
            return;
    }
    // Read into a new design before anything is dropped: a file that is
    // gone, cannot be read or is refused by the loader leaves the pieces,
    // their unsaved edits and the autosave as they are.
    QByteArray utf8;
    QString why;
    const bool read
        = CSVGDocument::readFile(m_filePath, utf8, why) == CSVGDocument::FileRead::Read;
    if (!read || !m_document.reloadReadFile(m_filePath, utf8)) {
        UserPrompt::current().warning(
            tr("Warning"),
            tr("%1 could not be reloaded. %2\nThe design in this tab stays as it was.")
                .arg(QFileInfo(m_filePath).fileName(), read ? m_document.loadError() : why));
        return;
    }
    if (showLoadedFile(m_filePath) && dropsEdits)
        discardAutosave();
    if (m_host)
        m_host->updateTabTitle(this);
}

void CSVGView::setCanvasRect(const QRectF &rect)
{
    m_document.setCanvasRect(rect);
    // Whether a piece lies on the page shows in how it is drawn.
    m_pieceLayer->invalidateAll();
    viewport()->update();
}

bool CSVGView::checkSelection(bool warn)
{
    if (!m_document.getSelection().isEmpty())
        return true;
    if (warn)
        UserPrompt::current().warning(tr("Warning"), tr("No selected pieces!"));
    return false;
}
