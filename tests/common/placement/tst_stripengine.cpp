#include "common/placement/stripengine.h"

#include "support/testenvironment.h"

using namespace Orvix::Placement;

namespace {

PieceToPlace square(int id, double side)
{
    PieceToPlace piece;
    piece.id = id;
    piece.outline = QPolygonF({ { 0, 0 }, { side, 0 }, { side, side }, { 0, side } });
    piece.area = side * side;
    piece.quarterTurns = { 0, 1 };
    return piece;
}

} // namespace

class tst_StripEngine : public QObject
{
    Q_OBJECT
private slots:
    void scheduleStartsHotAtStart();
};

void tst_StripEngine::scheduleStartsHotAtStart()
{
    StripEngine engine;
    PlacementJob job;
    job.sheetWidthMm = 10;
    job.timeS = 9999;
    job.threads = 1;
    for (int i = 0; i < 6; ++i)
        job.pieces.push_back(square(i + 1, 2 + i % 3));
    QVERIFY(engine.start(job));
    // Counted from start(), not from some earlier moment: the first cycle, near its hot end.
    const double progress = engine.schedule().progress(Strip::SearchSchedule::Clock::now(), 0);
    QVERIFY2(progress >= 0 && progress < 0.5, qPrintable(QString::number(progress)));
    const double hot = engine.schedule().temperatureShare(0);
    QVERIFY(engine.schedule().temperatureShare(progress) > hot / 2);
    engine.stop({});
}

ZORBIX_TEST_MAIN(tst_StripEngine)
#include "tst_stripengine.moc"
