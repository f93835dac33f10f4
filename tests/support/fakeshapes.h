#pragma once

#include "model/svgelementshape.h"

#include <QPainterPath>
#include <QString>

class CSVGDocument;

namespace ZorbixTest {

// A leaf shape whose painter path is given directly, for tests of the shape
// machinery that need no attribute parsing. Its local bounds are the path's
// bounding rectangle.
class FakeShape : public CSVGElementShape
{
public:
    FakeShape(CSVGDocument *document, const QPainterPath &source,
              const QString &tagName = QStringLiteral("path"));

    // Replaces the source path and marks the geometry dirty up the tree.
    void setSource(const QPainterPath &source);
    // How many times the painter path was rebuilt.
    int rebuildCount() const { return m_rebuilds; }

    void updateGeometry() override;
    void buildPath() override;

private:
    QPainterPath m_source;
    int m_rebuilds = 0;
};

// A rectangle as a closed painter path, drawn clockwise on screen (y down).
QPainterPath rectPath(double x, double y, double width, double height);

// A fake shape appended to parent (ids registered), with the transform text
// when not empty, its matrices updated.
FakeShape *addFakeShape(CSVGElement *parent, const QPainterPath &source,
                        const QString &transform = QString());
// A shape container "g" appended to parent, with the transform text when not empty.
CSVGElementShape *addShapeGroup(CSVGElement *parent, const QString &transform = QString());

} // namespace ZorbixTest
