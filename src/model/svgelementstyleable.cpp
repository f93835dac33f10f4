#include "model/svgelementstyleable.h"

#include "document/svgdocument.h"
#include "model/svgconfig.h"
#include "model/svgelementprefetch.h"
#include "model/svgstylerule.h"

namespace {

constexpr int kMaxStyleNameLength = 32;

CSVGElementStyleable *asStyleable(CSVGElement *element)
{
    return element && element->isStyleable() ? static_cast<CSVGElementStyleable *>(element)
                                             : nullptr;
}

} // namespace

CSVGElementStyleable::CSVGElementStyleable(CSVGDocument *document, const QString &tagName,
                                           quint16 tagId)
    : CSVGElement(document, tagName, tagId)
{
}

CSVGElementStyleable::~CSVGElementStyleable() = default;

std::unique_ptr<CSVGElement> CSVGElementStyleable::clone(bool deep)
{
    std::unique_ptr<CSVGElement> result = CSVGElement::clone(deep);
    if (CSVGElementStyleable *copy = asStyleable(result.get())) {
        copy->m_computedStyle = m_computedStyle;
        copy->m_styleMap = m_styleMap;
    }
    return result;
}

void CSVGElementStyleable::setAttribute(const QString &name, const QString &value, bool notify)
{
    if (!isStyleAttribute(name)) {
        CSVGElement::setAttribute(name, value, notify);
        return;
    }
    const int id = CSVGConfig::attributeId(name);
    m_styleMap.insert(id, value);
    if (notify) {
        markStyleDirty(true);
        const QString styleText = m_styleMap.value(CSVGStyleId::Style);
        if (!styleText.isEmpty()) {
            StyleMap declared;
            parseStyleText(declared, styleText);
            if (!declared.value(id).isEmpty()) {
                // The property lives in the "style" text: change it there.
                m_styleMap.insert(id, QString());
                declared.insert(id, value);
                QString rewritten;
                for (auto it = declared.cbegin(); it != declared.cend(); ++it)
                    rewritten += CSVGConfig::attributeName(it.key()) + QLatin1Char(':') + it.value()
                        + QLatin1Char(';');
                m_styleMap.insert(CSVGStyleId::Style, rewritten);
                CSVGElement::setAttribute(CSVGConfig::attributeName(CSVGStyleId::Style), rewritten,
                                          notify);
                return;
            }
        }
    }
    CSVGElement::setAttribute(name, value, notify);
}

void CSVGElementStyleable::SharedStyle::add(const QString &name, const QString &value)
{
    const int id = CSVGConfig::attributeId(name);
    if (!CSVGConfig::isPresentationAttribute(id))
        return;
    m_styles.insert(id, value);
    m_values.insert(id, value);
    m_names.clear();
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        m_names.append(CSVGConfig::attributeName(it.key()));
}

void CSVGElementStyleable::setSharedStyle(const SharedStyle &style)
{
    if (!m_styleMap.value(CSVGStyleId::Style).isEmpty()) {
        // A property the "style" text holds is changed inside that text.
        int i = 0;
        for (auto it = style.m_values.cbegin(); it != style.m_values.cend(); ++it, ++i)
            CSVGElementStyleable::setAttribute(style.m_names.at(i), it.value(), true);
        return;
    }
    if (m_styleMap.isEmpty()) {
        m_styleMap = style.m_styles;
    } else {
        for (auto it = style.m_styles.cbegin(); it != style.m_styles.cend(); ++it)
            m_styleMap.insert(it.key(), it.value());
    }
    markStyleDirty(true);
    storeAttributes(style.m_values, style.m_names, true);
}

void CSVGElementStyleable::reserveAttributes(const std::pair<QString, QString> *attributes,
                                             int count)
{
    CSVGElement::reserveAttributes(attributes, count);
    int entries = 0;
    for (int i = 0; i < count; ++i) {
        const int id = CSVGConfig::attributeId(attributes[i].first);
        if (!CSVGConfig::isPresentationAttribute(id))
            continue;
        ++entries;
        // At most one declaration a ":" (room only: a count a little high
        // costs a few bytes).
        if (id == CSVGStyleId::Style)
            entries += int(attributes[i].second.count(QLatin1Char(':')));
        else if (id == CSVGStyleId::Class)
            forEachClassRule(attributes[i].second, [&entries](const CSVGStyleRule &rule) {
                entries += int(rule.properties().size());
            });
    }
    m_styleMap.reserveMore(entries);
}

QString CSVGElementStyleable::getAttribute(const QString &name) const
{
    const int id = CSVGConfig::attributeId(name);
    if (CSVGConfig::isPresentationAttribute(id))
        return m_styleMap.value(id);
    return CSVGElement::getAttribute(name);
}

bool CSVGElementStyleable::isStyleable() const
{
    return true;
}

void CSVGElementStyleable::addAttributeNames(CSVGNameSet &names) const
{
    CSVGElement::addAttributeNames(names);
    for (auto it = m_styleMap.cbegin(); it != m_styleMap.cend(); ++it) {
        switch (it.key()) {
        case CSVGStyleId::Fill:
        case CSVGStyleId::FillOpacity:
        case CSVGStyleId::Stroke:
        case CSVGStyleId::StrokeOpacity:
            break;
        default: {
            const QString name = CSVGConfig::attributeName(it.key());
            if (!name.isEmpty())
                names.insert(name);
        }
        }
    }
    for (int id : { CSVGStyleId::FillOpacity, CSVGStyleId::Fill, CSVGStyleId::StrokeOpacity,
                    CSVGStyleId::Stroke })
        names.insert(CSVGConfig::attributeName(id));
}

CSVGElementStyleable::StyleMap &CSVGElementStyleable::styleMap()
{
    if (m_styleDirty)
        effectiveStyle(nullptr);
    return m_styleMap;
}

CSVGElementStyleable::StyleMap &CSVGElementStyleable::computedStyle()
{
    if (m_styleDirty)
        effectiveStyle(nullptr);
    return m_computedStyle;
}

CSVGElementStyleable *CSVGElementStyleable::styleableParent() const
{
    return asStyleable(parent());
}

void CSVGElementStyleable::effectiveStyle(CSVGElementStyleable *parentOverride)
{
    // Cleared first: a resolution that comes back here (through a "use"
    // element's ancestors) finds the element up to date.
    m_styleDirty = false;

    CSVGElementStyleable *parentStyle = styleableParent();
    // Ancestors resolve top-down.
    if (parentStyle && parentStyle->isShape() && parentStyle->m_styleDirty)
        parentStyle->effectiveStyle(nullptr);

    const QString styleText = m_styleMap.value(CSVGStyleId::Style);
    if (!styleText.isEmpty())
        parseStyleText(m_styleMap, styleText);
    const QString classText = m_styleMap.value(CSVGStyleId::Class);
    if (!classText.isEmpty())
        applyClassRules(classText);

    m_computedStyle = m_styleMap;

    CSVGElementStyleable *source = parentOverride ? parentOverride : parentStyle;
    if (source) {
        const StyleMap inherited = source->computedStyle();
        for (auto it = inherited.cbegin(); it != inherited.cend(); ++it) {
            const int id = it.key();
            // Only "none" of the element's own display survives: what its
            // parent leaves out it cannot show. Visibility is inherited but
            // the element's own value, "visible" too, wins.
            if (id == CSVGStyleId::Display && m_computedStyle.value(id) != QLatin1String("none"))
                m_computedStyle.insert(id, QString());
            if (id == CSVGStyleId::Visibility
                && m_computedStyle.value(id).trimmed() == QLatin1String("inherit"))
                m_computedStyle.insert(id, QString());
            if (m_computedStyle.value(id).isEmpty() && !it.value().isEmpty()) {
                m_computedStyle.insert(id,
                                       id == CSVGStyleId::StrokeOpacity
                                           ? source->m_inheritedStrokeOpacity
                                           : it.value());
            }
        }
    }

    applyDefaults();
}

void CSVGElementStyleable::applyDefaults()
{
    StyleMap &style = m_computedStyle;
    const QString none = QStringLiteral("none");

    if (style.value(CSVGStyleId::Fill).isEmpty()
        && style.value(CSVGStyleId::FillOpacity).isEmpty()) {
        style.insert(CSVGStyleId::Fill, QStringLiteral("#000000"));
        style.insert(CSVGStyleId::FillOpacity, QStringLiteral("1"));
    }

    const QString fill = style.value(CSVGStyleId::Fill);
    if (fill == none) {
        // A container keeps its fill-opacity, so that its children still
        // fill with what they inherit.
        if (childCount() == 0)
            style.insert(CSVGStyleId::FillOpacity, QStringLiteral("0"));
    } else if (!fill.isEmpty() && style.value(CSVGStyleId::FillOpacity).isEmpty()) {
        style.insert(CSVGStyleId::FillOpacity, QStringLiteral("1"));
    }

    const QString stroke = style.value(CSVGStyleId::Stroke);
    if (!stroke.isEmpty() && stroke != none && style.value(CSVGStyleId::StrokeOpacity).isEmpty())
        style.insert(CSVGStyleId::StrokeOpacity, QStringLiteral("1"));

    // Opacity caps the two opacities; it is not multiplied into them.
    const QString opacity = style.value(CSVGStyleId::Opacity);
    if (!opacity.isEmpty()) {
        const double cap = CSVGConfig::parseLength(opacity);
        for (int id : { CSVGStyleId::FillOpacity, CSVGStyleId::StrokeOpacity }) {
            if (CSVGConfig::parseLength(style.value(id)) > cap)
                style.insert(id, opacity);
        }
    }

    m_inheritedStrokeOpacity = style.value(CSVGStyleId::StrokeOpacity);

    // Strokes thinner than one unit are drawn fainter in proportion.
    const QString strokeWidth = style.value(CSVGStyleId::StrokeWidth);
    if (!strokeWidth.isEmpty()) {
        const double width = CSVGConfig::parseLength(strokeWidth);
        if (width > 0.001 && width < 1) {
            const double faded
                = CSVGConfig::parseLength(style.value(CSVGStyleId::StrokeOpacity)) * width;
            style.insert(CSVGStyleId::StrokeOpacity, CSVGConfig::numberText(faded));
        }
    }
}

void CSVGElementStyleable::markStyleDirty(bool flag)
{
    m_styleDirty = flag;
    if (!flag)
        return;
    for (CSVGElement *child : childElements()) {
        if (!child->isShape())
            continue;
        CSVGElementStyleable *styleable = asStyleable(child);
        if (styleable && !styleable->m_styleDirty)
            styleable->markStyleDirty(true);
    }
}

void CSVGElementStyleable::parseStyleText(StyleMap &target, const QString &text)
{
    const int size = text.size();
    int i = 0;
    while (i < size) {
        while (i < size && CSVGConfig::isXmlSpace(text.at(i)))
            ++i;
        if (i >= size)
            break;
        // The name stops only at ":" (a ";" does not end it); trailing blanks
        // stay part of it.
        const int nameStart = i;
        while (i < size && text.at(i) != QLatin1Char(':'))
            ++i;
        const QString name = text.mid(nameStart, qMin(i - nameStart, kMaxStyleNameLength));
        while (i < size && (text.at(i) == QLatin1Char(':') || CSVGConfig::isXmlSpace(text.at(i))))
            ++i;
        const int valueStart = i;
        while (i < size && text.at(i) != QLatin1Char(';'))
            ++i;
        if (!name.isEmpty())
            target.insert(CSVGConfig::attributeId(name), text.mid(valueStart, i - valueStart));
        while (i < size && text.at(i) == QLatin1Char(';'))
            ++i;
    }
}

template<class Visit>
void CSVGElementStyleable::forEachClassRule(const QString &classText, Visit visit) const
{
    const CSVGDocument *doc = document();
    if (!doc)
        return;
    // Read for every piece as its style is resolved: the names are found in
    // place, and a text of one name, the usual case, is looked up as itself.
    const auto separates = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char(';');
    };
    const int size = classText.size();
    for (int i = 0; i < size;) {
        while (i < size && separates(classText.at(i)))
            ++i;
        const int start = i;
        while (i < size && !separates(classText.at(i)))
            ++i;
        if (i == start)
            break;
        const QString name
            = start == 0 && i == size ? classText : classText.mid(start, i - start);
        if (const CSVGStyleRule *rule = doc->findStyleRule(name))
            visit(*rule);
    }
}

void CSVGElementStyleable::applyClassRules(const QString &classText)
{
    forEachClassRule(classText, [this](const CSVGStyleRule &rule) {
        const QMap<QString, QString> &properties = rule.properties();
        for (auto it = properties.cbegin(); it != properties.cend(); ++it)
            m_styleMap.insert(CSVGConfig::attributeId(it.key()), it.value());
    });
}

void CSVGElementStyleable::expandStyle()
{
    const QString styleText = m_styleMap.value(CSVGStyleId::Style);
    if (!styleText.isEmpty()) {
        StyleMap declared;
        parseStyleText(declared, styleText);
        for (auto it = declared.cbegin(); it != declared.cend(); ++it) {
            m_styleMap.insert(it.key(), it.value());
            m_computedStyle.insert(it.key(), it.value());
        }
        m_styleMap.insert(CSVGStyleId::Style, QString());
    }

    const QString classText = m_styleMap.value(CSVGStyleId::Class);
    if (!classText.isEmpty()) {
        // The whole text names one rule here.
        if (const CSVGStyleRule *rule
            = document() ? document()->findStyleRule(classText) : nullptr) {
            const QMap<QString, QString> &properties = rule->properties();
            for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
                const int id = CSVGConfig::attributeId(it.key());
                if (m_styleMap.value(id).isEmpty()) {
                    m_styleMap.insert(id, it.value());
                    m_computedStyle.insert(id, it.value());
                }
            }
        }
        m_styleMap.insert(CSVGStyleId::Class, QString());
    }

    const QList<CSVGElement *> &children = childElements();
    for (int i = 0; i < children.size(); ++i) {
        // A layer of thousands of pieces out of the cache: the ones a few
        // steps on are asked for while this one is read.
        if (i + ElementPrefetch::Far < children.size())
            ElementPrefetch::lines<sizeof(CSVGElementStyleable)>(
                children.at(i + ElementPrefetch::Far));
        if (i + ElementPrefetch::Near < children.size()) {
            if (const CSVGElementStyleable *next
                = asStyleable(children.at(i + ElementPrefetch::Near)))
                ElementPrefetch::attributeArray(next->m_styleMap);
        }
        CSVGElement *child = children.at(i);
        if (child->isShape()) {
            if (CSVGElementStyleable *styleable = asStyleable(child))
                styleable->expandStyle();
        }
    }
}
