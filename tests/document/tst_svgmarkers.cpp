/*
 * Qt tests for the markers that carry handles and helper lines on the elements of an SVG document.
 * Small documents are built in memory, elements are marked either through a separate marker set or
 * through the document's own, and the resulting handles, colours, order and look-ups are compared
 * with values worked out by hand or with a plain list kept alongside. The geometry tests come
 * first, then hit-testing and picking, then selection and deletion, where the document drives its
 * own marker set. The last tests run long sequences of marks and unmarks and check that order,
 * look-up and storage hold up.
 */
#include "document/svgdocument.h"
#include "document/svgmarkers.h"
#include "model/svgelementshape.h"
#include "model/svgrect.h"
#include "support/fakeshapes.h"
#include "support/testenvironment.h"

#include <algorithm>

using ZorbixTest::addShapeGroup;

namespace {

// A factory-made element with the attributes, appended to parent, matrices
// up to date.
CSVGElement *addElement(CSVGElement *parent, const QString &tag,
                        const QVector<QPair<QString, QString>> &attributes)
{
    // The unique_ptr keeps ownership until appendChild has accepted the element, so a refused one
    // is freed on the early return and the caller gets nullptr.
    std::unique_ptr<CSVGElement> element = parent->document()->createElement(tag);
    for (const auto &attribute : attributes)
        element->setAttribute(attribute.first, attribute.second, false);
    CSVGElement *raw = element.get();
    if (!parent->appendChild(raw, true, false))
        return nullptr;
    // From here the tree holds the element. Releasing before the append check would leak a refused
    // element; not releasing at all would delete one still hanging in the tree.
    element.release();
    // Handles are expected in transformed coordinates, so the matrix is brought up to date after
    // the element has its parent and its transform attribute.
    raw->updateCTM(parent, false);
    return raw;
}

// Numbers pass through QString::number, which keeps six significant digits. That is enough for the
// whole-number coordinates used here, the largest being 20 * 399 = 7980.
CSVGElement *addRect(CSVGElement *parent, double x, double y, double w, double h,
                     const QString &transform = QString())
{
    return addElement(parent, QStringLiteral("rect"),
                      {{QStringLiteral("x"), QString::number(x)},
                       {QStringLiteral("y"), QString::number(y)},
                       {QStringLiteral("width"), QString::number(w)},
                       {QStringLiteral("height"), QString::number(h)},
                       {QStringLiteral("transform"), transform}});
}

// "index/sub@x,y" per handle.
QStringList describe(const QVector<CSVGHandle> &handles)
{
    // Text makes a whole list comparable in one QCOMPARE, order included. A corner handle of a
    // frame reads "10000/-1@15,25", and a control point of path node 1 reads "1/0@20,10".
    QStringList out;
    for (const CSVGHandle &h : handles)
        out << QStringLiteral("%1/%2@%3,%4")
                        .arg(h.index)
                        .arg(h.sub)
                        .arg(QString::number(h.position.x()), QString::number(h.position.y()));
    return out;
}

} // namespace

// Qt Test runs the private slots in the order declared and pairs a slot with the one of the same
// name ending in _data for its rows. The tests share no members: each one builds its own document,
// so they can be reordered or run singly.
class tst_SvgMarkers : public QObject
{
    Q_OBJECT

private slots:
    void rectFrameFollowsTheMatrix();
    void circleFrameAndBox();
    void pathCaretShowsControlPoints();
    void polylineVertices();
    void groupMarksItsShapes();
    void handleAtPrecedence();
    void pickingAndFollowingRebuilds();
    void selectionMarksPieceAndInnerElement();
    void deletingMarkedElementsForgetsThem();
    void manyUnmarksKeepOrderAndLookUp_data();
    void manyUnmarksKeepOrderAndLookUp();
    void marksFollowAPlainList_data();
    void marksFollowAPlainList();
    void roomAskedForAddsUp_data();
    void roomAskedForAddsUp();
};

void tst_SvgMarkers::rectFrameFollowsTheMatrix()
{
    CSVGDocument document;
    // The translation is there to tell document coordinates from the element's own: x = 10 must
    // come out as 10 + 5 = 15 and y = 20 as 20 + 5 = 25.
    CSVGElement *rect = addRect(document.getRootElement(), 10, 20, 100, 50,
                                QStringLiteral("translate(5,5)"));
    // Declared after the document, so it is destroyed first, while the marked elements still
    // exist.
    CSVGMarkerSet markers;
    const QVector<CSVGHandle> handles = markers.mark(rect, Qt::green)->handles();
    // Eight frame handles run from the top-left corner along the top, down the right side, back
    // along the bottom and up the left. Corners and edge middles alternate: x goes 15, 65, 115 and
    // y goes 25, 50, 75.
    QCOMPARE(describe(handles),
             QStringList({"10000/-1@15,25", "10001/-1@65,25", "10002/-1@115,25",
                          "10003/-1@115,50", "10004/-1@115,75", "10005/-1@65,75",
                          "10006/-1@15,75", "10007/-1@15,50"}));
    QCOMPARE(handles.first().element, rect);
    QCOMPARE(handles.first().color, QColor(Qt::green));
    // A rectangle fills its own frame, and its marker adds no lines; compare the circle below.
    QVERIFY(markers.markerOf(rect)->arms().isEmpty());
}

void tst_SvgMarkers::circleFrameAndBox()
{
    CSVGDocument document;
    CSVGElement *circle = addElement(document.getRootElement(), QStringLiteral("circle"),
                                     {{QStringLiteral("cx"), QStringLiteral("0")},
                                      {QStringLiteral("cy"), QStringLiteral("0")},
                                      {QStringLiteral("r"), QStringLiteral("10")}});
    CSVGMarkerSet markers;
    CSVGMarker *marker = markers.mark(circle, Qt::green);
    const QStringList handles = describe(marker->handles());
    QCOMPARE(handles.first(), QStringLiteral("10000/-1@-10,-10"));
    // Radius 10 around the origin gives a box from -10 to 10 both ways. Handle 5 is the middle of
    // the bottom edge, hence (0, 10).
    QCOMPARE(handles.at(5), QStringLiteral("10005/-1@0,10"));
    const QVector<CSVGMarkerArm> arms = marker->arms();
    QCOMPARE(arms.size(), 4);
    // QLineF compares start and end point, so direction counts. The first three sides follow one
    // another around the box, but the left side starts again at the top-left corner instead of
    // closing the loop from below.
    QCOMPARE(arms.at(0).line, QLineF(-10, -10, 10, -10));
    QCOMPARE(arms.at(1).line, QLineF(10, -10, 10, 10));
    QCOMPARE(arms.at(2).line, QLineF(10, 10, -10, 10));
    QCOMPARE(arms.at(3).line, QLineF(-10, -10, -10, 10));
    // The box lines are blue although the marker was made green: the colour given to mark goes to
    // the handles, not to the arms.
    for (const CSVGMarkerArm &arm : arms)
        QCOMPARE(arm.color, QColor(Qt::blue));
}

void tst_SvgMarkers::pathCaretShowsControlPoints()
{
    CSVGDocument document;
    CSVGElement *path = addElement(document.getRootElement(), QStringLiteral("path"),
                                   {{QStringLiteral("d"), QStringLiteral("M0 0 C10 0 20 10 30 10")}});
    CSVGMarkerSet markers;
    // The second argument is the node whose control points are to be shown; here it is node 1, the
    // end of the curve.
    CSVGMarker *marker = markers.update(path, 1);
    // Sub 0 is the control point from the path data, (20, 10). Sub 1 is its mirror image in the
    // node: 2 * 30 - 20 = 40 and 2 * 10 - 10 = 10. The node itself has sub -1 and stands last in
    // its group. The curve's first control point, (10, 0), does not appear with the caret on node
    // 1.
    QCOMPARE(describe(marker->handles()),
             QStringList({"0/-1@0,0", "1/1@40,10", "1/0@20,10", "1/-1@30,10"}));
    QCOMPARE(marker->arms().size(), 1);
    // One arm joins the two control points straight through the node, from the mirrored one to the
    // real one.
    QCOMPARE(marker->arms().first().line, QLineF(40, 10, 20, 10));
    QCOMPARE(marker->arms().first().color, QColor(Qt::blue));

    // With -1 no node has the caret, so only the nodes are left. The same marker is updated in
    // place: the pointer obtained above is read again without a new look-up.
    markers.update(path, -1);
    QCOMPARE(describe(marker->handles()), QStringList({"0/-1@0,0", "1/-1@30,10"}));
    QVERIFY(marker->arms().isEmpty());
}

void tst_SvgMarkers::polylineVertices()
{
    CSVGDocument document;
    CSVGElement *line = addElement(document.getRootElement(), QStringLiteral("polyline"),
                                   {{QStringLiteral("points"), QStringLiteral("0,0 10,0 10,5")},
                                    {QStringLiteral("transform"), QStringLiteral("scale(2)")}});
    CSVGMarkerSet markers;
    // Handles are numbered by vertex from 0, not from 10000 as on a frame. The scale doubles the
    // positions, so the vertex 10,5 is expected at 20,10.
    QCOMPARE(describe(markers.mark(line, Qt::green)->handles()),
             QStringList({"0/-1@0,0", "1/-1@20,0", "2/-1@20,10"}));
}

void tst_SvgMarkers::groupMarksItsShapes()
{
    CSVGDocument document;
    CSVGElement *group = addShapeGroup(document.getRootElement());
    CSVGElement *a = addRect(group, 0, 0, 10, 10);
    CSVGElement *b = addRect(group, 20, 0, 10, 10);
    CSVGMarkerSet markers;
    markers.mark(group, Qt::red);
    // One marker for the group itself and one for each of its two rectangles. The group's marker
    // has a colour but no handles, so only the shapes can be grabbed.
    QCOMPARE(markers.markers().size(), size_t(3));
    QVERIFY(markers.markerOf(group)->handles().isEmpty());
    QCOMPARE(markers.markerOf(a)->color(), QColor(Qt::red));
    QCOMPARE(markers.markerOf(b)->handles().first().color, QColor(Qt::red));

    // Unmarking a child alone leaves the group's marker; the group's takes all.
    markers.unmark(a);
    // The group and b are left. Unmarking the group next must also take b, which was never
    // unmarked by itself.
    QCOMPARE(markers.markers().size(), size_t(2));
    markers.unmark(group);
    QVERIFY(markers.markers().empty());
}

void tst_SvgMarkers::handleAtPrecedence()
{
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    CSVGElement *first = addRect(root, 0, 0, 100, 100);
    // The top-left corners of the two rectangles, (0, 0) and (2, 2), lie equally far from the
    // point (1, 1) probed below, so distance cannot decide between them.
    CSVGElement *second = addRect(root, 2, 2, 50, 50);
    CSVGElement *line = addElement(root, QStringLiteral("line"),
                                   {{QStringLiteral("x1"), QStringLiteral("300")},
                                    {QStringLiteral("y1"), QStringLiteral("0")},
                                    {QStringLiteral("x2"), QStringLiteral("302")},
                                    {QStringLiteral("y2"), QStringLiteral("0")}});
    CSVGMarkerSet markers;
    markers.mark(first, Qt::green);
    markers.mark(second, Qt::green);
    markers.mark(line, Qt::green);

    // Both corners are within the tolerance of 5; the marker made first wins.
    CSVGHandle hit = markers.handleAt(QPointF(1, 1), 5.0);
    QCOMPARE(hit.element, first);
    QCOMPARE(hit.index, 10000);
    // Within a marker the last handle comes first.
    hit = markers.handleAt(QPointF(300, 0), 5.0);
    // The line's end points are 2 apart, so both are within reach. The probe sits exactly on
    // handle 0, yet handle 1 is expected: the order of the handles decides, not the nearest one.
    QCOMPARE(hit.element, line);
    QCOMPARE(hit.index, 1);
    hit = markers.handleAt(QPointF(1000, 1000), 5.0);
    // A miss is reported as a handle with index and sub -1 and no element, so callers can test any
    // of these fields.
    QCOMPARE(hit.index, -1);
    QCOMPARE(hit.sub, -1);
    QCOMPARE(hit.element, nullptr);
}

void tst_SvgMarkers::pickingAndFollowingRebuilds()
{
    CSVGDocument document;
    CSVGElement *path = addElement(document.getRootElement(), QStringLiteral("path"),
                                   {{QStringLiteral("d"), QStringLiteral("M0 0 L10 0 L10 10")}});
    CSVGMarkerSet markers;
    markers.mark(path, Qt::green);
    const CSVGRect band(5, -1, 10, 2); // holds node 1 only, on the edge of nothing else
    markers.pickHandlesInRect(band);
    // Picking the same band again adds to what is picked and does not filter duplicates, so node 1
    // is expected twice.
    markers.pickHandlesInRect(band);
    QCOMPARE(describe(markers.pickedHandles()), QStringList({"1/-1@10,0", "1/-1@10,0"}));

    // Moves node 1 from (10, 0) to (12, 3) while it is picked. The number of nodes stays at three,
    // so index 1 still names the same node.
    path->setAttribute(QStringLiteral("d"), QStringLiteral("M0 0 L12 3 L10 10"), true);
    markers.update(path, -1);
    // Both picked entries keep their index and take the new position, though (12, 3) is outside
    // the band they were picked with. Picks follow the node, not the rectangle.
    QCOMPARE(describe(markers.pickedHandles()), QStringList({"1/-1@12,3", "1/-1@12,3"}));

    // Picks outlast an update of the marker and go only when cleared.
    markers.clearPickedHandles();
    QVERIFY(markers.pickedHandles().isEmpty());
}

void tst_SvgMarkers::selectionMarksPieceAndInnerElement()
{
    CSVGDocument document;
    CSVGElement *group = addShapeGroup(document.getRootElement());
    CSVGElement *rect = addRect(group, 0, 0, 10, 10);
    CSVGElement *other = addRect(group, 20, 0, 10, 10);
    // Selecting a shape inside a group takes the whole group as the selected piece, in the given
    // colour, and marks the shape itself red as the inner element. Its sibling therefore stays
    // green.
    document.selectElement(rect, Qt::green);
    const CSVGMarkerSet &markers = document.markerSet();
    QCOMPARE(markers.markerOf(group)->color(), QColor(Qt::green));
    QCOMPARE(markers.markerOf(rect)->color(), QColor(Qt::red));
    QCOMPARE(markers.markerOf(other)->color(), QColor(Qt::green));

    document.clearHighlight();
    // Clearing the highlight removes the inner element's marker altogether; it does not fall back
    // to the green of the group.
    QCOMPARE(markers.markerOf(rect), nullptr);
    document.clearSelection();
    QVERIFY(markers.markers().empty());
    // No handle was made hot in this test, so the document reports the same index -1 as a miss.
    QCOMPARE(document.hotHandle().index, -1);
}

void tst_SvgMarkers::deletingMarkedElementsForgetsThem()
{
    CSVGDocument document;
    CSVGElement *group = addShapeGroup(document.getRootElement());
    CSVGElement *rect = addRect(group, 0, 0, 10, 10);
    CSVGElement *kept = addRect(group, 20, 0, 10, 10);
    document.selectElement(rect, Qt::green);
    // The band covers the top edges of both rectangles, so handles of each are picked. After one
    // rectangle is deleted, only those of the other may remain.
    document.markerSet().pickHandlesInRect(CSVGRect(-1, -1, 40, 2));
    // The corner at (0, 0) belongs to rect, which makes it the hot handle. By now rect is referred
    // to by the highlight, a marker, the picks and the hot handle, and its deletion has to clear
    // all four.
    document.setHotHandle(document.markerSet().handleAt(QPointF(0, 0), 1.0));
    QCOMPARE(document.hotHandle().element, rect);

    // Deleted directly, without unmarking or taking it out of its group first. The variable is
    // used afterwards only as an address to compare with, never followed.
    delete rect;
    // Under the sanitizers any stale pointer is a use after free below.
    QCOMPARE(document.highlightedElement(), nullptr);
    // A marker is looked up from its live element; the deleted one is in no
    // marker.
    for (const CSVGMarker *marker : document.markerSet().markers())
        QVERIFY(marker->element() != rect);
    QCOMPARE(document.hotHandle().element, nullptr);
    for (const CSVGHandle &handle : document.markerSet().pickedHandles())
        QCOMPARE(handle.element, kept);
    // Both calls go over the state that used to refer to the deleted rectangle. The sibling must
    // still have its marker and be found at its corner (20, 0).
    document.clearHighlight();
    document.refreshMarkers();
    QVERIFY(document.markerSet().handleAt(QPointF(20, 0), 1.0).element == kept);

    // Unselecting an element that is only marked (not selected) unmarks it.
    document.markerSet().update(kept, -1);
    document.unselectElement(kept);
    QCOMPARE(document.markerSet().markerOf(kept), nullptr);

    // The group was the selected piece, so its deletion has to empty the selection too. Otherwise
    // the refresh below would work on a dead element.
    delete group;
    QVERIFY(document.getSelection().isEmpty());
    document.refreshMarkers();
    QVERIFY(document.markerSet().markers().empty());
}

void tst_SvgMarkers::manyUnmarksKeepOrderAndLookUp_data()
{
    // Every step-th element keeps its marker (none for 0).
    QTest::addColumn<int>("step");
    // The direction matters because removals from the front leave gaps before the markers that
    // stay, while removals from the back mostly happen at the end of the list.
    QTest::addColumn<bool>("fromTheEnd");
    QTest::newRow("every third kept, unmarked from the front") << 3 << false;
    QTest::newRow("every seventh kept, unmarked from the front") << 7 << false;
    QTest::newRow("every third kept, unmarked from the end") << 3 << true;
    QTest::newRow("none kept") << 0 << false;
}

// Hundreds of marks and unmarks in a run: the markers stay in the order made,
// each element finds its own and the unmarked find none.
void tst_SvgMarkers::manyUnmarksKeepOrderAndLookUp()
{
    // With 400 rectangles, step 3 keeps 134 (0, 3, up to 399), step 7 keeps 58 and step 0 keeps
    // none.
    QFETCH(int, step);
    QFETCH(bool, fromTheEnd);
    CSVGDocument document;
    std::vector<CSVGElement *> rects;
    for (int i = 0; i < 400; ++i)
        rects.push_back(addRect(document.getRootElement(), 20 * i, 0, 10, 10));
    CSVGMarkerSet &markers = document.markerSet();
    for (CSVGElement *rect : rects)
        markers.mark(rect, Qt::green);

    // The oracle: which stay, decided by position alone.
    const auto stays = [&](int i) { return step > 0 && i % step == 0; };
    for (int k = 0; k < int(rects.size()); ++k) {
        // From the end, k = 0 gives i = 399 and k = 399 gives i = 0; the set that stays is the
        // same either way.
        const int i = fromTheEnd ? int(rects.size()) - 1 - k : k;
        if (!stays(i))
            markers.unmark(rects[std::size_t(i)]);
    }
    // One more after the run: marked last, it comes last.
    CSVGElement *late = addRect(document.getRootElement(), 0, 40, 10, 10);
    markers.mark(late, Qt::red);

    // Built by walking the rectangles from the front whichever way they were unmarked, since the
    // order of the markers must depend only on the order of marking.
    std::vector<const CSVGElement *> expected;
    for (int i = 0; i < int(rects.size()); ++i) {
        if (stays(i))
            expected.push_back(rects[std::size_t(i)]);
        const CSVGMarker *marker = markers.markerOf(rects[std::size_t(i)]);
        QCOMPARE(marker != nullptr, stays(i));
        if (marker)
            QCOMPARE(marker->element(), rects[std::size_t(i)]);
    }
    expected.push_back(late);
    std::vector<const CSVGElement *> seen;
    for (const CSVGMarker *marker : markers.markers())
        seen.push_back(marker->element());
    // Compares the elements in sequence, so a marker that is missing, doubled or out of place
    // fails here.
    QVERIFY(seen == expected);
    QCOMPARE(markers.markers().size(), expected.size());
    QCOMPARE(markers.markerOf(late)->color(), QColor(Qt::red));
    // The first handle found is that of the first marker standing there.
    QCOMPARE(markers.handleAt(QPointF(0, 40), 0.5).element, late);
}

void tst_SvgMarkers::marksFollowAPlainList_data()
{
    // Steps on rectangles 0 to 199: "m3" marks rectangle 3, "u3" unmarks it,
    // "m10-29" and "u29-10" a run in that order, "c" clears every marker,
    // "o3" moves rectangle 3 into another document and back, "h" reads
    // every marker's handles (computed then, and kept until unmarked).
    QTest::addColumn<QString>("steps");
    // Ends with 7 then 5: rectangle 5 loses its place when unmarked and returns behind 7.
    QTest::newRow("unmarked in reverse, then marked again")
        << "m0-99 h u99-0 m5 m7 h u5 m5";
    // Leaves 0 to 49 followed by 151.
    QTest::newRow("gaps at the end, then a new marker behind them")
        << "m0-99 u50-60 h u99-61 m150 h u150 m151";
    // Marking 160 while it still has its marker must not move it, so the end is 160 to 199, then
    // 3, then 0.
    QTest::newRow("unmarked from the front until compacted, then marked again")
        << "m0-199 h u0-150 m3 m160 h u151-159 m0";
    // Ends as 0 to 9, 41 to 45, 10, 99.
    QTest::newRow("interleaved with marking again")
        << "m0-99 h u10-80 m40-45 h u99-81 m10 u40 m99";
    QTest::newRow("cleared, then marked again") << "m0-99 h u20-30 c m30 m20 h u30";
    // Ends as 0, 1, 2, 4, 3: rectangle 3 comes back unmarked and is marked anew at the end, while
    // 5 is never marked again.
    QTest::newRow("moved to another document and back") << "m0-9 h o3 m4 o5 m3 h u9-6";
}

// The oracle: a plain list of the marked, in the order they were first
// marked since they last lost their marker.
void tst_SvgMarkers::marksFollowAPlainList()
{
    QFETCH(QString, steps);
    CSVGDocument document;
    CSVGDocument other;
    std::vector<CSVGElement *> rects;
    for (int i = 0; i < 200; ++i)
        rects.push_back(addRect(document.getRootElement(), 20 * i, 0, 10, 10));
    CSVGMarkerSet &markers = document.markerSet();
    std::vector<const CSVGElement *> expected;
    // The erase takes out the element and closes the gap, and does nothing when it is not in the
    // list, as for a rectangle unmarked twice.
    const auto drop = [&](const CSVGElement *element) {
        expected.erase(std::remove(expected.begin(), expected.end(), element), expected.end());
    };

    for (const QString &step : steps.split(QLatin1Char(' '))) {
        const QChar kind = step.at(0);
        if (kind == QLatin1Char('c')) {
            markers.clearAll();
            expected.clear();
            continue;
        }
        if (kind == QLatin1Char('h')) {
            // Handles are read in the middle of the run so that later steps move or remove markers
            // whose handles are already computed. A mix-up then shows in the frame check at the
            // end.
            for (const CSVGMarker *marker : markers.markers())
                QVERIFY(!marker->handles().isEmpty());
            continue;
        }
        const QStringList range = step.mid(1).split(QLatin1Char('-'));
        const int first = range.at(0).toInt();
        // A step without a dash has one entry, and value falls back to it: "m3" runs from 3 to 3,
        // "u29-10" from 29 down to 10.
        const int last = range.value(1, range.at(0)).toInt();
        const int direction = last >= first ? 1 : -1;
        // The loop has no condition because the end is included in both directions; the break
        // comes after the last rectangle has been handled.
        for (int i = first;; i += direction) {
            CSVGElement *rect = rects[std::size_t(i)];
            if (kind == QLatin1Char('m')) {
                markers.mark(rect, Qt::green);
                // Marking an element again keeps its old place, so the list grows only when the
                // element is not in it.
                if (std::find(expected.begin(), expected.end(), rect) == expected.end())
                    expected.push_back(rect);
            } else if (kind == QLatin1Char('u')) {
                markers.unmark(rect);
                drop(rect);
            } else {
                // Leaving the document drops its marker; the other
                // document's markers never take it for one of theirs.
                document.getRootElement()->takeChild(rect);
                other.getRootElement()->appendChild(rect, true, false);
                drop(rect);
                QCOMPARE(other.markerSet().markerOf(rect), nullptr);
                // Marked in the other document as well, so that it comes back after carrying a
                // marker from elsewhere. In the first document it must still count as unmarked.
                other.markerSet().mark(rect, Qt::red);
                other.getRootElement()->takeChild(rect);
                document.getRootElement()->appendChild(rect, true, false);
            }
            if (i == last)
                break;
        }
    }

    std::vector<const CSVGElement *> seen;
    for (const CSVGMarker *marker : markers.markers())
        seen.push_back(marker->element());
    QVERIFY(seen == expected);
    QCOMPARE(markers.markers().size(), expected.size());
    for (const CSVGElement *rect : rects) {
        const CSVGMarker *marker = markers.markerOf(rect);
        const bool marked = std::find(expected.begin(), expected.end(), rect) != expected.end();
        QCOMPARE(marker != nullptr, marked);
        if (!marker)
            continue;
        QCOMPARE(marker->element(), rect);
        // Its own frame, wherever its handles were computed and kept: the
        // top-left corner where the rectangle was placed.
        const QVector<CSVGHandle> handles = marker->handles();
        // Eight handles make the full frame of a rectangle.
        QCOMPARE(handles.size(), 8);
        QCOMPARE(handles.first().element, rect);
        const int i = int(std::find(rects.begin(), rects.end(), rect) - rects.begin());
        // The rectangles stand 20 apart, so the corner identifies the element: rectangle 7 must
        // show (140, 0), and handles left over from a neighbour would not match.
        QCOMPARE(handles.first().position, QPointF(20 * i, 0));
    }
}

ZORBIX_TEST_MAIN(tst_SvgMarkers)
void tst_SvgMarkers::roomAskedForAddsUp_data()
{
    // Top-level elements in order: "g40" a group of 40 rectangles, "p20" 20
    // loose rectangles.
    QTest::addColumn<QString>("layout");
    // Asks for 21 pieces (the group and 20 rectangles) but ends with 41 + 20 = 61 markers, so most
    // of the room has to come from the group's own request.
    QTest::newRow("a layer of many shapes") << "g40 p20";
    // Here the pieces dominate: 61 asked for, 4 + 60 = 64 markers in the end. The group's request
    // for its few shapes must add to the earlier one, not replace it.
    QTest::newRow("a layer of few shapes") << "g3 p60";
}

// Room asked for the selected pieces, and then by the group among them that
// is marked first for its shapes, holds them all: the storage is not moved
// again (the group's marker handed out stays where it was).
void tst_SvgMarkers::roomAskedForAddsUp()
{
    QFETCH(QString, layout);
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    std::vector<CSVGElement *> top;
    std::size_t marked = 0;
    for (const QString &part : layout.split(QLatin1Char(' '))) {
        const int count = part.mid(1).toInt();
        if (part.startsWith(QLatin1Char('g'))) {
            // Both layouts begin with a group, so top.front() below is the group, which is marked
            // first.
            top.push_back(addShapeGroup(root));
            for (int i = 0; i < count; ++i)
                addRect(top.back(), 20 * i, 0, 10, 10);
            // The extra one is the marker of the group itself.
            marked += std::size_t(count) + 1;
        } else {
            for (int i = 0; i < count; ++i)
                top.push_back(addRect(root, 20 * i, 20, 10, 10));
            marked += std::size_t(count);
        }
    }
    CSVGMarkerSet markers;
    // Counts only the top-level pieces; the shapes inside the group are not known to the caller at
    // this point.
    markers.reserveMore(top.size());
    const CSVGMarker *first = markers.mark(top.front(), Qt::green);
    for (std::size_t i = 1; i < top.size(); ++i)
        markers.mark(top[i], Qt::green);
    QCOMPARE(markers.markers().size(), marked);
    // The look-up must return the very address handed out before the other marks. Had the storage
    // been moved in between, the address would differ and a caller holding it would have a
    // dangling pointer.
    QCOMPARE(markers.markerOf(top.front()), first);
}

#include "tst_svgmarkers.moc"
