#pragma once

#include "model/svgelementshape.h"

#include <QPointF>
#include <QString>

class CSVGElementTextContent;

// "text": characters that are cut as the outlines of their glyphs. Its
// children are text runs ("textcontent"), "tspan" elements (which may nest),
// links ("a") and "textPath" elements in reading order. The runs follow each
// other along the line, each where the one before ended, unless a tspan
// gives a position of its own; a textPath lays its letters along its guide.
// Its path holds every glyph once and its bounds the boxes of its children.
// (x, y) is the start of the baseline.
class CSVGElementText : public CSVGElementShape
{
    Q_OBJECT

public:
    // Every new text carries font-size "12pt".
    explicit CSVGElementText(CSVGDocument *document);

    // The styleable copy with the position of the copied attributes and the
    // copied children only (no extra empty run).
    std::unique_ptr<CSVGElement> clone(bool deep) override;
    std::unique_ptr<CSVGElement> duplicate(bool deep) override;
    // With notify the geometry is marked dirty up to the root, whatever the
    // name.
    void setAttribute(const QString &name, const QString &value, bool notify) override;
    // The characters of every run inside it, in reading order.
    QString text() const override;
    // Replaces every child by one text run holding the text.
    void setText(const QString &text, bool notify) override;

    // Hit when the point, mapped into own coordinates, lies in the bounds
    // grown by the computed stroke width (edges included); id receives the
    // element's id.
    bool hitTest(const QPointF &point, QString &id) override;
    // Lays the children out from (x, y) and builds the path; does nothing
    // while the geometry is up to date.
    void updateGeometry() override;
    // The union of the children's boxes; without visible characters, the box
    // of a capital "I" at (x, y), so an empty text stays selectable.
    void buildPath() override;

    // The box of the first count characters (all of them for a negative or
    // too large count), for the caret; (0, 0, 0, 0) unless the text holds
    // exactly one run. Where that box is empty, the box of "|" at x, 1 wide.
    CSVGRect caretRect(int count);

    double x() const { return m_x; }
    double y() const { return m_y; }

private:
    // "x" and "y", read as lengths into the anchor point (the first number of
    // a list).
    bool storeField(const QString &name, const QString &value) override;

    double m_x = 0.0;
    double m_y = 0.0;
};

// "tspan": runs of a text element with a position of their own. Without "x"
// or "y" it goes on where the text before it ended; "dx" and "dy" move it.
// It may hold runs, further tspans and links ("a"); its path holds its own
// runs' glyphs, its bounds the boxes of everything inside it.
class CSVGElementTspan : public CSVGElementShape
{
    Q_OBJECT

public:
    explicit CSVGElementTspan(CSVGDocument *document);

    std::unique_ptr<CSVGElement> clone(bool deep) override;
    std::unique_ptr<CSVGElement> duplicate(bool deep) override;
    // Replaces every child by one text run holding the text.
    void setText(const QString &text, bool notify) override;
    // The union of the boxes of its runs, tspans, links and text paths.
    void buildPath() override;

    // Where its characters start when the text before it ended at pen: its
    // own "x" and "y" where given, then moved by "dx" and "dy". Records x(),
    // y(), dx() and dy(); absolute tells whether "x" or "y" was given.
    QPointF startFrom(const QPointF &pen, bool &absolute);
    // After its runs were placed: its path becomes their glyphs.
    void finishLayout();

    // Where it started in the last layout (before dx and dy), and the offsets.
    double x() const { return m_x; }
    double y() const { return m_y; }
    double dx() const { return m_dx; }
    double dy() const { return m_dy; }

protected:
    // A run of another kind laid out as a tspan, with its own element name.
    CSVGElementTspan(CSVGDocument *document, const QString &tagName, quint16 tagId);

private:
    // "x", "y", "dx" and "dy", kept as written.
    bool storeField(const QString &name, const QString &value) override;

    double m_x = 0.0;
    double m_y = 0.0;
    double m_dx = 0.0;
    double m_dy = 0.0;
    QString m_xText;
    QString m_yText;
    QString m_dxText;
    QString m_dyText;
};

// "altGlyph": characters that a font of the file's own may draw with other
// glyphs. Such fonts are not read: it is laid out, drawn and cut as a tspan
// of its characters, and written back under its own name.
class CSVGElementAltGlyph : public CSVGElementTspan
{
    Q_OBJECT

public:
    explicit CSVGElementAltGlyph(CSVGDocument *document);
};
