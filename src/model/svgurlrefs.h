#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// References from one element to another by id: "url(#id)" in paint,
// clip-path, mask and style texts, "#id" in hrefs.
namespace CSVGUrlRefs {

// Old id to new id. A paste renames every piece and looks up every reference
// of every piece: a hash, not a tree of thousands of nodes.
using RenamedIds = QHash<QString, QString>;

// Calls at(idStart, close) for every "url(#id)" of the text, in order: the id
// is text[idStart, close). The one scan that every reading of references
// shares, so that what is looked up is what is rewritten.
template<class At> void forEachUrlRef(const QString &text, At at)
{
    static const QString opening = QStringLiteral("url(#");
    for (int found = text.indexOf(opening); found >= 0;) {
        const int idStart = found + opening.size();
        const int close = text.indexOf(QLatin1Char(')'), idStart);
        if (close < 0)
            break;
        at(idStart, close);
        found = text.indexOf(opening, close);
    }
}

// Rewrites every "url(#id)" whose id the map renames, in one pass over the
// text: a replacement is never looked at again. The text itself, shared,
// when the map renames none of its ids.
QString rewriteUrlRefs(const QString &text, const RenamedIds &renamedIds);

// A local href ("#id") whose id the map renames points to the new id; any
// other text is returned unchanged.
QString rewriteHref(const QString &text, const RenamedIds &renamedIds);

// Whether an attribute of that name links by "#id" (xlink:href, href).
bool isHrefName(const QString &name);

// The ids an attribute's value refers to, as the rewrites above find them:
// every "url(#id)", and the "#id" of an href.
QStringList referencedIds(const QString &name, const QString &value);

} // namespace CSVGUrlRefs
