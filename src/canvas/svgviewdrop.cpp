// Drag and drop onto the canvas: design files, SVG text and pictures.
//
// Dropped data comes from other programs, so pictures are decoded strictly
// and put into the design as elements built attribute by attribute; their
// bytes never become markup.

#include "canvas/canvashost.h"
#include "canvas/designfiles.h"
#include "canvas/embeddedpicture.h"
#include "canvas/svgview.h"
#include "model/svgrect.h"

#include <QBuffer>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace {

// Picture formats accepted from a drop, in the order they are tried; each
// arrives as base64 text under the format "text" followed by its name.
const char *const kPictureFormats[] = { "jpg", "bmp", "png", "jpeg", "gif", "tiff", "jfif",
                                        "tif", "pcx", "tga", "exif", "fpx", "avif" };

constexpr int kDropTimerMilliseconds = 100;

// The base64 text that holds a picture's header: headers come first, and
// this covers even a camera's long ones.
constexpr int kHeaderChars = 1 << 20;

// Whether the text holds the standard base64 alphabet alone, with "=" only as
// the padding at its end: what a strict decoding accepts, and nothing that
// could end an attribute early.
bool isStrictBase64(const QByteArray &text)
{
    if (text.isEmpty() || text.size() % 4 == 1)
        return false;
    int padding = 0;
    for (const char c : text) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')
            || (c >= '0' && c <= '9') || c == '+' || c == '/';
        if (c == '=') {
            if (++padding > 2)
                return false;
        } else if (!letter || padding > 0) {
            return false;
        }
    }
    return padding == 0 || text.size() % 4 == 0;
}

// The size of the picture whose first bytes these are; invalid when they are
// no picture the canvas draws.
QSizeF droppedPictureMillimetres(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    return buffer.open(QIODevice::ReadOnly) ? pictureMillimetres(&buffer) : QSizeF();
}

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
    // Checked to be base64 and nothing else, so it can go into the design as
    // it arrived; only its header is decoded to place it. The pixels are
    // decoded once, for drawing, off the GUI thread: a picture of 12000 x
    // 12000 pixels takes seconds, and its text alone is a hundred megabytes.
    const QByteArray text = base64.trimmed();
    if (!isStrictBase64(text))
        return false;
    QSizeF size = droppedPictureMillimetres(QByteArray::fromBase64(text.left(kHeaderChars)));
    if (!size.isValid() && text.size() > kHeaderChars)
        size = droppedPictureMillimetres(QByteArray::fromBase64(text));
    if (!size.isValid())
        return false;

    // One allocation for the long text.
    const QString prefix = QStringLiteral("data:image/") + format + QStringLiteral("; base64, ");
    QString href;
    href.reserve(prefix.size() + text.size());
    href += prefix;
    href += QLatin1String(text.constData(), text.size());
    // Centred on the drop point, as large as its stated resolution makes it.
    const QPointF topLeft(scenePoint.x() - size.width() / 2, scenePoint.y() - size.height() / 2);
    return m_document.insertImage(href, QRectF(topLeft, size)) != nullptr;
}
