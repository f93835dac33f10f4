#include "services/ossuploader.h"
#include "support/standin.h"
#include "support/testenvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

using ZorbixTest::StandIn;
using ZorbixTest::TestCertificates;

namespace {

// A file of one byte in folder; empty when it could not be written.
QString oneByteFile(const QTemporaryDir &folder)
{
    const QString path = folder.filePath(QStringLiteral("a.pdb"));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1 ? path : QString();
}

} // namespace

class tst_OSSUploader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void sizeText_data();
    void sizeText();
    void nothingToUpload_data();
    void nothingToUpload();
    void batch_data();
    void batch();
    void signatureUrlMustBeHttps();
    void signatureGoesOnlyToThePinnedService();
    void fileShrinkingWhileSent();

private:
    QJsonArray requests(const QString &pathStart);

    TestCertificates m_certificates;
    std::unique_ptr<StandIn> m_service;
    std::unique_ptr<StandIn> m_secondLeaf;
};

void tst_OSSUploader::initTestCase()
{
    QVERIFY2(m_certificates.isValid(), qPrintable(m_certificates.errorString()));
    m_service = std::make_unique<StandIn>(m_certificates);
    QVERIFY2(m_service->start(), qPrintable(m_service->errorString()));
    // Trusted through the same authority, but its key is not the service's.
    m_secondLeaf = std::make_unique<StandIn>(m_certificates,
                                             StandIn::Options { StandIn::Leaf::Second, false });
    QVERIFY2(m_secondLeaf->start(), qPrintable(m_secondLeaf->errorString()));
}

void tst_OSSUploader::init()
{
    QVERIFY(m_service->resetFaults());
    m_service->clearRequestLog();
}

QJsonArray tst_OSSUploader::requests(const QString &pathStart)
{
    QJsonArray found;
    for (const QJsonValue &entry : m_service->requestLog())
        if (entry.toObject().value("path").toString().startsWith(pathStart))
            found.append(entry);
    return found;
}

void tst_OSSUploader::sizeText_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("0") << qint64(0) << "0 B";
    QTest::newRow("1023") << qint64(1023) << "1023 B";
    QTest::newRow("1024") << qint64(1024) << "1.0 KB";
    QTest::newRow("1536") << qint64(1536) << "1.5 KB";
    QTest::newRow("1048575") << qint64(1048575) << "1024.0 KB";
    QTest::newRow("1048576") << qint64(1048576) << "1.0 MB";
    QTest::newRow("3 GiB") << qint64(3) * 1073741824 << "3.0 GB";
}

void tst_OSSUploader::sizeText()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(OSSUploader::formatSize(bytes), text);
}

void tst_OSSUploader::nothingToUpload_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("message");

    QTest::newRow("empty list") << QStringList() << "File list is empty.";
    QTest::newRow("all missing") << QStringList { "/nonexistent/a.pdb" }
                                 << "No valid files to upload.";
}

void tst_OSSUploader::nothingToUpload()
{
    QFETCH(QStringList, files);
    QFETCH(QString, message);
    OSSUploader uploader;
    QSignalSpy finished(&uploader, &OSSUploader::uploadFinished);
    QSignalSpy started(&uploader, &OSSUploader::batchUploadStarted);
    for (int i = 0; i < files.size(); ++i)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^File does not exist:"));
    uploader.setUploadOptions(files, {}, m_service->url(QStringLiteral("/getkpxtoken/?r=hz")));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().at(0).toBool(), false);
    QCOMPARE(finished.first().at(1).toString(), message);
    QCOMPARE(started.size(), 0);
    QVERIFY(m_service->requestLog().isEmpty());
}

void tst_OSSUploader::batch_data()
{
    QTest::addColumn<QString>("region");
    QTest::addColumn<QVariantList>("sizes"); // -1: the file is missing
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QVariantMap>("answer"); // a canned signature answer; "host": https or http
    QTest::addColumn<QString>("signatureFault");
    QTest::addColumn<int>("uploadStatus"); // a canned upload answer; 0: the stand-in decides
    QTest::addColumn<QString>("uploadFault");
    QTest::addColumn<int>("startedFiles");
    QTest::addColumn<QStringList>("messages"); // of fileUploadFinished; "…" ends a prefix
    QTest::addColumn<QString>("key"); // of the first upload form; empty: nothing uploaded
    QTest::addColumn<bool>("securityToken");

    const QStringList keys { "ruredovasave/k1.pdb", "ruredovasave/k2.png" };
    const QVariantMap fake { { "host", "https" },
                             { "policy", "cG9saWN5" },
                             { "signature", "abc" },
                             { "x_oss_credential", "C" },
                             { "x_oss_date", "D" } };
    QVariantMap dirNoSlash = fake;
    dirNoSlash.insert("dir", "designs");
    QVariantMap dirSlash = fake;
    dirSlash.insert("dir", "designs/");
    QVariantMap httpHost = fake;
    httpHost.insert("host", "http");
    QVariantMap noSignature = fake;
    noSignature.remove("signature");

    QTest::newRow("missing second file")
        << "hz" << QVariantList { 1023, -1 } << keys << QVariantMap() << QString() << 0 << QString()
        << 1 << QStringList { "Upload successful" } << keys.first() << false;
    QTest::newRow("security token, key from dir")
        << "hk" << QVariantList { 10 } << QStringList() << QVariantMap() << QString() << 0
        << QString() << 1 << QStringList { "Upload successful" } << "ruredovasave/f0.bin" << true;
    QTest::newRow("no signature: every file fails, each is tried")
        << "hz" << QVariantList { 10, 20 } << keys << noSignature << QString() << 0 << QString()
        << 2 << QStringList { "Signature data is incomplete.", "Signature data is incomplete." }
        << QString() << false;
    QTest::newRow("signature endpoint 500")
        << "hz" << QVariantList { 10 } << keys << QVariantMap() << "500" << 0 << QString() << 1
        << QStringList { "Failed to obtain signature:…" } << QString() << false;
    QTest::newRow("204 succeeds") << "hz" << QVariantList { 10 } << keys << QVariantMap()
                                  << QString() << 204 << QString() << 1
                                  << QStringList { "Upload successful" } << keys.first() << false;
    QTest::newRow("201 fails") << "hz" << QVariantList { 10 } << keys << QVariantMap() << QString()
                               << 201 << QString() << 1
                               << QStringList { "Upload failed with status code: 201" }
                               << keys.first() << false;
    QTest::newRow("dropped upload")
        << "hz" << QVariantList { 10 } << keys << QVariantMap() << QString() << 0 << "drop" << 1
        << QStringList { "Upload failed: …" } << keys.first() << false;
    QTest::newRow("dir without slash")
        << "hz" << QVariantList { 10 } << QStringList() << dirNoSlash << QString() << 200
        << QString() << 1 << QStringList { "Upload successful" } << "designs/f0.bin" << false;
    QTest::newRow("dir with slash")
        << "hz" << QVariantList { 10 } << QStringList() << dirSlash << QString() << 200 << QString()
        << 1 << QStringList { "Upload successful" } << "designs/f0.bin" << false;
    QTest::newRow("http host: nothing sent")
        << "hz" << QVariantList { 10 } << keys << httpHost << QString() << 0 << QString() << 1
        << QStringList { "Upload failed: HTTP not allowed - use HTTPS" } << QString() << false;
}

void tst_OSSUploader::batch()
{
    QFETCH(QString, region);
    QFETCH(QVariantList, sizes);
    QFETCH(QStringList, keys);
    QFETCH(QVariantMap, answer);
    QFETCH(QString, signatureFault);
    QFETCH(int, uploadStatus);
    QFETCH(QString, uploadFault);
    QFETCH(int, startedFiles);
    QFETCH(QStringList, messages);
    QFETCH(QString, key);
    QFETCH(bool, securityToken);

    const QString ossPath = QStringLiteral("/oss/%1/").arg(region);
    if (!answer.isEmpty()) {
        const QString host = m_service->url(ossPath);
        answer.insert(QStringLiteral("host"),
                      answer.value("host") == QLatin1String("http")
                          ? QString(host).replace(QStringLiteral("https:"), QStringLiteral("http:"))
                          : host);
        QVERIFY(m_service->setFault(QStringLiteral("/getkpxtoken/"), QStringLiteral("reply"), 0,
                                    QJsonObject::fromVariantMap(answer)));
    }
    if (!signatureFault.isEmpty())
        QVERIFY(m_service->setFault(QStringLiteral("/getkpxtoken/"), signatureFault));
    if (uploadStatus != 0)
        QVERIFY(m_service->setFault(ossPath, QStringLiteral("raw"), 0,
                                    { { QStringLiteral("status"), uploadStatus } }));
    if (!uploadFault.isEmpty())
        QVERIFY(m_service->setFault(ossPath, uploadFault));

    QTemporaryDir folder;
    QStringList paths;
    qint64 keptSize = 0;
    for (int i = 0; i < sizes.size(); ++i) {
        const QString path
            = folder.filePath(QStringLiteral("f%1.%2").arg(i).arg(i == 0 ? "bin" : "png"));
        paths.append(path);
        const int size = sizes.at(i).toInt();
        if (size < 0) {
            QTest::ignoreMessage(
                QtWarningMsg, qPrintable(QStringLiteral("File does not exist: \"%1\"").arg(path)));
            continue;
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, char('A' + i)));
        keptSize += size;
    }
    if (messages.first() == QLatin1String("Signature data is incomplete."))
        for (int i = 0; i < sizes.size(); ++i)
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Available keys:"));

    OSSUploader uploader;
    QSignalSpy started(&uploader, &OSSUploader::batchUploadStarted);
    QSignalSpy fileFinished(&uploader, &OSSUploader::fileUploadFinished);
    QSignalSpy batchFinished(&uploader, &OSSUploader::batchUploadFinished);
    QSignalSpy finished(&uploader, &OSSUploader::uploadFinished);
    QSignalSpy status(&uploader, &OSSUploader::statusChanged);
    QSignalSpy progress(&uploader, &OSSUploader::batchUploadProgress);
    uploader.setUploadOptions(paths, keys,
                              m_service->url(QStringLiteral("/getkpxtoken/?r=") + region));
    QTRY_COMPARE(batchFinished.size(), 1);
    QTest::qWait(50);

    QCOMPARE(started.size(), 1);
    QCOMPARE(started.first().at(0).toInt(), startedFiles);
    QCOMPARE(started.first().at(1).toLongLong(), keptSize);
    QCOMPARE(status.at(1).at(0).toString(),
             QStringLiteral("Preparing to upload %1 files, total size: %2")
                 .arg(startedFiles)
                 .arg(OSSUploader::formatSize(keptSize)));

    QCOMPARE(fileFinished.size(), messages.size());
    int failures = 0;
    for (int i = 0; i < messages.size(); ++i) {
        const QString got = fileFinished.at(i).at(3).toString();
        const QString &want = messages.at(i);
        QCOMPARE(fileFinished.at(i).at(0).toInt(), i);
        QCOMPARE(fileFinished.at(i).at(1).toString(), paths.at(i));
        if (want.endsWith(QChar(0x2026)))
            QVERIFY2(got.startsWith(want.chopped(1)) && got.size() > want.size(), qPrintable(got));
        else
            QCOMPARE(got, want);
        const bool success = fileFinished.at(i).at(2).toBool();
        QCOMPARE(success, want == QLatin1String("Upload successful"));
        failures += success ? 0 : 1;
    }
    const QString summary = QStringLiteral("Upload completed. Successful: %1, Failed: %2")
                                .arg(messages.size() - failures)
                                .arg(failures);
    QCOMPARE(batchFinished.first().at(0).toBool(), failures == 0);
    QCOMPARE(batchFinished.first().at(3).toString(), summary);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().at(1).toString(), summary);
    QCOMPARE(status.last().at(0).toString(), summary);
    if (messages.first() == QLatin1String("Upload successful")) {
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last().at(0).toInt(), 0);
        QCOMPARE(progress.last().at(3).toLongLong(), keptSize);
        bool whole = false;
        for (const QList<QVariant> &change : status)
            whole = whole || change.at(0).toString() == QLatin1String("File 1/1: 100% uploaded");
        QVERIFY(whole);
    }

    // The signature request: indented JSON, size as text, the configured token.
    const QJsonArray signatureRequests = requests(QStringLiteral("/getkpxtoken"));
    QCOMPARE(signatureRequests.size(), startedFiles);
    const QJsonObject signature = signatureRequests.first().toObject();
    QCOMPARE(signature.value("headers").toObject().value("token").toString(),
             m_service->signatureToken());
    const QString body = signature.value("body").toString();
    QVERIFY2(body.contains(QStringLiteral("\n    \"fileSize\": \"%1\"").arg(sizes.first().toInt())),
             qPrintable(body));
    QCOMPARE(body.contains(QStringLiteral("\"ossKey\"")), !keys.isEmpty());

    const QJsonArray uploads = requests(ossPath);
    QCOMPARE(uploads.isEmpty(), key.isEmpty());
    if (key.isEmpty())
        return;
    const QJsonObject upload = uploads.first().toObject();
    QCOMPARE(upload.value("headers").toObject().value("content-type").toString(),
             QStringLiteral("multipart/form-data;boundary=----OSSUploaderBoundary"));
    QStringList names;
    QJsonObject fields;
    for (const QJsonValue &part : upload.value("parts").toArray()) {
        names.append(part.toObject().value("name").toString());
        fields.insert(names.last(), part.toObject());
    }
    QStringList expectedNames { "success_action_status",
                                "policy",
                                "x-oss-signature",
                                "x-oss-signature-version",
                                "x-oss-credential",
                                "x-oss-date",
                                "key" };
    if (securityToken)
        expectedNames.append("x-oss-security-token");
    expectedNames.append("file");
    QCOMPARE(names, expectedNames);
    QCOMPARE(fields.value("key").toObject().value("data").toString(), key);
    QCOMPARE(fields.value("x-oss-signature-version").toObject().value("data").toString(),
             QStringLiteral("OSS4-HMAC-SHA256"));
    const QJsonObject file = fields.value("file").toObject();
    QCOMPARE(file.value("disposition").toString(),
             QStringLiteral("form-data; name=\"file\"; filename=\"f0.bin\""));
    QCOMPARE(file.value("size").toInt(), sizes.first().toInt());
}

void tst_OSSUploader::signatureUrlMustBeHttps()
{
    QTemporaryDir folder;
    const QString path = oneByteFile(folder);
    QVERIFY(!path.isEmpty());

    OSSUploader uploader;
    QSignalSpy fileFinished(&uploader, &OSSUploader::fileUploadFinished);
    QSignalSpy finished(&uploader, &OSSUploader::uploadFinished);
    uploader.setUploadOptions({ path }, {},
                              QString(m_service->url(QStringLiteral("/getkpxtoken/?r=hz")))
                                  .replace(QStringLiteral("https:"), QStringLiteral("http:")));
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(fileFinished.first().at(3).toString(),
             QStringLiteral("Failed to obtain signature:HTTP not allowed - use HTTPS"));
    QVERIFY(m_service->requestLog().isEmpty());
}

void tst_OSSUploader::signatureGoesOnlyToThePinnedService()
{
    QTemporaryDir folder;
    const QString path = oneByteFile(folder);
    QVERIFY(!path.isEmpty());

    m_secondLeaf->clearRequestLog();
    OSSUploader uploader;
    QSignalSpy fileFinished(&uploader, &OSSUploader::fileUploadFinished);
    QSignalSpy finished(&uploader, &OSSUploader::uploadFinished);
    uploader.setUploadOptions({ path }, {},
                              m_secondLeaf->url(QStringLiteral("/getkpxtoken/?r=hz")));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
    QCOMPARE(fileFinished.first().at(3).toString(),
             QStringLiteral("Failed to obtain signature:SSL Pinning rejected: 127.0.0.1"));
    // Refused before anything was written: the token never reached that server.
    QVERIFY(m_secondLeaf->requestLog().isEmpty());
}

// A sync tool rewriting the file while it is sent: the upload carries what the
// file held when its upload began, whole.
void tst_OSSUploader::fileShrinkingWhileSent()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("design.pdb"));
    const int size = 6 * 1024 * 1024;
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(QByteArray(size, 'D')), qint64(size));
    }
    OSSUploader uploader;
    QSignalSpy finished(&uploader, &OSSUploader::uploadFinished);
    connect(&uploader, &OSSUploader::statusChanged, this, [&path](const QString &text) {
        if (text.startsWith(QLatin1String("Uploading file")))
            QFile::resize(path, 10);
    });
    uploader.setUploadOptions({ path }, { QStringLiteral("ruredovasave/shrinking.pdb") },
                              m_service->url(QStringLiteral("/getkpxtoken/?r=hz")));
    QVERIFY(finished.wait(30000));
    QVERIFY2(finished.first().at(0).toBool(), qPrintable(finished.first().at(1).toString()));
    QCOMPARE(QFileInfo(path).size(), qint64(10));
    const QJsonArray uploads = requests(QStringLiteral("/oss/"));
    QCOMPARE(uploads.size(), 1);
    int fileSize = -1;
    for (const QJsonValue &part : uploads.first()[QStringLiteral("parts")].toArray())
        if (part[QStringLiteral("name")].toString() == QLatin1String("file"))
            fileSize = part[QStringLiteral("size")].toInt();
    QCOMPARE(fileSize, size);
}

ZORBIX_TEST_MAIN(tst_OSSUploader)
#include "tst_ossuploader.moc"
