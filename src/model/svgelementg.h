#pragma once

#include "model/svgelementshape.h"

// The group "g": a container whose bounds follow its shape children. A pick
// that hits any child reports the group's own id, so that picking selects
// whole groups (and, through nesting, the outermost group asked).
class CSVGElementG : public CSVGElementShape
{
    Q_OBJECT

public:
    explicit CSVGElementG(CSVGDocument *document);

    bool isGroup() const override;
    // Asks the shape children in order; at the first hit, id receives this
    // group's id.
    bool hitTest(const QPointF &point, QString &id) override;
    // Brings every shape child up to date, then the container bounds.
    void updateGeometry() override;

protected:
    // For the elements that behave as groups under another tag.
    CSVGElementG(CSVGDocument *document, const QString &tagName, quint16 tagId);
};

// "a": a link, held as a group.
class CSVGElementA : public CSVGElementG
{
    Q_OBJECT

public:
    explicit CSVGElementA(CSVGDocument *document);
};

// "symbol": a group that is only shown through a "use"; not displayed itself.
class CSVGElementSymbol : public CSVGElementG
{
    Q_OBJECT

public:
    explicit CSVGElementSymbol(CSVGDocument *document);
};

// "switch": held as a group.
class CSVGElementSwitch : public CSVGElementG
{
    Q_OBJECT

public:
    explicit CSVGElementSwitch(CSVGDocument *document);
};
