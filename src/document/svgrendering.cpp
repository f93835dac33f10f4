// Rendering designs to pictures: previews with pages and strip marks, images
// at one pixel per user unit, painting a document on any painter.

#include "document/svgrendering.h"

#include "document/svgdocument.h"
#include "model/svgelementshape.h"
#include "model/svgmatrix.h"
#include "model/svgrect.h"
#include "platform/cancellation.h"

#include <QPainter>
#include <QPen>
#include <QStringList>

#include <climits>
#include <cmath>
#include <memory>

namespace {

QImage blankImage(QImage::Format format, const QColor &fill)
{
    QImage image(32, 32, format);
    image.fill(fill);
    return image;
}

// Numbering, then matrices, geometry and tiles of everything pending.
void prepareForPainting(CSVGDocument &document)
{
    if (document.isElementCreated()) {
        document.setElementCreated(false);
        document.numberAll();
    }
    document.updatePendingGeometry(document.getRootElement());
}

// A size in whole pixels, or 0 when the value is not a usable one.
int truncatedExtent(double value)
{
    if (!std::isfinite(value) || value < 1.0 || value >= double(INT_MAX))
        return 0;
    return int(value);
}

void drawTick(QPainter &painter, const QLineF &line, const QRectF &labelBox, int number)
{
    QPen pen = painter.pen();
    pen.setColor(Qt::red);
    pen.setWidth(0);
    painter.setPen(pen);
    painter.drawLine(line);
    painter.setPen(QColor(Qt::blue));
    painter.drawText(labelBox, Qt::AlignHCenter | Qt::AlignVCenter, QString::number(number));
}

// The page of a strip preview: white, outlined, with a mark at every step
// from the strip's left edge on.
void drawCropPage(QPainter &painter, int width, int height, double scale, const QRectF &frame,
                  const QRectF &crop, int showTicks, int tickCount, double tickStep)
{
    const QRectF page(0, 0, width - 1, height - 1);
    painter.fillRect(page, Qt::white);
    painter.drawRects(&page, 1);
    if (showTicks <= 0 || tickStep <= 0)
        return;
    painter.save();
    const double stepPx = tickStep * scale;
    const double limit = frame.isValid() ? frame.width() : crop.width();
    double sum = 0.0;
    // Marks past tickCount draw nothing, so the walk ends there.
    for (int i = 0; i < tickCount; ++i) {
        if (sum > limit)
            break;
        sum += tickStep;
        double x = sum - crop.left();
        if (x > crop.width())
            break;
        x *= scale;
        if (x >= 0)
            drawTick(painter, QLineF(x, 0, x, height), QRectF(x - stepPx, 0, stepPx, height), i);
    }
    painter.restore();
}

// The frame rectangle as a white page with marks every step from its left.
void drawFramePage(QPainter &painter, const QRectF &page, double scale, int showTicks,
                   int tickCount, double tickStep)
{
    painter.fillRect(page, Qt::white);
    painter.drawRects(&page, 1);
    if (showTicks <= 0 || tickStep <= 0 || page.width() < 0)
        return;
    painter.save();
    const double stepPx = tickStep * scale;
    double sum = 0.0;
    int i = 0;
    do {
        sum += stepPx;
        if (i >= tickCount)
            break;
        const double x = page.left() + sum;
        drawTick(painter, QLineF(x, page.top(), x, page.bottom()),
                 QRectF(x - stepPx, page.top(), stepPx, page.height()), i);
        ++i;
    } while (sum <= page.width());
    painter.restore();
}

// A whole decimal number, or 0 for any other text (a unit or a fraction).
int plainInteger(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}

// The root's "width" or "height" in pixels: 0 unless a plain integer.
int rootExtent(const QString &text)
{
    if (text.indexOf(QLatin1Char('%'), 1) > 0)
        return 0;
    return plainInteger(text);
}

} // namespace

QImage renderPreviewPage(int width, int height, const QRectF &frameRect, int showTicks,
                         int tickCount, double tickStep, const QRectF &cropRect,
                         const QSizeF &designSize, const PreviewPainter &paintDesign)
{
    const QImage blank = blankImage(QImage::Format_ARGB32, QColor(Qt::transparent));

    double referenceWidth = 0.0;
    double referenceHeight = 0.0;
    if (cropRect.isValid()) {
        referenceWidth = cropRect.width() - 1;
        referenceHeight = cropRect.height() - 1;
    } else if (frameRect.isValid()) {
        referenceWidth = frameRect.width() + 1;
        referenceHeight = frameRect.height() + 1;
    } else {
        referenceWidth = designSize.width();
        referenceHeight = designSize.height();
    }
    const int w0 = truncatedExtent(referenceWidth);
    const int h0 = truncatedExtent(referenceHeight);
    // A design without extent has nothing to scale.
    if (w0 <= 0 || h0 <= 0)
        return blank;
    if (width == -1 && height == -1) {
        width = w0;
        height = h0;
    }
    if (width <= 0 || height <= 0)
        return blank;

    const double sx = double(width) / w0;
    const double sy = double(height) / h0;
    double scale = sx;
    CSVGMatrix placing;
    if (cropRect.isValid()) {
        // The crop's top-left corner goes to the image's origin.
        placing.scale(scale, scale);
        placing.translate(-cropRect.left(), -cropRect.top());
    } else {
        double u = 0.0;
        double t = 0.0;
        if (std::fabs(sx - sy) >= 0.001) {
            // Centred along the shorter side.
            if (sx > sy) {
                scale = sy;
                u = (h0 - w0) / 2.0;
            } else {
                t = (w0 - h0) / 2.0;
            }
        }
        placing.scale(scale, scale);
        placing.translate(u, t);
    }

    QImage image(width, height, QImage::Format_ARGB32);
    if (image.isNull())
        return blank;
    image.fill(0);
    QPainter painter(&image);
    if (cropRect.isValid()) {
        drawCropPage(painter, width, height, scale, frameRect, cropRect, showTicks, tickCount,
                     tickStep);
    } else if (frameRect.isValid()) {
        const QRectF page = CSVGRect::fromQRectF(frameRect).transformed(placing).toQRectF();
        drawFramePage(painter, page, scale, showTicks, tickCount, tickStep);
    }
    if (!paintDesign(painter, placing))
        return QImage();
    return image;
}

QImage renderSvgPreview(int &pieceCount, const QString &text, int width, int height,
                        const QRectF &frameRect, int showTicks, int tickCount, double tickStep,
                        const QRectF &cropRect)
{
    CSVGDocument document;
    // Written text is already in place: its origin must not move it again.
    document.loadFromText(text, false, false);
    CSVGElement *root = document.getRootElement();
    if (!root)
        return blankImage(QImage::Format_ARGB32, QColor(Qt::transparent));

    // Everything in one group, which then takes the placing matrix.
    std::unique_ptr<CSVGElement> newGroup = document.createElement(QStringLiteral("g"));
    CSVGElement *group = newGroup.get();
    const QList<CSVGElement *> children = root->childElements();
    for (CSVGElement *child : children)
        group->adoptChild(child, true);
    pieceCount = children.size();
    root->adoptChild(newGroup.release(), true);
    group->updateCTM(nullptr, true);

    QSizeF designSize;
    if (!cropRect.isValid() && !frameRect.isValid()) {
        if (CSVGElementShape *groupShape = CSVGElementShape::fromElement(group)) {
            const CSVGRect bounds = groupShape->bounds();
            designSize = QSizeF(bounds.width, bounds.height);
        }
    }
    return renderPreviewPage(width, height, frameRect, showTicks, tickCount, tickStep, cropRect,
                             designSize, [&](QPainter &painter, const CSVGMatrix &placing) {
                                 group->setAttribute(QStringLiteral("transform"),
                                                     placing.toString(), true);
                                 group->updateCTM(nullptr, true);
                                 prepareForPainting(document);
                                 document.paint(&painter, nullptr);
                                 return true;
                             });
}

QImage renderSvgImage(const QString &text, const QString &format)
{
    const bool jpg = format == QLatin1String("jpg");
    const QImage::Format imageFormat = jpg ? QImage::Format_RGB32 : QImage::Format_ARGB32;
    const QColor background = jpg ? QColor(Qt::white) : QColor(Qt::transparent);
    const QImage blank = blankImage(imageFormat, background);

    CSVGDocument document;
    // Written text is already in place: its origin must not move it again.
    document.loadFromText(text, false, false);
    CSVGElement *root = document.getRootElement();
    if (!root)
        return blank;

    int width = rootExtent(root->getAttribute(QStringLiteral("width")));
    int height = rootExtent(root->getAttribute(QStringLiteral("height")));
    if (width < 2 || height < 2) {
        QString viewBox = root->getAttribute(QStringLiteral("viewBox"));
        viewBox.replace(QLatin1Char(' '), QLatin1Char(','));
        viewBox.replace(QLatin1Char(';'), QLatin1Char(','));
        const QStringList parts = viewBox.split(QLatin1Char(','));
        if (parts.size() == 4) {
            width = plainInteger(parts.at(2));
            height = plainInteger(parts.at(3));
        }
    }
    if (width <= 0 || height <= 0)
        return QImage();

    QImage image(width, height, imageFormat);
    if (image.isNull())
        return image;
    image.fill(background);
    QPainter painter(&image);
    prepareForPainting(document);
    document.paint(&painter, nullptr);
    return image;
}

void CSVGDocument::paint(QPainter *painter, const CSVGMatrix *matrix)
{
    if (!painter || !m_root)
        return;
    const CSVGMatrix placing = matrix ? *matrix : CSVGMatrix();
    painter->resetTransform();
    const QList<CSVGElement *> children = m_root->childElements();
    for (CSVGElement *child : children) {
        if (CSVGElementShape *shape = CSVGElementShape::fromElement(child))
            shape->paint(*painter, placing, false, false, false, false);
    }
}

void CSVGDocument::updatePendingGeometry(CSVGElement *element)
{
    // Each element is brought up to date whole or left pending.
    if (Cancellation::requested())
        return;
    CSVGElementShape *shape = CSVGElementShape::fromElement(element);
    if (!shape)
        return;
    if (element->needsUpdate()) {
        element->setNeedsUpdate(false);
        shape->updateGeometry();
        element->updateCTM(nullptr, true);
        insertIntoTiles(element);
    }
    const QList<CSVGElement *> children = element->childElements();
    for (CSVGElement *child : children)
        updatePendingGeometry(child);
}

void CSVGDocument::setViewportSize(double width, double height)
{
    const auto pixels = [](double value) {
        if (!std::isfinite(value))
            return 0;
        if (value >= double(INT_MAX))
            return INT_MAX;
        if (value <= double(INT_MIN))
            return INT_MIN;
        return int(value);
    };
    m_viewportSize = QSize(pixels(width), pixels(height));
    m_backgroundRefresh = true;
    m_markerRefresh = true;
}
