#include "output/jobbuffer.h"
#include "support/testenvironment.h"

class tst_JobBuffer : public QObject
{
    Q_OBJECT

private slots:
    void joinsWhatWasWritten_data();
    void joinsWhatWasWritten();
};

void tst_JobBuffer::joinsWhatWasWritten_data()
{
    QTest::addColumn<QList<int>>("writes"); // lengths, in order
    QTest::addColumn<QByteArray>("tail");

    QTest::newRow("nothing") << QList<int>() << QByteArray();
    QTest::newRow("tail alone") << QList<int>() << QByteArray(";SP0;PU0,0;IN; ");
    QTest::newRow("small commands") << QList<int>({ 2, 11, 0, 17 }) << QByteArray("!");
    // Longer than the staging room at once, first and between commands.
    QTest::newRow("long first") << QList<int>({ 70000, 3, 1025, 1024, 9 }) << QByteArray();
    // Commands across several pieces, and one longer than a piece.
    QList<int> many;
    for (int i = 0; i < 700000; ++i)
        many << 7 + i % 13;
    many.insert(350000, 5 << 20);
    QTest::newRow("pieces") << many << QByteArray(";");
    // Past the size from which the room for the largest job is taken.
    QTest::newRow("large job") << QList<int>({ 1000, 40 << 20, 1000 }) << QByteArray(";");
}

void tst_JobBuffer::joinsWhatWasWritten()
{
    QFETCH(QList<int>, writes);
    QFETCH(QByteArray, tail);

    JobBuffer buffer;
    QByteArray expected;
    int n = 0;
    for (int length : qAsConst(writes)) {
        QByteArray command(length, char('a' + n++ % 26));
        buffer.append(command);
        expected += command;
    }
    QCOMPARE(buffer.size(), qint64(expected.size()));
    const QByteArray job = buffer.take(tail);
    QVERIFY(job == expected + tail);
    QVERIFY(buffer.isEmpty());
    QVERIFY(buffer.take().isEmpty());
    // Used again, the buffer holds only what is written after the take.
    buffer.append("again", 5);
    QCOMPARE(buffer.take("!"), QByteArray("again!"));
}

ZORBIX_TEST_MAIN(tst_JobBuffer)
#include "tst_jobbuffer.moc"
