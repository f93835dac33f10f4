#include "model/svgelementuse.h"

#include "document/svgdocument.h"
#include "geometry/clipregion.h"
#include "model/svgconfig.h"
#include "model/svgelementsvg.h"
#include "model/svgplacementhit.h"
#include "model/svgviewport.h"

#include <QLoggingCategory>
#include <QSet>

#include <cmath>
#include <vector>

namespace {

Q_LOGGING_CATEGORY(lcUse, "zorbix.model.use")

// Expansion state of the thread: a document is used by one thread at a time,
// and expansions never cross documents of different threads.
thread_local int t_expansionDepth = 0;
thread_local int t_expansionVisits = 0;
thread_local quint64 t_refusals = 0;
thread_local quint64 t_depthRefusals = 0;
thread_local quint64 t_visitRefusals = 0;
// Set while a chain of uses is brought up to date from its far end.
thread_local bool t_walkingChain = false;

CSVGElementUse *asUse(CSVGElement *element)
{
    return element && element->tagId() == CSVGElementTag::Use
        ? qobject_cast<CSVGElementUse *>(element)
        : nullptr;
}

} // namespace

// --- CSVGUseExpansion ---------------------------------------------------------------

CSVGUseExpansion::CSVGUseExpansion(CSVGElementUse *use)
    : m_use(use)
{
    if (t_expansionDepth == 0)
        t_expansionVisits = 0;
    if (!use || use->m_expanding) {
        ++t_refusals;
        return;
    }
    if (t_expansionDepth >= MaxDepth || t_expansionVisits >= MaxVisits) {
        ++t_refusals;
        ++(t_expansionDepth >= MaxDepth ? t_depthRefusals : t_visitRefusals);
        return;
    }
    m_allowed = true;
    use->m_expanding = true;
    ++t_expansionDepth;
    ++t_expansionVisits;
}

CSVGUseExpansion::~CSVGUseExpansion()
{
    if (!m_allowed)
        return;
    m_use->m_expanding = false;
    --t_expansionDepth;
}

quint64 CSVGUseExpansion::refusals()
{
    return t_refusals;
}

quint64 CSVGUseExpansion::depthRefusals()
{
    return t_depthRefusals;
}

quint64 CSVGUseExpansion::visitRefusals()
{
    return t_visitRefusals;
}

// --- CSVGElementUse ------------------------------------------------------------------

CSVGElementUse::CSVGElementUse(CSVGDocument *document)
    : CSVGElementShape(document, QStringLiteral("use"), CSVGElementTag::Use)
{
}

bool CSVGElementUse::storeField(const QString &name, const QString &value)
{
    if (name == QLatin1String("x"))
        m_x = CSVGConfig::parseLength(value);
    else if (name == QLatin1String("y"))
        m_y = CSVGConfig::parseLength(value);
    else if (name == QLatin1String("xlink:href"))
        m_xlinkHref = value;
    else if (name == QLatin1String("href"))
        m_plainHref = value;
    else
        return false;
    m_href = m_xlinkHref.isEmpty() ? m_plainHref : m_xlinkHref;
    return true;
}

CSVGElementShape *CSVGElementUse::referencedShape() const
{
    const CSVGDocument *doc = document();
    if (!doc || m_href.isEmpty())
        return nullptr;
    CSVGElement *target = doc->getElementById(CSVGConfig::urlRefId(m_href));
    // An ancestor would hold its own copy inside itself.
    for (const CSVGElement *element = this; element; element = element->parent()) {
        if (element == target)
            return nullptr;
    }
    return fromElement(target);
}

bool CSVGElementUse::hitTest(const QPointF &point, QString &id)
{
    const CSVGRect box = localBounds();
    const double strokeWidth = CSVGConfig::parseLength(styleValue(QStringLiteral("stroke-width")));
    if (!placementBoxHit(box, strokeWidth, ctm(), point))
        return false;
    id = this->id();
    return true;
}

bool CSVGElementUse::copyIsCurrent() const
{
    const CSVGDocument *doc = document();
    return doc && m_copyComplete && !isGeometryDirty() && m_copyRevision == doc->geometryRevision();
}

void CSVGElementUse::updateGeometry()
{
    if (copyIsCurrent())
        return;
    if (!t_walkingChain)
        updateChainBeyond();
    CSVGUseExpansion expansion(this);
    if (!expansion.isAllowed())
        return;
    rebuildCopy();
}

void CSVGElementUse::updateChainBeyond()
{
    t_walkingChain = true;
    std::vector<CSVGElementUse *> chain;
    QSet<const CSVGElementUse *> seen { this };
    for (CSVGElementUse *next = asUse(referencedShape()); next && !next->copyIsCurrent();
         next = asUse(next->referencedShape())) {
        if (seen.contains(next))
            break;
        seen.insert(next);
        chain.push_back(next);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        (*it)->updateGeometry();
    t_walkingChain = false;
}

void CSVGElementUse::rebuildCopy()
{
    const quint64 refusalsBefore = CSVGUseExpansion::refusals();
    const quint64 depthRefusalsBefore = CSVGUseExpansion::depthRefusals();
    const quint64 visitRefusalsBefore = CSVGUseExpansion::visitRefusals();
    bool overBudget = false;
    QPainterPath copy;
    CSVGRect box(m_x, m_y, 0.0, 0.0);
    CSVGElementShape *shown = referencedShape();
    // What its own style hides is hidden in every copy; a hidden group
    // still shows the children that undo that.
    if (shown) {
        const OwnDisplay display = shown->ownDisplay();
        const bool holds = shown->isPaintContainer() && !shown->pathHoldsChildren();
        if (display == OwnDisplay::Absent || (display == OwnDisplay::Invisible && !holds))
            shown = nullptr;
    }
    if (shown) {
        // Where the referenced element would be drawn as the only child of
        // a group moved by (x, y) in place of this element.
        CSVGMatrix frame = CSVGMatrix::translation(m_x, m_y);
        // A symbol has no transform of its own: it is placed by its copies.
        if (shown->tagId() != CSVGElementTag::Symbol)
            frame.multiply(shown->transformMatrix());
        qint64 budget = MaxCopyElements;
        // The copy is placed by this element's matrix: curves a clip crosses
        // are flattened as finely as on the page.
        const CSVGMatrix placed = ctm();
        const double scale = std::sqrt(std::abs(placed.a * placed.d - placed.b * placed.c));
        const double tolerance = scale > 1e-9 ? ClipTolerance / scale : ClipTolerance;
        const quint16 tag = shown->tagId();
        const bool viewport = tag == CSVGElementTag::Symbol || tag == CSVGElementTag::Svg;
        if (viewport ? !appendViewportCopy(shown, frame, copy, budget, tolerance)
                     : !shown->outlineIn(frame, copy, budget, tolerance)) {
            qCWarning(lcUse) << "the copy shown by use" << id() << "has more than"
                             << MaxCopyElements << "path elements; it is left out";
            copy = QPainterPath();
            overBudget = true;
        }
        box = copy.isEmpty() ? shown->localBounds().transformed(frame)
                             : CSVGRect::fromQRectF(copy.boundingRect());
    }
    cachedPath() = copy;
    m_copyBounds = box;
    m_copyComplete = CSVGUseExpansion::refusals() == refusalsBefore;
    m_copyLimit = overBudget                                       ? CopyLimit::Size
        : CSVGUseExpansion::depthRefusals() != depthRefusalsBefore ? CopyLimit::Depth
        : CSVGUseExpansion::visitRefusals() != visitRefusalsBefore ? CopyLimit::Copies
                                                                   : CopyLimit::None;
    // The base keeps the outline that painting strokes only from a dirty update.
    setGeometryDirty(true);
    CSVGElementShape::updateGeometry();
    m_copyRevision = document() ? document()->geometryRevision() : 0;
}

bool CSVGElementUse::appendViewportCopy(CSVGElementShape *target, const CSVGMatrix &frame,
                                        QPainterPath &out, qint64 &budget, double tolerance)
{
    const auto size = [this](const char *name) {
        const QString text = getAttribute(QString::fromLatin1(name)).trimmed();
        return text.isEmpty() || text.endsWith(QLatin1Char('%')) ? -1.0
                                                                 : CSVGConfig::parseLength(text);
    };
    const double width = size("width");
    const double height = size("height");
    QRectF port;
    if (target->tagId() == CSVGElementTag::Svg) {
        port = static_cast<CSVGElementSVG *>(target)->viewport(width, height);
    } else {
        const CSVGElement *root = document() ? document()->getRootElement() : nullptr;
        const QSizeF around = root && root->tagId() == CSVGElementTag::Svg
            ? static_cast<const CSVGElementSVG *>(root)->innerSize()
            : QSizeF();
        port = QRectF(0.0, 0.0, width > 0 ? width : around.width(),
                      height > 0 ? height : around.height());
    }
    CSVGMatrix inside = frame;
    inside.multiply(SvgViewport::fit(port, target->getAttribute(QStringLiteral("viewBox")),
                                     target->getAttribute(QStringLiteral("preserveAspectRatio"))));
    QPainterPath held;
    for (CSVGElement *child : target->childElements()) {
        CSVGElementShape *shape = target->drawnChild(child);
        if (!shape)
            continue;
        CSVGMatrix childFrame = inside;
        childFrame.multiply(shape->transformMatrix());
        if (!shape->outlineIn(childFrame, held, budget, tolerance))
            return false;
    }
    const QString overflow = target->getAttribute(QStringLiteral("overflow")).trimmed();
    if (overflow == QLatin1String("visible") || overflow == QLatin1String("auto")
        || !(port.width() > 0 && port.height() > 0)) {
        out.addPath(held);
        return true;
    }
    const ClipRegion region = ClipRegion::fromPolygons(
        { frame.toQTransform().map(QPolygonF(port)) }, Qt::WindingFill);
    out.addPath(region.limit(held, tolerance));
    return true;
}

void CSVGElementUse::buildPath()
{
    setLocalBounds(m_copyBounds);
}
