// The element factory: one row per element name that has a class of its own.
//
// Every element class takes only the document and supplies its own tag name
// and tag id. A row whose maker is still null names a tag whose class has not
// been written yet: until it is, the tag gets a plain element that keeps the
// tag name and the row's tag id, so the writer, the reader and the tree
// queries that go by tag id already treat it right. A new class replaces the
// null by `&make<ClassName>` and adds its include.

#include "document/svgdocument.h"

#include "model/svgconfig.h"
#include "model/svgelementcircle.h"
#include "model/svgelementclippath.h"
#include "model/svgelementellipse.h"
#include "model/svgelementg.h"
#include "model/svgelementgradient.h"
#include "model/svgelementimage.h"
#include "model/svgelementline.h"
#include "model/svgelementpath.h"
#include "model/svgelementpattern.h"
#include "model/svgelementpolyline.h"
#include "model/svgelementrect.h"
#include "model/svgelementstop.h"
#include "model/svgelementstructure.h"
#include "model/svgelementstyle.h"
#include "model/svgelementsvg.h"
#include "model/svgelementtext.h"
#include "model/svgelementtextcontent.h"
#include "model/svgelementtextpath.h"
#include "model/svgelementuse.h"

#include <array>

namespace {

using ElementMaker = std::unique_ptr<CSVGElement> (*)(CSVGDocument *);

template<class ElementClass> std::unique_ptr<CSVGElement> make(CSVGDocument *document)
{
    return std::make_unique<ElementClass>(document);
}

struct FactoryRow
{
    CSVGElementTag::Id tagId;
    ElementMaker maker;
};

// clang-format off
constexpr FactoryRow kFactoryRows[] = {
    { CSVGElementTag::CData,          &make<CSVGElementDataSection> },
    { CSVGElementTag::CommentNode,    &make<CSVGElementComment> },
    { CSVGElementTag::Doctype,        &make<CSVGElementDoctype> },
    { CSVGElementTag::A,              &make<CSVGElementA> },
    { CSVGElementTag::Circle,         &make<CSVGElementCircle> },
    { CSVGElementTag::ClipPath,       &make<CSVGElementClipPath> },
    { CSVGElementTag::Defs,           &make<CSVGElementDefs> },
    { CSVGElementTag::Ellipse,        &make<CSVGElementEllipse> },
    { CSVGElementTag::G,              &make<CSVGElementG> },
    { CSVGElementTag::Image,          &make<CSVGElementImage> },
    { CSVGElementTag::Line,           &make<CSVGElementLine> },
    { CSVGElementTag::LinearGradient, &make<CSVGElementLinearGradient> },
    { CSVGElementTag::Path,           &make<CSVGElementPath> },
    { CSVGElementTag::Pattern,        &make<CSVGElementPattern> },
    { CSVGElementTag::Polygon,        &make<CSVGElementPolygon> },
    { CSVGElementTag::Polyline,       &make<CSVGElementPolyline> },
    { CSVGElementTag::RadialGradient, &make<CSVGElementRadialGradient> },
    { CSVGElementTag::Rect,           &make<CSVGElementRect> },
    { CSVGElementTag::Script,         &make<CSVGElementScript> },
    { CSVGElementTag::Stop,           &make<CSVGElementStop> },
    { CSVGElementTag::Style,          &make<CSVGElementStyle> },
    { CSVGElementTag::Svg,            &make<CSVGElementSVG> },
    { CSVGElementTag::Switch,         &make<CSVGElementSwitch> },
    { CSVGElementTag::Symbol,         &make<CSVGElementSymbol> },
    { CSVGElementTag::Text,           &make<CSVGElementText> },
    { CSVGElementTag::Tspan,          &make<CSVGElementTspan> },
    { CSVGElementTag::Use,            &make<CSVGElementUse> },
    { CSVGElementTag::Textcontent,    &make<CSVGElementTextContent> },
    { CSVGElementTag::Tref,           &make<CSVGElementTref> },
};
// clang-format on

struct FactoryEntry
{
    bool hasRow = false;
    ElementMaker maker = nullptr;
};

// Indexed by tag id, so creation costs one name lookup and one array access.
const std::array<FactoryEntry, CSVGConfig::ElementNameCount> &factoryTable()
{
    static const std::array<FactoryEntry, CSVGConfig::ElementNameCount> table = [] {
        std::array<FactoryEntry, CSVGConfig::ElementNameCount> entries {};
        for (const FactoryRow &row : kFactoryRows)
            entries[row.tagId] = FactoryEntry { true, row.maker };
        return entries;
    }();
    return table;
}

} // namespace

std::unique_ptr<CSVGElement> CSVGDocument::createElement(const QString &tagName)
{
    if (tagName.isEmpty())
        return nullptr;
    // The mixed-case names with a class of their own: the vocabulary knows
    // only "textpath" and "altglyph", which no file uses.
    if (tagName == QLatin1String("textPath")) {
        m_elementCreated = true;
        return std::make_unique<CSVGElementTextPath>(this);
    }
    if (tagName == QLatin1String("altGlyph")) {
        m_elementCreated = true;
        return std::make_unique<CSVGElementAltGlyph>(this);
    }
    const int tagId = CSVGConfig::elementTagId(tagName);
    const auto &table = factoryTable();
    std::unique_ptr<CSVGElement> element;
    if (tagId >= 0 && tagId < static_cast<int>(table.size()) && table[tagId].hasRow) {
        const FactoryEntry &entry = table[tagId];
        element = entry.maker ? entry.maker(this)
                              : std::make_unique<CSVGElement>(this, tagName, quint16(tagId));
    } else {
        // Names without a class (or outside the table, or in another case)
        // stay plain elements that are written back as read.
        element = std::make_unique<CSVGElement>(this, tagName, quint16(0));
    }
    m_elementCreated = true;
    return element;
}
