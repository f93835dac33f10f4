#include "model/svgelementg.h"

#include <cmath>

CSVGElementG::CSVGElementG(CSVGDocument *document)
    : CSVGElementShape(document, QStringLiteral("g"), CSVGElementTag::G)
{
}

CSVGElementG::CSVGElementG(CSVGDocument *document, const QString &tagName, quint16 tagId)
    : CSVGElementShape(document, tagName, tagId)
{
}

bool CSVGElementG::isGroup() const
{
    return true;
}

bool CSVGElementG::hitTest(const QPointF &point, QString &id)
{
    for (CSVGElement *child : childElements()) {
        CSVGElementShape *shape = fromElement(child);
        if (shape && shape->hitTest(point, id)) {
            id = this->id();
            return true;
        }
    }
    return false;
}

void CSVGElementG::updateGeometry()
{
    // The container bounds bring every shape child up to date on their way,
    // except under a singular matrix, where they are not taken. Updating the
    // children here as well would walk each level twice: 2^depth updates for
    // nested groups.
    if (!ctm().isInvertible()) {
        for (CSVGElement *child : childElements()) {
            if (CSVGElementShape *shape = fromElement(child))
                shape->updateGeometry();
        }
    }
    CSVGElementShape::updateGeometry();
}

CSVGElementA::CSVGElementA(CSVGDocument *document)
    : CSVGElementG(document, QStringLiteral("a"), CSVGElementTag::A)
{
}

CSVGElementSymbol::CSVGElementSymbol(CSVGDocument *document)
    : CSVGElementG(document, QStringLiteral("symbol"), CSVGElementTag::Symbol)
{
    setDisplayed(false);
}

CSVGElementSwitch::CSVGElementSwitch(CSVGDocument *document)
    : CSVGElementG(document, QStringLiteral("switch"), CSVGElementTag::Switch)
{
}
