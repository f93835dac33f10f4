#include "document/svgfileencoding.h"

#include <QCoreApplication>
#include <QTextCodec>

#include <cstring>

namespace {

QString refusal(const char *text)
{
    return QCoreApplication::translate("CSVGFileEncoding", text);
}

bool startsWith(const QByteArray &bytes, const char *prefix, int size)
{
    return bytes.size() >= size && std::memcmp(bytes.constData(), prefix, size_t(size)) == 0;
}

// UTF-16 after its byte order mark, as UTF-8; unpaired surrogates become
// replacement characters.
QByteArray utf16ToUtf8(const QByteArray &bytes, bool little)
{
    const int units = (bytes.size() - 2) / 2;
    QString text(units, Qt::Uninitialized);
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData()) + 2;
    for (int i = 0; i < units; ++i) {
        text[i] = QChar(little ? ushort(data[2 * i] | (data[2 * i + 1] << 8))
                               : ushort((data[2 * i] << 8) | data[2 * i + 1]));
    }
    return text.toUtf8();
}

bool isUtf8Name(const QByteArray &name)
{
    const QByteArray lower = name.toLower();
    return lower == "utf-8" || lower == "utf8";
}

bool isValidUtf8(const QByteArray &bytes)
{
    QTextCodec::ConverterState state;
    QTextCodec::codecForMib(106)->toUnicode(bytes.constData(), bytes.size(), &state);
    return state.invalidChars == 0;
}

// "\r\n" and a lone "\r" become "\n", in place.
void normaliseLineEnds(QByteArray &bytes)
{
    const char *data = bytes.constData();
    const void *found = std::memchr(data, '\r', size_t(bytes.size()));
    if (!found)
        return;
    int out = int(static_cast<const char *>(found) - data);
    char *buffer = bytes.data();
    const int size = bytes.size();
    for (int in = out; in < size; ++in) {
        const char c = buffer[in];
        if (c != '\r') {
            buffer[out++] = c;
            continue;
        }
        buffer[out++] = '\n';
        if (in + 1 < size && buffer[in + 1] == '\n')
            ++in;
    }
    bytes.truncate(out);
}

} // namespace

QByteArray CSVGFileEncoding::declaredEncoding(const QByteArray &bytes)
{
    if (!bytes.startsWith("<?xml"))
        return QByteArray();
    // The declaration is short; a missing "?>" nearby means there is none.
    const int end = bytes.indexOf("?>");
    if (end < 0 || end > 1024)
        return QByteArray();
    const QByteArray declaration = bytes.left(end);
    const int key = declaration.indexOf("encoding");
    if (key < 0)
        return QByteArray();
    int at = key + int(std::strlen("encoding"));
    while (at < declaration.size()
           && (declaration.at(at) == ' ' || declaration.at(at) == '=' || declaration.at(at) == '\t'
               || declaration.at(at) == '\n' || declaration.at(at) == '\r'))
        ++at;
    if (at >= declaration.size())
        return QByteArray();
    const char quote = declaration.at(at);
    if (quote != '"' && quote != '\'')
        return QByteArray();
    const int close = declaration.indexOf(quote, at + 1);
    if (close < 0)
        return QByteArray();
    return declaration.mid(at + 1, close - at - 1).trimmed();
}

bool CSVGFileEncoding::toUtf8(const QByteArray &bytes, QByteArray &utf8, QString &error)
{
    utf8.clear();
    error.clear();
    if (startsWith(bytes, "\x00\x00\xFE\xFF", 4) || startsWith(bytes, "\xFF\xFE\x00\x00", 4)) {
        error = refusal("The file is written in UTF-32, which this program cannot read.");
        return false;
    }
    if (startsWith(bytes, "\xFF\xFE", 2) || startsWith(bytes, "\xFE\xFF", 2)) {
        utf8 = utf16ToUtf8(bytes, bytes.at(0) == '\xFF');
    } else if (bytes.left(4).contains('\0')) {
        // An SVG file starts with "<" or a blank; a zero byte among its first
        // four means two or four bytes a character without a byte order mark.
        error = refusal("The file is written in UTF-16 without a byte order mark, or in "
                        "UTF-32, which this program cannot read.");
        return false;
    } else {
        const QByteArray name = declaredEncoding(bytes);
        // A declared UTF-16 or UTF-32 without its zero bytes is 8-bit data.
        const QByteArray lower = name.toLower();
        const bool wide = lower.startsWith("utf-16") || lower.startsWith("utf-32");
        QTextCodec *codec
            = name.isEmpty() || isUtf8Name(name) || wide ? nullptr : QTextCodec::codecForName(name);
        if (codec) {
            utf8 = codec->toUnicode(bytes).toUtf8();
        } else if (name.isEmpty() || isUtf8Name(name) || wide || isValidUtf8(bytes)) {
            // An unknown name over bytes that are UTF-8: read as what they are.
            utf8 = bytes;
        } else {
            error = refusal("The file declares the encoding \"%1\", which this program "
                            "cannot read.")
                        .arg(QString::fromLatin1(name));
            return false;
        }
    }
    normaliseLineEnds(utf8);
    return true;
}
