#pragma once

#include "model/svgelementshape.h"

#include <QPainterPath>
#include <QString>

// "textPath": runs of a text element laid along a guide, the path (or basic
// shape) its "xlink:href" or "href" names, from "startOffset" on (a length or
// a percentage of the guide's length). Its path holds the placed glyphs; it
// is drawn as part of its text element, never by itself.
class CSVGElementTextPath : public CSVGElementShape
{
    Q_OBJECT

public:
    explicit CSVGElementTextPath(CSVGDocument *document);

    // Keeps the bounds its text's layout gave it.
    void buildPath() override;

    // The guide in the coordinates of the text: the named element's outline
    // through its own "transform"; empty when the reference names no path or
    // basic shape.
    QPainterPath guide() const;
    // The start offset along a guide of that length.
    double startOffset(double guideLength) const;
    // The glyphs its text's layout placed: its path and bounds.
    void setGlyphs(const QPainterPath &glyphs);

private:
    bool storeField(const QString &name, const QString &value) override;

    QString m_href;
    QString m_startOffset;
};
