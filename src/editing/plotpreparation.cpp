#include "editing/plotpreparation.h"

#include "document/svgdocument.h"
#include "editing/cutorder.h"
#include "editing/pieceorder.h"
#include "model/svgconfig.h"
#include "model/svgelementpolyline.h"
#include "model/svgelementshape.h"
#include "model/svgelementuse.h"
#include "model/svgmatrix.h"
#include "model/svgrect.h"
#include "platform/cancellation.h"
#include "platform/userprompt.h"

#include <QCoreApplication>
#include <QHash>
#include <QPainterPath>
#include <QSet>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace PlotPreparation {

namespace {

// Whether the element's children are pieces to put in order: those of a
// group, not the runs of a text.
bool holdsPieces(const CSVGElement *element)
{
    return element->isShape() && element->childCount() > 0
        && element->tagId() != CSVGElementTag::Text;
}

// The children of a cut piece: the smaller ones in cut order, the largest
// last. Children that are not shapes have nothing to cut and are left out.
QList<CSVGElement *> childCutOrder(CSVGElement *piece, double segmentLength,
                                   const CutOrderOutline &outlineOf)
{
    QList<CSVGElement *> children;
    for (CSVGElement *child : piece->childElements()) {
        if (child->isShape())
            children.append(child);
    }
    if (children.isEmpty())
        return children;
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
        = orderForCutting(buildCutOrderItems(inner, outlineOf), segmentLength);
    order.append(outer);
    return order;
}

// Whether an ancestor is a use element: what a use holds is never shown, and
// it goes with the use when the use's outline takes its place.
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

// Whether the element or one below it carries an id something refers to.
bool holdsReferencedId(const CSVGDocument &document, const CSVGElement *element)
{
    const QString id = element->getAttribute(QStringLiteral("id"));
    if (!id.isEmpty() && document.isReferenced(id))
        return true;
    for (const CSVGElement *child : element->childElements()) {
        if (holdsReferencedId(document, child))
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
        if (holdsReferencedId(document, element))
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
    const bool whole = replaceUsesByOutlines(copy);
    copy.collectReferencedIds();

    QList<CSVGElement *> setAside;
    dropHiddenPieces(copy, root, setAside);
    QList<CSVGElement *> definitions;
    QList<CSVGElement *> pieces;
    for (CSVGElement *top : root->childElements()) {
        if (top->isShape()) {
            if (clip.isEmpty() || top->liesInsideClip(clip))
                pieces.append(top);
            else if (holdsReferencedId(copy, top))
                setAside.append(top);
        } else if (top->tagId() == CSVGElementTag::Style || holdsReferencedId(copy, top)) {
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
    if (!whole) {
        UserPrompt::current().warning(
            QCoreApplication::translate("CSVGDocument", "Warning"),
            QCoreApplication::translate("CSVGDocument",
                                        "The design holds more copies inside copies than can "
                                        "be cut. Please reduce the nesting of its copies."));
    }
    return whole;
}

bool replaceUsesByOutlines(CSVGDocument &document)
{
    struct Replacement
    {
        CSVGElementUse *use;
        std::unique_ptr<CSVGElement> path;
    };
    // Every copy is taken before anything changes: a use may show another,
    // and each new element moves the document's geometry revision, after
    // which every copy in a chain of uses would be made again.
    std::vector<std::pair<CSVGElementUse *, QPainterPath>> copies;
    bool whole = true;
    for (CSVGElement *element : document.allElements()) {
        auto *use = element->tagId() == CSVGElementTag::Use
            ? qobject_cast<CSVGElementUse *>(element)
            : nullptr;
        if (use && use->parent() && !liesInsideUse(use)) {
            copies.emplace_back(use, use->path());
            whole = whole && use->isCopyWhole();
        }
    }
    std::vector<Replacement> replacements;
    replacements.reserve(copies.size());
    for (auto &[use, copy] : copies) {
        std::unique_ptr<CSVGElement> path = document.createPathElement(copy);
        copy = QPainterPath();
        if (path)
            replacements.push_back({ use, std::move(path) });
    }
    if (replacements.empty())
        return whole;

    const QString id = QStringLiteral("id");
    QHash<CSVGElement *, CSVGElement *> pathOf;
    QList<CSVGElement *> parents;
    QSet<CSVGElement *> seenParents;
    for (Replacement &replacement : replacements) {
        CSVGElementUse *use = replacement.use;
        CSVGElement *path = replacement.path.get();
        for (const QString &name : use->attributeNames()) {
            if (name == QLatin1String("x") || name == QLatin1String("y") || name == id
                || name == QLatin1String("xlink:href") || name == QLatin1String("href"))
                continue;
            const QString value = use->getAttribute(name);
            if (!value.isEmpty())
                path->setAttribute(name, value, false);
        }
        CSVGElement *parent = use->parent();
        if (!parent->appendChild(path, false, false))
            continue;
        replacement.path.release();
        // Each parent is reordered once: a second pass would take the paths
        // just put in place for leftovers.
        if (!seenParents.contains(parent)) {
            seenParents.insert(parent);
            parents.append(parent);
        }
        pathOf.insert(use, path);
    }
    // Each path takes its use's place; the uses go, then the paths take
    // their ids.
    QHash<CSVGElement *, QString> ids;
    for (auto it = pathOf.cbegin(); it != pathOf.cend(); ++it)
        ids.insert(it.value(), it.key()->getAttribute(id));
    for (CSVGElement *parent : qAsConst(parents)) {
        QList<CSVGElement *> order;
        for (CSVGElement *child : parent->childElements()) {
            if (pathOf.contains(child))
                order.append(pathOf.value(child));
            else if (!ids.contains(child))
                order.append(child);
        }
        document.setChildOrder(parent, order);
    }
    for (auto it = ids.cbegin(); it != ids.cend(); ++it) {
        if (!it.value().isEmpty())
            it.key()->setAttribute(id, it.value(), false);
        it.key()->updateCTM(nullptr, false);
    }
    return whole;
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
    const CutOrderOutline outlineOf = [&flattened](CSVGElement *element) {
        CSVGElementShape *shape = CSVGElementShape::fromElement(element);
        return shape ? shape->largestOutlinePolygon(flattened) : QPolygonF();
    };
    const QList<CSVGElement *> pieces
        = orderForCutting(buildCutOrderItems(root->childElements(), outlineOf), segmentLength);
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
