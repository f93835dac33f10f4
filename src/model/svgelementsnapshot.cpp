#include "model/svgelementsnapshot.h"

#include "model/svgconfig.h"
#include "model/svgelementprefetch.h"
#include "model/svgelementshape.h"
#include "model/svgelementtag.h"
#include "model/svgsetasidevalues.h"

#include <algorithm>

CSVGElementSnapshot::CSVGElementSnapshot(const CSVGElement &element, OwnValues)
    : m_tagId(element.m_tagId)
    , m_holdsTextRuns(CSVGElement::holdsTextRuns(&element))
    , m_parentHoldsTextRuns(element.m_parent && CSVGElement::holdsTextRuns(element.m_parent))
    , m_tagName(element.m_tagName)
    , m_attributes(element.m_attributes.values())
    , m_text(element.m_text)
{
}

CSVGElementSnapshot::CSVGElementSnapshot(const CSVGElement &element)
    : CSVGElementSnapshot(element, OwnValues {})
{
    const QList<CSVGElement *> &children = element.childElements();
    m_children.reserve(static_cast<size_t>(children.size()));
    for (int i = 0; i < children.size(); ++i) {
        // The members of a large group lie scattered: the ones a few on are
        // asked for while this one is taken.
        ElementPrefetch::ahead(children, i, 1);
        m_children.emplace_back(*children.at(i));
    }
}

void CSVGElementSnapshot::keepPathGeometry(CSVGElement &element)
{
    // The tag first: a path's class is asked for only where the tag says
    // path, and without Qt's meta object, which sits in a block of its own
    // that a copy of thousands of pieces would read for nothing else.
    if (element.m_tagId == CSVGElementTag::Path) {
        if (auto *path = dynamic_cast<CSVGElementPath *>(&element))
            m_pathGeometry = path->freezeGeometry();
    }
    // The children were taken in this order.
    const QList<CSVGElement *> &children = element.childElements();
    const std::size_t count = std::min(m_children.size(), std::size_t(children.size()));
    for (std::size_t i = 0; i < count; ++i) {
        ElementPrefetch::ahead(children, int(i), 1, ElementPrefetch::Reads::Fields);
        m_children[i].keepPathGeometry(*children.at(int(i)));
    }
}

CSVGElementSnapshot::CSVGElementSnapshot(CSVGElement &element, WithGeometry)
    : CSVGElementSnapshot(element, true)
{
}

CSVGElementSnapshot::CSVGElementSnapshot(CSVGElement &element, bool freezeShape)
    : CSVGElementSnapshot(element, OwnValues {})
{
    takeShapeOf(element, freezeShape);
    for (CSVGElement *child : element.m_children)
        m_children.push_back(CSVGElementSnapshot(*child, m_shape != nullptr));
}

void CSVGElementSnapshot::takeShapeOf(CSVGElement &element, bool freezeShape)
{
    // A shape the parent does not draw (in a definition) still names what
    // its style refers to.
    if (CSVGElementShape *shape = CSVGElementShape::fromElement(&element)) {
        if (freezeShape)
            m_shape = std::make_shared<const CSVGFrozenShape>(shape->freeze());
        m_paintValues = shape->paintValues();
    }
    m_children.reserve(static_cast<size_t>(element.m_children.size()));
}

CSVGElementSnapshot::InParts::InParts(CSVGElement &root)
    : m_rootElement(&root)
{
}

CSVGElementSnapshot::InParts::~InParts() = default;

CSVGElement *CSVGElementSnapshot::InParts::next() const
{
    if (!m_rootTaken)
        return m_rootElement;
    if (m_levels.empty())
        return nullptr;
    const Level &level = m_levels.back();
    return level.element->childElements().at(level.nextChild);
}

bool CSVGElementSnapshot::InParts::takeNext()
{
    if (!m_rootTaken) {
        m_rootTaken = true;
        m_root.reset(new CSVGElementSnapshot(*m_rootElement, OwnValues {}));
        m_root->takeShapeOf(*m_rootElement, true);
        m_levels.push_back({ m_rootElement, m_root.get(), 0 });
        settle();
        return true;
    }
    if (m_levels.empty())
        return false;
    // The parent's children have their room already: the nodes above stay put.
    Level &level = m_levels.back();
    CSVGElement &element = *level.element->childElements().at(level.nextChild++);
    CSVGElementSnapshot &parent = *level.node;
    parent.m_children.push_back(CSVGElementSnapshot(element, OwnValues {}));
    CSVGElementSnapshot &made = parent.m_children.back();
    made.takeShapeOf(element, parent.m_shape != nullptr);
    m_levels.push_back({ &element, &made, 0 });
    settle();
    return true;
}

void CSVGElementSnapshot::InParts::settle()
{
    while (!m_levels.empty()
           && m_levels.back().nextChild >= m_levels.back().element->childElements().size())
        m_levels.pop_back();
}

std::unique_ptr<CSVGElementSnapshot> CSVGElementSnapshot::InParts::take()
{
    if (!m_rootTaken || !m_levels.empty())
        return nullptr;
    return std::move(m_root);
}

void CSVGElementSnapshot::setAsideLongValues(CSVGSetAsideValues &values)
{
    if (m_tagId == CSVGElementTag::Image) {
        for (const char *name : { "xlink:href", "href" }) {
            const int key = CSVGConfig::attributeId(QLatin1String(name));
            const QString value = m_attributes.value(key);
            if (value.size() >= CSVGSetAsideValues::LongValue)
                m_attributes.insert(key, values.setAside(value));
        }
    }
    for (CSVGElementSnapshot &child : m_children)
        child.setAsideLongValues(values);
}

QString CSVGElementSnapshot::attribute(const QString &name) const
{
    return m_attributes.value(CSVGConfig::attributeId(name));
}

void CSVGElementSnapshot::setAttribute(const QString &name, const QString &value)
{
    m_attributes.insert(CSVGConfig::attributeId(name), value);
}

void CSVGElementSnapshot::collectNames(CSVGNameSet &names) const
{
    // The elements add the names of values they keep in fields of their own
    // as well (style properties, "transform", an image's box); none of them
    // carries a prefix, which is what the names are collected for.
    names.insert(m_tagName);
    for (auto it = m_attributes.cbegin(); it != m_attributes.cend(); ++it) {
        const QString name = CSVGConfig::attributeName(it.key());
        if (!name.isEmpty())
            names.insert(name);
    }
    for (const CSVGElementSnapshot &child : m_children)
        child.collectNames(names);
}
