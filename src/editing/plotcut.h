#pragma once

#include <QByteArray>
#include <QList>
#include <QPolygonF>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class CSVGDocument;
class CSVGElementSnapshot;
class QPainterPath;
class CSVGMatrix;
class CSVGRect;
class CSVGPlainTextSnapshot;
class QIODevice;
class QPainter;

// The cut of a design, made from the design as the editor holds it: the
// design is frozen in a moment on its own thread (freeze()), its elements'
// values and painter paths shared, and everything else is done from that on
// any thread. The pieces are those the plot text holds (hidden ones left
// out, only those on the canvas, in piece and cut order, as
// PlotPreparation orders a read-back copy), each outline mapped from the
// frozen painter path and flattened where it is used, one piece at a time
// (flattening gives the same points every time): the same polygons give
// the cut order, the consumption area, the strips and the job; the
// preview, the print sheet and the online nesting's picture are painted
// from the same frozen paths. No element is built after the freeze and no
// outline is read back from text: the plot text is written from the frozen
// design, in parts, and a strip's points are what its text will hold,
// found without the text. (The end marks, two lines, are their path data
// as a path reads it: that data holds hundredths.)
//
// A cut keeps what it measures of its pieces as it goes (their boxes, not
// their points: a design's polygons are never all held by it); it is used
// on one thread at a time (the cut dialog's).
class PlotCut
{
public:
    // The design frozen for the cut: its elements' text and geometry, the
    // ids something in it refers to and the first copy limit it meets.
    class Source;

    // Taken on the design's thread (null without a root): the geometry the
    // canvas drew is shared, not copied, and so are the overlap check's
    // findings, which prepare() asks.
    static std::shared_ptr<Source> freeze(CSVGDocument &design);
    // The same freeze a part at a time, for the design's thread to take
    // between its other work: the window never waits for a large design.
    class Freezer;

    // The design's pieces prepared on the canvas, on any thread. Null when
    // the overlap check refuses the cut (CSVGDocument::confirmNoIntersection
    // of the design as it was frozen), when the preparation does (a copy that
    // could not be made whole), either after telling the operator why, or
    // when the work was cancelled (Cancellation). Uses the source up.
    static std::unique_ptr<PlotCut> prepare(Source &source, const QRectF &canvas);

    // How many pieces a cut of the design on the canvas would hold (the
    // top-level shapes prepare() keeps), found from the design frozen at
    // once without measuring more of a piece than its box, on the design's
    // thread; -1 without a root. The overlap check and the copy limit are
    // not judged here: the cut judges them.
    static int countPieces(CSVGDocument &design, const QRectF &canvas);

    ~PlotCut();
    PlotCut(const PlotCut &) = delete;
    PlotCut &operator=(const PlotCut &) = delete;

    // Where the pieces end on the right, in millimetres (0 without pieces).
    double rightEdge() const { return m_rightEdge; }
    // The page height the cut turns y about, as the plot text gives it.
    double height() const { return m_height; }
    // The box of the pieces, as one group of them all has it (the union of
    // the drawn ones' boxes); empty without pieces.
    CSVGRect contentBox() const;

    // The outline of every top-level piece, flattened, in cut order (what
    // the consumption area sums), handed over a shape at a time as each is
    // flattened: take(piece, polygons), the pieces counted from 0, each
    // piece's shapes one after another (a group gives its members'
    // outlines). The caller keeps what it needs: the outlines of a whole
    // design are never held here. False when take refuses one or the work
    // was cancelled.
    bool forEachPieceShape(const std::function<bool(int, QList<QPolygonF>)> &take) const;

    // What one Plot cuts: frames of stripLength whole millimetres (none
    // below 1) with the overlap, of which the frames first to last; and the
    // end marks of "Automatically Cut-off".
    struct Frames
    {
        int stripLength = -1;
        double overlap = 0.0;
        int firstStrip = -1;
        int lastStrip = -1;
        bool endMarks = false;
    };
    // One Plot's cut: the plot text and the polygons of the job, in cut
    // order, in document millimetres.
    class Run;
    // Null when the frames would cut the design into more strips than may
    // be (the operator is told to choose a longer frame) or the work was
    // cancelled.
    std::unique_ptr<Run> run(const Frames &frames) const;

    // One strip of the cutters that take a design strip by strip: its
    // pieces, open lines moved to the strip's start, as the encoder takes
    // them, and the box they fill (the strip's content).
    struct Strip
    {
        QVector<QPolygonF> polygons;
        QRectF content;
    };
    // Strips of frameLength millimetres without overlap, strip n from
    // n x frameLength, up to the last one the design reaches: every shape
    // of the cut, with the end marks when asked, as one outline. Empty when
    // the design ends within the first strip, when there would be more
    // strips than may be (the operator is told to choose a longer frame) or
    // when the work was cancelled.
    std::vector<Strip> strips(double frameLength, bool endMarks) const;

    // The pieces painted as the preview shows them, as one group paints its
    // children, placing mapping the document into the painter; with the end
    // marks a cut would add. False when the work running it was cancelled.
    bool paint(QPainter &painter, const CSVGMatrix &placing, bool endMarks) const;

private:
    struct Measure;
    class Measures;
    // Nodes of the elements the cut adds (AddedNodes in plotcut.cpp).
    struct AddedNodes;
    static std::shared_ptr<const AddedNodes> addedNodes();

    PlotCut();
    // A node for the end mark along line, numbered after nextId.
    CSVGElementSnapshot endMark(const QPainterPath &line, qint64 &nextId) const;
    // Puts the pieces and the children of each in cut order (PlotPreparation's
    // applyCutOrder); false when the work was cancelled.
    bool applyCutOrder(CSVGElementSnapshot &root);
    void walk(const CSVGElementSnapshot &node, std::vector<const CSVGElementSnapshot *> &leaves,
              bool top) const;
    // Paints the shapes, the largest box first, containers by their drawn
    // children in the same order; false when cancelled.
    bool
    paintInOrder(QPainter &painter, const CSVGMatrix &placing,
                 std::vector<const CSVGElementSnapshot *> shapes,
                 const std::function<Measures &(const CSVGElementSnapshot &)> &measuresOf) const;

    std::unique_ptr<CSVGElementSnapshot> m_root;
    std::unique_ptr<Measures> m_measures;
    std::shared_ptr<const AddedNodes> m_nodes;
    // The shapes the job cuts, one after another (the walk of the encoder:
    // groups opened, every other drawn shape cut whole).
    std::vector<const CSVGElementSnapshot *> m_leaves;
    double m_rightEdge = 0.0;
    double m_height = 0.0;
    QRectF m_canvas;
    // Whether the canvas limits the cut (a canvas without area cuts every
    // piece, unordered, as the plot export does).
    bool m_clipping = false;
    // The next number free for the ids of elements the cut adds.
    qint64 m_nextId = 0;
};

class PlotCut::Freezer
{
public:
    explicit Freezer(CSVGDocument &design);
    ~Freezer();
    Freezer(const Freezer &) = delete;
    Freezer &operator=(const Freezer &) = delete;

    // Takes more of the design for about budgetMs (an element at least);
    // true once all of it is taken. A design that changed since the last
    // part is taken again from its start, and one that keeps changing is
    // taken in one part.
    bool step(int budgetMs);
    // The frozen design once step() has given true; null without a root.
    std::shared_ptr<Source> take();

private:
    void begin();

    struct State;
    CSVGDocument &m_design;
    std::unique_ptr<State> m_state;
};

class PlotCut::Run
{
public:
    ~Run();
    // The plot text, XML declaration first, written to out in parts. False
    // when out refuses a part or the work was cancelled.
    bool writePlotText(QIODevice &out) const;
    // The polygons to cut, one after another; each subpath of an outline is
    // one, the holes of an outline before it. All of them at once.
    QVector<QPolygonF> polygons() const;
    QVector<QPolygonF> takePolygons();
    // The same polygons a part at a time, for a consumer that lets each
    // part go before it asks for the next: parts() of them, in order, each
    // made when it is asked for (a whole run flattens each shape's outline
    // again, one shape a part; strips are one part). Uses the cut it came
    // from, on the cut's thread.
    int parts() const;
    QVector<QPolygonF> part(int k) const;
    // The box of the shapes at the top of the plot text (the drawing's
    // content as CSVGDocument::contentRect gives it).
    QRectF contentRect() const { return m_content; }

private:
    friend class PlotCut;
    explicit Run(const PlotCut &cut);
    // The measures of node: the run's own for what it adds, else the cut's.
    Measures &measuresOf(const CSVGElementSnapshot &node) const;

    const PlotCut &m_cut;
    // The polygons of strips, made as the run is.
    QVector<QPolygonF> m_polygons;
    // Cut whole: the shapes cut, one after another, and the measures of
    // those the run adds (m_added).
    std::vector<const CSVGElementSnapshot *> m_leaves;
    std::unique_ptr<Measures> m_addedMeasures;
    QRectF m_content;
    // What the run adds at the top level: the end marks.
    std::vector<CSVGElementSnapshot> m_added;
    // With strips, the pieces that take the shapes' place, each written as
    // a polyline through its points, with the number of its id.
    struct StripPiece
    {
        QPolygonF points;
        qint64 id = 0;
    };
    std::vector<StripPiece> m_stripPieces;
    // Frames that take the whole design: the group every top-level shape
    // is written in.
    std::unique_ptr<CSVGElementSnapshot> m_group;
    bool m_strips = false;
};
