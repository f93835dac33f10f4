#include "services/pastebuffer.h"

#include "document/svgcopypaste.h"
#include "document/svgdocument.h"
#include "model/svgconfig.h"
#include "platform/picturereader.h"
#include "platform/userprompt.h"

#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <vector>

namespace {

// The clipboard's picture, upright, at the resolution its file states when
// the clipboard holds the file itself. A picture the clipboard only holds
// decoded states none: its resolution there is the screen's, which never
// sizes a picture. damaged tells whether the clipboard held a picture file
// whose pixels could not be decoded (and nothing else to paste).
QImage clipboardPicture(bool &damaged)
{
    damaged = false;
    const QClipboard *clipboard = QGuiApplication::clipboard();
    bool offered = false;
    if (const QMimeData *data = clipboard->mimeData(QClipboard::Clipboard)) {
        for (const char *type : { "image/png", "image/jpeg", "image/bmp", "image/gif" }) {
            QByteArray bytes = data->data(QLatin1String(type));
            QBuffer file(&bytes);
            if (bytes.isEmpty() || !file.open(QIODevice::ReadOnly))
                continue;
            offered = true;
            const QImage picture = Pictures::read(&file);
            if (!picture.isNull())
                return picture;
        }
    }
    QImage picture = clipboard->image(QClipboard::Clipboard);
    damaged = offered && picture.isNull();
    picture.setDotsPerMeterX(Pictures::effectiveDotsPerMeter(0));
    picture.setDotsPerMeterY(Pictures::effectiveDotsPerMeter(0));
    return picture;
}

} // namespace

CPasteBuffer::CPasteBuffer() = default;

CPasteBuffer::~CPasteBuffer()
{
    deleteGhost();
}

void CPasteBuffer::deleteGhost()
{
    // Deleting an item takes it out of its scene; a ghost its scene already
    // deleted left a null pointer behind.
    delete m_ghost.data();
    m_ghost = nullptr;
}

CPasteGhost *CPasteBuffer::copySelection(CSVGDocument &document)
{
    deleteGhost();
    std::vector<QPainterPath> outlines;
    const QList<CSVGElement *> selection = document.getSelection();
    outlines.reserve(std::size_t(selection.size()));
    for (CSVGElement *element : selection) {
        if (element && element->isShape())
            outlines.push_back(CSVGDocument::subtreePath(element));
    }
    auto *ghost = new CPasteGhost(outlines);
    m_ghost = ghost;

    // The whole text only when the paste needs it: pieces that stand alone
    // are built again from what the copy took.
    CSVGCopy copied = document.copyPaste().selectionCopy(CSVGCopyPaste::CopyText::WhenNeeded);
    if (!copied.isEmpty())
        m_copy = std::make_shared<const CSVGCopy>(std::move(copied));
    return ghost;
}

bool CPasteBuffer::isEmpty() const
{
    return m_ghost.isNull();
}

CPasteGhost *CPasteBuffer::ghost() const
{
    return m_ghost.data();
}

void CPasteBuffer::moveGhost(const QPointF &point)
{
    if (m_ghost)
        m_ghost->moveCentreTo(point);
}

std::shared_ptr<const CSVGCopy> CPasteBuffer::takeForPaste()
{
    if (m_copy)
        deleteGhost();
    return m_copy;
}

void CPasteBuffer::pasteAt(CSVGDocument &document, const QPointF &point)
{
    if (!m_copy) {
        bool damaged = false;
        const QImage picture = clipboardPicture(damaged);
        if (damaged)
            UserPrompt::current().warning(
                QCoreApplication::translate("CPasteBuffer", "Warning"),
                QCoreApplication::translate("CPasteBuffer",
                                            "The picture on the clipboard cannot be pasted: the "
                                            "picture is damaged, its pixels cannot be read."));
        if (!picture.isNull()) {
            // As large as its resolution makes it, which the PNG states too.
            const QSizeF size = Pictures::millimetres(picture.size(), picture.dotsPerMeterX(),
                                                      picture.dotsPerMeterY());
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "PNG");
            const QString text
                = QStringLiteral("<image x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" "
                                 "xlink:href=\"data:image/png;base64,%5\"/>")
                      .arg(QString::number(point.x(), 'g', 6), QString::number(point.y(), 'g', 6),
                           CSVGConfig::numberText(size.width()),
                           CSVGConfig::numberText(size.height()),
                           QString::fromLatin1(png.toBase64()));
            document.copyPaste().pasteSvgText(text);
        }
    } else {
        document.copyPaste().pasteCopyAt(*m_copy, point);
    }
    deleteGhost();
}
