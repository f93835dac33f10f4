#include "model/svgelementtext.h"

#include "document/svgdocument.h"
#include "model/svgconfig.h"
#include "model/svgelementtextcontent.h"
#include "model/svgtextlayout.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

const QString &xName()
{
    static const QString name = QStringLiteral("x");
    return name;
}

const QString &yName()
{
    static const QString name = QStringLiteral("y");
    return name;
}

const QString &dxName()
{
    static const QString name = QStringLiteral("dx");
    return name;
}

const QString &dyName()
{
    static const QString name = QStringLiteral("dy");
    return name;
}

CSVGElementTextContent *asTextContent(CSVGElement *element)
{
    return CSVGElementTextContent::asRun(element);
}

// A child whose box belongs to its text's or tspan's bounds: a run, a
// tspan, a link or a text path.
CSVGElementShape *flowingChild(CSVGElement *element)
{
    if (!element)
        return nullptr;
    switch (element->tagId()) {
    case CSVGElementTag::Textcontent:
    case CSVGElementTag::Tref:
    case CSVGElementTag::A:
    case CSVGElementTag::Textpath:
        return CSVGElementShape::fromElement(element);
    default:
        return CSVGElementTag::isTextSpan(element->tagId()) ? CSVGElementShape::fromElement(element)
                                                            : nullptr;
    }
}

// Appends the characters of every run inside the element, in reading order.
void appendRunText(const CSVGElement *element, QString &characters)
{
    for (CSVGElement *child : element->childElements()) {
        if (child->tagId() == CSVGElementTag::Textcontent)
            characters += child->text();
        else if (flowingChild(child))
            appendRunText(child, characters);
    }
}

// The union of the non-empty local boxes of the children that pass the filter.
template<class Filter> CSVGRect childBoxes(const CSVGElement *parent, Filter filter)
{
    CSVGRect bounds;
    for (CSVGElement *child : parent->childElements()) {
        CSVGElementShape *shape = filter(child);
        if (!shape)
            continue;
        const CSVGRect box = shape->localBounds();
        if (box.isEmpty())
            continue;
        bounds = bounds.isEmpty() ? box : bounds.united(box);
    }
    return bounds;
}

// Replaces every child of the element by one text run holding the text.
void replaceByOneRun(CSVGElement *element, const QString &text, bool notify)
{
    element->deleteChildren();
    std::unique_ptr<CSVGElement> run;
    if (CSVGDocument *document = element->document())
        run = document->createElement(QStringLiteral("textcontent"));
    else
        run = std::make_unique<CSVGElementTextContent>(nullptr);
    CSVGElement *raw = run.get();
    if (element->appendChild(raw, false, notify))
        run.release();
    raw->setText(text, notify);
    // The old layout is gone with the old children, whether or not the change
    // is announced.
    element->invalidateGeometryUpward();
}

// The base copy runs the copy's text setter with the source's own (empty)
// text, which leaves one empty run behind: the copy gets the source's
// children instead, or none for a shallow copy.
template<class ElementClass>
std::unique_ptr<CSVGElement> withCopiedChildren(std::unique_ptr<CSVGElement> copy,
                                                const ElementClass *source, bool deep, bool keepIds)
{
    auto *target = qobject_cast<ElementClass *>(copy.get());
    if (!target)
        return copy;
    target->deleteChildren();
    if (deep) {
        for (CSVGElement *child : source->childElements()) {
            std::unique_ptr<CSVGElement> childCopy
                = keepIds ? child->duplicate(true) : child->clone(true);
            if (childCopy && target->appendChild(childCopy.get(), true, !keepIds))
                childCopy.release();
        }
    }
    target->invalidateGeometryUpward();
    return copy;
}

} // namespace

// --- CSVGElementText ------------------------------------------------------------------

CSVGElementText::CSVGElementText(CSVGDocument *document)
    : CSVGElementShape(document, QStringLiteral("text"), CSVGElementTag::Text)
{
    setAttribute(QStringLiteral("font-size"), QStringLiteral("12pt"), false);
}

std::unique_ptr<CSVGElement> CSVGElementText::clone(bool deep)
{
    return withCopiedChildren(CSVGElementShape::clone(false), this, deep, false);
}

std::unique_ptr<CSVGElement> CSVGElementText::duplicate(bool deep)
{
    return withCopiedChildren(CSVGElementShape::duplicate(false), this, deep, true);
}

void CSVGElementText::setAttribute(const QString &name, const QString &value, bool notify)
{
    CSVGElementShape::setAttribute(name, value, notify);
    // Style changes move the runs as well.
    if (notify)
        invalidateGeometryUpward();
}

bool CSVGElementText::storeField(const QString &name, const QString &value)
{
    if (name == xName())
        m_x = CSVGConfig::parseLength(value);
    else if (name == yName())
        m_y = CSVGConfig::parseLength(value);
    else
        return false;
    return true;
}

QString CSVGElementText::text() const
{
    QString characters;
    appendRunText(this, characters);
    return characters;
}

void CSVGElementText::setText(const QString &text, bool notify)
{
    replaceByOneRun(this, text, notify);
    setNeedsUpdate(true);
}

bool CSVGElementText::hitTest(const QPointF &point, QString &id)
{
    CSVGMatrix toOwn = ctm();
    if (!toOwn.invert())
        return false;
    const QPointF own = toOwn.map(point);
    const double w = CSVGConfig::parseLength(styleValue(QStringLiteral("stroke-width")));
    if (!localBounds().inflated(w, w).containsPoint(own))
        return false;
    id = this->id();
    return true;
}

void CSVGElementText::updateGeometry()
{
    if (!isGeometryDirty())
        return;
    effectiveStyle(nullptr);
    cachedPath() = QPainterPath();

    // "writing-mode" is no presentation attribute: unless a "style" text
    // declares it, it is the element's own attribute.
    const QString writingModeName = QStringLiteral("writing-mode");
    QString writingMode = styleValue(writingModeName);
    if (writingMode.isEmpty())
        writingMode = getAttribute(writingModeName);
    const bool topToBottom = writingMode == QLatin1String("tb");
    cachedPath() = layOutText(*this, QPointF(m_x, m_y), topToBottom);

    CSVGElementShape::updateGeometry();
}

void CSVGElementText::buildPath()
{
    CSVGRect bounds = childBoxes(this, flowingChild);
    if (bounds.isEmpty()) {
        // No visible characters: one capital letter high, so it can still
        // be picked.
        QString family = styleValue(QStringLiteral("font-family"));
        if (family.isEmpty() && document())
            family = document()->defaultFontFamily();
        const int pixelSize = CSVGElementTextContent::pixelSizeFromFontSize(
            styleValue(QStringLiteral("font-size")), 16);
        QPainterPath letter;
        letter.addText(m_x, m_y,
                       CSVGElementTextContent::makeFont(family, pixelSize, false, false, false),
                       QStringLiteral("I"));
        bounds = CSVGRect::fromQRectF(letter.boundingRect());
    }
    setLocalBounds(bounds);
}

CSVGRect CSVGElementText::caretRect(int count)
{
    if (childCount() != 1)
        return CSVGRect();
    CSVGElementTextContent *run = asTextContent(child(0));
    if (!run)
        return CSVGRect();
    // The run's font follows the current style.
    updateGeometry();
    const QString characters = run->text();
    const QString head
        = count < 0 || count > characters.size() ? characters : characters.left(count);
    CSVGRect box = run->textRect(head, m_x, m_y);
    if (box.isEmpty()) {
        box = run->textRect(QStringLiteral("|"), m_x, m_y);
        box.x = m_x;
        box.width = 1.0;
    }
    return box;
}

// --- CSVGElementTspan -----------------------------------------------------------------

CSVGElementTspan::CSVGElementTspan(CSVGDocument *document)
    : CSVGElementTspan(document, QStringLiteral("tspan"), CSVGElementTag::Tspan)
{
}

CSVGElementTspan::CSVGElementTspan(CSVGDocument *document, const QString &tagName, quint16 tagId)
    : CSVGElementShape(document, tagName, tagId)
{
    // Drawn as part of its text element, never by itself.
    setDisplayed(false);
}

CSVGElementAltGlyph::CSVGElementAltGlyph(CSVGDocument *document)
    : CSVGElementTspan(document, QStringLiteral("altGlyph"), CSVGElementTag::Altglyph)
{
}

std::unique_ptr<CSVGElement> CSVGElementTspan::clone(bool deep)
{
    std::unique_ptr<CSVGElement> copy
        = withCopiedChildren(CSVGElementShape::clone(false), this, deep, false);
    // The position of the last layout goes with it until the copy is laid out.
    if (auto *tspan = qobject_cast<CSVGElementTspan *>(copy.get())) {
        tspan->m_x = m_x;
        tspan->m_y = m_y;
        tspan->m_dx = m_dx;
        tspan->m_dy = m_dy;
    }
    return copy;
}

std::unique_ptr<CSVGElement> CSVGElementTspan::duplicate(bool deep)
{
    return withCopiedChildren(CSVGElementShape::duplicate(false), this, deep, true);
}

bool CSVGElementTspan::storeField(const QString &name, const QString &value)
{
    QString *field = name == xName() ? &m_xText
        : name == yName()            ? &m_yText
        : name == dxName()           ? &m_dxText
        : name == dyName()           ? &m_dyText
                                     : nullptr;
    if (!field)
        return false;
    *field = value;
    return true;
}

void CSVGElementTspan::setText(const QString &text, bool notify)
{
    replaceByOneRun(this, text, notify);
}

void CSVGElementTspan::buildPath()
{
    setLocalBounds(childBoxes(this, flowingChild));
}

QPointF CSVGElementTspan::startFrom(const QPointF &pen, bool &absolute)
{
    effectiveStyle(nullptr);
    absolute = !m_xText.isEmpty() || !m_yText.isEmpty();
    m_x = m_xText.isEmpty() ? pen.x() : CSVGConfig::parseLength(m_xText);
    m_y = m_yText.isEmpty() ? pen.y() : CSVGConfig::parseLength(m_yText);
    m_dx = m_dxText.isEmpty() ? 0.0 : CSVGConfig::parseLength(m_dxText);
    m_dy = m_dyText.isEmpty() ? 0.0 : CSVGConfig::parseLength(m_dyText);
    return QPointF(m_x + m_dx, m_y + m_dy);
}

void CSVGElementTspan::finishLayout()
{
    QPainterPath glyphs;
    for (CSVGElement *child : childElements()) {
        if (CSVGElementTextContent *run = asTextContent(child))
            glyphs.addPath(run->path());
    }
    cachedPath() = glyphs;
    // Bounds from what was just placed, and the outline painting strokes.
    setGeometryDirty(true);
    CSVGElementShape::updateGeometry();
}
