// A painter path made into a "path" element: the element's own geometry
// (segments, painter path, bounds, picking) must match the painter path.

#include "document/svgdocument.h"
#include "model/svgelementpath.h"
#include "support/fakeshapes.h"
#include "support/testenvironment.h"

#include <QPainterPath>

class tst_PathFromPainterPath : public QObject
{
    Q_OBJECT

private slots:
    void init() { ZorbixTest::resetSettings(); }

    void curveKeepsItsGeometry();
    void ringKeepsItsHole();
};

void tst_PathFromPainterPath::curveKeepsItsGeometry()
{
    QPainterPath source;
    source.moveTo(0, 0);
    source.lineTo(10, 0);
    source.cubicTo(12, 2, 12, 8, 10, 10);
    source.lineTo(0, 0);

    CSVGDocument document;
    std::unique_ptr<CSVGElement> element = document.createPathElement(source);
    auto *path = qobject_cast<CSVGElementPath *>(element.get());
    QVERIFY(path);
    // Built at once, not left for the first reader.
    QVERIFY(!path->isGeometryDirty());
    QCOMPARE(path->segmentCount(), 5);
    QCOMPARE(path->segmentFromEnd(0)->type(), CSVGPathSegType::ClosePath);
    QCOMPARE(path->segment(2)->type(), CSVGPathSegType::CurvetoCubic);

    const QPainterPath built = path->path();
    QCOMPARE(built.elementCount(), source.elementCount());
    for (int i = 0; i < source.elementCount(); ++i) {
        QCOMPARE(built.elementAt(i).type, source.elementAt(i).type);
        QCOMPARE(QPointF(built.elementAt(i)), QPointF(source.elementAt(i)));
    }
    QCOMPARE(path->bounds().toQRectF(), source.boundingRect());
    QString id;
    QVERIFY(path->hitTest(QPointF(10.5, 5), id)); // inside the bulge of the curve
    QCOMPARE(id, path->id());
    QVERIFY(!path->hitTest(QPointF(2, 8), id));
}

void tst_PathFromPainterPath::ringKeepsItsHole()
{
    QPainterPath ring = ZorbixTest::rectPath(0, 0, 10, 10);
    ring.addPath(ZorbixTest::rectPath(3, 3, 4, 4).toReversed());

    CSVGDocument document;
    std::unique_ptr<CSVGElement> element = document.createPathElement(ring);
    auto *path = qobject_cast<CSVGElementPath *>(element.get());
    QVERIFY(path);
    QCOMPARE(path->localBounds().toQRectF(), QRectF(0, 0, 10, 10));
    QCOMPARE(path->bounds().toQRectF(), QRectF(0, 0, 10, 10));
    QString id;
    QVERIFY(path->hitTest(QPointF(1.5, 5), id));
    QVERIFY(!path->hitTest(QPointF(5, 5), id)); // the hole runs the other way
    QVERIFY(!path->hitTest(QPointF(11, 5), id));
}

ZORBIX_TEST_MAIN(tst_PathFromPainterPath)
#include "tst_pathfrompainterpath.moc"
