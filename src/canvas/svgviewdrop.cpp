// Drag and drop onto the canvas: design files, SVG text and pictures.
//
// Dropped data comes from other programs, so pictures are decoded strictly
// and put into the design as elements built attribute by attribute; their
// bytes never become markup.

#include "canvas/canvashost.h"
#include "canvas/designfiles.h"
#include "canvas/svgview.h"
#include "document/svgelementactions.h"
#include "model/svgconfig.h"
#include "model/svgelementshape.h"
#include "model/svgrect.h"
#include "platform/picturereader.h"

#include <QBuffer>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QImageReader>
#include <QMimeData>
#include <QUrl>

#include <cmath>

namespace {

// Picture formats accepted from a drop, in the order they are tried; each
// arrives as base64 text under the format "text" followed by its name.
const char *const kPictureFormats[] = { "jpg", "bmp", "png", "jpeg", "gif", "tiff", "jfif",
                                        "tif", "pcx", "tga", "exif", "fpx", "avif" };

constexpr int kDropTimerMilliseconds = 100;

} // namespace

void CSVGView::dragEnterEvent(QDragEnterEvent *event)
{
    event->acceptProposedAction();
}

void CSVGView::dragMoveEvent(QDragMoveEvent *event)
{
    event->acceptProposedAction();
}

void CSVGView::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (!data)
        return;
    event->acceptProposedAction();

    if (data->hasUrls()) {
        if (m_host)
            DesignFiles::openDropped(*m_host, data->urls());
        return;
    }

    const QPointF scenePoint = mapToScene(event->pos());
    const QByteArray svgText = data->data(QStringLiteral("text"));
    if (!svgText.isEmpty())
        dropSvgText(svgText, scenePoint);
    for (const char *format : kPictureFormats) {
        const QString name = QString::fromLatin1(format);
        const QByteArray base64 = data->data(QStringLiteral("text") + name);
        if (!base64.isEmpty())
            dropPicture(name, base64, scenePoint);
    }

    if (m_host)
        m_host->updateActions();
    if (m_document.isContentChanged())
        repaint();
    if (m_dropTimerId >= 0)
        killTimer(m_dropTimerId);
    m_dropTimerId = startTimer(kDropTimerMilliseconds, Qt::CoarseTimer);
}

void CSVGView::dropSvgText(const QByteArray &utf8, const QPointF &scenePoint)
{
    CSVGDocument incoming;
    incoming.loadFromText(QString::fromUtf8(utf8), true, false);
    incoming.groupAll();
    QString text;
    incoming.exportSvgDocument(text, CSVGRect(), -1, 0.0, -1, -1, false);
    m_document.pasteSvgTextAt(text, scenePoint);
}

bool CSVGView::dropPicture(const QString &format, const QByteArray &base64,
                           const QPointF &scenePoint)
{
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        base64.trimmed(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return false;
    // Its header is enough to place it; the pixels are decoded once, for
    // drawing, off the GUI thread (a picture of 12000 x 12000 pixels takes
    // seconds).
    QByteArray bytes = decoded.decoded;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly) || !Pictures::readHeader(&buffer).isValid())
        return false;
    const QSize stored = QImageReader(&buffer).size();
    if (!stored.isValid() || stored.isEmpty())
        return false;
    CSVGElement *root = m_document.getRootElement();
    if (!root) {
        m_document.createRoot();
        root = m_document.getRootElement();
    }
    std::unique_ptr<CSVGElement> made = m_document.createElement(QStringLiteral("image"));
    CSVGElement *image = made.get();
    if (!root || !image || !root->appendChild(image, true, true))
        return false;
    made.release();

    // Whole numbers, the picture centred on the drop point.
    const int width = stored.width();
    const int height = stored.height();
    const int x = static_cast<int>(std::trunc(scenePoint.x())) - width / 2;
    const int y = static_cast<int>(std::trunc(scenePoint.y())) - height / 2;
    image->setAttribute(QStringLiteral("x"), CSVGConfig::intText(x), true);
    image->setAttribute(QStringLiteral("y"), CSVGConfig::intText(y), true);
    image->setAttribute(QStringLiteral("width"), CSVGConfig::intText(width), true);
    image->setAttribute(QStringLiteral("height"), CSVGConfig::intText(height), true);
    // Re-encoded: only the decoded picture goes into the design.
    image->setAttribute(QStringLiteral("xlink:href"),
                        QStringLiteral("data:image/") + format + QStringLiteral("; base64, ")
                            + QString::fromLatin1(decoded.decoded.toBase64()),
                        true);
    image->updateCTM(nullptr, false);
    if (CSVGElementShape *shape = CSVGElementShape::fromElement(image))
        shape->updateGeometry();
    m_document.undoStack().push(std::make_unique<CActionAdd>(&m_document, root, image));

    m_document.clearSelection();
    m_document.selectElement(image, Qt::green);
    m_document.requestRenumber();
    m_document.emitChanged();
    m_document.setContentChanged(true, false);
    return true;
}
