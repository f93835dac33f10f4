#include "model/svgconfig.h"

#include <QReadLocker>
#include <QWriteLocker>

#include <array>
#include <utility>

namespace {

// Position = tag id. DOM node kinds first, then the SVG names in alphabetical
// order, then the names of the program's own.
const char *const kElementNames[CSVGConfig::ElementNameCount] = {
    "element_node", "attribute_node", "text_node", "[CDATA[", "entity_reference_node",
    "entity_node", "processing_instruction_node", "comment_node", "document_node", "DOCTYPE",
    "document_fragment_node", "notation_node", "a", "altglyph", "altglyphdef",
    "altglyphitem", "animate", "animatecolor", "animatemotion", "animatetransform",
    "circle", "clipPath", "color-profile", "cursor", "definition-src",
    "defs", "desc", "ellipse", "feblend", "fecolormatrix",
    "fecomponenttransfer", "fecomposite", "feconvolvematrix", "fediffuselighting", "fedisplacementmap",
    "fedistantlight", "feflood", "fefunca", "fefuncb", "fefuncg",
    "fefuncr", "fegaussianblur", "feimage", "femerge", "femergenode",
    "femorphology", "feoffset", "fepointlight", "fespecularlighting", "fespotlight",
    "fetile", "feturbulence", "filter", "font", "font-face",
    "font-face-format", "font-face-name", "font-face-src", "font-face-uri", "foreignobject",
    "g", "glyph", "glyphref", "hkern", "image",
    "line", "linearGradient", "marker", "mask", "metadata",
    "missing-glyph", "mpath", "path", "pattern", "polygon",
    "polyline", "radialGradient", "rect", "script", "set",
    "stop", "style", "svg", "switch", "symbol",
    "text", "textpath", "title", "tref", "tspan",
    "use", "view", "vkern", "a:audio", "textcontent",
    "gtemp", "tylayout",
};

// Position = attribute id; the order is the order in which every element
// writes its attributes.
const char *const kAttributeNames[CSVGConfig::BuiltInAttributeCount] = {
    "fill", "fill-opacity", "fill-rule", "font-family", "font-size",
    "font-size-adjust", "font-stretch", "font-style", "font-variant", "font-weight",
    "text-decoration", "text-anchor", "opacity", "stop-color", "stop-opacity",
    "style", "stroke", "stroke-dasharray", "stroke-dashoffset", "stroke-linecap",
    "stroke-linejoin", "stroke-miterlimit", "stroke-opacity", "stroke-width", "visibility",
    "display", "writing-mode", "class", "filter", "clip-path",
    "x", "y", "dx", "dy", "width",
    "height", "rx", "ry", "x1", "x2",
    "y1", "y2", "cx", "cy", "r",
    "points", "d", "xmlns", "xmlns:a", "xmlns:xlink",
    "fx", "fy", "offset", "gradientUnits", "xlink:href",
    "id", "refX", "refY", "markerWidth", "markerHeight",
    "markerUnits", "orient", "patternContentUnits", "transform", "gradientTransform",
    "patternTransform", "onload", "viewBox", "tyvisibility", "clip-rule",
};

const char *const kPresentationAttributes[] = {
    "visibility", "display", "fill", "fill-opacity", "fill-rule", "font-family", "font-size",
    "font-size-adjust", "font-stretch", "font-style", "font-variant", "font-weight",
    "text-decoration", "text-anchor", "opacity", "stop-color", "stop-opacity", "style", "class",
    "stroke", "stroke-dasharray", "stroke-dashoffset", "stroke-linecap", "stroke-linejoin",
    "stroke-miterlimit", "stroke-opacity", "stroke-width", "clip-path", "clip-rule", "tyvisibility",
};

} // namespace

void CSVGConfig::buildElementTable()
{
    m_elementNames.clear();
    for (const char *name : kElementNames)
        m_elementNames.append(QString::fromLatin1(name));
    for (int i = 0; i < m_elementNames.size(); ++i)
        m_elementRegistry.add(m_elementNames.at(i), i);
}

void CSVGConfig::buildAttributeTable()
{
    m_attributeNames.clear();
    for (const char *name : kAttributeNames)
        m_attributeNames.append(QString::fromLatin1(name));
    for (int i = 0; i < m_attributeNames.size(); ++i)
        m_attributeRegistry.add(m_attributeNames.at(i), i);

    m_presentationFlags.fill(0);
    for (const char *name : kPresentationAttributes)
        m_presentationFlags[static_cast<size_t>(m_attributeRegistry.find(QString::fromLatin1(name)))] = 1;
}

void CSVGConfig::buildXmlSpaceFlags()
{
    m_xmlSpaceFlags.fill(0);
    for (int code : {9, 10, 13, 32})
        m_xmlSpaceFlags[static_cast<size_t>(code)] = 1;
}

int CSVGConfig::elementTagId(const QString &name)
{
    return instance().m_elementRegistry.find(name);
}

QString CSVGConfig::elementName(int tagId)
{
    const CSVGConfig &c = instance();
    return tagId >= 0 && tagId < c.m_elementNames.size() ? c.m_elementNames.at(tagId) : QString();
}

int CSVGConfig::attributeId(const QString &name)
{
    // Asked for every attribute set or read, a few hundred thousand times
    // when thousands of pieces are pasted: each thread remembers the names
    // it asked for last, in sets chosen by where the text is stored (most
    // names come from the same few literals and stored strings), and
    // compares the text itself before it trusts a slot. Ids never change.
    // Two slots a set, the last used first: where two names much asked for
    // are stored is chance, and one slot each would have them push each
    // other out at every call.
    struct Remembered
    {
        QString name;
        int id = -1;
    };
    using Set = std::array<Remembered, 2>;
    constexpr std::size_t kSets = 32;
    thread_local std::array<Set, kSets> remembered;
    Set &set = remembered[(quintptr(name.constData()) >> 4) % kSets];
    if (set[0].id >= 0 && set[0].name == name)
        return set[0].id;
    if (set[1].id >= 0 && set[1].name == name) {
        std::swap(set[0], set[1]);
        return set[0].id;
    }

    CSVGConfig &c = instance();
    {
        QReadLocker lock(&c.m_attributeLock);
        const int id = c.m_attributeRegistry.find(name);
        if (id >= 0) {
            // The registry's own text, shared: nothing is allocated, and
            // the slot never keeps another's text alive.
            set[1] = std::move(set[0]);
            set[0] = { c.m_attributeNames.at(id), id };
            return id;
        }
    }
    // Registration can come from the GUI thread and from the conversion
    // worker at once: find again under the write lock before adding.
    QWriteLocker lock(&c.m_attributeLock);
    const int found = c.m_attributeRegistry.find(name);
    if (found >= 0)
        return found;
    const int id = c.m_attributeRegistry.count();
    c.m_attributeRegistry.add(name, id);
    c.m_attributeNames.append(name);
    return id;
}

QString CSVGConfig::attributeName(int id)
{
    const CSVGConfig &c = instance();
    QReadLocker lock(&c.m_attributeLock);
    return id >= 0 && id < c.m_attributeNames.size() ? c.m_attributeNames.at(id) : QString();
}

QStringList CSVGConfig::attributeNames()
{
    const CSVGConfig &c = instance();
    QReadLocker lock(&c.m_attributeLock);
    return c.m_attributeNames;
}

bool CSVGConfig::isPresentationAttribute(int id)
{
    const auto unsignedId = static_cast<unsigned>(id);
    if (unsignedId > 254)
        return false;
    return instance().m_presentationFlags[unsignedId] == 1;
}

bool CSVGConfig::isXmlSpace(QChar c)
{
    const ushort code = c.unicode();
    return code < 256 && instance().m_xmlSpaceFlags[code] == 1;
}

const std::array<quint16, 256> &CSVGConfig::xmlSpaceFlags()
{
    return instance().m_xmlSpaceFlags;
}
