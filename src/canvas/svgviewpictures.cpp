// Pictures on a canvas: inserting a picture file, and tracing a photo into
// cuttable outlines through the perspective and tracing dialog.
#include "canvas/canvashost.h"
#include "canvas/dialoglauncher.h"
#include "canvas/embeddedpicture.h"
#include "canvas/svgview.h"
#include "editing/insertimage.h"
#include "geometry/douglaspeucker.h"
#include "platform/picturereader.h"
#include "platform/userprompt.h"

#include <QFile>
#include <QFutureWatcher>
#include <QtConcurrent>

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

} // namespace

void CSVGView::insertImageFile(const QString &path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    // Only what the canvas draws goes in, and only its header is read here:
    // the file is read and its text built off the GUI thread.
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
    auto *preparing = new QFutureWatcher<EmbeddedPicture>(this);
    ++m_picturesPreparing;
    connect(preparing, &QFutureWatcherBase::finished, this, [this, preparing, place, point, file] {
        const EmbeddedPicture picture = preparing->result();
        preparing->deleteLater();
        --m_picturesPreparing;
        placePicture(picture, place, point, file);
    });
    preparing->setFuture(future);
}

void CSVGView::placePicture(const EmbeddedPicture &picture, PicturePlace place,
                            const QPointF &point, const QString &file)
{
    if (!picture.isValid()) {
        if (!file.isEmpty())
            UserPrompt::current().warning(
                tr("Warning"),
                picture.outOfMemory
                    ? tr("There is not enough memory to insert %1.").arg(file)
                    : tr("%1 cannot be inserted: it is not a PNG, JPEG, GIF or BMP picture.")
                          .arg(file));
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
