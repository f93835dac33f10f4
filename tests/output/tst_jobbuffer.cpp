#include "output/jobbuffer.h"
#include "support/testenvironment.h"

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>

Q_DECLARE_METATYPE(JobBuffer::Keep)

namespace {

// The job read back as a back-end reads it, in pieces of an odd length.
QByteArray readInPieces(const JobSource &job)
{
    QByteArray all;
    for (qint64 at = 0; at < job.size(); at += 9973)
        all += job.read(at, 9973);
    return all;
}

// TMPDIR set for the scope: where scratch files are made.
class TempFolder
{
public:
    explicit TempFolder(const QByteArray &path)
        : m_old(qgetenv("TMPDIR"))
        , m_had(qEnvironmentVariableIsSet("TMPDIR"))
    {
        qputenv("TMPDIR", path);
    }
    ~TempFolder()
    {
        if (m_had)
            qputenv("TMPDIR", m_old);
        else
            qunsetenv("TMPDIR");
    }

private:
    const QByteArray m_old;
    const bool m_had;
};

} // namespace

class tst_JobBuffer : public QObject
{
    Q_OBJECT

private slots:
    void joinsWhatWasWritten_data();
    void joinsWhatWasWritten();
    void largeJobGoesToFile_data();
    void largeJobGoesToFile();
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

void tst_JobBuffer::largeJobGoesToFile_data()
{
    QTest::addColumn<QList<int>>("writes");
    QTest::addColumn<bool>("folderTakesFiles");
    QTest::addColumn<bool>("onFile");

    const int kept = int(JobBuffer::kKeptInMemory);
    QTest::newRow("small job stays in memory") << QList<int>({ 3, 1000, 7 }) << true << false;
    // The tail ("!;") makes it exactly as long as a job kept in memory.
    QList<int> upToKept;
    for (int left = kept - 2; left > 0; left -= std::min(left, 11))
        upToKept << std::min(left, 11);
    QTest::newRow("up to what is kept in memory") << upToKept << true << false;
    QTest::newRow("one long write past it") << QList<int>({ kept + 1 }) << true << true;
    QList<int> commands;
    for (int i = 0; i < 300000; ++i)
        commands << 5 + i % 17;
    QTest::newRow("commands past it") << commands << true << true;
    QTest::newRow("one write past a megabyte") << QList<int>({ 10, 3 << 20, 10 }) << true << true;
    // No file can be made: the job is kept in memory, as a small one is.
    QTest::newRow("the temporary folder is a file") << commands << false << false;
}

void tst_JobBuffer::largeJobGoesToFile()
{
    QFETCH(QList<int>, writes);
    QFETCH(bool, folderTakesFiles);
    QFETCH(bool, onFile);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString notAFolder = dir.filePath(QStringLiteral("file"));
    if (!folderTakesFiles) {
        QFile file(notAFolder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const TempFolder temp(QFile::encodeName(folderTakesFiles ? dir.path() : notAFolder));
    JobBuffer buffer(JobBuffer::Keep::OnFileWhenLarge);
    QByteArray expected;
    int n = 0;
    for (int length : qAsConst(writes)) {
        QByteArray command(length, char('a' + n++ % 26));
        buffer.append(command);
        expected += command;
    }
    const QByteArray tail("!;");
    expected += tail;
    QCOMPARE(buffer.isOnFile(), onFile);
    const JobPtr job = buffer.takeSource(tail);
    QVERIFY(buffer.isEmpty());
    QCOMPARE(job->size(), qint64(expected.size()));
    QVERIFY(readInPieces(*job) == expected);
    QVERIFY(job->readAll() == expected);
    QVERIFY(job->failure().isEmpty());
    // Nothing of the job is left in the folder: its file has no name.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
             folderTakesFiles ? QStringList() : QStringList { QStringLiteral("file") });
}

ZORBIX_TEST_MAIN(tst_JobBuffer)
#include "tst_jobbuffer.moc"
