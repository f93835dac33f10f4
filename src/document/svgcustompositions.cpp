#include "document/svgcustompositions.h"

#include <QByteArray>
#include <QJsonDocument>

QJsonArray CSVGCustomPositions::fromAttribute(const QString &text)
{
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        text.toUtf8(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return QJsonArray();
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    const QJsonDocument document
        = QJsonDocument::fromBinaryData(decoded.decoded, QJsonDocument::Validate);
    QT_WARNING_POP
    return document.isArray() ? document.array() : QJsonArray();
}

QString CSVGCustomPositions::toAttribute(const QJsonArray &positions)
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    const QByteArray binary = QJsonDocument(positions).toBinaryData();
    QT_WARNING_POP
    return QString::fromUtf8(binary.toBase64());
}
