#include "model/shapedruns.h"

#include <QCache>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <memory>
#include <vector>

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

namespace {

struct PlacedGlyph
{
    QPainterPath path; // at its place in the line
    double x = 0.0;
    double advance = 0.0;
};

} // namespace

QVector<ShapedCluster> shapeClusters(const QFont &font, const QString &text, double &advance)
{
    advance = 0.0;
    QVector<ShapedCluster> clusters;
    if (text.isEmpty())
        return clusters;

    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return clusters;
    }
    line.setPosition(QPointF(0.0, 0.0));
    layout.endLayout();
    advance = QFontMetricsF(font).horizontalAdvance(text);

    // Every glyph with its place on the line, the baseline at y = 0.
    const double baseline = line.ascent();
    std::vector<PlacedGlyph> bases;
    std::vector<PlacedGlyph> marks;
    for (const QGlyphRun &run : line.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        const QVector<quint32> indexes = run.glyphIndexes();
        const QVector<QPointF> positions = run.positions();
        const QVector<QPointF> advances = raw.advancesForGlyphIndexes(indexes);
        for (int i = 0; i < indexes.size(); ++i) {
            PlacedGlyph glyph;
            const QPointF at(positions.at(i).x(), positions.at(i).y() - baseline);
            glyph.path = raw.pathForGlyph(indexes.at(i)).translated(at);
            glyph.x = at.x();
            glyph.advance = i < advances.size() ? advances.at(i).x() : 0.0;
            if (glyph.advance > 0.0)
                bases.push_back(std::move(glyph));
            else
                marks.push_back(std::move(glyph));
        }
    }
    if (bases.empty()) {
        // Nothing takes room: one cluster of whatever was drawn.
        ShapedCluster only;
        for (const PlacedGlyph &mark : marks)
            only.path.addPath(mark.path);
        if (!only.path.isEmpty())
            clusters.append(only);
        return clusters;
    }

    std::stable_sort(bases.begin(), bases.end(),
                     [](const PlacedGlyph &a, const PlacedGlyph &b) { return a.x < b.x; });
    clusters.reserve(int(bases.size()));
    for (const PlacedGlyph &base : bases)
        clusters.append({ base.path, base.x, base.advance });
    // A glyph without advance (a mark) belongs to the letter it stands over:
    // the last cluster starting at or left of its middle.
    for (const PlacedGlyph &mark : marks) {
        const double middle = mark.path.isEmpty() ? mark.x : mark.path.boundingRect().center().x();
        auto after = std::upper_bound(clusters.begin(), clusters.end(), middle,
                                      [](double x, const ShapedCluster &c) { return x < c.left; });
        ShapedCluster &owner = after == clusters.begin() ? clusters.front() : *(after - 1);
        owner.path.addPath(mark.path);
    }
    return clusters;
}
