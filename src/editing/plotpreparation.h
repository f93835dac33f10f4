#pragma once

#include "model/svgelementuse.h"

#include <QByteArray>
#include <QList>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QVector>

#include <memory>

class CSVGDocument;
class CSVGElement;
class CSVGRect;

// Steps shared by the plot text and the strip texts. They run on a temporary
// document that holds a design read back from its own text, so they may
// reorder, group and delete freely.
namespace PlotPreparation {

// Switches a document's id registration off for a scope and on again at its
// end, whatever it was before.
class IdTrackingPause
{
public:
    explicit IdTrackingPause(CSVGDocument &document);
    ~IdTrackingPause();
    IdTrackingPause(const IdTrackingPause &) = delete;
    IdTrackingPause &operator=(const IdTrackingPause &) = delete;

private:
    CSVGDocument &m_document;
};

// The first limit that cut a copy short, looking at every use that is not
// itself inside a copy; None when every copy is whole.
CSVGElementUse::CopyLimit firstCopyLimit(CSVGDocument &document);
// The same of one element: the limit that cut it short when it is such a
// use (brought up to date first), else None.
CSVGElementUse::CopyLimit copyLimitOf(CSVGElement &element);
// Whether the limit refuses the cut; when it does, the operator is told
// which limit a copy met.
bool refuseCopyLimit(CSVGElementUse::CopyLimit limit);

// The source's root written and read into a new document, its references and
// namespaces prepared.
std::unique_ptr<CSVGDocument> readBackRoot(CSVGDocument &source);
// The same from a root already written as UTF-8; safe on any thread.
std::unique_ptr<CSVGDocument> readBack(const QByteArray &written);

// Leaves in a read-back copy what is cut and what that depends on. Hidden
// pieces ("display:none", "visibility:hidden") are not cut, as they are not
// drawn; with a clip only the top-level shapes inside it stay pieces. What
// the pieces refer to stays in front of them: style sheets (class rules size
// letters and hide pieces, wherever the sheet stands) and whatever holds an
// element referred to by id (a copy's original, a text path's guide, a
// tref's text, a clip path), elements that are not cut moved into a "defs".
// Copies stay copies: each is cut from the element it shows, at full
// precision. The overlap check has passed; false (and the operator told
// which limit was met) when a copy could not be made whole, so that nothing
// is cut short without a word.
bool keepWhatIsCut(CSVGDocument &copy, const CSVGRect &clip);

// Sorts the children of every top-level shape that has children by piece
// order (left edge, then top).
void sortGroupChildrenByPieceOrder(CSVGDocument &document);
// Brings the bounds and matrices of the top-level shapes up to date.
void refreshTopLevel(CSVGDocument &document);
// Sorts the top-level elements by piece order.
void sortTopLevelByPieceOrder(CSVGDocument &document);

// The top-level shapes in cut order after the definitions (everything else
// at the top level is deleted), and inside each of them that has children
// the smaller children in cut order followed by the largest one, the outer
// outline.
void applyCutOrder(CSVGDocument &document, double segmentLength);

// Appends the subpaths of one outline (flattened) as they are cut: holes
// (subpaths inside another) before the outlines around them, otherwise in
// their order, since a hole cut after its outline would be cut in a piece
// that has already moved. A subpath with a point that is not a finite
// number is not cut (and logged).
void appendCutPolygons(QList<QPolygonF> polygons, QVector<QPolygonF> &out);

// The setting "PlotEnd": distance from the design's right edge to the end
// marks; 1 when it is not a finite number.
double plotEndDistance();
// The two end marks: vertical lines at the content's right edge plus
// "PlotEnd", from the middle of the height up to 0 and down to height,
// leaving a 1 mm gap at mid-height.
QList<QPainterPath> endMarkLines(double contentRight, double canvasHeight);
// Appends them, as paths, to a document.
void appendEndMarks(CSVGDocument &document, double canvasHeight);

// Puts every top-level shape, in its current order, into one new "g" at the
// end of the root and returns it; nothing (null) with fewer than two. The
// holes are not marked: a group cut into strips is never written, so only a
// caller that writes it marks them.
CSVGElement *groupTopLevelShapes(CSVGDocument &document);

// How many strips of the given length a design whose content ends at right
// (measured from x = 0) is cut into: strip n covers x from n * length to
// (n + 1) * length, borders included, so content ending on a border needs no
// strip beyond it; at least one. The one rule for counting strips.
double stripCount(double right, double stripLength);

// Whether a design whose content ends at right may be cut in strips of the
// given length: not into more than CSVGDocument::MaxPlotStrips. When not,
// the operator is told to choose a longer frame.
bool stripCountAllowed(double right, double stripLength);

// The subpaths of an outline (flattened, in document millimetres) cut into
// strips of strip's width from strip's left edge, each strip reaching
// overlap further right: entry n holds the open pieces of strip n, up to the
// last strip the outline reaches. Subpaths with a point that is not a
// finite number are left out, and an outline that would take more than
// CSVGDocument::MaxPlotStrips strips gives none; both are logged under name.
QList<QList<QPolygonF>> clipToStrips(QList<QPolygonF> polygons, const QRectF &strip, double overlap,
                                     const QString &name);

// The strip rectangle of strips of the given length: from x = 0, spanning
// the content's whole height (with a margin), however far from 0 it lies.
QRectF stripRect(double stripLength, const QRectF &content);

// A "polyline" through the piece with the document's default style,
// "stroke-opacity" 1 and an identity "transform"; not attached.
std::unique_ptr<CSVGElement> createStripPolyline(CSVGDocument &document, const QPolygonF &piece);

} // namespace PlotPreparation
