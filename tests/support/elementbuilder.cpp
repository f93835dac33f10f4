/*
 * Builds element trees for tests: attributes are set while the element is still detached, then it
 * is appended and ownership passes to the parent.
 */
#include "support/elementbuilder.h"

#include "document/svgdocument.h"

namespace ZorbixTest {

CSVGElement *appendElement(CSVGElement *parent, std::unique_ptr<CSVGElement> element,
                           const QString &id, const AttributeList &attributes)
{
    if (!parent || !element)
        return nullptr;
    if (!id.isEmpty())
        element->setAttribute(QStringLiteral("id"), id, false);
    for (const auto &attribute : attributes)
        element->setAttribute(attribute.first, attribute.second, false);
    // The unique_ptr keeps ownership until the append has succeeded; after a refusal it deletes
    // the element and the caller gets null.
    if (!parent->appendChild(element.get(), true, false))
        return nullptr;
    return element.release();
}

CSVGElement *appendNewElement(CSVGElement *parent, const QString &tagName, const QString &id,
                              const AttributeList &attributes)
{
    if (!parent || !parent->document())
        return nullptr;
    return appendElement(parent, parent->document()->createElement(tagName), id, attributes);
}

} // namespace ZorbixTest
