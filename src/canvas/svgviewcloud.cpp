// Handing a document tab to the cloud-save dialog.

#include "canvas/dialoglauncher.h"
#include "canvas/svgview.h"
#include "document/svgrendering.h"
#include "editing/svgwriter.h"
#include "model/svgrect.h"

#include <QRegularExpression>

namespace {

// Size in pixels of the preview stored beside a cloud-saved design.
constexpr int kPreviewSize = 300;

} // namespace

QString CSVGView::withoutViewBox(const QString &text)
{
    static const QRegularExpression viewBox(QStringLiteral("viewBox=\"(.*?)\""),
                                            QRegularExpression::DotMatchesEverythingOption);
    QString stripped = text;
    stripped.remove(viewBox);
    return stripped;
}

void CSVGView::saveToCloud()
{
    const bool wasModified = m_document.isModified();
    QString exported;
    SvgWriter::exportSvgDocument(m_document, exported, CSVGRect(), -1, 0.0, -1, -1, false);
    // The exporter marks the document modified; a cloud copy saves nothing locally.
    m_document.setModified(wasModified);

    const QString text = QString::fromUtf8(exported.toUtf8());
    const QString previewText = withoutViewBox(text);
    if (previewText.isEmpty())
        return;
    int pieces = 0;
    const QImage preview = renderSvgPreview(pieces, previewText, kPreviewSize, kPreviewSize,
                                            QRectF(), 0, 0, 0.0, QRectF());
    DialogLauncher::current().runSaveFile(text, preview, this);
}
