#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

class CSVGDocument;
class CSVGElement;

// The lenient SVG reader behind CSVGDocument::parseXml: one pass over the
// text, elements made through the document's factory and appended straight
// into the tree. It never rejects input. Comments, processing instructions,
// DOCTYPE and CDATA sections become nodes of their own holding their markup
// as it stands; character content and attribute values have their entity and
// character references decoded.
//
// It reads UTF-16 text or UTF-8 bytes with the same rules: every delimiter is
// ASCII, so UTF-8 is read in place and only names, values and texts are
// decoded (a file never has to exist as a whole in UTF-16).
class CSVGXmlReader
{
public:
    // Elements nested deeper than this below the reader's parent are made
    // but not opened: what they contain goes to the deepest open element, so
    // that a hostile file cannot drive the recursive tree operations into a
    // stack overflow.
    static constexpr int MaxDepth = 256;

    // Appends what the text holds under parent. The text ends at its first
    // NUL character. A null text or parent reads nothing. False when the
    // text ends early: in the middle of a tag, a comment or another piece
    // of markup, or with elements it opened still open (what came before
    // is read all the same).
    static bool read(CSVGDocument &document, QStringView text, CSVGElement *parent);
    // The same for UTF-8 bytes; a leading byte order mark is skipped, as
    // QString::fromUtf8 does.
    static bool readUtf8(CSVGDocument &document, const QByteArray &utf8, CSVGElement *parent);

    // The text with "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" and numeric
    // character references ("&#38;", "&#x26;") decoded. Unknown names and
    // malformed references, or references to characters XML does not allow,
    // stay as written.
    static QString decodeReferences(QStringView text);
};
