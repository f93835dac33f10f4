// Fuzz target of the relaxed JSON reader: any bytes must parse or fail without
// a crash, a hang or undefined behaviour, a failure must leave no document, and
// an accepted document the writer can express must read back equal.

#include "common/corvane/src/service/relaxedjson.h"

#include <QJsonArray>

#include <cstdint>
#include <cstdlib>

namespace {

bool hasLoneSurrogate(const QString &text)
{
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return true;
    }
    return false;
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')
        || c == QLatin1Char('\r');
}

// The writer cannot express keys holding ':' or starting with a blank or '}'
// (the reader ends keys at ':', skips blanks before them and ends the object at
// '}'), nor lone surrogates.
bool expressible(const QJsonValue &value)
{
    if (value.isString())
        return !hasLoneSurrogate(value.toString());
    if (value.isArray()) {
        for (const QJsonValue &element : value.toArray())
            if (!expressible(element))
                return false;
        return true;
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            const QString key = it.key();
            const bool badStart
                = !key.isEmpty() && (isBlank(key.at(0)) || key.at(0) == QLatin1Char('}'));
            if (key.contains(QLatin1Char(':')) || badStart || hasLoneSurrogate(key)
                || !expressible(it.value()))
                return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), int(size));
    QJsonParseError error;
    const QJsonDocument document = RelaxedJsonParser::parse(text, &error);
    if (error.error != QJsonParseError::NoError) {
        if (!document.isNull() || error.offset < 0 || error.offset > int(size))
            std::abort();
        return 0;
    }
    const QJsonValue root
        = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    if (!expressible(root))
        return 0;
    const QByteArray written = RelaxedJsonWriter::write(document);
    QJsonParseError again;
    if (RelaxedJsonParser::parse(written, &again) != document
        || again.error != QJsonParseError::NoError)
        std::abort();
    return 0;
}
