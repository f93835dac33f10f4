/*
 * Checks uploads sent as multipart forms through HttpClient, from the signing of the upload token
 * to the object the service stores. The token tests call UploadToken directly with fixed keys and
 * times; the others send a file from a temporary folder to a local StandIn over HTTPS. An upload
 * test attaches an Outcome to a client, starts the upload, lets QTRY_VERIFY run the event loop
 * until a callback has been counted, and then reads the service's request log or downloads the
 * object. One StandIn serves the whole run, so init() must restore its configuration, faults and
 * log before each test function and data row.
 */
#include "services/httpclient.h"
#include "services/uploadtoken.h"
#include "support/standin.h"
#include "support/testenvironment.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTemporaryDir>

using ZorbixTest::StandIn;
using ZorbixTest::TestCertificates;

namespace {

// Counts the reports of one request instead of keeping a flag, so that a test can tell one report
// from two. The callbacks capture this, so an Outcome must not move and must outlive the request;
// the tests declare it before the client for that reason.
struct Outcome
{
    int successes = 0;
    int failures = 0;
    QString text;
    int code = -1;

    // Returns the client so that the upload call can follow in the same statement. The callbacks
    // have to be in place before the upload starts.
    HttpClient &attach(HttpClient &client)
    {
        return client
            .onSuccess([this](const QString &reply) {
                ++successes;
                text = reply;
            })
            .onFail([this](const QString &, int errorCode) {
                ++failures;
                code = errorCode;
            });
    }
    // True after either kind of report, so waiting on it does not run into the timeout when an
    // upload fails; the tests check afterwards which kind it was.
    bool done() const { return successes + failures > 0; }
    // Takes the object's key out of the service's JSON reply. A reply that is not JSON, or has no
    // "key", gives an empty string, which then fails the caller's comparison.
    QString key() const
    {
        return QJsonDocument::fromJson(text.toUtf8()).object().value("key").toString();
    }
};

// WriteOnly truncates an existing file, so data rows can write the same name again. The file is
// closed when the function returns, which puts the bytes on disk before an upload reads them.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class tst_FormUpload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void hmacSha1_data();
    void hmacSha1();
    void tokenSignsTheEncodedPolicy();
    void objectName_data();
    void objectName();
    void timestampedUploadStoresUnderGeneratedKey();
    void savePairPicksFile_data();
    void savePairPicksFile();
    void refusedUploads_data();
    void refusedUploads();
    void unreadableFiles();
    void fileShrinkingWhileSent();

private:
    QJsonObject lastUpload();

    TestCertificates m_certificates;
    // Created in initTestCase(), once the certificates are known to be valid. It is declared after
    // m_certificates and is therefore destroyed before them.
    std::unique_ptr<StandIn> m_service;
    QTemporaryDir m_folder;
};

void tst_FormUpload::initTestCase()
{
    // The order matters: the service is built from the certificates, so they are checked first. A
    // failure here makes Qt Test skip the test functions instead of letting each run into its own
    // timeout.
    QVERIFY2(m_certificates.isValid(), qPrintable(m_certificates.errorString()));
    m_service = std::make_unique<StandIn>(m_certificates);
    QVERIFY2(m_service->start(), qPrintable(m_service->errorString()));
    QVERIFY(m_folder.isValid());
}

void tst_FormUpload::init()
{
    // refusedUploads() writes wrong keys into this configuration; without a fresh copy they would
    // reach the next row.
    m_service->writeServiceConfig();
    QVERIFY(m_service->resetFaults());
    // Tests compare the log's size with an expected number of uploads, so it has to start empty.
    m_service->clearRequestLog();
}

// Walks the log from its start and returns the first upload entry. That is the right one only
// because init() emptied the log and each calling test sends a single upload. Without an entry the
// result is an empty object, and the caller's check for two parts fails.
QJsonObject tst_FormUpload::lastUpload()
{
    for (const QJsonValue &entry : m_service->requestLog())
        if (entry.toObject().value("path").toString() == QLatin1String("/upload/form"))
            return entry.toObject();
    return QJsonObject();
}

void tst_FormUpload::hmacSha1_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("digestHex");

    // RFC 2202 test cases 1 to 7.
    QTest::newRow("1") << QByteArray(20, '\x0b') << QByteArray("Hi There")
                       << QByteArray("b617318655057264e28bc0b6fb378c8ef146be00");
    QTest::newRow("2") << QByteArray("Jefe") << QByteArray("what do ya want for nothing?")
                       << QByteArray("effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
    QTest::newRow("3") << QByteArray(20, '\xaa') << QByteArray(50, '\xdd')
                       << QByteArray("125d7342b9ac11cd91a39af48aa17b4f63f175d3");
    // A key of 25 bytes, longer than the 20-byte digest but shorter than SHA-1's 64-byte block, so
    // it is padded and not hashed.
    QTest::newRow("4") << QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10111213141516171819")
                       << QByteArray(50, '\xcd')
                       << QByteArray("4c9007f4026250c6bc8414f9bf50c86c2d7235da");
    QTest::newRow("5") << QByteArray(20, '\x0c') << QByteArray("Test With Truncation")
                       << QByteArray("4c1a03424b55e07fe7f27be1d58bb9324a9a5a04");
    // The key's 80 bytes exceed SHA-1's 64-byte block, so HMAC must first hash it down to 20
    // bytes. The shorter keys above never take that path.
    QTest::newRow("6 key longer than a block")
        << QByteArray(80, '\xaa')
        << QByteArray("Test Using Larger Than Block-Size Key - Hash Key First")
        << QByteArray("aa4ae5e15272d00e95705637ce8a3b55ed402112");
    QTest::newRow("7") << QByteArray(80, '\xaa')
                       << QByteArray("Test Using Larger Than Block-Size Key and Larger Than One "
                                     "Block-Size Data")
                       << QByteArray("e8e99d0f45237d786d6bbaa7965c7808bbff1a91");
}

void tst_FormUpload::hmacSha1()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, digestHex);
    // The vectors are in hex while hmacSha1() returns base64 text, so the expected digest is
    // decoded and encoded again. Its 20 bytes become 28 characters, the last of them "=".
    QCOMPARE(UploadToken::hmacSha1(key, message),
             QString::fromLatin1(QByteArray::fromHex(digestHex).toBase64()));
}

// A token is three fields joined by colons: access key, signature, encoded policy. The signature
// covers the encoded policy and not the JSON, so it is recomputed here from the token's own last
// field.
void tst_FormUpload::tokenSignsTheEncodedPolicy()
{
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1709283907, Qt::UTC);
    // The time is passed in, which makes the deadline predictable: 1709283907 + 3600 = 1709287507.
    // The text is compared to the byte, because line breaks and indentation are part of what gets
    // signed.
    const QByteArray policy = UploadToken::putPolicy(QStringLiteral("bucket"),
                                                     QStringLiteral("uploads/svg/a.svg"), now);
    // Qt's indented JSON, keys in sorted order, deadline an hour later.
    QCOMPARE(
        policy,
        QByteArray("{\n    \"deadline\": 1709287507,\n    \"saveKey\": \"uploads/svg/a.svg\",\n"
                   "    \"scope\": \"bucket\"\n}\n"));

    const QByteArray token = UploadToken::token(QStringLiteral("AK"), QStringLiteral("SK"), policy);
    const QList<QByteArray> fields = token.split(':');
    QCOMPARE(fields.size(), 3);
    QCOMPARE(fields.at(0), QByteArray("AK"));
    QCOMPARE(fields.at(2), policy.toBase64(QByteArray::Base64UrlEncoding));
    // The search starts at index 3, just behind "AK:", and so finds the second colon; what follows
    // it is the encoded policy. Base64url has no colon, so the signature cannot contain one.
    QCOMPARE(fields.at(1),
             QMessageAuthenticationCode::hash(token.mid(token.indexOf(':', 3) + 1), "SK",
                                              QCryptographicHash::Sha1)
                 .toBase64(QByteArray::Base64UrlEncoding));
    QVERIFY(fields.at(1).endsWith('=')); // 20 bytes: the padding stays

    // After 2106 the deadline wraps as an unsigned 32-bit number.
    const QByteArray late
        = UploadToken::putPolicy(QStringLiteral("b"), QStringLiteral("k"),
                                 QDateTime::fromSecsSinceEpoch(qint64(1) << 32, Qt::UTC));
    // 2^32 + 3600 leaves 3600 in 32 bits. The comma in the expected text makes sure the number
    // ends there.
    QVERIFY(late.contains("\"deadline\": 3600,"));
}

// The stamp is the fixed time of objectName(), 2024-03-01 09:05:07, with each part padded by
// zeros. The suffix is a dot and the last three characters of the file name, whether or not these
// begin at its own dot.
void tst_FormUpload::objectName_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("pattern");

    QTest::newRow("plan.svg") << "plan.svg"
                              << "^20240301_090507_[a-z]{5}\\.svg$";
    // With fewer than three characters the whole name becomes the suffix.
    QTest::newRow("two characters") << "ab"
                                    << "^20240301_090507_[a-z]{5}\\.ab$";
    // Three characters from the end of "x.jpeg" are "peg", so the "j" is dropped.
    QTest::newRow("long extension") << "x.jpeg"
                                    << "^20240301_090507_[a-z]{5}\\.peg$";
}

void tst_FormUpload::objectName()
{
    QFETCH(QString, fileName);
    QFETCH(QString, pattern);
    const QDateTime when(QDate(2024, 3, 1), QTime(9, 5, 7));
    // Gathers the random letters of 200 names, 1000 in all. If they are drawn evenly, the chance
    // that "a" or "z" is missing is negligible, so a missing one points to a range that stops
    // short of an end.
    QSet<QChar> letters;
    for (int i = 0; i < 200; ++i) {
        const QString name = UploadToken::timestampedObjectName(fileName, when);
        QVERIFY2(QRegularExpression(pattern).match(name).hasMatch(), qPrintable(name));
        // "20240301_090507_" takes up indexes 0 to 15, so the five random letters are at 16 to 20.
        for (int j = 16; j < 21; ++j)
            letters.insert(name.at(j));
    }
    QVERIFY(letters.contains(QLatin1Char('a')) && letters.contains(QLatin1Char('z')));
}

void tst_FormUpload::timestampedUploadStoresUnderGeneratedKey()
{
    const QString path = m_folder.filePath(QStringLiteral("plan.svg"));
    const QByteArray design = "<svg>\n<path d=\"M0 0\"/>\n</svg>\n";
    QVERIFY(writeFile(path, design));

    Outcome outcome;
    HttpClient client(m_service->url(QStringLiteral("/upload/form")));
    outcome.attach(client).uploadTimestamped(path, m_service->uploadBucket(),
                                             QStringLiteral("uploads/svg/"));
    QTRY_VERIFY(outcome.done());
    QCOMPARE(outcome.successes, 1);
    // The stamp comes from the clock here, so only the shape of the key is checked; objectName()
    // covers the exact digits.
    QVERIFY2(QRegularExpression(QStringLiteral("^uploads/svg/\\d{8}_\\d{6}_[a-z]{5}\\.svg$"))
                 .match(outcome.key())
                 .hasMatch(),
             qPrintable(outcome.text));

    // The form must hold two parts with the token before the file.
    const QJsonArray parts = lastUpload().value("parts").toArray();
    QCOMPARE(parts.size(), 2);
    QCOMPARE(parts.at(0).toObject().value("name").toString(), QStringLiteral("token"));
    const QJsonObject file = parts.at(1).toObject();
    // The whole header value is compared, which also shows that no file name is sent.
    QCOMPARE(file.value("disposition").toString(), QStringLiteral("form-data; name=\"file\""));
    QCOMPARE(file.value("contentType").toString(), QStringLiteral("application/octet-stream"));
    QCOMPARE(QByteArray::fromBase64(file.value("data").toString().toLatin1()), design);

    // The object is stored whole under the key the policy named.
    Outcome download;
    HttpClient fetch(m_service->url(QStringLiteral("/storage/") + outcome.key()));
    download.attach(fetch).get();
    QTRY_VERIFY(download.done());
    QCOMPARE(download.text.toUtf8(), design);
}

// The ending of the object name chooses the local file: ".pdb" takes test.pdb, and the other names
// tried here take test.png.
void tst_FormUpload::savePairPicksFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("pdb takes the design") << "201401010101abcdefghij.pdb" << QByteArray("DESIGN");
    QTest::newRow("png takes the preview") << "201401010101abcdefghij.png" << QByteArray("PREVIEW");
    QTest::newRow("anything else takes the preview") << "x.svg" << QByteArray("PREVIEW");
}

void tst_FormUpload::savePairPicksFile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, expected);
    // The two files differ in content, so the bytes that arrive show which one was read.
    QVERIFY(writeFile(m_folder.filePath(QStringLiteral("test.pdb")), "DESIGN"));
    QVERIFY(writeFile(m_folder.filePath(QStringLiteral("test.png")), "PREVIEW"));

    Outcome outcome;
    HttpClient client(m_service->url(QStringLiteral("/upload/form")));
    outcome.attach(client).uploadSavePair(name, m_service->uploadBucket(),
                                          QStringLiteral("ruredovasave/"), m_folder.path());
    QTRY_VERIFY(outcome.done());
    QCOMPARE(outcome.successes, 1);
    // Unlike a timestamped upload, the name is appended to the prefix unchanged.
    QCOMPARE(outcome.key(), QStringLiteral("ruredovasave/") + name);

    const QJsonArray parts = lastUpload().value("parts").toArray();
    QCOMPARE(parts.size(), 2);
    QCOMPARE(parts.at(0).toObject().value("name").toString(), QStringLiteral("token"));
    const QJsonObject file = parts.at(1).toObject();
    // The semicolon at the end is expected here, while the timestamped upload sends the same value
    // without it.
    QCOMPARE(file.value("disposition").toString(), QStringLiteral("form-data; name=\"file\";"));
    QVERIFY(!file.value("hasFileName").toBool());
    QCOMPARE(QByteArray::fromBase64(file.value("data").toString().toLatin1()), expected);
}

// An empty configKey leaves the configuration alone and an empty bucket means the service's own.
// An uploadsSeen of 1 says that the service got the request and refused it, 0 that nothing left
// the client.
void tst_FormUpload::refusedUploads_data()
{
    QTest::addColumn<QString>("configKey"); // changed in the service configuration
    QTest::addColumn<QString>("configValue");
    QTest::addColumn<QString>("bucket");
    QTest::addColumn<bool>("https");
    QTest::addColumn<int>("uploadsSeen");

    QTest::newRow("wrong secret key") << "StorageSecretKey"
                                      << "not-the-key" << QString() << true << 1;
    QTest::newRow("unknown access key") << "StorageAccessKey"
                                        << "nobody" << QString() << true << 1;
    QTest::newRow("wrong bucket") << QString() << QString() << "other-bucket" << true << 1;
    // This row has no values of its own: refusedUploads() recognises it by its tag and sets the
    // fault, so the tag must be the same in both places.
    QTest::newRow("server error") << QString() << QString() << QString() << true << 1;
    QTest::newRow("plain http: not sent") << QString() << QString() << QString() << false << 0;
}

void tst_FormUpload::refusedUploads()
{
    QFETCH(QString, configKey);
    QFETCH(QString, configValue);
    QFETCH(QString, bucket);
    QFETCH(bool, https);
    QFETCH(int, uploadsSeen);

    if (!configKey.isEmpty())
        m_service->writeServiceConfig({ { configKey, configValue } });
    if (QByteArray(QTest::currentDataTag()) == "server error")
        QVERIFY(m_service->setFault(QStringLiteral("/upload/form"), QStringLiteral("500")));
    const QString path = m_folder.filePath(QStringLiteral("plan.svg"));
    QVERIFY(writeFile(path, "<svg/>"));
    QString url = m_service->url(QStringLiteral("/upload/form"));
    if (!https)
        url.replace(QStringLiteral("https:"), QStringLiteral("http:"));

    Outcome outcome;
    HttpClient client(url);
    outcome.attach(client).uploadTimestamped(path,
                                             bucket.isEmpty() ? m_service->uploadBucket() : bucket,
                                             QStringLiteral("uploads/svg/"));
    QTRY_VERIFY(outcome.done());
    // Gives a second report or another request the time to turn up before the counts are compared.
    QTest::qWait(50);
    QCOMPARE(outcome.failures, 1);
    QCOMPARE(outcome.successes, 0);
    // Counts every logged request, not just uploads, so a repeated attempt would be noticed too.
    QCOMPARE(m_service->requestLog().size(), uploadsSeen);
}

// A missing file is handled in two ways: uploadTimestamped() only logs a debug message and calls
// neither callback, while uploadSavePair() reports through onFail.
void tst_FormUpload::unreadableFiles()
{
    Outcome timestamped;
    {
        HttpClient client(m_service->url(QStringLiteral("/upload/form")));
        // Has to be set before the upload starts. It also works as a check, since Qt Test fails
        // the test if the announced message never comes.
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression("^Upload of \\d{8}_\\d{6}_[a-z]{5}\\."
                                                "svg not started: "));
        timestamped.attach(client).uploadTimestamped(m_folder.filePath(QStringLiteral("gone.svg")),
                                                     m_service->uploadBucket(),
                                                     QStringLiteral("uploads/svg/"));
    }
    // The save pair's caller must learn that nothing was stored.
    QTemporaryDir empty;
    // The new empty folder is needed because m_folder may still hold the test.pdb written by
    // savePairPicksFile().
    Outcome pair;
    HttpClient client(m_service->url(QStringLiteral("/upload/form")));
    pair.attach(client).uploadSavePair(QStringLiteral("a.pdb"), m_service->uploadBucket(),
                                       QStringLiteral("ruredovasave/"), empty.path());
    QTRY_VERIFY(pair.done());
    // Also gives the timestamped upload time to report, so that the silence checked below means
    // something.
    QTest::qWait(50);
    QCOMPARE(pair.failures, 1);
    QVERIFY(!timestamped.done());
    QVERIFY(m_service->requestLog().isEmpty());
}

// An editor or a sync tool may rewrite the file while it is on its way: the
// upload sends what the file held when it was started.
void tst_FormUpload::fileShrinkingWhileSent()
{
    const QString path = m_folder.filePath(QStringLiteral("large.svg"));
    QByteArray design("<svg>");
    // With the two tags the file has 6 * 1024 * 1024 + 11 = 6291467 bytes.
    design.append(QByteArray(6 * 1024 * 1024, 'x'));
    design.append("</svg>");
    QVERIFY(writeFile(path, design));

    Outcome outcome;
    HttpClient client(m_service->url(QStringLiteral("/upload/form")));
    outcome.attach(client).uploadTimestamped(path, m_service->uploadBucket(),
                                             QStringLiteral("uploads/svg/"));
    // Cuts the file right after the upload call returns and before the test runs the event loop
    // again. An upload that went on reading from disk would find just "<svg>xxxxx".
    QVERIFY(QFile::resize(path, 10));
    QTRY_VERIFY_WITH_TIMEOUT(outcome.done(), 30000);
    QCOMPARE(outcome.successes, 1);

    Outcome download;
    HttpClient fetch(m_service->url(QStringLiteral("/storage/") + outcome.key()));
    download.attach(fetch).get();
    QTRY_VERIFY_WITH_TIMEOUT(download.done(), 30000);
    QCOMPARE(download.successes, 1);
    // The design is plain ASCII, so characters and bytes agree in number. Comparing the sizes
    // first makes a shortened object fail with two readable figures.
    QCOMPARE(download.text.size(), design.size());
    QVERIFY(download.text.toLatin1() == design);
}

// The moc file has to be included below because the Q_OBJECT class is defined in this source file
// and not in a header.
ZORBIX_TEST_MAIN(tst_FormUpload)
#include "tst_formupload.moc"
