// Drag and drop onto the canvas: design files, SVG text and pictures.
//
// Dropped data comes from other programs, so pictures are decoded strictly
// and put into the design as elements built attribute by attribute; their
// bytes never become markup.

#include "canvas/canvashost.h"
#include "canvas/designfiles.h"
#include "canvas/embeddedpicture.h"
#include "canvas/svgview.h"
#include "document/svgcopypaste.h"
#include "editing/svgwriter.h"
#include "model/svgrect.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QtConcurrent>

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
    // Read, grouped and built off the window's thread: the text of another
    // program may hold thousands of pieces. It lands as one group centred on
    // the drop point, after what was asked for before it.
    const auto readDropped = [utf8] {
        CSVGDocument incoming;
        incoming.loadFromText(QString::fromUtf8(utf8), true, false);
        incoming.groupAll();
        QString text;
        SvgWriter::exportSvgDocument(incoming, text, CSVGRect(), -1, 0.0, -1, -1, false);
        return text;
    };
    pasteWhenReady(
        [readDropped](QThread *owner) {
            return CSVGCopyPaste::readTextApart(readDropped(), owner);
        },
        scenePoint,
        [this, readDropped, scenePoint] {
            m_document.copyPaste().pasteSvgTextAt(readDropped(), scenePoint);
        });
}

bool CSVGView::dropPicture(const QString &format, const QByteArray &base64,
                           const QPointF &scenePoint)
{
    // Checked, measured and made into its text off the GUI thread: a picture
    // of 12000 x 12000 pixels is a hundred megabytes of text. It lands
    // centred on the drop point; what is no picture is let go.
    placePictureWhenReady(
        QtConcurrent::run([format, base64] { return embedDroppedPicture(format, base64); }),
        PicturePlace::CentredOn, scenePoint, QString());
    return true;
}
