#include "document/svgcustompositions.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QtEndian>

#include <utility>
#include <vector>

Q_LOGGING_CATEGORY(lcCustomPositions, "zorbix.document.positions")

namespace {

// Far above what a list of positions needs (an array of flat objects), far
// below what makes Qt's recursive reader of the binary form run out of stack.
constexpr int MaxDecodedBytes = 1 << 20;
constexpr int MaxNesting = 32;

quint32 readWord(const QByteArray &data, qint64 offset)
{
    return qFromLittleEndian<quint32>(data.constData() + offset);
}

// Walks the containers of Qt's binary JSON form without recursion and says
// whether they nest no deeper than MaxNesting and every offset stays inside
// its container. Layout: "qbjs", version 1, then the root container; a
// container is its size, (length << 1 | is_object), the offset of its table;
// a value word holds the type in bits 0-2 and, for an array (4) or an object
// (5), the child's offset from its container in bits 5-31; an object's table
// points at entries that start with their value word.
bool nestingIsBounded(const QByteArray &data)
{
    constexpr quint32 Tag = 'q' | ('b' << 8) | ('j' << 16) | (quint32('s') << 24);
    const qint64 total = data.size();
    if (total < 8 + 12 || readWord(data, 0) != Tag || readWord(data, 4) != 1)
        return false;
    // Each container word is visited once in data Qt itself writes; a file
    // that points many values at one container must not make the walk explode.
    qint64 budget = total / 4;
    std::vector<std::pair<qint64, int>> pending { { 8, 1 } };
    while (!pending.empty()) {
        const auto [base, depth] = pending.back();
        pending.pop_back();
        if (depth > MaxNesting || base < 8 || base + 12 > total)
            return false;
        const qint64 size = readWord(data, base);
        const quint32 header = readWord(data, base + 4);
        const qint64 tableOffset = readWord(data, base + 8);
        const bool isObject = header & 1u;
        const qint64 length = header >> 1;
        if (size < 12 || base + size > total || tableOffset < 12 || tableOffset + length * 4 > size)
            return false;
        budget -= length + 1;
        if (budget < 0)
            return false;
        for (qint64 i = 0; i < length; ++i) {
            qint64 valueAt = base + tableOffset + i * 4;
            if (isObject) {
                const qint64 entry = readWord(data, valueAt);
                if (entry < 12 || entry + 4 > size)
                    return false;
                valueAt = base + entry;
            }
            const quint32 value = readWord(data, valueAt);
            const quint32 type = value & 7u;
            if (type == 4 || type == 5) {
                const qint64 child = base + (value >> 5);
                if (child <= base || child + 12 > base + size)
                    return false;
                pending.emplace_back(child, depth + 1);
            }
        }
    }
    return true;
}

} // namespace

QJsonArray CSVGCustomPositions::fromAttribute(const QString &text)
{
    // Base64 takes four letters for three bytes; the check comes before decoding.
    if (text.size() > (MaxDecodedBytes / 3 + 1) * 4 + 64) {
        qCWarning(lcCustomPositions)
            << "custom positions refused: text of" << text.size() << "characters is too long";
        return QJsonArray();
    }
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        text.toUtf8(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return QJsonArray();
    if (decoded.decoded.size() > MaxDecodedBytes || !nestingIsBounded(decoded.decoded)) {
        qCWarning(lcCustomPositions)
            << "custom positions refused: too large, too deeply nested or malformed";
        return QJsonArray();
    }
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
