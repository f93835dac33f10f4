// Pictures and texts on a canvas: inserting a picture file, placing the text
// dialog's text, and tracing a photo into cuttable outlines through the
// perspective and tracing dialog.
#include "canvas/canvashost.h"
#include "canvas/dialoglauncher.h"
#include "canvas/embeddedpicture.h"
#include "canvas/svgview.h"
#include "editing/insertimage.h"
#include "editing/textplacement.h"
#include "geometry/douglaspeucker.h"
#include "platform/cancellation.h"
#include "platform/picturereader.h"
#include "platform/userprompt.h"

#include <QFile>
#include <QThread>
#include <QFutureWatcher>
#include <QTextCharFormat>
#include <QtConcurrent>

#include <algorithm>

namespace {

constexpr int kVectorEngineMode = 1;
constexpr double kSimplifyTolerance = 1e-6;

// A hole of the vector engine: flattened and simplified, straight edges only.
QPainterPath simplifiedOutline(const QPainterPath &path)
{
    const QPolygonF polygon
        = DouglasPeuckerSimplify().simplify(path.toFillPolygon(), kSimplifyTolerance);
    QPainterPath result;
    result.addPolygon(polygon);
    return result;
}

// What the operator is told of a picture refused.
QString refusalText(EmbeddedPicture::Refusal refusal, const QString &file)
{
    // A dropped picture comes without a file.
    const QString picture = file.isEmpty() ? CSVGView::tr("The dropped picture") : file;
    switch (refusal) {
    case EmbeddedPicture::Refusal::OutOfMemory:
        return CSVGView::tr("There is not enough memory to insert %1.").arg(picture);
    case EmbeddedPicture::Refusal::Damaged:
        return CSVGView::tr(
                   "%1 cannot be inserted: the picture is damaged, its pixels cannot be read.")
            .arg(picture);
    default:
        return CSVGView::tr("%1 cannot be inserted: it is not a PNG, JPEG, GIF or BMP picture.")
            .arg(picture);
    }
}

} // namespace

void CSVGView::insertImageFile(const QString &path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    // Only what the canvas draws goes in, and only its header is read here:
    // the file is read, decoded and its text built off the GUI thread.
    const bool picture = pictureMillimetres(&file).isValid();
    file.close();
    if (!picture) {
        placePicture(EmbeddedPicture(), PicturePlace::TopLeftAt, QPointF(0, 0), path);
        return;
    }
    placePictureWhenReady(QtConcurrent::run([path] { return embedPictureFile(path); }),
                          PicturePlace::TopLeftAt, QPointF(0, 0), path);
}

void CSVGView::placePictureWhenReady(const QFuture<EmbeddedPicture> &future, PicturePlace place,
                                     const QPointF &point, const QString &file)
{
    auto preparing = std::make_unique<QFutureWatcher<EmbeddedPicture>>();
    QFutureWatcher<EmbeddedPicture> *const picture = preparing.get();
    placeWhenReady(std::move(preparing), [this, picture, place, point, file] {
        placePicture(picture->result(), place, point, file);
    });
    picture->setFuture(future);
}

void CSVGView::placeTextWhenReady(const QString &text, const QTextCharFormat &format,
                                  const QPointF &point)
{
    using Outlines = std::shared_ptr<CSVGDocument>;
    auto preparing = std::make_unique<QFutureWatcher<Outlines>>();
    QFutureWatcher<Outlines> *const outlines = preparing.get();
    const auto cancelled = std::make_shared<std::atomic<bool>>(false);
    placeWhenReady(
        std::move(preparing),
        [this, outlines, text, format, point] {
            const Outlines made = outlines->result();
            if (!made)
                return;
            TextPlacement::placeOutlines(m_document, text, format, point.x(), point.y(), *made);
            m_document.setContentChanged(true, true);
            if (m_host)
                m_host->updateActions();
        },
        true, cancelled);
    // Laying out and uniting the letters of a long text takes seconds: it is
    // done in a design of its own, built there, and only moved in here.
    QThread *const owner = thread();
    const int firstId = m_document.nextId();
    outlines->setFuture(QtConcurrent::run([text, format, point, firstId, owner, cancelled] {
        const Cancellation::Scope scope(*cancelled);
        return Outlines(
            TextPlacement::outlinesOf(text, format, point.x(), point.y(), firstId, owner));
    }));
}

void CSVGView::placeWhenReady(std::unique_ptr<QFutureWatcherBase> preparing,
                              std::function<void()> place, bool closes,
                              std::shared_ptr<std::atomic<bool>> cancelled)
{
    connect(preparing.get(), &QFutureWatcherBase::finished, this, &CSVGView::placeReadyWork);
    // Busy until the last thing asked for is in: the canvas shows nothing
    // of it before.
    if (m_pendingWork.empty())
        viewport()->setCursor(Qt::BusyCursor);
    m_pendingWork.push_back(
        { std::move(preparing), std::move(place), closes, CancelOnDrop(std::move(cancelled)) });
    if (closes) {
        // A command given meanwhile would act on the design as it is, before
        // what was asked first is in: the commands wait instead.
        setEnabled(false);
        if (m_host)
            m_host->updateActions();
    }
}

bool CSVGView::isPreparing() const
{
    return std::any_of(m_pendingWork.cbegin(), m_pendingWork.cend(),
                       [](const PendingWork &work) { return work.closes; });
}

void CSVGView::placeReadyWork()
{
    // In the order the operator asked for them: a large picture asked for
    // first lands first, though a small one after it is ready sooner.
    bool closed = false;
    while (!m_pendingWork.empty() && m_pendingWork.front().preparing->isFinished()) {
        const PendingWork pending = std::move(m_pendingWork.front());
        m_pendingWork.erase(m_pendingWork.begin());
        closed = closed || pending.closes;
        pending.place();
    }
    // A design still being read keeps the canvas busy.
    if (m_pendingWork.empty() && !isLoading())
        viewport()->unsetCursor();
    if (closed && !isPreparing()) {
        openWhenIdle();
        if (m_host)
            m_host->updateActions();
    }
}

void CSVGView::openWhenIdle()
{
    if (!isBusy())
        setEnabled(true);
}

void CSVGView::placePicture(const EmbeddedPicture &picture, PicturePlace place,
                            const QPointF &point, const QString &file)
{
    if (!picture.isValid()) {
        // Dropped data that is no picture at all is let go in silence, as
        // other programs offer all sorts; a picture refused is said.
        if (!file.isEmpty() || picture.refusal != EmbeddedPicture::Refusal::NotAPicture)
            UserPrompt::current().warning(tr("Warning"), refusalText(picture.refusal, file));
        return;
    }
    const QSizeF size = picture.millimetres;
    const QPointF topLeft = place == PicturePlace::CentredOn
        ? point - QPointF(size.width() / 2, size.height() / 2)
        : point;
    InsertImage::insertImage(m_document, picture.href, QRectF(topLeft, size));
    if (m_document.isContentChanged())
        repaint();
    if (m_host)
        m_host->updateActions();
}

void CSVGView::imageContour()
{
    traceChosenPicture(0);
}

void CSVGView::vectorEngine()
{
    traceChosenPicture(kVectorEngineMode);
}

void CSVGView::traceChosenPicture(int mode)
{
    const QStringList files = UserPrompt::current().openFileNames(
        tr("Open File..."), QStringLiteral("."), tr("Image") + QStringLiteral("(*.png *.jpg)"));
    if (files.isEmpty())
        return;

    // Only its header is read here: the dialog decodes the picture once, off
    // the GUI thread, while it shows.
    const QString picture = files.first();
    if (!Pictures::readHeader(picture).isValid()) {
        UserPrompt::current().warning(tr("Warning"),
                                      tr("%1 could not be read as a picture.").arg(picture));
        return;
    }
    const std::optional<QList<Corvane::Polygon>> polygons
        = DialogLauncher::current().runTracingDialog(mode, picture, this);
    if (!polygons || polygons->isEmpty())
        return;

    CSVGElement *root = m_document.getRootElement();
    if (!root)
        return;
    for (const Corvane::Polygon &polygon : qAsConst(*polygons)) {
        std::unique_ptr<CSVGElement> outline = m_document.createPathElement(polygon.path);
        if (!outline)
            continue;
        for (const Corvane::Polygon &hole : polygon.children) {
            std::unique_ptr<CSVGElement> holePath = m_document.createPathElement(
                mode == kVectorEngineMode ? simplifiedOutline(hole.path) : hole.path);
            if (holePath && outline->appendChild(holePath.get(), true, true))
                holePath.release();
        }
        if (root->appendChild(outline.get(), true, true)) {
            outline.release()->updateCTM(root, false);
        }
    }
    m_document.emitChanged();
    repaint();
}
