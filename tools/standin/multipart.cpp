/*
 * Splits a multipart/form-data body into parts with their raw bytes. parseMultipart() takes the
 * boundary from the Content-Type value, walks the body from delimiter to delimiter, and has
 * dispositionValue() pick the quoted name and filename out of a Content-Disposition line.
 */
#include "multipart.h"

#include <QRegularExpression>

namespace {

// The key must follow the start or a semicolon, so asking for "name" does not match inside
// filename="a.txt".
QString dispositionValue(const QByteArray &disposition, const char *name)
{
    const QRegularExpression pattern(
        QStringLiteral("(?:^|;)\\s*%1=\"([^\"]*)\"").arg(QString::fromLatin1(name)));
    const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(disposition));
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

QList<MultipartPart> parseMultipart(const QByteArray &contentType, const QByteArray &body)
{
    QList<MultipartPart> parts;
    const int at = contentType.indexOf("boundary=");
    if (at < 0)
        return parts;
    QByteArray boundary = contentType.mid(at + 9);
    const int semicolon = boundary.indexOf(';');
    if (semicolon >= 0)
        boundary.truncate(semicolon);
    boundary = boundary.trimmed();
    if (boundary.startsWith('"') && boundary.endsWith('"') && boundary.size() >= 2)
        boundary = boundary.mid(1, boundary.size() - 2);
    const QByteArray delimiter = "--" + boundary;

    int position = body.indexOf(delimiter);
    while (position >= 0) {
        position += delimiter.size();
        if (body.mid(position, 2) == "--")
            break;
        if (body.mid(position, 2) == "\r\n")
            position += 2;
        // The line break before a delimiter belongs to the delimiter, not to the data. A part
        // whose closing delimiter has not arrived is dropped, and StandInService::admit() relies
        // on that when it parses a body that is still coming in.
        const int next = body.indexOf("\r\n" + delimiter, position);
        if (next < 0)
            break;
        const QByteArray chunk = body.mid(position, next - position);
        const int headerEnd = chunk.indexOf("\r\n\r\n");
        if (headerEnd >= 0) {
            MultipartPart part;
            for (const QByteArray &line : chunk.left(headerEnd).split('\n')) {
                const int colon = line.indexOf(':');
                if (colon < 0)
                    continue;
                const QByteArray name = line.left(colon).trimmed().toLower();
                const QByteArray value = line.mid(colon + 1).trimmed();
                if (name == "content-disposition") {
                    part.disposition = value;
                    part.name = dispositionValue(value, "name");
                    part.hasFileName = value.contains("filename=");
                    part.fileName = dispositionValue(value, "filename");
                } else if (name == "content-type") {
                    part.contentType = value;
                }
            }
            part.data = chunk.mid(headerEnd + 4);
            parts.append(part);
        }
        // Skips the line break alone, so that position is again at the "--" of the delimiter, as
        // the loop expects.
        position = next + 2;
    }
    return parts;
}
