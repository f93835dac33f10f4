// Cut-outs of photos: each selected image written as a PNG that keeps only
// what lies inside the outlines drawn over it.

#include "document/svgdocument.h"
#include "model/svgelementimage.h"
#include "model/svgelementtag.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTransform>

#include <algorithm>

namespace {

// The id as a plain file name (the last path component, control characters
// dropped); empty when nothing usable remains. Ids come from shared and
// downloaded designs, so they must not choose the folder.
QString cutoutBaseName(const QString &id)
{
    QString name
        = id.mid(std::max(id.lastIndexOf(QLatin1Char('/')), id.lastIndexOf(QLatin1Char('\\'))) + 1);
    name.remove(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f]")));
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    return name;
}

// The file for the id inside the folder; empty when it would lie elsewhere
// or is a link.
QString cutoutFilePath(const QString &folder, const QString &id)
{
    const QString name = cutoutBaseName(id);
    if (name.isEmpty())
        return QString();
    const QDir dir(folder);
    const QString path = QDir::cleanPath(dir.absoluteFilePath(name + QLatin1String(".png")));
    const QFileInfo info(path);
    if (info.absolutePath() != QDir::cleanPath(dir.absolutePath()) || info.isSymLink())
        return QString();
    return path;
}

} // namespace

void CSVGDocument::exportImageCutouts(const QString &folder)
{
    const QList<CSVGElement *> selection = m_selection;
    for (CSVGElement *element : selection) {
        if (element->tagId() == CSVGElementTag::Image)
            exportImageCutout(element, folder);
    }
}

bool CSVGDocument::exportImageCutout(CSVGElement *element, const QString &folder)
{
    auto *image = qobject_cast<CSVGElementImage *>(element);
    if (!image || !m_root)
        return false;
    const QImage bitmap = decodeBase64Image(image->base64Data());
    if (bitmap.isNull())
        return false;
    const QString path = cutoutFilePath(folder, image->id());
    if (path.isEmpty())
        return false;

    // Document millimetres -> pixels of the bitmap: back through the image's
    // matrix into its own coordinates, then from its placement rectangle onto
    // the bitmap. The cut-out keeps the bitmap's own pixel grid.
    if (image->width() == 0.0 || image->height() == 0.0)
        return false;
    const QTransform placement = image->ctm().toQTransform();
    bool invertible = false;
    const QTransform toLocal = placement.inverted(&invertible);
    if (!invertible)
        return false;
    const QTransform toPixels = toLocal * QTransform::fromTranslate(-image->x(), -image->y())
        * QTransform::fromScale(bitmap.width() / image->width(), bitmap.height() / image->height());

    const QRectF imageBounds = image->bounds().toQRectF();
    QPainterPath clip;
    for (CSVGElement *child : m_root->childElements()) {
        if (child == element)
            continue;
        CSVGElementShape *shape = CSVGElementShape::fromElement(child);
        if (!shape || !imageBounds.contains(shape->bounds().toQRectF()))
            continue;
        clip.addPath(toPixels.map(shape->outlinePath()));
    }

    QImage cutout(bitmap.width(), bitmap.height(), QImage::Format_ARGB32);
    if (cutout.isNull())
        return false;
    cutout.fill(0);
    {
        QPainter painter(&cutout);
        painter.setClipPath(clip, Qt::ReplaceClip);
        painter.drawImage(0, 0, bitmap);
    }
    return cutout.save(path, "PNG");
}
