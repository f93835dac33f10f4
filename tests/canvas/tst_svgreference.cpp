// What the canvas draws and what the cut cuts of small SVG files, each
// against the picture a public renderer made of it (svg-reference/README.md).
//
// The canvas draws outlines and the cutter cuts them; the reference paints
// areas. So each piece's outline, as the canvas strokes it and as the cut
// cuts it, is painted here as SVG paints that piece: its area filled by its
// fill rule unless its fill is "none", and, unless its stroke is "none", a
// band of its own stroke width along it (so that the width never makes a
// difference: a cutter cuts the line, whatever its width). A piece a clip
// path limits is an area to the cutter, cut along the clip's border as well:
// the band of such a piece may show along that border where SVG shows
// nothing, but must cover what SVG shows. Colours and opacity count for
// nothing. Both pictures must then paint where the reference paints
// (alpha above 0), and nowhere else, give or take a pixel at every edge.

#include "canvas/svggraphicsitem.h"
#include "canvas/svgscene.h"
#include "document/svgdocument.h"
#include "document/svgutils.h"
#include "editing/plotcut.h"
#include "geometry/clipregion.h"
#include "geometry/pathpolygons.h"
#include "model/svgconfig.h"
#include "model/svgelementshape.h"
#include "model/svgelementuse.h"
#include "support/paintrecorder.h"
#include "support/scriptedprompt.h"
#include "support/testenvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFontDatabase>
#include <QImage>
#include <QJsonObject>
#include <QFile>
#include <QPainter>
#include <QPainterPathStroker>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

using ZorbixTest::PaintRecorder;

Q_DECLARE_METATYPE(QPainterPath)

namespace {

QString referenceFolder()
{
    return QStringLiteral(ZORBIX_SVG_REFERENCE);
}

// Files whose picture the program does not give, with the reason; each must
// still differ from its picture (a file that agrees leaves the list).
const QMap<QString, QString> &listedFiles()
{
    const QString units = QStringLiteral(
        "lengths are read in the design's user unit, the millimetre: a unit or percentage written after a number is not converted (font, viewport and absolute units, percentages of the viewport)");
    const QString root = QStringLiteral(
        "the root's size does not place the drawing: its user unit is the millimetre; the reference draws nothing for a root of negative or zero size and fits one of no size to the box of its content");
    const QString negative = QStringLiteral(
        "a rectangle of negative width or height and an ellipse of negative radii are drawn and cut as the drawing tools make them (growing from the press point towards the pointer, either way); the reference draws nothing");
    const QString pathdata = QStringLiteral(
        "path data in error is read as far as it goes and completed (a path without a first moveto starts at 0,0; a command short of numbers takes 0 for them; a stray character is passed over); the reference stops at the error");
    const QString background = QStringLiteral(
        "the root's background colour is painted by the reference; it is no piece, so it is neither drawn nor cut");
    const QString selectors = QStringLiteral(
        "a style sheet's type, attribute and combined selectors are not applied (class selectors are); here they set the fill, which decides what the reference paints but not what is cut");
    const QString csstransform = QStringLiteral(
        "a transform given in a style (a CSS property) is not read; the transform attribute is");
    const QString entities = QStringLiteral(
        "elements written in an entity of the document type are not read; entities in attribute values are");
    const QString namespaces
        = QStringLiteral("where the default namespace is not SVG's, elements keep their names as "
                         "written: an unprefixed one is taken for SVG, and one whose prefix is "
                         "bound to SVG (\"s:rect\") is taken for an element of its own");
    const QString picture = QStringLiteral(
        "a picture is shown on the canvas but never cut (the cutter cuts outlines), and its CSS clip rectangle is not applied");
    const QString text = QStringLiteral(
        "letters: the program lays text out with the font's own advances, and places a run after blanks, hidden runs and copied text otherwise than the reference does: letters land more than a pixel from the reference's");
    static const QMap<QString, QString> reasons {
        { QStringLiteral("shapes/ellipse/percent-values-missing-ry.svg"), units },
        { QStringLiteral("shapes/ellipse/percent-values.svg"), units },
        { QStringLiteral("shapes/line/percent-units.svg"), units },
        { QStringLiteral("shapes/rect/cap-values.svg"), units },
        { QStringLiteral("shapes/rect/ch-values.svg"), units },
        { QStringLiteral("shapes/rect/em-values.svg"), units },
        { QStringLiteral("shapes/rect/ex-values.svg"), units },
        { QStringLiteral("shapes/rect/ic-values.svg"), units },
        { QStringLiteral("shapes/rect/lh-values.svg"), units },
        { QStringLiteral("shapes/rect/mm-values.svg"), units },
        { QStringLiteral("shapes/rect/percentage-values-1.svg"), units },
        { QStringLiteral("shapes/rect/percentage-values-2.svg"), units },
        { QStringLiteral("shapes/rect/q-values.svg"), units },
        { QStringLiteral("shapes/rect/rem-values.svg"), units },
        { QStringLiteral("shapes/rect/rlh-values.svg"), units },
        { QStringLiteral("shapes/rect/vi-and-vb-values.svg"), units },
        { QStringLiteral("shapes/rect/vw-and-vh-values.svg"), units },
        { QStringLiteral("structure/svg/nested-svg-with-rect-and-percent-values.svg"), units },
        { QStringLiteral("structure/svg/nested-svg-with-rect-and-viewBox-and-percent-values.svg"),
          units },
        { QStringLiteral("structure/svg/nested-svg-with-relative-width-and-height.svg"), units },
        { QStringLiteral("structure/svg/nested-svg-with-viewBox-and-percent-values.svg"), units },
        { QStringLiteral("structure/symbol/with-size-on-use-and-relative-units.svg"), units },
        { QStringLiteral("structure/svg/negative-size.svg"), root },
        { QStringLiteral("structure/svg/zero-size.svg"), root },
        { QStringLiteral("structure/svg/no-size.svg"), root },
        { QStringLiteral("shapes/rect/negative-height-attribute-processing.svg"), negative },
        { QStringLiteral("shapes/rect/negative-width-attribute-processing.svg"), negative },
        { QStringLiteral("shapes/ellipse/negative-rx-and-ry-attributes.svg"), negative },
        { QStringLiteral("shapes/path/A.svg"), pathdata },
        { QStringLiteral("shapes/path/invalid-data-in-L.svg"), pathdata },
        { QStringLiteral("shapes/path/missing-coordinate-in-L.svg"), pathdata },
        { QStringLiteral("structure/svg/background-color.svg"), background },
        { QStringLiteral("structure/svg/background-color-with-viewbox.svg"), background },
        { QStringLiteral("structure/style/attribute-selector.svg"), selectors },
        { QStringLiteral("structure/style/combined-selectors.svg"), selectors },
        { QStringLiteral("structure/style/type-selector.svg"), selectors },
        { QStringLiteral("structure/style-attribute/transform.svg"), csstransform },
        { QStringLiteral("structure/style/transform.svg"), csstransform },
        { QStringLiteral("structure/svg/elements-via-ENTITY-reference-1.svg"), entities },
        { QStringLiteral("structure/svg/elements-via-ENTITY-reference-2.svg"), entities },
        { QStringLiteral("structure/svg/elements-via-ENTITY-reference-3.svg"), entities },
        { QStringLiteral("structure/svg/xmlns-validation.svg"), namespaces },
        { QStringLiteral("structure/svg/mixed-namespaces.svg"), namespaces },
        { QStringLiteral("masking/clip/simple-case.svg"), picture },
        { QStringLiteral("masking/clipPath/clip-path-with-transform-on-text.svg"), text },
        { QStringLiteral("masking/clipPath/clipping-with-complex-text-1.svg"), text },
        { QStringLiteral("masking/clipPath/clipping-with-complex-text-and-clip-rule.svg"), text },
        { QStringLiteral("painting/display/none-on-tref.svg"), text },
        { QStringLiteral("painting/display/none-on-tspan-2.svg"), text },
        { QStringLiteral("painting/visibility/bbox-impact-3.svg"), text },
        { QStringLiteral("painting/visibility/collapse-on-tspan.svg"), text },
        { QStringLiteral("painting/visibility/hidden-on-tspan.svg"), text },
        { QStringLiteral("structure/defs/style-inheritance-on-text.svg"), text },
        { QStringLiteral("structure/svg/not-UTF-8-encoding.svg"), text },
    };
    return reasons;
}

// How SVG paints a piece: what the cutter does not care about, left out.
struct PieceLook
{
    bool filled = true;
    Qt::FillRule rule = Qt::WindingFill;
    // In the piece's own units; 0 without a stroke.
    double strokeWidth = 0.0;
    Qt::PenCapStyle cap = Qt::FlatCap;
    Qt::PenJoinStyle join = Qt::SvgMiterJoin;
    double miterLimit = 4.0;
    // A clip path limits it or something inside it.
    bool clipped = false;
};

// One outline to paint, in device pixels, with the painter's clip (a
// picture's) when there was one.
struct PaintedPiece
{
    QPainterPath outline;
    PieceLook look;
    // From the piece's own coordinates, where its stroke has its width.
    QTransform ownToDevice;
    bool clippedByPainter = false;
    QPainterPath painterClip;
    // A picture's rectangle, painted whole.
    bool picture = false;
};

double number(const QString &text, double fallback)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : fallback;
}

// --- Where the reference put the file's user space --------------------------------------

// The root's viewBox placed in its viewport as preserveAspectRatio says,
// the viewport scaled to the picture's width. A root of no usable size nor
// viewBox is drawn by the reference as 200 units square.
QTransform userToPicture(CSVGElement *root, const QSize &picture)
{
    const auto length = [root](const char *name) {
        const QString text = root->getAttribute(QString::fromLatin1(name)).trimmed();
        if (text.isEmpty() || text.endsWith(QLatin1Char('%')))
            return -1.0;
        return CSVGConfig::parseLength(text);
    };
    QString boxText = root->getAttribute(QStringLiteral("viewBox"));
    boxText.replace(QLatin1Char(','), QLatin1Char(' '));
    const QStringList parts = boxText.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QRectF box;
    if (parts.size() == 4)
        box = QRectF(number(parts[0], 0), number(parts[1], 0), number(parts[2], 0),
                     number(parts[3], 0));
    const bool hasBox = box.width() > 0 && box.height() > 0;
    double width = length("width");
    double height = length("height");
    if (!(width > 0 && height > 0)) {
        width = hasBox ? box.width() : 200.0;
        height = hasBox ? box.height() : 200.0;
    }
    if (!hasBox)
        box = QRectF(0, 0, width, height);

    const QStringList aspect = root->getAttribute(QStringLiteral("preserveAspectRatio"))
                                   .simplified()
                                   .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString align = aspect.value(0, QStringLiteral("xMidYMid"));
    const bool slice = aspect.value(1) == QLatin1String("slice");
    double sx = width / box.width();
    double sy = height / box.height();
    double tx = 0.0;
    double ty = 0.0;
    if (align != QLatin1String("none")) {
        sx = sy = slice ? std::max(sx, sy) : std::min(sx, sy);
        const double freeX = width - box.width() * sx;
        const double freeY = height - box.height() * sy;
        if (align.contains(QLatin1String("xMid")))
            tx = freeX / 2;
        else if (align.contains(QLatin1String("xMax")))
            tx = freeX;
        if (align.contains(QLatin1String("YMid")))
            ty = freeY / 2;
        else if (align.contains(QLatin1String("YMax")))
            ty = freeY;
    }
    const double toPixels = picture.width() / width;
    return QTransform::fromTranslate(-box.x(), -box.y()) * QTransform::fromScale(sx, sy)
        * QTransform::fromTranslate(tx, ty) * QTransform::fromScale(toPixels, toPixels);
}

double scaleOf(const QTransform &t)
{
    return std::sqrt(std::abs(t.determinant()));
}

// --- How a piece looks --------------------------------------------------------------------

bool isNone(const QString &value)
{
    return value.trimmed() == QLatin1String("none");
}

// Whether a fill or stroke paints: not "none", and a reference to anything
// but a gradient or a pattern paints its fallback colour or nothing.
bool paints(const QString &value, CSVGDocument *document)
{
    const QString text = value.trimmed();
    if (text == QLatin1String("none"))
        return false;
    if (!text.startsWith(QLatin1String("url(")))
        return true;
    const int close = text.indexOf(QLatin1Char(')'));
    const QString fallback = close < 0 ? QString() : text.mid(close + 1).trimmed();
    QString id = text.mid(4, close < 0 ? -1 : close - 4).trimmed();
    if (id.size() >= 2 && (id.startsWith(QLatin1Char('"')) || id.startsWith(QLatin1Char('\''))))
        id = id.mid(1, id.size() - 2).trimmed();
    if (id.startsWith(QLatin1Char('#')))
        id = id.mid(1);
    CSVGElement *target = document->getElementById(id);
    const quint16 tag = target ? target->tagId() : quint16(CSVGElementTag::Invalid);
    if (tag == CSVGElementTag::LinearGradient || tag == CSVGElementTag::RadialGradient
        || tag == CSVGElementTag::Pattern)
        return true;
    return !fallback.isEmpty() && fallback != QLatin1String("none");
}

// A copy looks as the element it copies (its own style first, the copy's
// where it sets none); a copy of a group as its first drawn shape with a
// fill, else its first drawn shape.
CSVGElementShape *styledElement(CSVGElementShape *shape, std::vector<CSVGElementShape *> &copies)
{
    for (int depth = 0; depth < 16 && shape; ++depth) {
        if (shape->tagId() == CSVGElementTag::Use) {
            auto *use = qobject_cast<CSVGElementUse *>(shape);
            CSVGElementShape *target = use ? use->referencedShape() : nullptr;
            if (!target)
                return shape;
            copies.push_back(shape);
            shape = target;
            continue;
        }
        if (!shape->isPaintContainer() || shape->pathHoldsChildren())
            return shape;
        CSVGElementShape *first = nullptr;
        for (CSVGElement *child : shape->childElements()) {
            CSVGElementShape *drawn = shape->drawnChild(child);
            if (!drawn)
                continue;
            if (!first)
                first = drawn;
            if (!isNone(drawn->styleValue(QStringLiteral("fill")))) {
                first = drawn;
                break;
            }
        }
        if (!first)
            return shape;
        shape = first;
    }
    return shape;
}

// Whether a clip path (or a nested viewport) limits the element or
// something it draws; the clip paths of its ancestors show in its style.
bool clipsInside(CSVGElement *element, int depth = 0)
{
    if (!element || depth > 16)
        return false;
    CSVGElementShape *shape = CSVGElementShape::fromElement(element);
    if (shape && !shape->styleValue(QStringLiteral("clip-path")).isEmpty())
        return true;
    if ((element->tagId() == CSVGElementTag::Svg
         && element != element->document()->getRootElement())
        || element->tagId() == CSVGElementTag::Symbol)
        return true;
    if (element->tagId() == CSVGElementTag::Use) {
        auto *use = qobject_cast<CSVGElementUse *>(element);
        return use && clipsInside(use->referencedShape(), depth + 1);
    }
    for (CSVGElement *child : element->childElements()) {
        if (clipsInside(child, depth + 1))
            return true;
    }
    return false;
}

bool insideNestedViewport(CSVGElement *element)
{
    const CSVGElement *root = element->document()->getRootElement();
    for (CSVGElement *up = element->parent(); up && up != root; up = up->parent()) {
        if (up->tagId() == CSVGElementTag::Svg)
            return true;
    }
    return false;
}

PieceLook lookOf(CSVGElementShape *piece)
{
    std::vector<CSVGElementShape *> copies;
    CSVGElementShape *styled = styledElement(piece, copies);
    const auto value = [&](const char *name) {
        const QString key = QString::fromLatin1(name);
        QString found = styled->styleValue(key);
        for (auto it = copies.rbegin(); found.isEmpty() && it != copies.rend(); ++it)
            found = (*it)->styleValue(key);
        return found;
    };
    PieceLook look;
    look.filled = paints(value("fill"), piece->document());
    look.rule = value("fill-rule") == QLatin1String("evenodd") ? Qt::OddEvenFill : Qt::WindingFill;
    const QString stroke = value("stroke");
    if (!stroke.isEmpty() && paints(stroke, piece->document())) {
        const QString widthText = value("stroke-width");
        const double width = widthText.isEmpty() ? 1.0 : CSVGConfig::parseLength(widthText);
        // A copy's outline lies in its own coordinates, the copied
        // element's stroke in that element's.
        const double scale
            = styled != piece ? scaleOf(styled->transformMatrix().toQTransform()) : 1.0;
        look.strokeWidth = std::isfinite(width) && width > 0 ? width * scale : 0.0;
        const QString cap = value("stroke-linecap");
        look.cap = cap == QLatin1String("round") ? Qt::RoundCap
            : cap == QLatin1String("square")     ? Qt::SquareCap
                                                 : Qt::FlatCap;
        const QString join = value("stroke-linejoin");
        look.join = join == QLatin1String("round") ? Qt::RoundJoin
            : join == QLatin1String("bevel")       ? Qt::BevelJoin
                                                   : Qt::SvgMiterJoin;
        look.miterLimit = number(value("stroke-miterlimit"), 4.0);
    }
    look.clipped = clipsInside(piece) || insideNestedViewport(piece);
    return look;
}

// --- The canvas -------------------------------------------------------------------------

// What painting recorded: stroked outlines and pictures (and the grey of a
// picture not decoded yet, a rectangle filled; other rectangles are marks).
QVector<PaintRecorder::Call> outlinesPainted(const PaintRecorder &recorder, bool picture)
{
    QVector<PaintRecorder::Call> kept;
    for (const PaintRecorder::Call &call : recorder.calls) {
        if ((call.kind == PaintRecorder::Call::Path && call.pen.style() != Qt::NoPen)
            || call.kind == PaintRecorder::Call::Image
            || (picture && call.kind == PaintRecorder::Call::Rects))
            kept.append(call);
    }
    return kept;
}

QTransform ownToDevice(CSVGElementShape *shape, const QTransform &toPicture)
{
    return shape->ctm().toQTransform() * toPicture;
}

bool sameCall(const PaintRecorder::Call &a, const PaintRecorder::Call &b)
{
    return a.kind == b.kind && a.transform == b.transform && a.path == b.path
        && a.rects == b.rects;
}

// The elements painting draws outlines of, in the order it draws them.
void paintedLeaves(CSVGElementShape *shape, bool inner,
                   std::vector<std::pair<CSVGElementShape *, bool>> &out)
{
    if (!shape->isPaintContainer()) {
        out.emplace_back(shape, inner);
        return;
    }
    // As painting passes over a container.
    CSVGElementShape *up = CSVGElementShape::fromElement(shape->parent());
    if (shape->isHidden() || (up && !up->drawnChild(shape)))
        return;
    bool first = true;
    for (CSVGElementShape *child : shape->childrenInPaintOrder()) {
        paintedLeaves(child, !first, out);
        first = false;
    }
}

// The pieces as the canvas's piece layer draws them, each outline with the
// element it belongs to. The layer's pieces are drawn whole; to know whose
// each outline is, the elements of each are drawn one by one as well, and
// the two must draw the same.
std::vector<PaintedPiece> canvasPieces(CSVGDocument &design, const QTransform &toPicture,
                                       QStringList &problems)
{
    std::vector<PaintedPiece> pieces;
    CSVGScene scene(nullptr);
    scene.setDocument(&design);
    const QRectF everywhere(-1e6, -1e6, 2e6, 2e6);
    for (const CSVGPieceEntry &entry :
         scene.piecesIn(everywhere, CSVGScene::Floating::Include)) {
        PaintRecorder whole;
        {
            QPainter painter(&whole);
            painter.setTransform(toPicture);
            scene.drawPiece(&painter, entry);
        }
        const QVector<PaintRecorder::Call> drawn = outlinesPainted(whole, true);
        CSVGElementShape *top = entry.shape
            ? entry.shape.data()
            : CSVGElementShape::fromElement(entry.item->element());
        std::vector<std::pair<CSVGElementShape *, bool>> leaves;
        paintedLeaves(top, entry.inner, leaves);
        int next = 0;
        for (const auto &[leaf, inner] : leaves) {
            PaintRecorder one;
            {
                QPainter painter(&one);
                painter.setTransform(toPicture);
                leaf->paint(painter, CSVGMatrix(), false, false, true, inner);
            }
            const PieceLook look = lookOf(leaf);
            const bool picture = leaf->tagId() == CSVGElementTag::Image;
            for (const PaintRecorder::Call &call : outlinesPainted(one, picture)) {
                // Marks of open ends are drawn for the piece, not of it.
                while (next < drawn.size() && drawn.at(next).kind == PaintRecorder::Call::Rects
                       && !sameCall(drawn.at(next), call))
                    ++next;
                if (next >= drawn.size() || !sameCall(drawn.at(next), call)) {
                    problems << QStringLiteral("the canvas draws %1 otherwise as part of its piece")
                                    .arg(leaf->id());
                    return pieces;
                }
                ++next;
                PaintedPiece piece;
                piece.look = look;
                piece.ownToDevice = ownToDevice(leaf, toPicture);
                piece.clippedByPainter = call.clipped;
                piece.painterClip = call.transform.map(call.clip);
                if (call.kind != PaintRecorder::Call::Path) {
                    piece.picture = true;
                    piece.look.filled = true;
                    for (const QRectF &rect : call.rects.mid(0, 1))
                        piece.outline.addPolygon(call.transform.map(QPolygonF(rect)));
                    piece.outline.closeSubpath();
                } else {
                    piece.outline = call.transform.map(call.path);
                }
                pieces.push_back(std::move(piece));
            }
        }
        while (next < drawn.size() && drawn.at(next).kind == PaintRecorder::Call::Rects)
            ++next;
        if (next != drawn.size())
            problems << QStringLiteral("the canvas draws %1 outlines of a piece, its elements %2")
                            .arg(drawn.size())
                            .arg(next);
    }
    return pieces;
}

// --- The cut ------------------------------------------------------------------------------

QByteArray polygonKey(const QPolygonF &polygon)
{
    return QByteArray(reinterpret_cast<const char *>(polygon.constData()),
                      int(polygon.size() * sizeof(QPointF)));
}

void collectCandidates(CSVGElement *element, std::vector<CSVGElementShape *> &out)
{
    for (CSVGElement *child : element->childElements()) {
        CSVGElementShape *shape = CSVGElementShape::fromElement(child);
        if (shape && (!shape->isPaintContainer() || shape->pathHoldsChildren()))
            out.push_back(shape);
        collectCandidates(child, out);
    }
}

// The outlines the cut dialog's cut would send to the cutter, each painted
// as the element whose shown outline it is.
std::vector<PaintedPiece> cutPieces(CSVGDocument &design, const QRectF &page,
                                    const QTransform &toPicture, QStringList &problems)
{
    std::vector<PaintedPiece> pieces;
    const std::shared_ptr<PlotCut::Source> source = PlotCut::freeze(design);
    if (!source) {
        problems << QStringLiteral("the cut was refused");
        return pieces;
    }
    const std::unique_ptr<PlotCut> cut = PlotCut::prepare(*source, page);
    const std::unique_ptr<PlotCut::Run> run = cut ? cut->run(PlotCut::Frames()) : nullptr;
    if (!run) {
        problems << QStringLiteral("nothing was cut");
        return pieces;
    }

    std::vector<CSVGElementShape *> candidates;
    collectCandidates(design.getRootElement(), candidates);
    QHash<QByteArray, int> owner;
    const double tolerance = CSVGUtils::flatteningThreshold();
    for (int i = 0; i < int(candidates.size()); ++i) {
        for (const QPolygonF &polygon :
             flattenPath(candidates[size_t(i)]->shownOutline(), QTransform(), tolerance)) {
            const QByteArray key = polygonKey(polygon);
            if (!owner.contains(key))
                owner.insert(key, i);
        }
    }
    std::map<int, QPainterPath> outlines;
    int unknown = 0;
    for (const QPolygonF &polygon : run->polygons()) {
        const int index = owner.value(polygonKey(polygon), -1);
        if (index < 0)
            ++unknown;
        outlines[index].addPolygon(toPicture.map(polygon));
    }
    if (unknown)
        problems << QStringLiteral("%1 cut outlines are the shown outline of no element")
                        .arg(unknown);
    for (const auto &[index, outline] : outlines) {
        PaintedPiece piece;
        piece.outline = outline;
        if (index >= 0) {
            CSVGElementShape *element = candidates[size_t(index)];
            piece.look = lookOf(element);
            piece.ownToDevice = ownToDevice(element, toPicture);
            piece.picture = element->tagId() == CSVGElementTag::Image;
            if (piece.picture)
                piece.look.filled = true;
        }
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

// --- Painting and comparing ---------------------------------------------------------------

// What the pieces paint as SVG would paint them (alpha), and where a clipped
// piece's band may paint besides.
struct Painted
{
    QImage strict;
    QImage allowed;
};

Painted paintPieces(const std::vector<PaintedPiece> &pieces, const QSize &size)
{
    Painted painted { QImage(size, QImage::Format_Alpha8), QImage(size, QImage::Format_Alpha8) };
    painted.strict.fill(0);
    painted.allowed.fill(0);
    QPainter strict(&painted.strict);
    QPainter allowed(&painted.allowed);
    for (QPainter *painter : { &strict, &allowed })
        painter->setRenderHint(QPainter::Antialiasing, true);
    for (const PaintedPiece &piece : pieces) {
        for (QPainter *painter : { &strict, &allowed }) {
            if (piece.clippedByPainter)
                painter->setClipPath(piece.painterClip);
            else
                painter->setClipping(false);
        }
        if (piece.look.filled) {
            QPainterPath area = piece.outline;
            area.setFillRule(piece.look.rule);
            strict.fillPath(area, Qt::black);
        }
        // The band is made in the piece's own coordinates, where the stroke
        // has its width, and placed from there: a skewed piece's band is
        // skewed too.
        bool invertible = false;
        const QTransform toOwn = piece.ownToDevice.inverted(&invertible);
        if (piece.look.strokeWidth > 0 && !piece.picture && invertible) {
            QPainterPathStroker stroker;
            stroker.setWidth(piece.look.strokeWidth);
            stroker.setCapStyle(piece.look.cap);
            stroker.setJoinStyle(piece.look.join);
            stroker.setMiterLimit(piece.look.miterLimit);
            const QPainterPath band
                = piece.ownToDevice.map(stroker.createStroke(toOwn.map(piece.outline)));
            (piece.look.clipped ? allowed : strict).fillPath(band, Qt::black);
        }
    }
    return painted;
}

// Painted pixels (alpha above 0), a bit each, 64 to a word, rows of whole
// words: a few thousand words a picture, compared a word at a time.
struct Mask
{
    int width = 0;
    int height = 0;
    int words = 0;
    std::vector<quint64> bits;

    quint64 *row(int y) { return bits.data() + size_t(y) * size_t(words); }
    const quint64 *row(int y) const { return bits.data() + size_t(y) * size_t(words); }
};

Mask maskOf(const QImage &image)
{
    const QImage alpha = image.format() == QImage::Format_Alpha8
        ? image
        : image.convertToFormat(QImage::Format_Alpha8);
    Mask mask;
    mask.width = alpha.width();
    mask.height = alpha.height();
    mask.words = (mask.width + 63) / 64;
    mask.bits.assign(size_t(mask.words) * size_t(mask.height), 0);
    for (int y = 0; y < mask.height; ++y) {
        const uchar *line = alpha.constScanLine(y);
        quint64 *out = mask.row(y);
        int x = 0;
        // Eight pixels at once: a byte that is not 0 leaves its lowest bit,
        // and the eight bits are gathered into one byte.
        for (; x + 8 <= mask.width; x += 8) {
            quint64 v;
            memcpy(&v, line + x, sizeof v);
            if (!v)
                continue;
            v |= v >> 4;
            v |= v >> 2;
            v |= v >> 1;
            v &= 0x0101010101010101ULL;
            const quint64 eight = (v * 0x0102040810204080ULL) >> 56;
            out[x / 64] |= eight << (x % 64);
        }
        for (; x < mask.width; ++x) {
            if (line[x])
                out[x / 64] |= quint64(1) << (x % 64);
        }
    }
    return mask;
}

// The mask grown by a pixel every way: along the rows, then the columns.
Mask grown(const Mask &mask)
{
    Mask rows = mask;
    for (int y = 0; y < mask.height; ++y) {
        const quint64 *in = mask.row(y);
        quint64 *out = rows.row(y);
        for (int w = 0; w < mask.words; ++w) {
            const quint64 left = w > 0 ? in[w - 1] >> 63 : 0;
            const quint64 right = w + 1 < mask.words ? in[w + 1] << 63 : 0;
            out[w] = in[w] | (in[w] << 1) | left | (in[w] >> 1) | right;
        }
    }
    Mask out = rows;
    for (int y = 0; y < mask.height; ++y) {
        quint64 *line = out.row(y);
        for (int w = 0; w < mask.words; ++w) {
            if (y > 0)
                line[w] |= rows.row(y - 1)[w];
            if (y + 1 < mask.height)
                line[w] |= rows.row(y + 1)[w];
        }
    }
    return out;
}

// How many pixels of a are set where b is not, and the first of them.
int countOutside(const Mask &a, const Mask &b, QPoint &first)
{
    int count = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int w = 0; w < a.words; ++w) {
            const quint64 outside = a.row(y)[w] & ~b.row(y)[w];
            if (!outside)
                continue;
            if (count == 0) {
                int bit = 0;
                while (!(outside >> bit & 1))
                    ++bit;
                first = QPoint(w * 64 + bit, y);
            }
            count += qPopulationCount(outside);
        }
    }
    return count;
}

// Empty when the picture paints where the reference does, give or take a
// pixel at the edges; else how far it is off.
QString difference(const Mask &wanted, const Painted &ours)
{
    const Mask strict = maskOf(ours.strict);
    Mask any = maskOf(ours.allowed);
    for (size_t i = 0; i < any.bits.size(); ++i)
        any.bits[i] |= strict.bits[i];
    QPoint firstMissing;
    QPoint firstExtra;
    const int missing = countOutside(wanted, grown(any), firstMissing);
    const int extra = countOutside(strict, grown(wanted), firstExtra);
    if (missing == 0 && extra == 0)
        return QString();
    QStringList parts;
    if (missing)
        parts << QStringLiteral("%1 pixels painted by the reference are not (first at %2,%3)")
                     .arg(missing)
                     .arg(firstMissing.x())
                     .arg(firstMissing.y());
    if (extra)
        parts << QStringLiteral("%1 pixels are painted that the reference leaves empty (first "
                                "at %2,%3)")
                     .arg(extra)
                     .arg(firstExtra.x())
                     .arg(firstExtra.y());
    return parts.join(QStringLiteral("; "));
}

void keepPictures(const QString &name, const QImage &reference, const Painted &canvas,
                  const Painted &cut)
{
    const QString folder = qEnvironmentVariable("ZORBIX_SVG_REFERENCE_OUT");
    if (folder.isEmpty())
        return;
    const QSize size = reference.size();
    QImage sheet(size.width() * 3, size.height(), QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    painter.drawImage(0, 0, reference);
    int at = size.width();
    for (const Painted *painted : { &canvas, &cut }) {
        painter.drawImage(at, 0, painted->allowed);
        painter.drawImage(at, 0, painted->strict);
        at += size.width();
    }
    QDir().mkpath(folder);
    sheet.save(folder + QLatin1Char('/') + QString(name).replace(QLatin1Char('/'), QLatin1Char('_'))
               + QStringLiteral(".png"));
}

} // namespace

class tst_SvgReference : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void drawsAndCutsAsReference_data();
    void drawsAndCutsAsReference();
    void rulesOfWhatIsShown_data();
    void rulesOfWhatIsShown();
};

void tst_SvgReference::initTestCase()
{
    // The font the reference drew its letters in, for this process only.
    QVERIFY(QFontDatabase::addApplicationFont(referenceFolder()
                                              + QStringLiteral("/fonts/NotoSans-Regular.ttf"))
            >= 0);
    ZorbixTest::resetSettings();
    // Outlines drawn one pixel wide are drawn as paths, not as pixels.
    CSVGConfig::setServerSettings(QJsonObject { { QStringLiteral("LineWidth"), 1 } });
    CSVGConfig::setUnit(0);
}

void tst_SvgReference::drawsAndCutsAsReference_data()
{
    QTest::addColumn<QString>("svg");
    QTest::addColumn<QString>("reason");
    QStringList names;
    QDirIterator found(referenceFolder(), { QStringLiteral("*.svg") }, QDir::Files,
                       QDirIterator::Subdirectories);
    while (found.hasNext())
        names << QDir(referenceFolder()).relativeFilePath(found.next());
    names.sort();
    QVERIFY(!names.isEmpty());
    for (const QString &name : listedFiles().keys())
        QVERIFY2(names.contains(name), qPrintable(name));
    for (const QString &name : qAsConst(names)) {
        QTest::newRow(qPrintable(name.chopped(4)))
            << name << listedFiles().value(name);
    }
}

void tst_SvgReference::drawsAndCutsAsReference()
{
    QFETCH(QString, svg);
    QFETCH(QString, reason);
    const QString path = referenceFolder() + QLatin1Char('/') + svg;
    const QImage reference(path.chopped(4) + QStringLiteral(".png"));
    QVERIFY(!reference.isNull());

    ZorbixTest::ScriptedPrompt prompt;
    CSVGDocument design;
    design.loadFile(path);
    CSVGElement *root = design.getRootElement();
    QVERIFY(root);
    const QTransform toPicture = userToPicture(root, reference.size());
    // A film far larger than the drawing: nothing lies across its edge.
    const QRectF page(-5000, -5000, 10000, 10000);
    design.setCanvasRect(page);

    QStringList canvasProblems;
    const Painted canvas
        = paintPieces(canvasPieces(design, toPicture, canvasProblems), reference.size());
    QStringList cutProblems;
    const Painted cut
        = paintPieces(cutPieces(design, page, toPicture, cutProblems), reference.size());
    keepPictures(svg, reference, canvas, cut);

    const Mask wanted = maskOf(reference);
    const QString canvasDifference = difference(wanted, canvas);
    const QString cutDifference = difference(wanted, cut);
    QStringList found;
    if (!canvasDifference.isEmpty() || !canvasProblems.isEmpty())
        found << QStringLiteral("canvas: ") + (canvasProblems + QStringList(canvasDifference)).join(QStringLiteral("; "));
    if (!cutDifference.isEmpty() || !cutProblems.isEmpty())
        found << QStringLiteral("cut: ") + (cutProblems + QStringList(cutDifference)).join(QStringLiteral("; "));
    if (reason.isEmpty()) {
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral(" | "))));
    } else {
        QVERIFY2(!found.isEmpty(), "draws and cuts as its picture now: take it off the list");
        qInfo().noquote() << "listed:" << reason;
    }
}

// Small designs whose answer is known: the area painted, as true geometry
// in the drawing's units (a viewBox of 200 units square).
void tst_SvgReference::rulesOfWhatIsShown_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QPainterPath>("expected");
    const auto square = [](double x, double y, double side) {
        QPainterPath path;
        path.addRect(x, y, side, side);
        return path;
    };
    const QByteArray clip = "<clipPath id=\"c\"><rect width=\"50\" height=\"50\"/></clipPath>";

    // A copy's x and y move its clip with it (SVG adds them to its transform).
    QTest::newRow("use x/y with a clip")
        << clip + "<defs><rect id=\"r\" width=\"100\" height=\"100\"/></defs>"
                  "<use href=\"#r\" x=\"100\" y=\"100\" clip-path=\"url(#c)\"/>"
        << square(100, 100, 50);
    QTest::newRow("use of a use with x/y and a clip")
        << clip + "<defs><rect id=\"r\" width=\"100\" height=\"100\"/>"
                  "<use id=\"u\" href=\"#r\" x=\"20\" y=\"20\" clip-path=\"url(#c)\"/></defs>"
                  "<use href=\"#u\" x=\"50\" y=\"50\"/>"
        << square(70, 70, 50);

    // The same subpaths clip a ring or a square, by the clip rule.
    QPainterPath ring = square(0, 0, 100);
    ring.addRect(25, 25, 50, 50);
    const QByteArray ringPath = "d=\"M0 0H100V100H0Z M25 25H75V75H25Z\"";
    const QByteArray clipped = "<rect width=\"100\" height=\"100\" clip-path=\"url(#c)\"/>";
    QTest::newRow("clip-rule attribute on the clip's child")
        << "<clipPath id=\"c\"><path " + ringPath + " clip-rule=\"evenodd\"/></clipPath>" + clipped
        << ring;
    QTest::newRow("clip-rule attribute on the clipPath")
        << "<clipPath id=\"c\" clip-rule=\"evenodd\"><path " + ringPath + "/></clipPath>" + clipped
        << ring;
    QTest::newRow("nonzero clip-rule")
        << "<clipPath id=\"c\"><path " + ringPath + "/></clipPath>" + clipped << square(0, 0, 100);

    // A clip path's own clip path limits it.
    QTest::newRow("clip-path on the clipPath")
        << "<clipPath id=\"c2\"><rect width=\"50\" height=\"100\"/></clipPath>"
           "<clipPath id=\"c\" clip-path=\"url(#c2)\"><rect width=\"100\" height=\"50\"/>"
           "</clipPath>"
               + clipped
        << square(0, 0, 50);

    // A nested viewport places what it holds and clips it.
    QTest::newRow("nested svg")
        << QByteArray("<svg x=\"10\" y=\"10\" width=\"50\" height=\"50\">"
                      "<rect width=\"100\" height=\"100\"/></svg>")
        << square(10, 10, 50);
    QTest::newRow("nested svg with overflow visible")
        << QByteArray("<svg x=\"10\" y=\"10\" width=\"50\" height=\"50\" overflow=\"visible\">"
                      "<rect width=\"100\" height=\"100\"/></svg>")
        << square(10, 10, 100);

    // Visibility is inherited and a child may undo it; display is not undone.
    QPainterPath right;
    right.addRect(50, 0, 50, 50);
    QTest::newRow("visible child of a hidden group")
        << QByteArray("<g visibility=\"hidden\"><rect width=\"50\" height=\"50\"/>"
                      "<rect x=\"50\" width=\"50\" height=\"50\" visibility=\"visible\"/></g>")
        << right;
    QTest::newRow("visible child of a group of no display")
        << QByteArray("<g display=\"none\"><rect width=\"50\" height=\"50\" "
                      "visibility=\"visible\" display=\"inline\"/></g><rect x=\"50\" "
                      "width=\"50\" height=\"50\"/>")
        << right;
}

void tst_SvgReference::rulesOfWhatIsShown()
{
    QFETCH(QByteArray, body);
    QFETCH(QPainterPath, expected);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("design.svg"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 200 200\">" + body
               + "</svg>");
    file.close();

    ZorbixTest::ScriptedPrompt prompt;
    CSVGDocument design;
    QVERIFY(design.loadFile(path));
    const QSize size(300, 300);
    const QTransform toPicture = userToPicture(design.getRootElement(), size);
    const QRectF page(-5000, -5000, 10000, 10000);
    design.setCanvasRect(page);

    QImage answer(size, QImage::Format_Alpha8);
    answer.fill(0);
    {
        QPainter painter(&answer);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.fillPath(toPicture.map(expected), Qt::black);
    }
    const Mask wanted = maskOf(answer);
    QStringList problems;
    const QString canvas
        = difference(wanted, paintPieces(canvasPieces(design, toPicture, problems), size));
    QVERIFY2(problems.isEmpty() && canvas.isEmpty(),
             qPrintable(QStringLiteral("canvas: ") + (problems + QStringList(canvas)).join(';')));
    const QString cut
        = difference(wanted, paintPieces(cutPieces(design, page, toPicture, problems), size));
    QVERIFY2(problems.isEmpty() && cut.isEmpty(),
             qPrintable(QStringLiteral("cut: ") + (problems + QStringList(cut)).join(';')));
}

ZORBIX_TEST_MAIN(tst_SvgReference)
#include "tst_svgreference.moc"
