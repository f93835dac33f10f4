// Pictures on a canvas: inserting a picture file, and tracing a photo into
// cuttable outlines through the perspective and tracing dialog.
#include "canvas/canvashost.h"
#include "canvas/dialoglauncher.h"
#include "canvas/svgview.h"
#include "common/tracing/picturereader.h"
#include "geometry/douglaspeucker.h"
#include "platform/userprompt.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QUuid>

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

// The picture redrawn as a JPG in the folder, upright and at its own
// resolution: the outlines measure what the picture measures, whatever the
// screen. Empty text when the picture cannot be read or written.
QString redrawAsJpg(const QImage &picture, const QTemporaryDir &folder)
{
    const QString target = folder.filePath(QStringLiteral("IMG_") + QUuid::createUuid().toString()
                                           + QStringLiteral(".jpg"));
    QImage canvas(picture.size(), QImage::Format_RGB32);
    if (canvas.isNull())
        return QString();
    // A transparent picture lands on white, not on whatever the memory held.
    canvas.fill(Qt::white);
    canvas.setDotsPerMeterX(picture.dotsPerMeterX());
    canvas.setDotsPerMeterY(picture.dotsPerMeterY());
    {
        QPainter painter(&canvas);
        painter.drawImage(QPoint(0, 0), picture);
    }
    return canvas.save(target, "JPG") ? target : QString();
}

} // namespace

void CSVGView::insertImageFile(const QString &path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    m_document.insertImage(QString::fromLatin1(file.readAll().toBase64()));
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

    std::optional<QList<Corvane::Polygon>> polygons;
    {
        // A private folder of our own: the redrawn picture goes with it on
        // every path, accepted or not.
        const QImage source = Corvane::readPicture(files.first());
        if (source.isNull()) {
            UserPrompt::current().warning(
                tr("Warning"), tr("%1 could not be read as a picture.").arg(files.first()));
            return;
        }
        const QTemporaryDir folder;
        const QString picture = folder.isValid() ? redrawAsJpg(source, folder) : QString();
        if (picture.isEmpty()) {
            UserPrompt::current().warning(tr("Warning"),
                                          tr("The picture could not be prepared for tracing."));
            return;
        }
        polygons = DialogLauncher::current().runTracingDialog(mode, picture, this);
    }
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
