/*
 * Checks the time left that is worked out for a transfer of 10000 bytes started at 0 ms. Each row
 * gives a fresh estimate a line rate, an optional hold and a progress reading, and compares the
 * milliseconds it answers; -1 means nothing can be said yet. Times are passed in as arguments, so
 * the rows need no real waiting.
 */
#include "output/transferestimate.h"
#include "support/testenvironment.h"

class tst_TransferEstimate : public QObject
{
    Q_OBJECT

private slots:
    void timeLeft_data();
    void timeLeft();
};

void tst_TransferEstimate::timeLeft_data()
{
    QTest::addColumn<double>("lineRate"); // bytes a second; 0: unknown
    QTest::addColumn<qint64>("heldFrom"); // -1: never held
    QTest::addColumn<qint64>("heldTo"); // -1: still held
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("nowMs");
    QTest::addColumn<qint64>("msLeft");

    // 10000 bytes in all.
    QTest::newRow("nothing known yet")
        << 0.0 << qint64(-1) << qint64(-1) << qint64(0) << qint64(100) << qint64(-1);
    QTest::newRow("the line's speed before anything is measured")
        << 1000.0 << qint64(-1) << qint64(-1) << qint64(0) << qint64(0) << qint64(10000);
    QTest::newRow("measured over a second")
        << 0.0 << qint64(-1) << qint64(-1) << qint64(2000) << qint64(2000) << qint64(8000);
    // Buffers took 5000 bytes at once: the line still carries only 1000 a second.
    QTest::newRow("never faster than the line")
        << 1000.0 << qint64(-1) << qint64(-1) << qint64(5000) << qint64(1000) << qint64(5000);
    // 2000 bytes in 4000 ms is 500 a second, below the line's 1000, so the measured rate decides:
    // the 8000 bytes left take 16000 ms.
    QTest::newRow("slower than the line")
        << 1000.0 << qint64(-1) << qint64(-1) << qint64(2000) << qint64(4000) << qint64(16000);
    // Ten seconds of holding do not count as slow going.
    QTest::newRow("a hold does not count")
        << 0.0 << qint64(1000) << qint64(11000) << qint64(2000) << qint64(12000) << qint64(8000);
    // The hold starts at 2000 ms with 2000 bytes done, so the rate stays at 1000 a second although
    // the clock has reached 30000.
    QTest::newRow("a hold going on does not count")
        << 0.0 << qint64(2000) << qint64(-1) << qint64(2000) << qint64(30000) << qint64(8000);
    QTest::newRow("done") << 1000.0 << qint64(-1) << qint64(-1) << qint64(10000) << qint64(500)
                          << qint64(0);
}

void tst_TransferEstimate::timeLeft()
{
    QFETCH(double, lineRate);
    QFETCH(qint64, heldFrom);
    QFETCH(qint64, heldTo);
    QFETCH(qint64, done);
    QFETCH(qint64, nowMs);
    QFETCH(qint64, msLeft);

    TransferEstimate estimate;
    estimate.start(10000, lineRate, 0);
    if (heldFrom >= 0)
        estimate.setHolding(true, heldFrom);
    if (heldTo >= 0)
        estimate.setHolding(false, heldTo);
    QCOMPARE(estimate.isHolding(), heldFrom >= 0 && heldTo < 0);
    QCOMPARE(estimate.msLeft(done, nowMs), msLeft);
}

ZORBIX_TEST_MAIN(tst_TransferEstimate)
#include "tst_transferestimate.moc"
