// What the SVG writer needs besides the elements themselves: namespace
// declarations on the root, the set of referenced ids, and the definitions a
// copied element depends on.

#include "document/svgdocument.h"
#include "model/svgconfig.h"
#include "model/svgelementshape.h"
#include "model/svgelementstyle.h"
#include "model/svgpaintvalues.h"
#include "model/svgrect.h"
#include "model/svgurlrefs.h"
#include "platform/cancellation.h"

#include <set>

namespace {

const QString &svgNamespace()
{
    static const QString name = QStringLiteral("http://www.w3.org/2000/svg");
    return name;
}

const QString &xlinkNamespace()
{
    static const QString name = QStringLiteral("http://www.w3.org/1999/xlink");
    return name;
}

// Prefixes nobody declared still need a binding for the file to be
// namespace-well-formed; they all share this one.
const QString &unknownPrefixNamespace()
{
    static const QString name = QStringLiteral("urn:x-zorbix:unknown-prefix");
    return name;
}

// The namespace for "xmlns:" + prefix; empty for the prefixes that must not
// be declared.
QString namespaceForPrefix(const QString &prefix)
{
    static const QMap<QString, QString> known = {
        { QStringLiteral("dc"), QStringLiteral("http://purl.org/dc/elements/1.1/") },
        { QStringLiteral("cc"), QStringLiteral("http://creativecommons.org/ns#") },
        { QStringLiteral("rdf"), QStringLiteral("http://www.w3.org/1999/02/22-rdf-syntax-ns#") },
        { QStringLiteral("svg"), svgNamespace() },
        { QStringLiteral("xlink"), xlinkNamespace() },
        { QStringLiteral("sodipodi"),
          QStringLiteral("http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd") },
        { QStringLiteral("inkscape"),
          QStringLiteral("http://www.inkscape.org/namespaces/inkscape") },
        { QStringLiteral("xmlns"), QString() },
        { QStringLiteral("xml"), QString() },
    };
    const auto it = known.constFind(prefix);
    return it == known.constEnd() ? unknownPrefixNamespace() : it.value();
}

} // namespace

QVector<QPair<QString, QString>> CSVGDocument::rootNamespaceAttributes()
{
    return { { QStringLiteral("xmlns"), svgNamespace() },
             { QStringLiteral("xmlns:xlink"), xlinkNamespace() },
             { QStringLiteral("version"), QStringLiteral("1.1") } };
}

QVector<QPair<QString, QString>> CSVGDocument::prefixDeclarations(const CSVGNameSet &names)
{
    std::set<QString> prefixes;
    for (const QString &name : names) {
        const int colon = name.indexOf(QLatin1Char(':'));
        if (colon > 0)
            prefixes.insert(name.left(colon));
    }
    QVector<QPair<QString, QString>> declarations;
    for (const QString &prefix : prefixes) {
        const QString value = namespaceForPrefix(prefix);
        if (!value.isEmpty())
            declarations.append({ QLatin1String("xmlns:") + prefix, value });
    }
    return declarations;
}

void CSVGDocument::prepareNamespaces()
{
    if (!m_root)
        return;
    for (const auto &attribute : rootNamespaceAttributes())
        m_root->setAttribute(attribute.first, attribute.second, true);

    CSVGNameSet names;
    m_root->collectNames(names);
    // Announced once for all of them: each announcement marks the whole tree
    // for update, and a file may use thousands of prefixes.
    bool added = false;
    for (const auto &declaration : prefixDeclarations(names)) {
        if (!m_root->getAttribute(declaration.first).isEmpty())
            continue;
        m_root->setAttribute(declaration.first, declaration.second, false);
        added = true;
    }
    if (added) {
        setModified(true);
        m_root->setNeedsUpdate(true);
    }
}

void CSVGDocument::collectReferencedIds()
{
    m_referencedIds.clear();
    if (m_root) {
        QList<CSVGElement *> elements;
        m_root->collectDescendants(elements, true);
        const QString href = QStringLiteral("xlink:href");
        const QString plainHref = QStringLiteral("href");
        for (CSVGElement *element : qAsConst(elements)) {
            // For work that has been cancelled: the set is never used.
            if (Cancellation::requested())
                break;
            if (CSVGElementShape *shape = CSVGElementShape::fromElement(element)) {
                for (const QString &id : shape->paintValues().references())
                    m_referencedIds.insert(id);
            }
            // Both forms of a reference: a text path or a tref may use either.
            for (const QString &name : { href, plainHref }) {
                const QString link = element->getAttribute(name);
                if (link.isEmpty())
                    continue;
                const QString id = CSVGConfig::urlRefId(link);
                if (!id.isEmpty())
                    m_referencedIds.insert(id);
            }
        }
    }
    for (const CSVGElementStyle *style : qAsConst(m_styleElements)) {
        for (const CSVGStyleRule *rule : style->rules()) {
            for (const QString &id : rule->urlRefs()) {
                if (!id.isEmpty())
                    m_referencedIds.insert(id);
            }
        }
    }
}

void CSVGDocument::noteWrittenIds(const QString &out, int from, IdSet &written)
{
    // Every value of an attribute whose name ends in "id", as a search of the
    // text for id="..." would find it.
    static const QString marker = QStringLiteral("id=\"");
    for (int at = out.indexOf(marker, from); at >= 0; at = out.indexOf(marker, at + 1)) {
        const int start = at + marker.size();
        const int end = out.indexOf(QLatin1Char('"'), start);
        if (end < 0)
            break;
        written.insert(out.mid(start, end - start));
    }
}

void CSVGDocument::writeReferencedDefs(CSVGElement *top, CSVGElement *current, QString &out)
{
    if (!current)
        return;
    collectReferencedIds();
    IdSet written;
    noteWrittenIds(out, 0, written);
    writeDefsOf(top, current, out, written);
}

void CSVGDocument::writeDefsOf(CSVGElement *top, CSVGElement *current, QString &out, IdSet &written)
{
    // Whatever the element's own text refers to: paint servers, clip paths,
    // masks, filters and markers by "url(#id)" in any attribute (the style
    // text included), the target of a link. Pasted alone, the text would
    // otherwise refer to ids the other design does not have.
    const CSVGAttributeMap::Values &attributes = current->m_attributes.values();
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
        if (!it.value().contains(QLatin1Char('#')))
            continue;
        for (const QString &id :
             CSVGUrlRefs::referencedIds(CSVGConfig::attributeName(it.key()), it.value()))
            writeDefinition(top, id, out, written);
    }

    const QString className = current->getAttribute(QStringLiteral("class"));
    if (!className.isEmpty()) {
        // A copy of the list: writing definitions never adds sheets, but the
        // list belongs to the document.
        const QList<CSVGElementStyle *> styles = m_styleElements;
        for (const CSVGElementStyle *style : styles) {
            const CSVGStyleRule *rule = style->findRule(className);
            if (!rule)
                continue;
            out += QLatin1String("<style type=\"text/css\">\n.") + className + QLatin1Char('{')
                + rule->text() + QLatin1String("}\n</style>\n");
            for (const QString &id : rule->urlRefs())
                writeDefinition(top, id, out, written);
        }
    }

    for (CSVGElement *child : current->childElements())
        writeDefsOf(top, child, out, written);
}

void CSVGDocument::writeDefinition(CSVGElement *top, const QString &id, QString &out,
                                   IdSet &written)
{
    if (id.isEmpty() || written.count(id))
        return;
    CSVGElement *definition = getElementById(id);
    if (!definition)
        return;
    // Holding the copied element, it would carry that twice.
    for (const CSVGElement *e = top; e; e = e->parent()) {
        if (e == definition)
            return;
    }
    // Inside the element or another piece of the copy: written with it.
    const CSVGElement *piece = definition;
    while (piece->parent() && piece->parent() != m_root)
        piece = piece->parent();
    if (piece == top || (m_selectedSet.contains(piece) && !piece->hasTearLine()))
        return;
    // Noted before what it refers to is written: a ring of references ends.
    written.insert(id);
    writeDefsOf(definition, definition, out, written);
    const int from = out.size();
    // A shape (the target of a "use") must not become a piece of its own.
    const bool wrapped = definition->isShape();
    if (wrapped)
        out += QLatin1String("<defs>");
    definition->writeXml(out, 0, CSVGRect());
    if (wrapped)
        out += QLatin1String("</defs>\n");
    noteWrittenIds(out, from, written);
}
