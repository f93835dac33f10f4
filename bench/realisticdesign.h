#pragma once

// Generated cutting designs as operators cut them, shared by the benchmarks
// of the cutting road: every piece in one layer group, curved outlines with
// sharp corners between some of their curves, every other piece with a hole
// (a compound path), about 1.6 KB of SVG a piece, laid out in rows across a
// film of fixed width so that longer designs run longer along the film.

#include <QByteArray>
#include <QPointF>
#include <QRandomGenerator>

#include <cmath>

namespace RealisticDesign {

// Across the film (y), in millimetres; pieces are laid out at a pitch of 40.
constexpr double FilmWidth = 1520.0;
constexpr double Pitch = 40.0;
constexpr int PiecesAcross = int(FilmWidth / Pitch);

inline QByteArray pointText(const QPointF &p)
{
    return QByteArray::number(p.x(), 'f', 2) + ' ' + QByteArray::number(p.y(), 'f', 2);
}

// A closed run of cubic segments round (cx, cy) with a smoothly swelling
// radius, in the two-decimal form the editor writes: "M ... C ... Z". With
// corners, every fourth joint is a sharp corner, as where two cut edges meet.
inline void appendRing(QByteArray &d, double cx, double cy, double base, double swell, double phase,
                       int segments, bool clockwise, bool corners)
{
    const double direction = clockwise ? -1.0 : 1.0;
    const auto radius = [&](double a) { return base * (1.0 + swell * std::sin(3.0 * a + phase)); };
    const auto at = [&](double a) {
        return QPointF(cx + radius(a) * std::cos(direction * a),
                       cy + radius(a) * std::sin(direction * a));
    };
    const auto tangent = [&](double a) {
        const double r = radius(a);
        const double dr = base * 3.0 * swell * std::cos(3.0 * a + phase);
        const double s = direction * a;
        return QPointF(dr * std::cos(s) - direction * r * std::sin(s),
                       dr * std::sin(s) + direction * r * std::cos(s));
    };
    const double step = 2.0 * M_PI / segments;
    const QPointF first = at(0.0);
    d += "M" + pointText(first);
    for (int s = 0; s < segments; ++s) {
        const double a0 = s * step;
        const double a1 = a0 + step;
        const QPointF p0 = at(a0);
        const QPointF p1 = s + 1 == segments ? first : at(a1);
        // A corner: the curve leaves its start towards the centre.
        const double bend = corners && s % 4 == 0 ? -0.6 : 1.0;
        const QPointF c0 = p0 + tangent(a0) * (bend * step / 3.0);
        const QPointF c1 = p1 - tangent(a1) * (step / 3.0);
        d += " C" + pointText(c0) + ' ' + pointText(c1) + ' ' + pointText(p1);
    }
    d += " Z";
}

// Length of the design along the film for so many pieces, in millimetres.
inline double lengthFor(int pieces)
{
    return std::ceil(double(pieces) / PiecesAcross) * Pitch;
}

enum class Fill { None, Gradient };

inline QByteArray generate(int pieces, quint32 seed = 20261214, Fill fill = Fill::None)
{
    QRandomGenerator random(seed);
    const double width = lengthFor(pieces);
    const double height = FilmWidth;
    QByteArray svg;
    svg.reserve(pieces * 1700 + 512);
    svg += "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\""
        + QByteArray::number(width) + "mm\" height=\"" + QByteArray::number(height)
        + "mm\" viewBox=\"0 0 " + QByteArray::number(width) + ' ' + QByteArray::number(height)
        + "\">\n";
    if (fill == Fill::Gradient)
        svg += "<defs>\n<style type=\"text/css\">.cut{stroke:#000000;stroke-width:0.2}</style>\n"
               "<linearGradient id=\"fill1\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\">"
               "<stop stop-color=\"#ff0000\" stop-opacity=\"1\" offset=\"0\"/>"
               "<stop stop-color=\"#0000ff\" stop-opacity=\"1\" offset=\"1\"/>"
               "</linearGradient>\n</defs>\n";
    svg += "<g id=\"layer1\">\n";
    for (int i = 0; i < pieces; ++i) {
        const double cx = (i / PiecesAcross + 0.5) * Pitch;
        const double cy = (i % PiecesAcross + 0.5) * Pitch;
        const double base = 11.0 + random.generateDouble() * 5.0;
        const double swell = 0.05 + random.generateDouble() * 0.1;
        const double phase = random.generateDouble() * 2.0 * M_PI;
        QByteArray d;
        appendRing(d, cx, cy, base, swell, phase, 28, false, true);
        if (i % 2 == 0) {
            d += ' ';
            appendRing(d, cx, cy, base * 0.35, 0.0, 0.0, 8, true, false);
        }
        svg += "<path id=\"piece" + QByteArray::number(i)
            + (fill == Fill::Gradient
                   ? QByteArray("\" class=\"cut\" fill=\"url(#fill1)\" fill-opacity=\"1")
                   : QByteArray("\" fill=\"none\" stroke=\"#000000\" stroke-width=\"0.2"))
            + "\" d=\"" + d + "\"/>\n";
    }
    svg += "</g>\n</svg>\n";
    return svg;
}

// Designs as drawing programs hand them over: a style sheet of a few classes
// the pieces share, gradients (a few shared, one of its own for every tenth
// piece, some of those inheriting a shared one's stops), a clip path of its
// own for every twentieth piece, every sixteenth piece moved into place by a
// transform, and the pieces in a layer group, loose on the sheet, or the
// first half in the group and the rest loose.
enum class Layout { Layer, Loose, Mixed };

inline QByteArray generateDrawn(int pieces, Layout layout = Layout::Mixed, quint32 seed = 20261214)
{
    QRandomGenerator random(seed);
    const double width = lengthFor(pieces);
    const double height = FilmWidth;
    constexpr int Classes = 4;
    constexpr int SharedGradients = 3;
    QByteArray svg;
    svg.reserve(pieces * 1900 + 4096);
    svg += "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" "
           "xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\" width=\""
        + QByteArray::number(width) + "mm\" height=\"" + QByteArray::number(height)
        + "mm\" viewBox=\"0 0 " + QByteArray::number(width) + ' ' + QByteArray::number(height)
        + "\">\n<defs>\n<style type=\"text/css\">\n";
    static const char *const strokes[Classes] = { "#000000", "#1F3A5C", "#7A1E1E", "#2E6B2E" };
    for (int c = 0; c < Classes; ++c)
        svg += ".cls-" + QByteArray::number(c) + "{stroke:" + strokes[c] + ";stroke-width:0."
            + QByteArray::number(2 + c) + ";fill-opacity:0.8}\n";
    svg += "</style>\n";
    for (int g = 0; g < SharedGradients; ++g)
        svg += "<linearGradient id=\"shared" + QByteArray::number(g)
            + "\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"" + QByteArray::number(g) + "\">"
            "<stop offset=\"0\" stop-color=\"#ff0000\"/><stop offset=\"0.5\" stop-color=\"#00"
            + QByteArray::number(40 + 20 * g) + "00\"/><stop offset=\"1\" stop-color=\"#0000ff\"/>"
            "</linearGradient>\n";
    // Definitions of single pieces, before the pieces as drawing programs write them.
    for (int i = 0; i < pieces; ++i) {
        const QByteArray n = QByteArray::number(i);
        if (i % 10 == 0) {
            if (i % 20 == 0)
                svg += "<linearGradient id=\"grad" + n + "\" xlink:href=\"#shared"
                    + QByteArray::number(i % SharedGradients)
                    + "\" gradientTransform=\"rotate(30)\"/>\n";
            else
                svg += "<radialGradient id=\"grad" + n
                    + "\" cx=\"0.5\" cy=\"0.5\" r=\"0.5\"><stop offset=\"0\" "
                      "stop-color=\"#ffffff\"/><stop offset=\"1\" stop-color=\"#336699\"/>"
                      "</radialGradient>\n";
        }
        if (i % 20 == 5) {
            const double cx = (i / PiecesAcross + 0.5) * Pitch;
            const double cy = (i % PiecesAcross + 0.5) * Pitch;
            svg += "<clipPath id=\"clip" + n + "\"><rect x=\"" + QByteArray::number(cx - 18)
                + "\" y=\"" + QByteArray::number(cy - 10) + "\" width=\"36\" height=\"20\"/>"
                + "</clipPath>\n";
        }
    }
    svg += "</defs>\n";
    const int inLayer = layout == Layout::Layer ? pieces : layout == Layout::Loose ? 0 : pieces / 2;
    if (inLayer > 0)
        svg += "<g id=\"layer1\" class=\"cls-0\">\n";
    for (int i = 0; i < pieces; ++i) {
        if (i == inLayer && inLayer > 0)
            svg += "</g>\n";
        const QByteArray n = QByteArray::number(i);
        const double cx = (i / PiecesAcross + 0.5) * Pitch;
        const double cy = (i % PiecesAcross + 0.5) * Pitch;
        const double base = 11.0 + random.generateDouble() * 5.0;
        const double swell = 0.05 + random.generateDouble() * 0.1;
        const double phase = random.generateDouble() * 2.0 * M_PI;
        // Drawn about the origin and moved into place, as nesting leaves pieces.
        const bool moved = i % 16 == 7;
        QByteArray d;
        appendRing(d, moved ? 0.0 : cx, moved ? 0.0 : cy, base, swell, phase, 28, false, true);
        if (i % 2 == 0) {
            d += ' ';
            appendRing(d, moved ? 0.0 : cx, moved ? 0.0 : cy, base * 0.35, 0.0, 0.0, 8, true,
                       false);
        }
        const QByteArray fill = i % 10 == 0
            ? "url(#grad" + n + ")"
            : "url(#shared" + QByteArray::number(i % SharedGradients) + ")";
        svg += "<path id=\"piece" + n + "\" class=\"cls-" + QByteArray::number(i % Classes)
            + "\" fill=\"" + fill + '"';
        if (i % 20 == 5)
            svg += " clip-path=\"url(#clip" + n + ")\"";
        if (moved)
            svg += " transform=\"translate(" + QByteArray::number(cx) + ' '
                + QByteArray::number(cy) + ")\"";
        svg += " d=\"" + d + "\"/>\n";
    }
    if (inLayer == pieces)
        svg += "</g>\n";
    svg += "</svg>\n";
    return svg;
}

} // namespace RealisticDesign
