#include "common/placement/layoutcheck.h"
#include "common/placement/placementautomatic.h"
#include "common/placement/stripinstance.h"

#include "support/testenvironment.h"

#include <QDir>

#include <cmath>
#include <set>

using namespace Orvix::Placement;

namespace {

constexpr double kPi = 3.14159265358979323846;

QList<Point3D> outline(const QVector<QPointF> &points)
{
    QList<Point3D> out;
    for (const QPointF &p : points)
        out.append(Point3D { p.x(), p.y(), 0 });
    return out;
}

double area(const QVector<QPointF> &points)
{
    double twice = 0;
    for (int i = 0; i < points.size(); ++i) {
        const QPointF &a = points.at(i);
        const QPointF &b = points.at((i + 1) % points.size());
        twice += a.x() * b.y() - b.x() * a.y();
    }
    return std::abs(twice) / 2;
}

QPolygonF poly(std::initializer_list<QPointF> points)
{
    return QPolygonF(QVector<QPointF>(points));
}

QPolygonF rectangle(double w, double h)
{
    return poly({ { 0, 0 }, { w, 0 }, { w, h }, { 0, h } });
}

// A star of points tips on the 1e-4 mm grid: more points than the engine keeps, and concave.
QPolygonF star(int points, double outer, double inner)
{
    QPolygonF out;
    for (int k = 0; k < 2 * points; ++k) {
        const double r = k % 2 ? inner : outer;
        const double t = kPi * k / points;
        out << QPointF(std::round((outer + r * std::cos(t)) * 1e4) / 1e4,
                       std::round((outer + r * std::sin(t)) * 1e4) / 1e4);
    }
    return out;
}

// An L: a 6 x 6 square less its upper right 4 x 4 corner.
QPolygonF lShape()
{
    return poly({ { 0, 0 }, { 6, 0 }, { 6, 2 }, { 2, 2 }, { 2, 6 }, { 0, 6 } });
}

// An engine and the composites handed to it (still alive: the engine owns them).
struct Run
{
    PlacementAutomatic engine;
    std::vector<const PlacementCompositePolygon *> pieces;
    double width = 0;

    Run(double sheetWidth, double timeS, int threads = 2)
        : width(sheetWidth)
    {
        engine.setThreadCount(threads);
        engine.setPlacementConfiguration(Automatic, sheetWidth, timeS, 0, 0, 0);
    }

    const PlacementCompositePolygon *add(const QVector<QPointF> &points, double step,
                                         const QVector<QPointF> &inner = {})
    {
        auto *composite = new PlacementCompositePolygon;
        auto *polygon = new PlacementPolygon(outline(points));
        polygon->setArea(area(points));
        composite->addPolygon(polygon);
        if (!inner.isEmpty())
            composite->addPolygon(new PlacementPolygon(outline(inner)));
        pieces.push_back(composite);
        engine.addCompositePolygonToPlace(composite, step, false, false);
        return composite;
    }

    bool waitForLayout()
    {
        return QTest::qWaitFor([this] { return engine.placementInfo().valid; }, 120000);
    }
};

// Turns allowed by a rotation step, in quarter turns.
std::set<int> allowedTurns(double step)
{
    if (step == 0)
        return { 0 };
    if (step == 180)
        return { 0, 2 };
    return { 0, 1, 2, 3 };
}

int quarterTurnsOf(const Matrix4x4 &m)
{
    const double quarters = m.rotation().z / (kPi / 2);
    return ((int(std::lround(quarters)) % 4) + 4) % 4;
}

// The layout passes the independent check, uses only the allowed turns, and sits on the grid.
void verifyLayout(const Run &run, const std::map<int, Matrix4x4> &placement,
                  const std::set<int> &turns)
{
    const LayoutReport report = checkLayout(run.pieces, placement, run.width);
    QVERIFY2(report.ok(), qPrintable(report.firstProblem));
    QCOMPARE(report.placed, int(run.pieces.size()));
    for (const auto &entry : placement) {
        const int q = quarterTurnsOf(entry.second);
        QVERIFY2(turns.count(q), qPrintable(QStringLiteral("turn %1 not allowed").arg(q * 90)));
        const QPointF t = entry.second.translation() * 10000.0;
        QCOMPARE(t.x(), std::round(t.x()));
        QCOMPARE(t.y(), std::round(t.y()));
    }
}

} // namespace

class tst_PlacementAutomatic : public QObject
{
    Q_OBJECT
private slots:
    void matrixTurns_data();
    void matrixTurns();
    void geometryIsAFreshCopy();
    void layoutInsideStripWithoutOverlap_data();
    void layoutInsideStripWithoutOverlap();
    void furtherPolygonsMoveWithTheFirst();
    void efficiencyNeverFallsAndMatchesLayout();
    void startRefused_data();
    void startRefused();
    void stopJoinsAndPumps();
    void destroyWhileSearching();
    void oneThreadWithSeedRepeats();
    void engineFactoryReplacesEngine();
    void publicInstances_data();
    void publicInstances();
};

void tst_PlacementAutomatic::matrixTurns_data()
{
    QTest::addColumn<int>("quarterTurns");
    QTest::addColumn<double>("radians");
    QTest::addColumn<QPointF>("mappedOneZero");
    QTest::newRow("0") << 0 << 0.0 << QPointF(1, 0);
    QTest::newRow("90") << 1 << kPi / 2 << QPointF(0, 1);
    QTest::newRow("180") << 2 << kPi << QPointF(-1, 0);
    QTest::newRow("270 reads as -90") << 3 << -kPi / 2 << QPointF(0, -1);
    QTest::newRow("-90") << -1 << -kPi / 2 << QPointF(0, -1);
}

void tst_PlacementAutomatic::matrixTurns()
{
    QFETCH(int, quarterTurns);
    QFETCH(double, radians);
    QFETCH(QPointF, mappedOneZero);
    const Matrix4x4 m = Matrix4x4::planar(quarterTurns, 5, 7);
    const Matrix4x4 copy = m;
    QCOMPARE(copy, m);
    QCOMPARE(m.rotation().z, radians);
    QCOMPARE(m.rotation().x, 0.0);
    QCOMPARE(m.rotation().y, 0.0);
    // Exact: quarter turns keep grid points on the grid.
    QCOMPARE(m.map(QPointF(1, 0)), mappedOneZero + QPointF(5, 7));
    QCOMPARE(m.map(QPointF(0, 0)), QPointF(5, 7));
}

void tst_PlacementAutomatic::geometryIsAFreshCopy()
{
    PlacementCompositePolygon composite;
    composite.addPolygon(new PlacementPolygon(outline(lShape())));
    auto first = composite.geometry();
    first->transform(Matrix4x4::planar(1, 100, 50));
    QCOMPARE(first->left(), 94.0);
    QCOMPARE(first->bottom(), 50.0);
    auto second = composite.geometry();
    QCOMPARE(second->left(), 0.0);
    QCOMPARE(second->right(), 6.0);
    QCOMPARE(second->bottom(), 0.0);
    QCOMPARE(second->top(), 6.0);
    auto third = composite.geometry();
    QCOMPARE(third->polygons(), second->polygons());
    PlacementCompositePolygon other;
    QVERIFY(other.id() != composite.id());
}

void tst_PlacementAutomatic::layoutInsideStripWithoutOverlap_data()
{
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("width");
    QTest::addColumn<QVector<QPolygonF>>("shapes");
    const QVector<QPolygonF> mixed {
        rectangle(4, 3),
        rectangle(5, 2.5),
        rectangle(3, 3),
        rectangle(2, 1.25),
        rectangle(3, 10), // as tall as the film at turn 0: its origin can only
                          // lie on y = 0
        lShape(),
        lShape(),
        rectangle(1, 7),
    };
    QTest::newRow("no turn") << 0.0 << 10.0 << mixed;
    QTest::newRow("quarter turns") << 90.0 << 10.0 << mixed;
    QTest::newRow("half turns") << 180.0 << 10.0 << mixed;
    // Outlines of many points are enclosed in simpler ones for the search; the check runs on
    // the outlines as handed over.
    QTest::newRow("detailed outlines")
        << 90.0 << 30.0
        << QVector<QPolygonF> { star(24, 6, 5.5), star(24, 6, 5.5), star(16, 5, 2),
                                star(30, 5, 2),   star(45, 4, 3.9), rectangle(8, 2) };
    QTest::newRow("film filled exactly")
        << 0.0 << 3.0
        << QVector<QPolygonF> { rectangle(10, 3), rectangle(2, 3), rectangle(4, 1.5),
                                rectangle(4, 1.5) };
}

void tst_PlacementAutomatic::layoutInsideStripWithoutOverlap()
{
    QFETCH(double, step);
    QFETCH(double, width);
    QFETCH(QVector<QPolygonF>, shapes);
    Run run(width, 1.0);
    for (const QPolygonF &shape : shapes)
        run.add(shape, step);
    QVERIFY(run.engine.start());
    QVERIFY(run.waitForLayout());
    verifyLayout(run, run.engine.placement(), allowedTurns(step));
    run.engine.stop([] {});
    verifyLayout(run, run.engine.placement(), allowedTurns(step));
    const PlacementInfo info = run.engine.placementInfo();
    QVERIFY(info.valid);
    QCOMPARE(info.sectionTimes, QList<double> { 1.0 });
    if (width == 3.0)
        QCOMPARE(info.efficiency, 1.0);
}

void tst_PlacementAutomatic::furtherPolygonsMoveWithTheFirst()
{
    Run run(10, 0.5);
    run.add(rectangle(6, 4), 90);
    const PlacementCompositePolygon *framed
        = run.add(rectangle(8, 5), 90, { { 1, 1 }, { 3, 1 }, { 3, 2 }, { 1, 2 } });
    QVERIFY(run.engine.start());
    QVERIFY(run.waitForLayout());
    run.engine.stop([] {});
    const Matrix4x4 m = run.engine.placement().at(framed->id());
    auto geometry = framed->geometry();
    geometry->transform(m);
    const QPolygonF outer = geometry->polygons().at(0);
    for (const QPointF &p : geometry->polygons().at(1)) {
        QVERIFY(outer.containsPoint(p, Qt::OddEvenFill));
        QCOMPARE(
            p,
            m.map(framed->polygons().at(1)->polygon().at(geometry->polygons().at(1).indexOf(p))));
    }
}

void tst_PlacementAutomatic::efficiencyNeverFallsAndMatchesLayout()
{
    StripInstance instance;
    QVERIFY(instance.load(QStringLiteral(ZORBIX_NESTING_DATA "/shapes0.json")));
    Run run(instance.widthMm, 3.0);
    double total = 0;
    for (StripInstance::Piece &piece : instance.pieces) {
        run.pieces.push_back(piece.composite.get());
        total += piece.composite->area();
        run.engine.addCompositePolygonToPlace(piece.composite.release(), piece.rotationStep, false,
                                              false);
    }
    QVERIFY(run.engine.start());
    QVERIFY(run.waitForLayout());
    double last = 0;
    int snapshots = 0;
    while (run.engine.isSearching()) {
        const PlacementInfo info = run.engine.placementInfo();
        QVERIFY(info.valid);
        QVERIFY2(info.efficiency >= last,
                 qPrintable(QStringLiteral("%1 after %2").arg(info.efficiency).arg(last)));
        last = info.efficiency;
        ++snapshots;
        QTest::qWait(20);
    }
    QVERIFY(snapshots > 0);
    run.engine.stop([] {});
    // The reported efficiency is that of the reported layout.
    const std::map<int, Matrix4x4> placement = run.engine.placement();
    const LayoutReport report = checkLayout(run.pieces, placement, run.width);
    QVERIFY2(report.ok(), qPrintable(report.firstProblem));
    QCOMPARE(run.engine.placementInfo().efficiency, total / (run.width * report.lengthMm));
    QVERIFY(run.engine.placementInfo().efficiency >= last);
}

void tst_PlacementAutomatic::startRefused_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("step");
    QTest::addColumn<QPolygonF>("shape");
    QTest::addColumn<bool>("starts");
    // A 3 x 12 piece on a 10 mm film fits only lying down.
    QTest::newRow("too tall, no turn") << 1 << 10.0 << 0.0 << rectangle(3, 12) << false;
    QTest::newRow("too tall, half turns") << 1 << 10.0 << 180.0 << rectangle(3, 12) << false;
    QTest::newRow("too tall, quarter turns") << 1 << 10.0 << 90.0 << rectangle(3, 12) << true;
    QTest::newRow("too large every way") << 1 << 10.0 << 90.0 << rectangle(12, 11) << false;
    QTest::newRow("diagonal still too tall")
        << 1 << 10.0 << 90.0 << poly({ { 0, 0 }, { 11, 11 }, { 0, 11 } }) << false;
    QTest::newRow("unsupported step") << 1 << 10.0 << 45.0 << rectangle(3, 3) << false;
    QTest::newRow("unconfigured type") << 2 << 10.0 << 0.0 << rectangle(3, 3) << false;
    QTest::newRow("no width") << 1 << 0.0 << 0.0 << rectangle(3, 3) << false;
    QTest::newRow("fewer than 3 points")
        << 1 << 10.0 << 0.0 << poly({ { 0, 0 }, { 3, 3 } }) << false;
}

void tst_PlacementAutomatic::startRefused()
{
    QFETCH(int, type);
    QFETCH(double, width);
    QFETCH(double, step);
    QFETCH(QPolygonF, shape);
    QFETCH(bool, starts);
    PlacementAutomatic engine;
    engine.setThreadCount(1);
    engine.setPlacementConfiguration(e_PlacementType(type), width, 0.2, 0, 0, 0);
    auto *composite = new PlacementCompositePolygon;
    composite->addPolygon(new PlacementPolygon(outline(shape)));
    engine.addCompositePolygonToPlace(composite, step, false, false);
    QCOMPARE(engine.start(), starts);
    if (starts) {
        QVERIFY(QTest::qWaitFor([&] { return engine.placementInfo().valid; }, 60000));
        QVERIFY(engine.placement().count(composite->id()));
    } else {
        QVERIFY(!engine.placementInfo().valid);
        QVERIFY(engine.placement().empty());
    }
}

void tst_PlacementAutomatic::stopJoinsAndPumps()
{
    Run run(40, 9999, 2);
    for (int i = 0; i < 30; ++i)
        run.add(i % 2 ? lShape() : rectangle(3 + i % 5, 2 + i % 3), 90);
    QVERIFY(run.engine.start());
    QVERIFY(run.waitForLayout());
    QVERIFY(run.engine.isSearching());
    int pumps = 0;
    run.engine.stop([&pumps] { ++pumps; });
    QVERIFY(!run.engine.isSearching());
    const std::map<int, Matrix4x4> placement = run.engine.placement();
    QTest::qWait(50);
    QCOMPARE(run.engine.placement().size(), placement.size());
    QVERIFY(run.engine.placement() == placement); // nothing moves after stop
    verifyLayout(run, placement, allowedTurns(90));
    run.engine.stop([] {}); // a second stop is harmless
    // Stopping before the first layout exists leaves no layout and no thread behind.
    Run early(40, 9999, 2);
    for (int i = 0; i < 30; ++i)
        early.add(lShape(), 90);
    QVERIFY(early.engine.start());
    early.engine.stop({});
    QVERIFY(!early.engine.isSearching());
}

void tst_PlacementAutomatic::destroyWhileSearching()
{
    for (int round = 0; round < 3; ++round) {
        auto run = std::make_unique<Run>(20, 9999, 3);
        for (int i = 0; i < 20; ++i)
            run->add(i % 3 ? lShape() : rectangle(4, 3), 180);
        QVERIFY(run->engine.start());
        if (round > 0)
            QVERIFY(run->waitForLayout());
        run.reset(); // the destructor stops and joins; sanitizers report any thread left
    }
}

void tst_PlacementAutomatic::oneThreadWithSeedRepeats()
{
    // One thread and a step limit: the layout follows from the pieces and the seed alone, however
    // many searches the process ran before. Pieces are compared in the order handed over, since
    // their ids count on from run to run.
    const auto layout = [](quint64 seed) {
        Run run(12, 9999, 1);
        run.engine.setRandomSeed(seed);
        // Long enough for the seed to steer the search: after a few hundred steps every seed
        // gives the same layout, and state left over from an earlier run could not show.
        run.engine.setSearchStepLimit(2000);
        for (int i = 0; i < 12; ++i)
            run.add(i % 2 ? lShape() : rectangle(2 + i % 4, 1 + i % 3), 90);
        std::vector<std::pair<int, Matrix4x4>> ordered;
        if (!run.engine.start()
            || !QTest::qWaitFor([&run] { return !run.engine.isSearching(); }, 120000))
            return ordered;
        int index = 0;
        for (const auto &entry : run.engine.placement())
            ordered.emplace_back(index++, entry.second);
        return ordered;
    };
    const auto first = layout(7);
    QCOMPARE(int(first.size()), 12);
    QVERIFY(layout(8) != first);
    QVERIFY(layout(7) == first);
}

namespace {
// A stand-in engine: reports one fixed layout.
class FixedEngine : public PlacementEngine
{
public:
    bool start(const PlacementJob &job) override
    {
        m_ids.clear();
        for (const PieceToPlace &piece : job.pieces)
            m_ids.push_back(piece.id);
        return true;
    }
    PlacementInfo info() const override { return PlacementInfo { 0.5, { 1.0 }, true }; }
    std::map<int, Matrix4x4> placement() const override
    {
        std::map<int, Matrix4x4> out;
        for (int id : m_ids)
            out[id] = Matrix4x4::planar(2, 1, 1);
        return out;
    }
    bool isSearching() const override { return false; }
    void stop(const std::function<void()> &) override { }

private:
    std::vector<int> m_ids;
};
} // namespace

void tst_PlacementAutomatic::engineFactoryReplacesEngine()
{
    PlacementAutomatic::setEngineFactory([] { return std::make_unique<FixedEngine>(); });
    {
        Run run(10, 5);
        const PlacementCompositePolygon *piece = run.add(rectangle(1, 1), 0);
        QVERIFY(run.engine.start());
        QCOMPARE(run.engine.placementInfo().efficiency, 0.5);
        QCOMPARE(run.engine.placement().at(piece->id()), Matrix4x4::planar(2, 1, 1));
    }
    PlacementAutomatic::setEngineFactory({});
    Run real(10, 0);
    real.add(rectangle(1, 1), 0);
    QVERIFY(real.engine.start());
    QVERIFY(real.waitForLayout());
    QCOMPARE(real.engine.placement().begin()->second, Matrix4x4::planar(0, 0, 0));
}

void tst_PlacementAutomatic::publicInstances_data()
{
    QTest::addColumn<QString>("path");
    const QDir dir(QStringLiteral(ZORBIX_NESTING_DATA));
    for (const QString &file : dir.entryList({ QStringLiteral("*.json") }, QDir::Files))
        QTest::newRow(qPrintable(file)) << dir.filePath(file);
}

void tst_PlacementAutomatic::publicInstances()
{
    QFETCH(QString, path);
    StripInstance instance;
    QString error;
    QVERIFY2(instance.load(path, &error), qPrintable(error));
    Run run(instance.widthMm, 9999, 2);
    double step = 0;
    for (StripInstance::Piece &piece : instance.pieces) {
        run.pieces.push_back(piece.composite.get());
        step = piece.rotationStep;
        run.engine.addCompositePolygonToPlace(piece.composite.release(), piece.rotationStep, false,
                                              false);
    }
    QVERIFY(run.engine.start());
    QVERIFY(run.waitForLayout());
    run.engine.stop([] {});
    verifyLayout(run, run.engine.placement(), allowedTurns(step));
}

ZORBIX_TEST_MAIN(tst_PlacementAutomatic)
#include "tst_placementautomatic.moc"
