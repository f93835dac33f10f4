// The SVG text that leaves a document: the plain text of the design, and the
// plot text prepared for the cutter (pieces on the canvas, in cut order, with
// end marks and strips on request).

#include "editing/svgwriter.h"
#include "document/svgcustompositions.h"
#include "document/svgdocument.h"
#include "editing/cutorder.h"
#include "editing/plaintextsnapshot.h"
#include "editing/plotpreparation.h"
#include "editing/plotstrips.h"
#include "editing/plottext.h"
#include "model/svgelementsnapshot.h"
#include "model/svgrect.h"

#include <QSet>

namespace {

const QString kXmlDeclaration
    = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>");

// Qt 5.15 gives no binary form for an empty array, so this is the binary JSON
// of an empty array (header, then an array of no entries), base64: the root
// always carries the attribute, and it reads back as an empty array.
const QString kEmptyPositions = QStringLiteral("cWJqcwEAAAAMAAAAAAAAAAwAAAA=");

QString customPositionsText(const QJsonArray &positions)
{
    const QString text = CSVGCustomPositions::toAttribute(positions);
    return text.isEmpty() ? kEmptyPositions : text;
}

// The preparation for the cutter, on a document that holds a design read
// back from its text (so that it may be taken apart): what is cut inside the
// clip, in cut order, with end marks and strips on request. False when the
// preparation refused the cut (it has said why).
bool prepareForCutter(CSVGDocument &plot, const CSVGRect &clip, int stripLength, double overlap,
                      int firstStrip, int lastStrip, bool endMarks, double canvasHeight)
{
    using namespace PlotPreparation;

    const bool clipping = !clip.isEmpty();
    if (clipping) {
        if (!keepWhatIsCut(plot, clip))
            return false;
        sortGroupChildrenByPieceOrder(plot);
    }
    refreshTopLevel(plot);
    if (clipping) {
        sortTopLevelByPieceOrder(plot);
        applyCutOrder(plot, cutSegmentLength());
        if (endMarks)
            appendEndMarks(plot, canvasHeight);
        if (stripLength > 0) {
            plot.clearSelection();
            CSVGElement *group = groupTopLevelShapes(plot);
            const QRectF content = plot.contentRect();
            if (content.right() > stripLength) {
                if (!stripCountAllowed(content.right(), stripLength))
                    return false;
                PlotStripping::splitIntoStrips(plot, stripRect(stripLength, content), overlap,
                                               firstStrip, lastStrip);
            } else if (group) {
                // Written whole: its holes are marked as on the canvas.
                plot.markHoles(group);
            }
        }
    }
    return true;
}

// The copy the plot and plain texts are written from: the root read back
// (only the top-level shapes inside a clip) and, with a clip, prepared for
// the cutter. Null without a root.
std::unique_ptr<CSVGDocument> preparedCopy(CSVGDocument &source, const CSVGRect &clip,
                                           int stripLength, double overlap, int firstStrip,
                                           int lastStrip, bool endMarks)
{
    using namespace PlotPreparation;

    source.collectReferencedIds();
    source.prepareNamespaces();
    const IdTrackingPause pause(source);
    CSVGElement *root = source.getRootElement();
    if (!root)
        return nullptr;

    root->setAttribute(QStringLiteral("custom_positions"),
                       customPositionsText(source.customPositions()), true);

    // Writing and reading back normalises the text and gives the plot
    // preparation a copy it may take apart.
    std::unique_ptr<CSVGDocument> plot = readBackRoot(source);
    if (!prepareForCutter(*plot, clip, stripLength, overlap, firstStrip, lastStrip, endMarks,
                          source.canvasRect().height()))
        return nullptr;
    return plot;
}

} // namespace

QString SvgWriter::exportSvg(CSVGDocument &doc, QString &out, const CSVGRect &clip, int stripLength,
                             double overlap, int firstStrip, int lastStrip, bool endMarks)
{
    out.clear();
    const std::unique_ptr<CSVGDocument> plot
        = preparedCopy(doc, clip, stripLength, overlap, firstStrip, lastStrip, endMarks);
    if (plot) {
        if (CSVGElement *root = plot->getRootElement())
            root->writeXml(out, 0, CSVGRect());
    }
    return out;
}

QString SvgWriter::exportSvgDocument(CSVGDocument &doc, QString &out, const CSVGRect &clip,
                                     int stripLength, double overlap, int firstStrip, int lastStrip,
                                     bool endMarks)
{
    QString body;
    exportSvg(doc, body, clip, stripLength, overlap, firstStrip, lastStrip, endMarks);
    out = kXmlDeclaration + body;
    return out;
}

QString SvgWriter::exportPlotSvg(CSVGDocument &doc, QString &out, int stripLength, double overlap,
                                 int firstStrip, int lastStrip, bool endMarks)
{
    if (!doc.confirmNoIntersection()) {
        out.clear();
        return out;
    }
    return exportSvgDocument(doc, out, doc.canvasBox(), stripLength, overlap, firstStrip, lastStrip,
                             endMarks);
}

CSVGPlainTextSnapshot::CSVGPlainTextSnapshot(const CSVGDocument &document)
    : m_positions(document.customPositions())
{
    if (const CSVGElement *root = document.getRootElement())
        m_root = std::make_unique<CSVGElementSnapshot>(*root);
}

CSVGPlainTextSnapshot::CSVGPlainTextSnapshot(CSVGDocument &document,
                                             CSVGElementSnapshot::WithGeometry geometry)
    : m_positions(document.customPositions())
{
    if (CSVGElement *root = document.getRootElement())
        m_root = std::make_unique<CSVGElementSnapshot>(*root, geometry);
}

CSVGPlainTextSnapshot::CSVGPlainTextSnapshot(std::unique_ptr<CSVGElementSnapshot> root,
                                             const QJsonArray &positions)
    : m_root(std::move(root))
    , m_positions(positions)
{
}

CSVGPlainTextSnapshot::~CSVGPlainTextSnapshot() = default;

std::unique_ptr<CSVGElementSnapshot> CSVGPlainTextSnapshot::takeRoot()
{
    std::unique_ptr<CSVGElementSnapshot> root = std::move(m_root);
    if (!root)
        return nullptr;
    // What preparedCopy marks on the document's root, marked on the copy.
    for (const auto &attribute : CSVGDocument::rootNamespaceAttributes())
        root->setAttribute(attribute.first, attribute.second);
    CSVGNameSet names;
    root->collectNames(names);
    for (const auto &declaration : CSVGDocument::prefixDeclarations(names)) {
        if (root->attribute(declaration.first).isEmpty())
            root->setAttribute(declaration.first, declaration.second);
    }
    root->setAttribute(QStringLiteral("custom_positions"), customPositionsText(m_positions));
    return root;
}

QByteArray CSVGPlainTextSnapshot::takeRootUtf8()
{
    const std::unique_ptr<CSVGElementSnapshot> root = takeRoot();
    QByteArray written;
    if (root)
        root->writeXmlUtf8(written, 0);
    return written;
}

QByteArray CSVGPlainTextSnapshot::takeUtf8()
{
    QByteArray out = kXmlDeclaration.toUtf8();
    QByteArray written = takeRootUtf8();
    if (written.isEmpty())
        return out;
    const std::unique_ptr<CSVGDocument> copy = PlotPreparation::readBack(written);
    written = QByteArray();
    PlotPreparation::refreshTopLevel(*copy);
    if (CSVGElement *copyRoot = copy->getRootElement())
        copyRoot->writeXmlUtf8(out, 0, CSVGRect());
    return out;
}

QByteArray plotTextUtf8(CSVGDocument &document, int stripLength, double overlap, int firstStrip,
                        int lastStrip, bool endMarks)
{
    if (!document.confirmNoIntersection())
        return QByteArray();
    // Written straight as UTF-8, the form the plot file and the reader take:
    // a long design's text as UTF-16 would be twice its size on the way.
    const std::unique_ptr<CSVGDocument> plot = preparedCopy(
        document, document.canvasBox(), stripLength, overlap, firstStrip, lastStrip, endMarks);
    // A design the preparation refused gives no text; it has said why.
    if (!plot && document.getRootElement())
        return QByteArray();
    return plotTextOfDocument(plot.get());
}

bool preparePlotInPlace(CSVGDocument &drawing, int stripLength, double overlap, int firstStrip,
                        int lastStrip, bool endMarks)
{
    if (!drawing.confirmNoIntersection())
        return false;
    if (!drawing.getRootElement())
        return true;
    // A document loaded from text is what readBackRoot would make of it once
    // its references, namespaces and positions are marked as preparedCopy
    // marks them.
    drawing.collectReferencedIds();
    drawing.prepareNamespaces();
    drawing.getRootElement()->setAttribute(QStringLiteral("custom_positions"),
                                           customPositionsText(drawing.customPositions()), true);
    return prepareForCutter(drawing, drawing.canvasBox(), stripLength, overlap, firstStrip,
                            lastStrip, endMarks, drawing.canvasRect().height());
}

QByteArray plotTextOfDocument(CSVGDocument *plot)
{
    QByteArray out = kXmlDeclaration.toUtf8();
    if (CSVGElement *root = plot ? plot->getRootElement() : nullptr)
        root->writeXmlUtf8(out, 0, CSVGRect());
    return out;
}
