/*
 * Writes an element tree as one line of text that a test can compare with an expected string.
 * compactTree and compactChildren call each other down the tree, and a null element gives the text
 * "null".
 */
#include "support/compacttree.h"

#include "model/svgelement.h"

namespace ZorbixTest {

QString compactTree(const CSVGElement *element, const QStringList &attributes)
{
    if (!element)
        return QStringLiteral("null");
    QString out = element->tagName();
    const QString id = element->id();
    if (!id.isEmpty())
        out += QLatin1Char('#') + id;
    // Attributes keep the order of the given list and empty values are left out, so a group may
    // read g#a(rect#b[x=1] path).
    QStringList shown;
    for (const QString &name : attributes) {
        const QString value = element->getAttribute(name);
        if (!value.isEmpty())
            shown.append(name + QLatin1Char('=') + value);
    }
    if (!shown.isEmpty())
        out += QLatin1Char('[') + shown.join(QLatin1Char(' ')) + QLatin1Char(']');
    if (element->childCount() > 0)
        out += QLatin1Char('(') + compactChildren(element, attributes) + QLatin1Char(')');
    return out;
}

QString compactChildren(const CSVGElement *element, const QStringList &attributes)
{
    if (!element)
        return QStringLiteral("null");
    QStringList parts;
    for (const CSVGElement *child : element->childElements())
        parts.append(compactTree(child, attributes));
    return parts.join(QLatin1Char(' '));
}

QString childIds(const CSVGElement *element)
{
    if (!element)
        return QStringLiteral("null");
    QStringList ids;
    for (const CSVGElement *child : element->childElements())
        ids.append(child->id());
    // A child without an id still takes its place: a, no id and b give two spaces between a and b.
    return ids.join(QLatin1Char(' '));
}

} // namespace ZorbixTest
