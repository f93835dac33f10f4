// What the SVG writer needs besides the elements themselves: namespace
// declarations on the root and the set of referenced ids.

#include "document/svgdocument.h"
#include "model/svgconfig.h"
#include "model/svgelementshape.h"
#include "model/svgelementstyle.h"
#include "model/svgpaintvalues.h"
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
