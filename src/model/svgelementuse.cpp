#include "model/svgelementuse.h"

#include "document/svgdocument.h"
#include "model/svgconfig.h"
#include "model/svgplacementhit.h"

namespace {

// Expansion state of the thread: a document is used by one thread at a time,
// and expansions never cross documents of different threads.
thread_local int t_expansionDepth = 0;
thread_local int t_expansionVisits = 0;

} // namespace

// --- CSVGUseExpansion ---------------------------------------------------------------

CSVGUseExpansion::CSVGUseExpansion(CSVGElementUse *use)
    : m_use(use)
{
    if (t_expansionDepth == 0)
        t_expansionVisits = 0;
    if (!use || use->m_expanding || t_expansionDepth >= MaxDepth || t_expansionVisits >= MaxVisits)
        return;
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
        m_href = value;
    else
        return false;
    return true;
}

CSVGElementShape *CSVGElementUse::referencedShape() const
{
    const CSVGDocument *doc = document();
    if (!doc || m_href.isEmpty())
        return nullptr;
    CSVGElement *target = doc->getElementById(CSVGConfig::urlRefId(m_href));
    // An ancestor would be placed under its own descendant, again on every update.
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

void CSVGElementUse::updateGeometry()
{
    CSVGUseExpansion expansion(this);
    if (!expansion.isAllowed())
        return;
    if (CSVGElementShape *shown = referencedShape()) {
        // Emitting here would announce a change from inside every repaint.
        shown->updateCTM(this, false);
        shown->effectiveStyle(this);
    }
    CSVGElementShape::updateGeometry();
}

void CSVGElementUse::buildPath()
{
    CSVGRect box;
    if (CSVGElementShape *shown = referencedShape())
        box = shown->localBounds();
    setLocalBounds(box.transformed(CSVGMatrix::translation(m_x, m_y)));
}
