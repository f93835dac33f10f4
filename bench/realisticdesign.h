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

} // namespace RealisticDesign
