// Fuzz target of the SVG reader and the load operations: any bytes, read as a
// file's UTF-8 and as UTF-16 text, must load without a crash, a hang, a leak
// or undefined behaviour (the text also with a single group dissolved), the
// loaded tree must write and read again, and go through the plot road.

#include "document/svgcopypaste.h"
#include "document/svgdocument.h"
#include "document/svgxmlreader.h"
#include "editing/svgwriter.h"
#include "model/svgrect.h"
#include "support/plotstrips.h"
#include "support/scriptedprompt.h"

#include <QGuiApplication>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

int deepestLevel(const CSVGElement *top)
{
    int deepest = 0;
    QList<QPair<const CSVGElement *, int>> pending { { top, 0 } };
    while (!pending.isEmpty()) {
        const QPair<const CSVGElement *, int> entry = pending.takeLast();
        deepest = qMax(deepest, entry.second);
        for (const CSVGElement *child : entry.first->childElements())
            pending.append({ child, entry.second + 1 });
    }
    return deepest;
}

void exercise(CSVGDocument &doc)
{
    // The document, its root and one level of nodes the reader may add.
    if (deepestLevel(&doc) > CSVGXmlReader::MaxDepth + 3)
        std::abort();
    doc.prepareNamespaces();
    doc.collectReferencedIds();
    CSVGElement *root = doc.getRootElement();
    if (!root)
        std::abort();
    QString written;
    root->writeXml(written, 0, CSVGRect());
    if (!root->childElements().isEmpty()) {
        doc.selectElement(root->child(0), Qt::green);
        written += doc.copyPaste().selectionCopy().definitions;
        doc.clearSelection();
    }
    CSVGDocument again;
    again.loadFromText(written, false);

    // The cut dialog's road: the plot text over a canvas around the drawing,
    // and the drawing in about eight strips. Its messages are only recorded.
    ZorbixTest::ScriptedPrompt prompt;
    doc.setCanvasRect(QRectF(0, 0, 100000, 100000));
    QString plot;
    SvgWriter::exportPlotSvg(doc, plot, -1, 0.0, -1, -1, false);
    const double right = doc.contentRect().right();
    if (std::isfinite(right) && right > 0.0)
        ZorbixTest::plotStripsOfCopy(doc, std::max(1000.0, right / 8.0), false);
}

} // namespace

// Text is laid out with fonts, which need a GUI application (offscreen).
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    if (!QCoreApplication::instance()) {
        static QGuiApplication app(*argc, *argv);
        QCoreApplication::setOrganizationName(QStringLiteral("ZORBIX-fuzz"));
        QCoreApplication::setApplicationName(QStringLiteral("fuzz_svgreader"));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    {
        CSVGDocument doc;
        doc.appendSvgData(bytes);
        exercise(doc);
    }
    {
        CSVGDocument doc;
        doc.loadFromText(QString::fromUtf8(bytes), true);
        exercise(doc);
    }
    {
        // Appended below a drawing: fresh ids against the drawing's own.
        CSVGDocument doc;
        doc.loadFromText(QStringLiteral("<svg><rect id=\"r\" width=\"10\" height=\"5\" "
                                        "fill=\"url(#g)\"/><linearGradient id=\"g\"/></svg>"),
                         false);
        doc.appendSvgData(bytes);
        exercise(doc);
    }
    return 0;
}
