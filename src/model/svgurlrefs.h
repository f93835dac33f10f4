#pragma once

#include <QMap>
#include <QString>

// References from one element to another by id: "url(#id)" in paint,
// clip-path, mask and style texts, "#id" in hrefs.
namespace CSVGUrlRefs {

// Rewrites every "url(#id)" whose id the map renames, in one pass over the
// text: a replacement is never looked at again.
QString rewriteUrlRefs(const QString &text, const QMap<QString, QString> &renamedIds);

// A local href ("#id") whose id the map renames points to the new id; any
// other text is returned unchanged.
QString rewriteHref(const QString &text, const QMap<QString, QString> &renamedIds);

} // namespace CSVGUrlRefs
