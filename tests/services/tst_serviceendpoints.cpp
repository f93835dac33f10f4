#include "services/networkmanager.h"
#include "services/serviceendpoints.h"
#include "support/standin.h"
#include "support/testenvironment.h"

#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QNetworkAccessManager>
#include <QNetworkReply>

using ZorbixTest::StandIn;
using ZorbixTest::TestCertificates;

namespace {

// The value at a dotted path ("data.lines.0.lineurl"); undefined when absent.
QJsonValue at(const QJsonValue &root, const QString &path)
{
    // Walks one step per round: "data.lines.0.lineurl" goes through two objects, takes element 0
    // of the array, then reads a member of that element.
    QJsonValue value = root;
    for (const QString &step : path.split(QLatin1Char('.'))) {
        bool isIndex = false;
        const int index = step.toInt(&isIndex);
        // A number counts as an index only while the current value is an array, so an object
        // member named "0" is still found by name. An index out of range gives Undefined, and a
        // further step on that ends in the last branch.
        if (isIndex && value.isArray())
            value = value.toArray().at(index);
        else if (value.isObject() && value.toObject().contains(step))
            value = value.toObject().value(step);
        else
            return QJsonValue(QJsonValue::Undefined);
    }
    // A member that is present but null comes back as Null, not Undefined, so callers testing
    // isUndefined() accept it.
    return value;
}

} // namespace

// Qt Test runs the private slots in the order declared here, and the tests share the members
// below. Members are destroyed in reverse order, so both network managers go before the server,
// and the certificates outlive it.
class tst_ServiceEndpoints : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test pairs this with endpoints() through the "_data" suffix and runs that slot once per
    // row.
    void endpoints_data();
    void endpoints();
    void shareThenOpen();
    void formBodies();
    void storageServesTemplatesAndSavedDesigns();
    void signedUpload();
    void formUpload();

private:
    QJsonObject post(const QString &path, const QJsonObject &body, bool withToken = true);
    // Takes over the form and hands the reply to the caller, who has to release it with
    // deleteLater().
    QNetworkReply *send(QNetworkRequest request, QHttpMultiPart *form);

    TestCertificates m_certificates;
    // Null until initTestCase() has found the certificates valid, as the server is built from
    // them.
    std::unique_ptr<StandIn> m_service;
    std::unique_ptr<NetworkManager> m_network;
    QNetworkAccessManager m_plain; // trusts the test CA through the default configuration
    QString m_token;
};

void tst_ServiceEndpoints::initTestCase()
{
    // The order is fixed: certificates, server, network manager, login. A failed check in this
    // slot makes Qt Test skip the test functions, so they can use the pointers without testing
    // them.
    QVERIFY2(m_certificates.isValid(), qPrintable(m_certificates.errorString()));
    m_service = std::make_unique<StandIn>(m_certificates);
    QVERIFY2(m_service->start(), qPrintable(m_service->errorString()));
    m_network = std::make_unique<NetworkManager>();
    const QJsonObject login
        = post(QString::fromLatin1(ServiceEndpoints::Login),
               { { QStringLiteral("account"), QString::fromLatin1(StandIn::kAccount) },
                 { QStringLiteral("password"), QString::fromLatin1(StandIn::kPassword) },
                 { QStringLiteral("admin_id"), ServiceEndpoints::AdminId },
                 { QStringLiteral("version"), QStringLiteral("6.7.1") },
                 { QStringLiteral("lang"), QStringLiteral("en") } },
               false);
    // If the login fails in whatever way, at() gives Undefined and toString() turns that into an
    // empty string, so the next check covers a refusal as well as a missing token.
    m_token = at(login, QStringLiteral("data.userinfo.token")).toString();
    QVERIFY(!m_token.isEmpty());
}

// Picks the address from the form of the path: "/getkpxtoken/?r=hz" goes to the site root, other
// paths are appended to the API base. Nothing is put between base and path, so the base has to end
// with the slash.
QJsonObject tst_ServiceEndpoints::post(const QString &path, const QJsonObject &body, bool withToken)
{
    // Paths of the site root start with "/".
    const QString url
        = path.startsWith(QLatin1Char('/')) ? m_service->url(path) : m_service->apiBase() + path;
    // Without a token the header is left out altogether, not sent empty. The first login needs
    // this because m_token is not filled yet.
    QVariantMap headers;
    if (withToken)
        headers.insert(QStringLiteral("token"), m_token);
    return m_network->syncPost(url, body, headers);
}

void tst_ServiceEndpoints::endpoints_data()
{
    // The columns have to keep the order in which the row helper below streams its values, and
    // their names are repeated in the QFETCH lines of endpoints().
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("token");
    QTest::addColumn<int>("code"); // -1: the reply has no code
    QTest::addColumn<QStringList>("fields"); // paths the caller reads

    using namespace ServiceEndpoints;
    // Keeps a row to one call and converts the literals to the column types. An empty field list
    // means that just the code of the reply is checked.
    const auto row = [](const char *name, const char *path, const char *body, bool token, int code,
                        const QStringList &fields) {
        QTest::newRow(name) << QString::fromLatin1(path) << QByteArray(body) << token << code
                            << fields;
    };
    row("login, wrong password", Login,
        R"({"account":"18800000001","password":"nope","admin_id":260,"version":"6.7.1","lang":"en"})",
        false, 0, { "msg" });
    row("user index", UserIndex, "{}", true, 1,
        { "data.userinfo.username", "data.userinfo.mobile", "data.userinfo.allowtype",
          "data.userinfo.media_area", "data.userinfo.video_auth", "data.userinfo.share_auth" });
    // With false in the token column post() sends no token header, and the refusal is expected as
    // code 0 with a message.
    row("user index, bad token", UserIndex, "{}", false, 0, { "msg" });
    row("verify", UserVerify, "{}", true, 1, {});
    // This change has to be refused: formBodies() runs later and gives the original password as
    // the old one.
    row("change password, wrong old one", ChangePassword,
        R"({"oldpassword":"x","newpassword":"y","renewpassword":"y"})", true, 0, { "msg" });
    row("layout", Layout, R"({"admin_id":260})", false, 1, { "data.layout_id" });
    row("admin params", AdminParams, R"({"admin_id":260})", false, 1,
        { "data.language", "data.data_language", "data.video_auth", "data.homeicon",
          "data.page_btn_color" });
    // Code 0 is the normal answer for this version and no failure of the call; endpoints() rejects
    // transport errors separately.
    row("check update", CheckUpdate, R"({"_id":260,"_version":"6.7.1"})", false, 0, {});
    // These paths lack the "data." prefix because the settings stand beside "code" in the reply
    // itself.
    row("server settings at top level", SettingConfig, R"({"id":260})", false, 1,
        { "CutInterval", "PlotOverlap" });
    row("route lines", RouteLines, R"({"admin_id":260})", true, 1,
        { "data.lines.0.linename", "data.lines.0.lineurl", "data.routing" });
    row("category types", Category, R"({"cate":"type","keywords":"","lang":"en"})", true, 1,
        { "data.0.id", "data.0.val" });
    row("category series under a brand", Category,
        R"({"cate":"series","keywords":"Car-A-Audi-","lang":"en"})", true, 1, { "data.0.val" });
    row("template", TemplateIndex, R"({"keywords":"Car-B-BMW-X5-G05-","lang":"zh"})", true, 1,
        { "data.data.0.id", "data.data.0.name1", "data.data.0.name2", "data.data.0.name3",
          "data.data.0.code", "data.data.0.area" });
    row("album pictures", ImagesByCode, R"({"code":"tpl/MOTO-GEN"})", false, 1, { "data.1" });
    // The records sit in a list inside "data", next to the total. Asking for "data.data.2.id" also
    // demands at least three records on the page.
    row("saved designs", MyTemplates, R"({"keywords":"","limit":20,"page":1})", true, 1,
        { "data.total", "data.data.2.id", "data.data.0.name", "data.data.0.type",
          "data.data.0.content", "data.data.0.image", "data.data.0.turl", "data.data.0.createtime",
          "data.data.0.status", "data.data.0.password", "data.data.0.share_code" });
    row("cut records", CutLog, R"({"keywords":"","limit":20,"page":1})", true, 1,
        { "data.total", "data.data.0.machine", "data.data.0.area", "data.data.0.turl",
          "data.data.0.image", "data.data.0.name" });
    // Rows run in the order given against one server, so this deletion stands after the row that
    // lists the cut records.
    row("delete a cut record", Delete, R"({"id":801})", true, 1, {});
    row("delete another user's record", Delete, R"({"id":504})", true, 0, { "msg" });
    // This row and the next differ in the name and the two object paths. Together they show that
    // saving depends on the objects being in storage: known paths give 1, paths to nothing give 0.
    row("save over uploaded objects", Save,
        R"({"type":2,"media_area":1,"name":"Bonnet v2","url":"/ruredovasave/241105093012abcdefghij.pdb",
            "image":"/ruredovasave/241105093012abcdefghij.png"})",
        true, 1, {});
    row("save without uploads", Save,
        R"({"type":2,"media_area":1,"name":"Ghost","url":"/ruredovasave/none.pdb","image":"/ruredovasave/none.png"})",
        true, 0, { "msg" });
    row("report", Report, R"({"name":"plan.svg","url":"uploads/svg/plan.svg"})", true, 1, {});
    // The baud rate is looked for in the second model, the other fields in the first.
    row("cutter models", PrinterLists, "{}", true, 1,
        { "data.data.0.id", "data.data.0.name", "data.data.0.type", "data.data.0.pidvidcon",
          "data.data.0.firstletter", "data.data.1.baudrate" });
    row("article list", "/addons/cms/api/arclist",
        R"({"apikey":"k","model":"video","channel":4,"page":1,"limit":20})", true, 1,
        { "data.0.share_url", "data.0.image", "data.0.title" });
    // The signature service answers without a "code" member, hence -1, and its fields stand at the
    // top level.
    row("upload signature", "/getkpxtoken/?r=hz",
        R"({"fileName":"a.pdb","fileSize":"12","ossKey":"ruredovasave/a.pdb"})", true, -1,
        { "host", "policy", "signature", "x_oss_credential", "x_oss_date", "dir" });
    row("upload signature with security token", "/getkpxtoken/?r=hk",
        R"({"fileName":"a.pdb","fileSize":"12"})", true, -1, { "security_token", "host" });
}

void tst_ServiceEndpoints::endpoints()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(bool, token);
    QFETCH(int, code);
    QFETCH(QStringList, fields);

    // A typing error in one of the raw JSON literals gives a null document, so the row stops here
    // before a request is sent.
    const QJsonDocument request = QJsonDocument::fromJson(body);
    QVERIFY(request.isObject());
    const QJsonObject reply = post(path, request.object(), token);
    const QByteArray text = QJsonDocument(reply).toJson(QJsonDocument::Compact);
    // An empty object or an "error" member counts as a failed call. The whole reply is printed as
    // the reason, since the code checks below would tell less.
    QVERIFY2(!reply.isEmpty() && !reply.contains(QStringLiteral("error")), text.constData());
    // The default of -1 separates a missing code from a real 0. A code sent as the string "1" also
    // reads as -1 and fails the row.
    if (code >= 0)
        QCOMPARE(reply.value(QStringLiteral("code")).toInt(-1), code);
    else
        QVERIFY(!reply.contains(QStringLiteral("code")));
    // The first absent path ends the row, and the message names that path along with the full
    // reply.
    for (const QString &field : fields) {
        const QJsonValue value = at(reply, field);
        QVERIFY2(!value.isUndefined(),
                 qPrintable(field + QStringLiteral(" in ") + QString::fromUtf8(text)));
    }
}

void tst_ServiceEndpoints::shareThenOpen()
{
    // Sharing design 501 yields the code and password used by the three open requests below, so
    // the steps build on each other.
    const QJsonObject shared = post(
        QString::fromLatin1(ServiceEndpoints::Share),
        { { QStringLiteral("id"), 501 }, { QStringLiteral("type"), QStringLiteral("share") } });
    QCOMPARE(shared.value(QStringLiteral("code")).toInt(), 1);
    const QString password = at(shared, QStringLiteral("data.password")).toString();
    const QString code = at(shared, QStringLiteral("data.share_code")).toString();
    QVERIFY(!password.isEmpty() && !code.isEmpty());

    const QString open = QString::fromLatin1(ServiceEndpoints::Open);
    const QJsonObject opened = post(
        open, { { QStringLiteral("share_code"), code }, { QStringLiteral("password"), password } });
    QCOMPARE(opened.value(QStringLiteral("code")).toInt(), 1);
    QVERIFY(at(opened, QStringLiteral("data.url")).toString().endsWith(QLatin1String(".pdb")));
    QCOMPARE(at(opened, QStringLiteral("data.name")).toString(),
             QStringLiteral("Corolla full wrap"));
    QCOMPARE(at(opened, QStringLiteral("data.type")).toInt(), 2);

    // The share code stays correct and just the password gets an extra character, so the refusal
    // can be put down to the password.
    const QJsonObject wrong = post(
        open,
        { { QStringLiteral("share_code"), code }, { QStringLiteral("password"), password + '9' } });
    QCOMPARE(wrong.value(QStringLiteral("code")).toInt(), 0);
    QCOMPARE(wrong.value(QStringLiteral("msg")).toString(), QStringLiteral("No record found~"));

    // The answer to this call is not looked at. Its effect is tested by the request after it,
    // where the pair that opened the design before now has to give code 0.
    post(QString::fromLatin1(ServiceEndpoints::Share),
         { { QStringLiteral("id"), 501 }, { QStringLiteral("type"), QStringLiteral("unshare") } });
    QCOMPARE(
        post(open,
             { { QStringLiteral("share_code"), code }, { QStringLiteral("password"), password } })
            .value(QStringLiteral("code"))
            .toInt(),
        0);
}

QNetworkReply *tst_ServiceEndpoints::send(QNetworkRequest request, QHttpMultiPart *form)
{
    QNetworkReply *reply = m_plain.post(request, form);
    // QNetworkAccessManager does not take ownership of a multipart body. It has to live until the
    // upload is done, and as a child of the reply it is freed along with it.
    form->setParent(reply);
    // Creating the spy after the post is early enough, because the reply finishes from the event
    // loop, which first runs inside wait().
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // The result of the wait is not passed on. If no response came, the status attribute reads as
    // 0 in the callers, which matches none of the codes they expect.
    finished.wait(10000);
    return reply;
}

void tst_ServiceEndpoints::formBodies()
{
    // The request builder and the QML pages send forms; "+" and "&" must survive.
    QNetworkRequest request(
        QUrl(m_service->apiBase() + QString::fromLatin1(ServiceEndpoints::ChangePassword)));
    // The body is built by hand as bytes, so its type has to be stated here. The token header is
    // likewise set by hand, as this request does not go through post().
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    request.setRawHeader("token", m_token.toUtf8());
    // Encoding gives "a%26b%3Dc%2Bd". Sent raw, the "&" would start a new field and the "+" would
    // be read as a space.
    const QByteArray changed = QUrl::toPercentEncoding(QStringLiteral("a&b=c+d"));
    const QByteArray body
        = "oldpassword=" + QUrl::toPercentEncoding(QString::fromLatin1(StandIn::kPassword))
        + "&newpassword=" + changed + "&renewpassword=" + changed;
    QNetworkReply *reply = m_plain.post(request, body);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(10000));
    QCOMPARE(
        QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("code")).toInt(),
        1);
    reply->deleteLater();
    // Logging in with the plain text shows that the server decoded and stored the exact password.
    // It stays changed from here on; the later tests go on with m_token and do not log in again.
    QCOMPARE(m_service->login(QString::fromLatin1(StandIn::kAccount), QStringLiteral("a&b=c+d"))
                 .isEmpty(),
             false);
}

void tst_ServiceEndpoints::storageServesTemplatesAndSavedDesigns()
{
    const QJsonObject lines = post(QString::fromLatin1(ServiceEndpoints::RouteLines),
                                   { { QStringLiteral("admin_id"), ServiceEndpoints::AdminId } });
    // Object addresses are formed by plain joining: this base, then the code of a template, then
    // the file extension.
    const QString base = at(lines, QStringLiteral("data.lines.0.lineurl")).toString();
    const QString code = at(post(QString::fromLatin1(ServiceEndpoints::TemplateIndex),
                                 { { QStringLiteral("keywords"), QStringLiteral("Motorbike") },
                                   { QStringLiteral("lang"), QStringLiteral("zh") } }),
                            QStringLiteral("data.data.0.code"))
                             .toString();
    QVERIFY(!code.isEmpty());
    // Returns the body, or an empty array after a network error, so a failed download also fails
    // the startsWith() checks. The reply can still be read after deleteLater(), which acts once
    // control is back in the event loop.
    const auto fetch = [this](const QString &url) {
        QNetworkReply *reply = m_plain.get(QNetworkRequest(QUrl(url)));
        QSignalSpy finished(reply, &QNetworkReply::finished);
        finished.wait(10000);
        reply->deleteLater();
        return reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    };
    // The timestamp query must not become part of the object name: the design is expected just as
    // without it.
    const QByteArray design = fetch(base + code + QStringLiteral(".pdb?timestamp=1700000000000"));
    QVERIFY(design.startsWith("<?xml"));
    QVERIFY(design.contains("M10 10 L590 10\nL590 290")); // line ends kept
    // The hex escape ends before "P", which is no hex digit, so this compares the byte 0x89
    // followed by "PNG", the start of the PNG signature.
    QVERIFY(fetch(base + code + QStringLiteral(".png")).startsWith("\x89PNG"));

    // Saved designs: type 0 objects carry a 10-character header before Base64.
    const QJsonArray saved = at(post(QString::fromLatin1(ServiceEndpoints::MyTemplates),
                                     { { QStringLiteral("keywords"), QStringLiteral("door") },
                                       { QStringLiteral("limit"), 20 },
                                       { QStringLiteral("page"), 1 } }),
                                QStringLiteral("data.data"))
                                 .toArray();
    for (const QJsonValue &record : saved) {
        const QByteArray object = fetch(record[QStringLiteral("turl")].toString());
        // The header has to be cut off before decoding, because fromBase64() would take its
        // characters for data. Other types are stored as plain XML.
        if (record[QStringLiteral("type")].toInt() == 0)
            QVERIFY(QByteArray::fromBase64(object.mid(10)).startsWith("<?xml"));
        else
            QVERIFY(object.startsWith("<?xml"));
        QVERIFY(fetch(record[QStringLiteral("image")].toString()).startsWith("\x89PNG"));
    }
    // An empty list would pass the loop without a single check, so finding at least one design is
    // required on its own.
    QVERIFY(!saved.isEmpty());
    QCOMPARE(fetch(base + QStringLiteral("no/such/object.pdb")), QByteArray());
}

void tst_ServiceEndpoints::signedUpload()
{
    const QString key = QStringLiteral("ruredovasave/261214120000abcdefghij.pdb");
    // The policy and signature are asked for this one object key; the uploads below reuse the same
    // answer with varied signature and key.
    const QJsonObject answer = post(QStringLiteral("/getkpxtoken/?r=m1"),
                                    { { QStringLiteral("fileName"), QStringLiteral("test.pdb") },
                                      { QStringLiteral("fileSize"), QStringLiteral("5") },
                                      { QStringLiteral("ossKey"), key } });
    // Builds a new form for each call, since send() ties the form to its reply. The result is the
    // HTTP status, which is what the checks compare.
    const auto upload = [&](const QString &signature, const QString &objectKey) {
        auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        const auto field = [form](const char *name, const QString &value) {
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QStringLiteral("form-data; name=\"%1\"").arg(QString::fromLatin1(name)));
            part.setBody(value.toUtf8());
            form->append(part);
        };
        // Asks the storage to report success as 200, the status expected from the accepted upload
        // below.
        field("success_action_status", QStringLiteral("200"));
        field("policy", answer.value(QStringLiteral("policy")).toString());
        field("x-oss-signature", signature);
        field("key", objectKey);
        QHttpPart file;
        file.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"file\"; filename=\"test.pdb\""));
        file.setBody("<svg/>");
        form->append(file);
        QNetworkReply *reply
            = send(QNetworkRequest(QUrl(answer.value(QStringLiteral("host")).toString())), form);
        reply->deleteLater();
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    };
    const QString signature = answer.value(QStringLiteral("signature")).toString();
    // Each refused upload changes one thing: first a character added to the signature, then a
    // different object key under the correct signature. The accepted one follows last, so nothing
    // has been stored under the key when the refusals are tested.
    QCOMPARE(upload(signature + QLatin1Char('0'), key), 403);
    QCOMPARE(upload(signature, QStringLiteral("ruredovasave/other.pdb")), 403);
    QCOMPARE(upload(signature, key), 200);
    // Saving needs both objects in storage, so code 1 confirms that the upload arrived under the
    // key. The record takes the key with a leading slash.
    QCOMPARE(at(post(QString::fromLatin1(ServiceEndpoints::Save),
                     { { QStringLiteral("type"), 2 },
                       { QStringLiteral("media_area"), 4 },
                       { QStringLiteral("name"), QStringLiteral("Uploaded") },
                       { QStringLiteral("url"), QLatin1Char('/') + key },
                       { QStringLiteral("image"),
                         QStringLiteral("/ruredovasave/241105093012abcdefghij.png") } }),
                QStringLiteral("code"))
                 .toInt(),
             1);
}

void tst_ServiceEndpoints::formUpload()
{
    // Builds an upload token from three parts joined by colons: access key, signature, encoded
    // policy. Secret, deadline and bucket are parameters so that each can be made wrong alone.
    const auto token = [this](const QString &secret, qint64 deadline, const QString &bucket) {
        const QJsonObject policy { { QStringLiteral("deadline"), deadline },
                                   { QStringLiteral("saveKey"),
                                     QStringLiteral("uploads/svg/plan.svg") },
                                   { QStringLiteral("scope"), bucket } };
        const QByteArray encoded
            = QJsonDocument(policy).toJson().toBase64(QByteArray::Base64UrlEncoding);
        // The HMAC is taken over the encoded policy text, not over the JSON, so the same bytes
        // have to be signed and sent.
        const QByteArray sign
            = QMessageAuthenticationCode::hash(encoded, secret.toLatin1(), QCryptographicHash::Sha1)
                  .toBase64(QByteArray::Base64UrlEncoding);
        return m_service->uploadAccessKey().toLatin1() + ':' + sign + ':' + encoded;
    };
    // Returns status and body together, because the accepted upload is also checked for the key in
    // its answer.
    const auto upload = [this](const QByteArray &uploadToken) {
        auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart tokenPart;
        tokenPart.setHeader(QNetworkRequest::ContentDispositionHeader,
                            QStringLiteral("form-data; name=\"token\""));
        tokenPart.setBody(uploadToken);
        form->append(tokenPart);
        QHttpPart file;
        file.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"file\""));
        file.setHeader(QNetworkRequest::ContentTypeHeader,
                       QStringLiteral("application/octet-stream"));
        file.setBody("<svg>plan</svg>");
        form->append(file);
        QNetworkReply *reply
            = send(QNetworkRequest(QUrl(m_service->url(QStringLiteral("/upload/form")))), form);
        reply->deleteLater();
        return qMakePair(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                         reply->readAll());
    };
    // One hour ahead. Subtracting 7200 seconds below gives a deadline one hour in the past, as
    // 3600 - 7200 = -3600.
    const qint64 later = QDateTime::currentSecsSinceEpoch() + 3600;
    // The three refusals each spoil one part of the token, in turn the secret, the deadline and
    // the bucket, while the other two stay valid.
    QCOMPARE(upload(token(QStringLiteral("wrong-secret"), later, m_service->uploadBucket())).first,
             401);
    QCOMPARE(
        upload(token(m_service->uploadSecretKey(), later - 7200, m_service->uploadBucket())).first,
        401);
    QCOMPARE(upload(token(m_service->uploadSecretKey(), later, QStringLiteral("other"))).first,
             401);
    const auto stored
        = upload(token(m_service->uploadSecretKey(), later, m_service->uploadBucket()));
    QCOMPARE(stored.first, 200);
    // The form carries no key of its own; the name comes from "saveKey" in the signed policy and
    // is reported back.
    QCOMPARE(
        QJsonDocument::fromJson(stored.second).object().value(QStringLiteral("key")).toString(),
        QStringLiteral("uploads/svg/plan.svg"));
    // Reading the object back shows that the bytes were stored unchanged, which the status of the
    // upload alone would not prove.
    QNetworkReply *check = m_plain.get(
        QNetworkRequest(QUrl(m_service->url(QStringLiteral("/storage/uploads/svg/plan.svg")))));
    QSignalSpy finished(check, &QNetworkReply::finished);
    QVERIFY(finished.wait(10000));
    QCOMPARE(check->readAll(), QByteArray("<svg>plan</svg>"));
    check->deleteLater();
}

// The moc output is included after the class because a class with Q_OBJECT is defined in this
// source file and not in a header.
ZORBIX_TEST_MAIN(tst_ServiceEndpoints)
#include "tst_serviceendpoints.moc"
