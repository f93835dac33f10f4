// Fuzz target of the SVG reader and the load operations: any bytes, read as a
// file's UTF-8 and as UTF-16 text, must load without a crash, a hang, a leak
// or undefined behaviour (the text also with a single group dissolved), and
// the loaded tree must write and read again.

#include "document/svgdocument.h"
#include "document/svgxmlreader.h"
#include "model/svgrect.h"

#include <QGuiApplication>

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
    if (!root->childElements().isEmpty())
        doc.writeReferencedDefs(root, root->child(0), written);
    CSVGDocument again;
    again.loadFromText(written, false);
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
