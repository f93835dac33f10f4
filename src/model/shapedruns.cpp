#include "model/shapedruns.h"

#include <QCache>
#include <QFontMetricsF>

#include <algorithm>
#include <memory>

namespace {

// Longer runs are rarely repeated and would crowd the cache out.
constexpr int kLongestKeptRun = 64;
// Path elements kept per thread (about 12 MB): thousands of distinct letters.
constexpr int kKeptElements = 500000;

ShapedRun shapedNow(const QFont &font, const QString &text)
{
    ShapedRun run;
    run.path.addText(0.0, 0.0, font, text);
    run.box = run.path.boundingRect();
    run.advance = QFontMetricsF(font).horizontalAdvance(text);
    return run;
}

} // namespace

ShapedRun shapeRun(const QFont &font, const QString &text)
{
    if (text.size() > kLongestKeptRun)
        return shapedNow(font, text);
    thread_local QCache<QString, ShapedRun> kept(kKeptElements);
    // The font's key names family, size, weight, style and decoration; the
    // separator cannot occur in it.
    const QString key = font.key() + QChar(0) + text;
    if (const ShapedRun *found = kept.object(key))
        return *found;
    auto run = std::make_unique<ShapedRun>(shapedNow(font, text));
    const ShapedRun result = *run;
    kept.insert(key, run.release(), std::max(1, result.path.elementCount()));
    return result;
}
