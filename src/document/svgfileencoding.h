#pragma once

#include <QByteArray>
#include <QString>

// The bytes of an SVG file (or of dropped or downloaded SVG data) made ready
// for the reader: UTF-8 with XML's line ends.
//
// A UTF-16 byte order mark, and otherwise the encoding the XML declaration
// names ("ISO-8859-1", "windows-1251", any name Qt has a codec for), decide
// how the bytes are read; without either they are UTF-8. Data the reader
// cannot tell apart from an empty drawing is refused: UTF-32, and UTF-16
// without a byte order mark. A carriage return, alone or before a line feed,
// becomes one line feed, so that it stays white space between attributes.
class CSVGFileEncoding
{
public:
    // false, with a message for the operator in error, when the data is
    // refused; utf8 is then empty.
    static bool toUtf8(const QByteArray &bytes, QByteArray &utf8, QString &error);

    // The name in the encoding declaration of the XML declaration at the very
    // start of the data; empty when there is none.
    static QByteArray declaredEncoding(const QByteArray &bytes);
};
