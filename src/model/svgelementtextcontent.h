#pragma once

#include "model/svgelementshape.h"

#include <QFont>
#include <QPainterPath>
#include <QRectF>
#include <QString>

// "textcontent": one run of characters inside a "text" or "tspan", held in the
// element's text. It is laid out by its text element and drawn with the font
// its computed style names; it is never displayed or area-selected by itself.
//
// Font sizes are font pixel sizes in user units (millimetres).
class CSVGElementTextContent : public CSVGElementShape
{
    Q_OBJECT

public:
    explicit CSVGElementTextContent(CSVGDocument *document);

    // The element as a run laid out in its text's flow ("textcontent" or
    // "tref"); null for anything else.
    static CSVGElementTextContent *asRun(CSVGElement *element);

    // The plain text setter; then every tab and line feed becomes a blank and
    // every carriage return is dropped. With notify the geometry is marked
    // dirty up to the root.
    void setText(const QString &text, bool notify) override;
    // Always false: area selection never picks a run by itself.
    bool intersectsRect(const CSVGRect &rect) override;

    // Reads family, pixel size, bold, italic and underline from the computed
    // style and builds the drawing font.
    void updateFont();
    // The box of the glyph outlines of s drawn at (x, y) (start of the
    // baseline) with the current font, moved by the text anchor by the width
    // of the run's whole text.
    CSVGRect textRect(const QString &s, double x, double y);
    // Brings style and font up to date and shapes the run's glyphs once,
    // for the text that places it: the glyph box at the baseline start
    // (0, 0) and the advance, how far the next run starts along the line.
    void shape();
    const QRectF &shapedBox() const { return m_shapedBox; }
    double advance() const { return m_advance; }
    // The shaped glyphs with their baseline start at (x, y): the run's path
    // and bounds (no text anchor applied here).
    void placeAt(double x, double y);

    QString fontFamily() const { return m_fontFamily; }
    int pixelSize() const { return m_pixelSize; }
    bool isBold() const { return m_bold; }
    bool isItalic() const { return m_italic; }
    bool isUnderline() const { return m_underline; }
    const QFont &font() const { return m_font; }

    // The pixel size a "font-size" text gives: with "pt" after the number the
    // points are converted with the pixels-per-point factor ("12pt" gives 15
    // after start-up), otherwise "px" is dropped and the number truncated
    // ("10", "10px" and "10mm" give 10). An empty text gives fallback.
    static int pixelSizeFromFontSize(const QString &fontSize, int fallback);
    // The drawing font of family, pixel size and the three styles.
    static QFont makeFont(const QString &family, int pixelSize, bool bold, bool italic,
                          bool underline);

    // The horizontal shift of a box of width w under the computed "text-anchor".
    double anchorShift(double width);

protected:
    // A run of another kind, with its own element name.
    CSVGElementTextContent(CSVGDocument *document, const QString &tagName, quint16 tagId);

private:
    QString m_fontFamily;
    bool m_underline = false;
    bool m_bold = false;
    bool m_italic = false;
    int m_pixelSize;
    QFont m_font;
    QPainterPath m_shaped;
    QRectF m_shapedBox;
    double m_advance = 0.0;
};

// "tref": a run whose characters are those of the element its "xlink:href"
// or "href" names (every run of a text, or an element's own text), laid out
// and drawn where it stands, with its own style. Its own content is kept as
// read and never shown.
class CSVGElementTref : public CSVGElementTextContent
{
    Q_OBJECT

public:
    explicit CSVGElementTref(CSVGDocument *document);

    // The characters of the named element; empty when it names nothing, or
    // names the text the tref lies in.
    QString text() const override;

private:
    bool storeField(const QString &name, const QString &value) override;

    QString m_href;
};
