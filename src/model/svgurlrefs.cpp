#include "model/svgurlrefs.h"

namespace CSVGUrlRefs {

QString rewriteUrlRefs(const QString &text, const RenamedIds &renamedIds)
{
    QString result;
    int from = 0;
    forEachUrlRef(text, [&](int idStart, int close) {
        // Looked up in place: most references keep their id.
        const QString id = QString::fromRawData(text.constData() + idStart, close - idStart);
        const auto it = renamedIds.constFind(id);
        if (it != renamedIds.constEnd()) {
            result += text.midRef(from, idStart - from);
            result += it.value();
            from = close;
        }
    });
    if (from == 0)
        return text;
    result += text.midRef(from);
    return result;
}

QString rewriteHref(const QString &text, const RenamedIds &renamedIds)
{
    if (!text.startsWith(QLatin1Char('#')))
        return text;
    const auto it = renamedIds.constFind(text.mid(1));
    return it != renamedIds.constEnd() ? QLatin1Char('#') + it.value() : text;
}

bool isHrefName(const QString &name)
{
    return name == QLatin1String("xlink:href") || name == QLatin1String("href");
}

QStringList referencedIds(const QString &name, const QString &value)
{
    QStringList ids;
    if (!value.contains(QLatin1Char('#')))
        return ids;
    forEachUrlRef(value, [&](int idStart, int close) {
        if (close > idStart)
            ids.append(value.mid(idStart, close - idStart));
    });
    if (value.size() > 1 && value.startsWith(QLatin1Char('#')) && isHrefName(name))
        ids.append(value.mid(1));
    return ids;
}

} // namespace CSVGUrlRefs
