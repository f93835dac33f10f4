#include "editing/plotpreparation.h"

#include "document/svgdocument.h"
#include "editing/cutorder.h"
#include "editing/pieceorder.h"
#include "editing/svgwriter.h"
#include "model/svgconfig.h"
#include "model/svgelementpolyline.h"
#include "model/svgelementshape.h"
#include "model/svgelementuse.h"
#include "model/svgmatrix.h"
#include "model/svgrect.h"
#include "platform/cancellation.h"
#include "platform/userprompt.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPainterPath>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace PlotPreparation {

namespace {

Q_LOGGING_CATEGORY(lcCutPolygons, "zorbix.editing.cut")

// Above this many subpaths in one outline the nesting test (each subpath
// against every other) costs too much; smaller boxes first then still puts
// every hole before the outline around it.
constexpr int kNestingTestLimit = 2000;

// Whether the element's children are pieces to put in order: those of a
// group, not the runs of a text.
bool holdsPieces(const CSVGElement *element)
{
    return element->isShape() && element->childCount() > 0
        && element->tagId() != CSVGElementTag::Text;
}

// The children of a cut piece: what is no shape first (definitions and
// style sheets count wherever they stand), then the smaller shapes in cut
// order, the largest last.
QList<CSVGElement *> childCutOrder(CSVGElement *piece, double segmentLength,
                                   const CutOrderOutline &outlineOf)
{
    QList<CSVGElement *> definitions;
    QList<CSVGElement *> children;
    for (CSVGElement *child : piece->childElements())
        (child->isShape() ? children : definitions).append(child);
    if (children.isEmpty())
        return definitions;
    QVector<QPair<double, CSVGElement *>> byArea;
    byArea.reserve(children.size());
    for (CSVGElement *child : qAsConst(children))
        byArea.append({ CSVGElementShape::boundsArea(child), child });
    std::stable_sort(byArea.begin(), byArea.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    CSVGElement *outer = byArea.constLast().second;
    QList<CSVGElement *> inner;
    for (int i = 0; i + 1 < byArea.size(); ++i)
        inner.append(byArea.at(i).second);
    QList<CSVGElement *> order
        = definitions + elementsInCutOrder(buildCutOrderItems(inner, outlineOf), segmentLength);
    order.append(outer);
    return order;
}

// Whether an ancestor is a use element: what a use holds is never shown.
bool liesInsideUse(const CSVGElement *element)
{
    for (const CSVGElement *above = element->parent(); above; above = above->parent()) {
        if (above->tagId() == CSVGElementTag::Use)
            return true;
    }
    return false;
}

void sortByPieceOrder(CSVGDocument &document, CSVGElement *parent)
{
    // Bounds are computed afresh on every call, so each child is measured once.
    struct Measured
    {
        CSVGElement *element;
        bool drawable;
        CSVGRect bounds;
    };
    QVector<Measured> measured;
    measured.reserve(parent->childCount());
    for (CSVGElement *child : parent->childElements()) {
        CSVGElementShape *shape = CSVGElementShape::fromElement(child);
        measured.append({ child, shape != nullptr, shape ? shape->bounds() : CSVGRect() });
    }
    std::stable_sort(measured.begin(), measured.end(), [](const Measured &a, const Measured &b) {
        return lessByLeftEdgeBounds(a.drawable ? &a.bounds : nullptr,
                                    b.drawable ? &b.bounds : nullptr);
    });
    QList<CSVGElement *> order;
    order.reserve(measured.size());
    for (const Measured &entry : qAsConst(measured))
        order.append(entry.element);
    document.setChildOrder(parent, order);
}

// Whether the element or one below it carries an id something refers to,
// or is a style sheet, whose rules count wherever it stands.
bool holdsDefinition(const CSVGDocument &document, const CSVGElement *element)
{
    if (element->tagId() == CSVGElementTag::Style)
        return true;
    const QString id = element->getAttribute(QStringLiteral("id"));
    if (!id.isEmpty() && document.isReferenced(id))
        return true;
    for (const CSVGElement *child : element->childElements()) {
        if (holdsDefinition(document, child))
            return true;
    }
    return false;
}

// Deletes every hidden piece below parent, or sets it aside when something
// refers into it. The runs of a text are not pieces: a text is drawn and
// cut whole.
void dropHiddenPieces(CSVGDocument &document, CSVGElement *parent, QList<CSVGElement *> &setAside)
{
    QList<CSVGElement *> hidden;
    for (CSVGElement *child : parent->childElements()) {
        CSVGElementShape *shape = CSVGElementShape::fromElement(child);
        if (!shape)
            continue;
        if (shape->isHidden())
            hidden.append(child);
        else if (child->tagId() != CSVGElementTag::Text && child->childCount() > 0)
            dropHiddenPieces(document, child, setAside);
    }
    for (CSVGElement *element : qAsConst(hidden)) {
        if (holdsDefinition(document, element))
            setAside.append(element);
        else
            parent->deleteChild(element);
    }
    if (!hidden.isEmpty())
        parent->invalidateGeometryUpward();
}

} // namespace

IdTrackingPause::IdTrackingPause(CSVGDocument &document)
    : m_document(document)
{
    m_document.setIdTracking(false);
}

IdTrackingPause::~IdTrackingPause()
{
    m_document.setIdTracking(true);
}

CSVGElementUse::CopyLimit firstCopyLimit(CSVGDocument &document)
{
    for (CSVGElement *element : document.allElements()) {
        const CSVGElementUse::CopyLimit limit = copyLimitOf(*element);
        if (limit != CSVGElementUse::CopyLimit::None)
            return limit;
    }
    return CSVGElementUse::CopyLimit::None;
}

CSVGElementUse::CopyLimit copyLimitOf(CSVGElement &element)
{
    auto *use = element.tagId() == CSVGElementTag::Use ? qobject_cast<CSVGElementUse *>(&element)
                                                       : nullptr;
    if (!use || !use->parent() || liesInsideUse(use))
        return CSVGElementUse::CopyLimit::None;
    use->updateGeometry();
    return use->isCopyWhole() ? CSVGElementUse::CopyLimit::None : use->copyLimit();
}

namespace {

// What the operator is told of a copy cut short, by its limit.
QString copyLimitText(CSVGElementUse::CopyLimit limit)
{
    switch (limit) {
    case CSVGElementUse::CopyLimit::Depth:
        return QCoreApplication::translate("CSVGDocument",
                                           "The design holds copies inside copies more than %1 "
                                           "deep. Please reduce the nesting of its copies.")
            .arg(CSVGUseExpansion::MaxDepth);
    case CSVGElementUse::CopyLimit::Copies:
        return QCoreApplication::translate("CSVGDocument",
                                           "A copy in the design would show more than %1 copies "
                                           "inside it. Please reduce the copies of copies.")
            .arg(CSVGUseExpansion::MaxVisits);
    case CSVGElementUse::CopyLimit::Size:
        return QCoreApplication::translate("CSVGDocument",
                                           "A copy in the design would hold more than %1 path "
                                           "elements. Please simplify what it copies.")
            .arg(CSVGElementUse::MaxCopyElements);
    case CSVGElementUse::CopyLimit::None:
        break;
    }
    return QString();
}

} // namespace

bool refuseCopyLimit(CSVGElementUse::CopyLimit limit)
{
    if (limit == CSVGElementUse::CopyLimit::None)
        return false;
    UserPrompt::current().warning(QCoreApplication::translate("CSVGDocument", "Warning"),
                                  copyLimitText(limit));
    return true;
}

std::unique_ptr<CSVGDocument> readBackRoot(CSVGDocument &source)
{
    // Written and read back as UTF-8, as the plot file will be: half the
    // memory of UTF-16 text, and the reader takes the bytes in place.
    QByteArray written;
    source.getRootElement()->writeXmlUtf8(written, 0, CSVGRect());
    return readBack(written);
}

std::unique_ptr<CSVGDocument> readBack(const QByteArray &written)
{
    auto copy = std::make_unique<CSVGDocument>();
    copy->loadFromUtf8(written, false, false);
    copy->collectReferencedIds();
    copy->prepareNamespaces();
    return copy;
}

bool keepWhatIsCut(CSVGDocument &copy, const CSVGRect &clip)
{
    CSVGElement *root = copy.getRootElement();
    if (!root)
        return true;
    const CSVGElementUse::CopyLimit limit = firstCopyLimit(copy);
    copy.collectReferencedIds();

    QList<CSVGElement *> setAside;
    dropHiddenPieces(copy, root, setAside);
    QList<CSVGElement *> definitions;
    QList<CSVGElement *> pieces;
    for (CSVGElement *top : root->childElements()) {
        if (top->isShape()) {
            if (clip.isEmpty() || top->liesInsideClip(clip))
                pieces.append(top);
            else if (holdsDefinition(copy, top))
                setAside.append(top);
        } else if (holdsDefinition(copy, top)) {
            definitions.append(top);
        }
    }
    if (!setAside.isEmpty()) {
        std::unique_ptr<CSVGElement> made = copy.createElement(QStringLiteral("defs"));
        if (made && root->appendChild(made.get(), false, false)) {
            CSVGElement *defs = made.release();
            for (CSVGElement *element : qAsConst(setAside)) {
                if (CSVGElement *parent = element->parent())
                    parent->takeChild(element);
                defs->appendChild(element, false, false);
            }
            definitions.append(defs);
        }
    }
    copy.setChildOrder(root, definitions + pieces);
    return !refuseCopyLimit(limit);
}

void sortGroupChildrenByPieceOrder(CSVGDocument &document)
{
    CSVGElement *root = document.getRootElement();
    if (!root)
        return;
    for (CSVGElement *top : root->childElements()) {
        if (holdsPieces(top))
            sortByPieceOrder(document, top);
    }
}

void refreshTopLevel(CSVGDocument &document)
{
    CSVGElement *root = document.getRootElement();
    if (!root)
        return;
    for (CSVGElement *top : root->childElements()) {
        if (CSVGElementShape *shape = CSVGElementShape::fromElement(top)) {
            top->updateCTM(nullptr, false);
            shape->bounds();
        }
    }
}

void sortTopLevelByPieceOrder(CSVGDocument &document)
{
    if (CSVGElement *root = document.getRootElement())
        sortByPieceOrder(document, root);
}

void applyCutOrder(CSVGDocument &document, double segmentLength)
{
    CSVGElement *root = document.getRootElement();
    if (!root)
        return;
    QList<CSVGElement *> definitions;
    for (CSVGElement *top : root->childElements()) {
        if (!top->isShape())
            definitions.append(top);
    }
    // A piece's polygon comes from its children's: each is flattened once,
    // for the piece and again for the children's own order.
    CSVGElementShape::OutlinePolygons flattened;
    const CutOrderOutline outlineOf = [&flattened](void *key) {
        CSVGElementShape *shape = CSVGElementShape::fromElement(static_cast<CSVGElement *>(key));
        return shape ? shape->largestOutlinePolygon(flattened) : QPolygonF();
    };
    const QList<CSVGElement *> pieces
        = elementsInCutOrder(buildCutOrderItems(root->childElements(), outlineOf), segmentLength);
    // Cancelled work orders only part: nothing is moved (or dropped) then.
    if (Cancellation::requested())
        return;
    document.setChildOrder(root, definitions + pieces);
    for (CSVGElement *piece : pieces) {
        if (!holdsPieces(piece))
            continue;
        const QList<CSVGElement *> order = childCutOrder(piece, segmentLength, outlineOf);
        if (Cancellation::requested())
            return;
        document.setChildOrder(piece, order);
    }
}

void appendCutPolygons(QList<QPolygonF> polygons, QVector<QPolygonF> &out)
{
    const auto notFinite = [](const QPolygonF &polygon) {
        return !std::all_of(polygon.cbegin(), polygon.cend(), [](const QPointF &p) {
            return std::isfinite(p.x()) && std::isfinite(p.y());
        });
    };
    const auto dropped = std::remove_if(polygons.begin(), polygons.end(), notFinite);
    if (dropped != polygons.end()) {
        qCWarning(lcCutPolygons) << "an outline with points that are not finite numbers is not cut";
        polygons.erase(dropped, polygons.end());
    }
    if (polygons.size() < 2) {
        for (QPolygonF &polygon : polygons)
            out.append(std::move(polygon));
        return;
    }

    QVector<QRectF> boxes;
    boxes.reserve(polygons.size());
    for (const QPolygonF &polygon : qAsConst(polygons))
        boxes.append(polygon.boundingRect());
    QVector<double> key(polygons.size(), 0.0);
    if (polygons.size() <= kNestingTestLimit) {
        // Key: minus the depth, so deeper subpaths come first.
        for (int i = 0; i < polygons.size(); ++i) {
            for (int j = 0; j < polygons.size(); ++j) {
                if (i != j && boxes.at(j).contains(boxes.at(i))
                    && polygons.at(j).containsPoint(polygons.at(i).first(), Qt::OddEvenFill))
                    key[i] -= 1.0;
            }
        }
    } else {
        for (int i = 0; i < polygons.size(); ++i)
            key[i] = boxes.at(i).width() * boxes.at(i).height();
    }
    QVector<int> order(polygons.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&key](int a, int b) { return key.at(a) < key.at(b); });
    for (int i : qAsConst(order))
        out.append(std::move(polygons[i]));
}

double plotEndDistance()
{
    bool ok = false;
    const double value = CSVGConfig::value(QStringLiteral("PlotEnd")).toDouble(&ok);
    return ok && std::isfinite(value) ? value : 1.0;
}

QList<QPainterPath> endMarkLines(double contentRight, double canvasHeight)
{
    const double x = contentRight + plotEndDistance();
    const double middle = canvasHeight / 2.0;
    QPainterPath upper(QPointF(x, middle - 0.5));
    upper.lineTo(x, 0.0);
    QPainterPath lower(QPointF(x, middle + 0.5));
    lower.lineTo(x, canvasHeight);
    return { upper, lower };
}

void appendEndMarks(CSVGDocument &document, double canvasHeight)
{
    CSVGElement *root = document.getRootElement();
    if (!root)
        return;
    for (const QPainterPath &line : endMarkLines(document.contentRect().right(), canvasHeight)) {
        std::unique_ptr<CSVGElement> mark = document.createPathElement(line);
        if (mark && root->appendChild(mark.get(), false, false))
            mark.release();
    }
}

CSVGElement *groupTopLevelShapes(CSVGDocument &document)
{
    CSVGElement *root = document.getRootElement();
    if (!root)
        return nullptr;
    QList<CSVGElement *> members;
    for (CSVGElement *top : root->childElements()) {
        if (top->isShape())
            members.append(top);
    }
    if (members.size() < 2)
        return nullptr;
    std::unique_ptr<CSVGElement> made = document.createElement(QStringLiteral("g"));
    CSVGElement *group = made.get();
    if (!group || !root->appendChild(group, false, true))
        return nullptr;
    made.release();
    for (CSVGElement *member : qAsConst(members)) {
        root->takeChild(member);
        group->appendChild(member, false, true);
    }
    group->updateCTM(nullptr, false);
    if (CSVGElementShape *shape = CSVGElementShape::fromElement(group))
        shape->updateGeometry();
    return group;
}

double stripCount(double right, double stripLength)
{
    return std::max(1.0, std::ceil(right / stripLength));
}

bool stripCountAllowed(double right, double stripLength)
{
    if (stripCount(right, stripLength) <= CSVGDocument::MaxPlotStrips)
        return true;
    UserPrompt::current().warning(
        QCoreApplication::translate("CSVGDocument", "Warning"),
        QCoreApplication::translate("CSVGDocument",
                                    "A frame length of %1 mm would cut the design into more "
                                    "than %2 frames. Please choose a longer frame.")
            .arg(QString::number(stripLength, 'g', 6))
            .arg(CSVGDocument::MaxPlotStrips));
    return false;
}

QRectF stripRect(double stripLength, const QRectF &content)
{
    // The margin keeps every point of the outlines inside, rounding included.
    constexpr double kMargin = 1.0;
    const double top = content.top() - kMargin;
    const double height = content.height() + 2.0 * kMargin;
    if (!std::isfinite(top) || !std::isfinite(height) || !(height > 0.0)) {
        const double max = std::numeric_limits<double>::max();
        return QRectF(0.0, -max / 2.0, stripLength, max);
    }
    return QRectF(0.0, top, stripLength, height);
}

std::unique_ptr<CSVGElement> createStripPolyline(CSVGDocument &document, const QPolygonF &piece)
{
    std::unique_ptr<CSVGElement> polyline = document.createElement(QStringLiteral("polyline"));
    if (!polyline)
        return nullptr;
    document.applyNewShapeStyle(polyline.get(), true);
    polyline->setAttribute(QStringLiteral("points"), CSVGElementPolyline::pointsText(piece), true);
    polyline->setAttribute(QStringLiteral("transform"), CSVGMatrix().toString(), true);
    return polyline;
}

} // namespace PlotPreparation
