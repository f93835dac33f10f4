#pragma once

#include <QHash>
#include <QString>
#include <QStringView>
#include <QVector>

#include <array>

class CSVGDocument;
class CSVGElement;

// The lenient SVG reader behind CSVGDocument::parseXml: one pass over the
// text, elements made through the document's factory and appended straight
// into the tree. It never rejects input. Comments, processing instructions,
// DOCTYPE and CDATA sections become nodes of their own holding their markup
// as it stands; character content and attribute values have their entity and
// character references decoded.
//
// One reader serves one reading; it keeps no state beyond it.
class CSVGXmlReader
{
public:
    // Elements nested deeper than this below the reader's parent are made
    // but not opened: what they contain goes to the deepest open element, so
    // that a hostile file cannot drive the recursive tree operations into a
    // stack overflow.
    static constexpr int MaxDepth = 256;

    explicit CSVGXmlReader(CSVGDocument &document);

    // Appends what the text holds under parent. The text ends at its first
    // NUL character.
    void read(QStringView text, CSVGElement *parent);

    // The text with "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" and numeric
    // character references ("&#38;", "&#x26;") decoded. Unknown names and
    // malformed references, or references to characters XML does not allow,
    // stay as written.
    static QString decodeReferences(QStringView text);

private:
    struct OpenElement
    {
        CSVGElement *element;
        int depth;
    };

    bool isBlank(qsizetype pos) const;
    void skipBlanks();
    bool keepsBlanks() const;
    qsizetype find(QChar c, qsizetype from) const;
    qsizetype find(QStringView needle, qsizetype from) const;
    QString slice(qsizetype from, qsizetype to) const;

    // Each returns false when the reading stops.
    bool readTextRun();
    bool readEndTag();
    bool readProcessingInstruction();
    bool readComment();
    bool readDeclaration();
    bool readStartTag();

    // Appends a new element of the name to the current element; null for an
    // empty name.
    CSVGElement *appendNew(const QString &tagName);
    void open(CSVGElement *element);
    void setRawText(CSVGElement *element, qsizetype from, qsizetype to);
    void commitText(CSVGElement *element);

    CSVGDocument &m_document;
    const std::array<quint16, 256> &m_blanks;

    const QChar *m_text = nullptr;
    qsizetype m_end = 0;
    qsizetype m_pos = 0;

    QVector<OpenElement> m_stack;
    CSVGElement *m_current = nullptr;
    int m_currentDepth = 0;
    // Start tags left unopened (depth cap, no name) whose end tags are still
    // to come.
    int m_unopened = 0;

    // "xml:space" handling: the first "text" element asking to preserve
    // blanks, and whether it is still open.
    CSVGElement *m_preservingElement = nullptr;
    bool m_preserving = false;

    // The last text run of each element, handed to the element when it closes
    // or when the reading ends. Setting a text marks the element's whole
    // subtree for update, so setting every run at once would make a text run
    // between each of many children cost quadratic time.
    QHash<CSVGElement *, QString> m_pendingText;
};
