#include "support/testenvironment.h"

#include "common/corvane/src/service/onlinenesterjob.h"

namespace {

QByteArray urlName(const QString &text)
{
    return text.toUtf8().toBase64(QByteArray::Base64UrlEncoding);
}

} // namespace

class tst_OnlineNesterJob : public QObject
{
    Q_OBJECT
private slots:
    void parseJobList_data();
    void parseJobList();
    void secondJobAndJobData();
    void decodeSkipsForeignCharacters();
    void jobNameRoundTrip();
    void metaType();
};

void tst_OnlineNesterJob::parseJobList_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("first"); // name, subName, user, id, percent, efficient, position
    QTest::addColumn<int>("errorCode");

    const QByteArray door = urlName("Door::Left::extra");
    QTest::newRow("array") << QByteArray(
        "[{job_id:\"a1\",job_name:\"" + door
        + ":alice\",position:2,estimated_start:\"20250101T120000\","
          "complete_percent:33.333333,efficient:78.5,error_code:0,error_msg:\"\",},"
          "{job_id:\"a2\",},]")
                           << 2
                           << QStringList { "Door", "Left", "alice", "a1", "33.3333", "78.5", "2" }
                           << 0;
    QTest::newRow("single object")
        << QByteArray("{job_id:\"b\",complete_percent:100,efficient:1234567,}") << 1
        << QStringList { "", "", "", "b", "100", "1.23457e+06", "0" } << 0;
    QTest::newRow("texts and booleans read as 0")
        << QByteArray("{complete_percent:\"50\",efficient:T,position:nil,error_code:\"7\",}") << 1
        << QStringList { "", "", "", "", "0", "0", "0" } << 0;
    QTest::newRow("fractional error code is 0")
        << QByteArray("{error_code:7.5,}") << 1 << QStringList { "", "", "", "", "0", "0", "0" }
        << 0;
    QTest::newRow("whole error code") << QByteArray("{error_code:7,error_msg:\"exceeds\",}") << 1
                                      << QStringList { "", "", "", "", "0", "0", "0" } << 7;
    QTest::newRow("job name without colon: no user")
        << QByteArray("{job_name:\"" + urlName("Hood") + "\",}") << 1
        << QStringList { "Hood", "Hood", "", "", "0", "0", "0" } << 0;
    QTest::newRow("name without double colon: name twice")
        << QByteArray("{job_name:\"" + urlName("Roof: Kit") + ":bob\",}") << 1
        << QStringList { "Roof: Kit", "Roof: Kit", "bob", "", "0", "0", "0" } << 0;
    QTest::newRow("empty payload") << QByteArray() << 0 << QStringList() << 0;
    QTest::newRow("does not parse") << QByteArray("[{job_id:") << 0 << QStringList() << 0;
    QTest::newRow("empty list") << QByteArray("[]") << 0 << QStringList() << 0;
}

void tst_OnlineNesterJob::parseJobList()
{
    QFETCH(QByteArray, payload);
    QFETCH(int, count);
    QFETCH(QStringList, first);
    QFETCH(int, errorCode);

    if (payload == "[{job_id:")
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression("^parse job list json document error:"));
    const QList<OnlineNesterJob> jobs = ::parseJobList(payload);
    QCOMPARE(jobs.size(), count);
    if (count == 0)
        return;
    const OnlineNesterJob &job = jobs.first();
    QCOMPARE((QStringList { job.name, job.subName, job.user, job.jobId, job.completePercent,
                            job.efficient, job.position }),
             first);
    QCOMPARE(job.errorCode, errorCode);
    QVERIFY(job.data.isEmpty());
}

void tst_OnlineNesterJob::secondJobAndJobData()
{
    const QList<OnlineNesterJob> jobs
        = ::parseJobList("[{job_id:\"x\",},{job_id:\"y\",job_data:\""
                         + QByteArray("<svg/>").toBase64(QByteArray::Base64UrlEncoding)
                         + "\",estimated_start:0,error_msg:\"less than 3 vertices\",},]");
    QCOMPARE(jobs.size(), 2);
    QCOMPARE(jobs.at(1).jobId, QStringLiteral("y"));
    QCOMPARE(jobs.at(1).jobData, QByteArray("<svg/>"));
    QCOMPARE(jobs.at(1).estimatedStart, QString()); // not a text
    QCOMPARE(jobs.at(1).errorMsg, QStringLiteral("less than 3 vertices"));
    QVERIFY(jobs.at(0).jobData.isEmpty());
}

void tst_OnlineNesterJob::decodeSkipsForeignCharacters()
{
    // "?" "?>" needs both URL-safe letters; line breaks, blanks and fill are skipped.
    QCOMPARE(QByteArray("?"
                        "?>?")
                 .toBase64(QByteArray::Base64UrlEncoding),
             QByteArray("Pz8-Pw=="));
    QCOMPARE(decodeUrlBase64("Pz8-\r\nP w=="),
             QByteArray("?"
                        "?>?"));

    OnlineNesterJob job;
    job.encodedName = QString::fromLatin1(urlName(QStringLiteral("Tür::Seite")));
    decodeJobName(job);
    QCOMPARE(job.name, QStringLiteral("Tür"));
    QCOMPARE(job.subName, QStringLiteral("Seite"));
}

void tst_OnlineNesterJob::jobNameRoundTrip()
{
    const QString sent = encodeJobName(QStringLiteral("Ford ?>::Left"), QStringLiteral("138"));
    QVERIFY(sent.endsWith(QStringLiteral("=:138"))); // the fill is kept
    QVERIFY(!sent.contains(QLatin1Char('+')) && !sent.contains(QLatin1Char('/')));
    const QList<OnlineNesterJob> jobs = ::parseJobList("{job_name:\"" + sent.toUtf8() + "\",}");
    QCOMPARE(jobs.size(), 1);
    QCOMPARE(jobs.first().name, QStringLiteral("Ford ?>"));
    QCOMPARE(jobs.first().subName, QStringLiteral("Left"));
    QCOMPARE(jobs.first().user, QStringLiteral("138"));
    QCOMPARE(jobs.first().encodedName, sent.section(QLatin1Char(':'), 0, 0));
}

void tst_OnlineNesterJob::metaType()
{
    const int id = registerOnlineNesterJob();
    QCOMPARE(QMetaType::type("OnlineNesterJob"), id);
    OnlineNesterJob job;
    job.jobId = QStringLiteral("j");
    job.errorCode = 3;
    const QVariant carried = QVariant::fromValue(job);
    QCOMPARE(carried.userType(), id);
    QCOMPARE(carried.value<OnlineNesterJob>().jobId, QStringLiteral("j"));
    QCOMPARE(carried.value<OnlineNesterJob>().errorCode, 3);
}

ZORBIX_TEST_MAIN(tst_OnlineNesterJob)
#include "tst_onlinenesterjob.moc"
