/*
 * Answers the HTTP requests of a design and template service from fixtures and from memory.
 * start() must run first: it loads the fixtures, fills m_storage and then lays what an earlier run
 * kept over them. A request meets admit(), which decides from path, token and form fields how much
 * body to take, and handle(), which applies a fault if one is set and passes the request to the
 * storage, API, signature or upload code. Uploads go through store() into m_storage, and a later
 * save() may name only keys found there. Changes to m_saved pass keepChange(), which undoes them
 * when they cannot be kept.
 */
#include "standinservice.h"

#include "multipart.h"
#include "ownersecret.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QSet>

namespace {

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

HttpResponse json(const QJsonObject &object, int status = 200)
{
    HttpResponse response;
    response.status = status;
    response.body = compact(object);
    return response;
}

// The reply envelope of the API: code 1 with msg and data for success, while fail() gives code 0
// and no data. keepChange() reads this code to tell whether a record was changed, so a method that
// changes m_saved must answer through ok().
QJsonObject ok(const QJsonValue &data, const QString &message = QStringLiteral("ok"))
{
    return QJsonObject { { QStringLiteral("code"), 1 },
                         { QStringLiteral("msg"), message },
                         { QStringLiteral("data"), data } };
}

QJsonObject fail(const QString &message)
{
    return QJsonObject { { QStringLiteral("code"), 0 }, { QStringLiteral("msg"), message } };
}

QByteArray readFixture(const QString &name)
{
    QFile file(QStringLiteral(":/standin/fixtures/") + name);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// The type of the result follows the document. Content that does not parse gives an empty object,
// and a caller's toArray() then turns that into an empty array.
QJsonValue fixture(const QString &name)
{
    const QJsonDocument document = QJsonDocument::fromJson(readFixture(name));
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

// A form field arrives as text, a JSON field as a number.
int intParam(const QJsonObject &params, const QString &key, int fallback)
{
    // A missing key yields an undefined value, whose text is empty and does not parse, so it ends
    // in the fallback just as unreadable text does. For example " 12 " gives 12, while "12a" gives
    // the fallback.
    const QJsonValue value = params.value(key);
    if (value.isDouble())
        return value.toInt();
    bool ok = false;
    const int parsed = value.toString().trimmed().toInt(&ok);
    return ok ? parsed : fallback;
}

QString textParam(const QJsonObject &params, const QString &key)
{
    // A number may stand where text is expected, such as an account or password of digits in a
    // JSON body. Fifteen significant digits keep 13800138000 as written, where the default of six
    // would turn it into 1.38001e+10.
    const QJsonValue value = params.value(key);
    return value.isDouble() ? QString::number(value.toDouble(), 'g', 15) : value.toString();
}

// The alphabet must be a non-empty, null-terminated string of Latin-1 characters, as its length is
// the bound of the random index. A character that occurs twice would be drawn twice as often.
QString randomText(int length, const char *alphabet)
{
    const int size = int(qstrlen(alphabet));
    QString text;
    for (int i = 0; i < length; ++i)
        text.append(QLatin1Char(alphabet[QRandomGenerator::global()->bounded(size)]));
    return text;
}

// Makes a picture of one flat colour, encoded in memory, so that the seeded templates and records
// have images without picture files among the fixtures.
QByteArray png(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Query, JSON, form and multipart text fields, in one object.
QJsonObject requestParams(const HttpRequest &request)
{
    // Later inserts replace earlier ones, so a field in the body wins over a query item of the
    // same name. JSON values keep their type while the other sources give strings, which is why
    // readers go through intParam() and textParam().
    QJsonObject params;
    for (const auto &item : request.query.queryItems(QUrl::FullyDecoded))
        params.insert(item.first, item.second);
    const QByteArray type = request.header("content-type").toLower();
    if (type.startsWith("application/json")) {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        for (auto it = body.begin(); it != body.end(); ++it)
            params.insert(it.key(), it.value());
    } else if (type.startsWith("application/x-www-form-urlencoded")) {
        QByteArray body = request.body;
        // QUrlQuery leaves a plus sign as it is, though form encoding uses it for a space. The
        // replacement has to come before decoding, while a real plus is still written %2B:
        // "a+b%2Bc" becomes "a b+c".
        body.replace('+', ' ');
        const QUrlQuery form(QString::fromUtf8(body));
        for (const auto &item : form.queryItems(QUrl::FullyDecoded))
            params.insert(item.first, item.second);
    } else if (type.startsWith("multipart/form-data")) {
        // File parts are left out, whether they are marked by a filename or just by the name
        // "file", so file bytes are not turned into text here. The upload handlers read those
        // parts themselves.
        for (const MultipartPart &part :
             parseMultipart(request.header("content-type"), request.body))
            if (!part.hasFileName && part.name != QLatin1String("file"))
                params.insert(part.name, QString::fromUtf8(part.data));
    }
    return params;
}

// The position in this list is the depth in the template tree: category() compares the "cate"
// parameter with the entry at the depth its keywords reached. The order therefore has to match the
// nesting of the tree.
const QStringList kLevels { QStringLiteral("type"),   QStringLiteral("brand"),
                            QStringLiteral("series"), QStringLiteral("model"),
                            QStringLiteral("year"),   QStringLiteral("submodel") };

// What needs a login token when no owner secret is set. With one set, tokenNeeded() ignores this
// list and asks for a token everywhere except at the endpoints of kOpenEndpoints.
const QSet<QString> kTokenEndpoints { QStringLiteral("user/index"),
                                      QStringLiteral("user/verify"),
                                      QStringLiteral("user/changepwd"),
                                      QStringLiteral("user/printer_lists"),
                                      QStringLiteral("template/myTemplateNew"),
                                      QStringLiteral("template/cutlogNew"),
                                      QStringLiteral("template/del"),
                                      QStringLiteral("template/share"),
                                      QStringLiteral("template/saveNew"),
                                      QStringLiteral("template/report") };

// With an owner, all that is answered without a login token: the sign-in and
// what the program asks before it.
const QSet<QString> kOpenEndpoints { QStringLiteral("user/loginNewNNNN"),
                                     QStringLiteral("common/getLayout"),
                                     QStringLiteral("common/getAdminParams"),
                                     QStringLiteral("common/checkUpdate"),
                                     QStringLiteral("common/getSettingConfigbyid") };

// Bodies: sign-in and signature requests, the API's records and settings,
// and uploads (a design, a picture), whose form fields before the file
// (kFormFields at most) are looked at before the file is taken.
constexpr qint64 kSmallBody = 64 * 1024;
constexpr qint64 kJsonBody = 1024 * 1024;
constexpr qint64 kMaxUpload = 64 * 1024 * 1024;
constexpr int kFormFields = 8 * 1024;

// The modes control() accepts besides "reset" and "clear". handle() has a branch for each of them
// except "slow", which is what remains after the others, so a mode added here without a branch
// there would act as "slow".
const QSet<QString> kFaultModes { QStringLiteral("401"),     QStringLiteral("500"),
                                  QStringLiteral("slow"),    QStringLiteral("silence"),
                                  QStringLiteral("badjson"), QStringLiteral("array"),
                                  QStringLiteral("reply"),   QStringLiteral("raw"),
                                  QStringLiteral("drop"),    QStringLiteral("redirect"),
                                  QStringLiteral("endless"), QStringLiteral("headers") };

} // namespace

StandInService::StandInService(const Options &options)
    : m_options(options)
    , m_kept(options.keepFolder)
{
}

// The order of the steps matters. m_origin and m_storageKey must be set before storageUrl() is
// used for the videos, and m_templates, m_saved, m_cuts and m_design before seedStorage() reads
// them.
void StandInService::start(const QString &origin)
{
    m_origin = origin;
    m_users = fixture(QStringLiteral("users.json")).toArray();
    if (!m_options.ownerSecret.isEmpty()) {
        // The owner alone signs in, with the secret; no published password opens anything.
        for (int i = 0; i < m_users.size(); ++i) {
            QJsonObject user = m_users.at(i).toObject();
            // The first user gets the secret as password and the others an empty one. login()
            // refuses empty passwords, so this closes those accounts.
            user.insert(QStringLiteral("password"), i == 0 ? m_options.ownerSecret : QString());
            m_users.replace(i, user);
        }
        // Derived from the secret instead of drawn at random, so the same secret gives the same
        // storage addresses after a restart. Of the 64 hex digits of the SHA-256 result the first
        // 32 are used. The key is set once here, so a password changed during the run leaves the
        // addresses already handed out working.
        m_storageKey = QString::fromLatin1(
            QMessageAuthenticationCode::hash("storage", m_options.ownerSecret.toUtf8(),
                                             QCryptographicHash::Sha256)
                .toHex()
                .left(32));
    }
    m_admin = fixture(QStringLiteral("admin.json")).toObject();
    m_templates = fixture(QStringLiteral("templates.json")).toObject();
    const QJsonObject records = fixture(QStringLiteral("records.json")).toObject();
    m_saved = records.value(QStringLiteral("saved")).toArray();
    m_cuts = records.value(QStringLiteral("cuts")).toArray();
    m_devices = fixture(QStringLiteral("devices.json")).toArray();
    // The placeholders are replaced in the raw text before parsing, so they may stand inside
    // longer strings. storageUrl() with an empty key gives the base address ending in a slash, to
    // which the fixture can append an object's key.
    m_videos = QJsonDocument::fromJson(readFixture(QStringLiteral("videos.json"))
                                           .replace("{storage}", storageUrl(QString()).toUtf8())
                                           .replace("{origin}", origin.toUtf8()))
                   .array();
    m_design = readFixture(QStringLiteral("design.svg"));
    // seedStorage() has to come before restoreKept(). It rewrites each record's "object" field
    // into "pdb" and "png" keys, while records saved later already have these and no "object", so
    // seeding after the restore would overwrite their file keys.
    seedStorage();
    restoreKept();
}

void StandInService::restoreKept()
{
    // What an earlier run kept replaces the fixture's saved designs; the
    // objects it uploaded come back beside the fixture's.
    m_kept.loadRecords(m_saved, m_nextId);
    const QMap<QString, StoredObject> objects = m_kept.loadObjects();
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        // A restored object takes the place of a fixture object with the same key. Its size counts
        // towards the quota, but the quota is not applied here, so objects kept under a larger
        // quota still come back and then leave no room for new ones.
        m_storage.insert(it.key(), it.value());
        m_uploadedSizes.insert(it.key(), it.value().bytes.size());
        m_usedBytes += it.value().bytes.size();
    }
}

// Both upload routes end here. The object is handed to m_kept before the maps and the byte count
// change, so on OverQuota or NotKept the memory still shows the earlier state.
StandInService::Stored StandInService::store(const QString &key, const StoredObject &object)
{
    // Bytes that are replaced no longer count. With a quota of 100, 90 bytes used and 20 of them
    // under this key, a new object of 25 fits, as 90 - 20 + 25 = 95. Fixture objects are not in
    // m_uploadedSizes, so they count as 0 and replacing one frees nothing.
    const qint64 replaced = m_uploadedSizes.value(key, 0);
    if (m_usedBytes - replaced + object.bytes.size() > m_options.quotaBytes)
        return Stored::OverQuota;
    if (!m_kept.keepObject(key, object))
        return Stored::NotKept;
    m_storage.insert(key, object);
    m_uploadedSizes.insert(key, object.bytes.size());
    m_usedBytes += object.bytes.size() - replaced;
    return Stored::Yes;
}

// Sends a reply to a change of the saved designs only after the change is kept. The caller takes
// before and nextIdBefore ahead of the change. A reply whose code is not 1 goes out as it is, with
// nothing written. If keeping fails, the list and the next id are put back, so that memory does
// not show a change the client is told has failed.
HttpResponse StandInService::keepChange(const QJsonObject &reply, const QJsonArray &before,
                                        int nextIdBefore)
{
    if (reply.value(QStringLiteral("code")).toInt() != 1 || m_kept.keepRecords(m_saved, m_nextId))
        return json(reply);
    m_saved = before;
    m_nextId = nextIdBefore;
    return json(fail(QStringLiteral("The service could not keep the change")));
}

// The owner is the first user, the one start() gives the secret to. This needs start() to have
// run, since first() requires an array that is not empty.
QString StandInService::ownerAccount() const
{
    return m_users.first().toObject().value(QStringLiteral("account")).toString();
}

// The inverse of storageGet(), and the two must agree on the layout: "/storage/" plus the object's
// key, or "/storage/", m_storageKey, a slash and the object's key when an owner is set. An empty
// key gives the base address, which start() and the "lineurl" fields use.
QString StandInService::storageUrl(const QString &key) const
{
    const QString base = m_origin + QStringLiteral("/storage/");
    return (m_storageKey.isEmpty() ? base : base + m_storageKey + QLatin1Char('/')) + key;
}

// Gives each template a design file, a preview and two album pictures, and each fixture record its
// design and picture. It fills m_storage directly, not through store(), so the seeded objects are
// neither counted towards the quota nor kept on disk.
void StandInService::seedStorage()
{
    const QByteArray png("image/png");
    const QByteArray svg("image/svg+xml");
    const QJsonObject templates = m_templates.value(QStringLiteral("templates")).toObject();
    for (auto it = templates.begin(); it != templates.end(); ++it) {
        const QString code = it.value().toObject().value(QStringLiteral("code")).toString();
        // The local variable png holds the content type and hides the function of that name, which
        // is why the picture maker is called as ::png.
        m_storage.insert(code + QStringLiteral(".pdb"), { m_design, svg });
        m_storage.insert(code + QStringLiteral(".png"), { ::png(230, 230, 0xff90caf9), png });
        m_storage.insert(QStringLiteral("album/%1_1.png").arg(code),
                         { ::png(800, 600, 0xffa5d6a7), png });
        m_storage.insert(QStringLiteral("album/%1_2.png").arg(code),
                         { ::png(800, 600, 0xffffcc80), png });
    }
    // Saved designs: type 0 is a 10-character header and Base64, types 1 and 2 plain text.
    for (QJsonArray *list : { &m_saved, &m_cuts }) {
        for (int i = 0; i < list->size(); ++i) {
            QJsonObject record = list->at(i).toObject();
            // take() removes "object" from the record, and the two file keys take its place. An
            // object "a/b" becomes "a/b.pdb" and "a/b.png", the keys under which the files are
            // stored a few lines below.
            const QString object = record.take(QStringLiteral("object")).toString();
            record.insert(QStringLiteral("pdb"), object + QStringLiteral(".pdb"));
            record.insert(QStringLiteral("png"), object + QStringLiteral(".png"));
            list->replace(i, record);
            const QByteArray content = record.value(QStringLiteral("type")).toInt() == 0
                ? QByteArray("ZXDESIGN00") + m_design.toBase64()
                : m_design;
            m_storage.insert(object + QStringLiteral(".pdb"), { content, svg });
            m_storage.insert(object + QStringLiteral(".png"), { ::png(320, 160, 0xffce93d8), png });
        }
    }
    // m_public is served under /branding/ without the storage key, so this icon has the same
    // address whether or not an owner is set.
    m_public.insert(QStringLiteral("homeicon.png"), { ::png(24, 24, 0xff1e88e5), png });
    m_storage.insert(QStringLiteral("video/loading.png"), { ::png(298, 188, 0xff80cbc4), png });
    m_storage.insert(QStringLiteral("video/nesting.png"), { ::png(298, 188, 0xffffab91), png });
}

// Finds the fault that applies to a path. A key with a leading slash must equal the whole path,
// while one without it also matches at the end after a slash: "user/index" fits both
// "/api/user/index" and "/regional/api/user/index". The first match in the map's order is taken. A
// null string means no fault, which is unambiguous because control() refuses empty paths.
QString StandInService::faultKey(const QString &path) const
{
    for (auto it = m_faults.cbegin(); it != m_faults.cend(); ++it) {
        const QString &key = it.key();
        if (path == key
            || (!key.startsWith(QLatin1Char('/')) && path.endsWith(QLatin1Char('/') + key)))
            return key;
    }
    return QString();
}

// Records a request for a test to read back through /_standin/log. admit() calls it for requests
// it refuses and handle() for those it answers, in both cases only with test controls on. The
// control requests themselves are not logged, so reading the log does not alter it.
void StandInService::log(const HttpRequest &request)
{
    QJsonObject headers;
    for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it)
        headers.insert(QString::fromLatin1(it.key()), QString::fromUtf8(it.value()));
    QJsonObject entry { { QStringLiteral("method"), QString::fromLatin1(request.method) },
                        { QStringLiteral("path"), request.path },
                        { QStringLiteral("target"), QString::fromLatin1(request.target) },
                        { QStringLiteral("query"), request.query.toString(QUrl::FullyDecoded) },
                        { QStringLiteral("headers"), headers },
                        { QStringLiteral("params"), requestParams(request) },
                        { QStringLiteral("bodySize"), request.body.size() },
                        { QStringLiteral("connection"), request.connection } };
    const QByteArray type = request.header("content-type");
    if (type.toLower().startsWith("multipart/form-data")) {
        QJsonArray parts;
        // File bytes are stored as Base64, because a JSON string cannot hold arbitrary bytes
        // unchanged. Other fields are stored as text. The test for a file part is the same as in
        // requestParams(), so a part shows up either there or here as Base64.
        for (const MultipartPart &part : parseMultipart(type, request.body))
            parts.append(QJsonObject {
                { QStringLiteral("name"), part.name },
                { QStringLiteral("fileName"), part.fileName },
                { QStringLiteral("hasFileName"), part.hasFileName },
                { QStringLiteral("disposition"), QString::fromUtf8(part.disposition) },
                { QStringLiteral("contentType"), QString::fromUtf8(part.contentType) },
                { QStringLiteral("size"), part.data.size() },
                { QStringLiteral("data"),
                  part.hasFileName || part.name == QLatin1String("file")
                      ? QString::fromLatin1(part.data.toBase64())
                      : QString::fromUtf8(part.data) } });
        entry.insert(QStringLiteral("parts"), parts);
    } else if (request.body.size() <= 65536) {
        // Larger bodies are left out of the log, but "bodySize" still tells their length.
        entry.insert(QStringLiteral("body"), QString::fromUtf8(request.body));
    }
    m_log.append(entry);
}

// The test interface: reads and clears the log and sets faults. handle() passes requests here
// before logging and before looking for faults, so a fault cannot block the order that removes it.
HttpResponse StandInService::control(const HttpRequest &request)
{
    if (request.path == QLatin1String("/_standin/log") && request.method == "GET")
        return json(QJsonObject { { QStringLiteral("requests"), m_log } });
    if (request.path == QLatin1String("/_standin/log/clear") && request.method == "POST") {
        m_log = QJsonArray();
        return json(QJsonObject { { QStringLiteral("ok"), true } });
    }
    if (request.path == QLatin1String("/_standin/fault") && request.method == "POST") {
        const QJsonObject order = QJsonDocument::fromJson(request.body).object();
        const QString mode = order.value(QStringLiteral("mode")).toString();
        const QString path = order.value(QStringLiteral("path")).toString();
        // "reset" drops all faults and "clear" the one whose path is written exactly as it was
        // when set. Clearing a path that has no fault still answers ok. Setting a fault again for
        // the same path replaces it, along with its remaining count.
        if (mode == QLatin1String("reset")) {
            m_faults.clear();
        } else if (mode == QLatin1String("clear")) {
            m_faults.remove(path);
        } else if (kFaultModes.contains(mode) && !path.isEmpty()) {
            m_faults.insert(path,
                            Fault { mode, order.value(QStringLiteral("ms")).toInt(),
                                    order.value(QStringLiteral("body")).toObject(),
                                    order.value(QStringLiteral("times")).toInt() });
        } else {
            return json(
                QJsonObject { { QStringLiteral("error"), QStringLiteral("bad fault order") } },
                400);
        }
        return json(QJsonObject { { QStringLiteral("ok"), true } });
    }
    return json(QJsonObject { { QStringLiteral("error"), QStringLiteral("unknown control") } },
                404);
}

// Without an owner secret a token is the exception, with one it is the rule. An endpoint missing
// from both lists is thus open in the first case and closed in the second, where an unknown name
// is answered with the login message, not with 404.
bool StandInService::tokenNeeded(const QString &endpoint) const
{
    return m_options.ownerSecret.isEmpty() ? kTokenEndpoints.contains(endpoint)
                                           : !kOpenEndpoints.contains(endpoint);
}

// Decides from the path, the headers and what has arrived of the body whether to go on and how
// many bytes to take. For uploads it is asked again once the first form fields are in, so that the
// file is not taken before its signature or token has been checked. It changes nothing but the
// log. The handlers check tokens and policies again, as they need the user or policy behind them.
Admission StandInService::admit(const HttpRequest &request)
{
    const QString &path = request.path;
    // An empty body marks the first look, when the decision can rest on nothing but the path and
    // the headers.
    const bool firstLook = request.body.isEmpty();
    // Logs what is turned away, as handle() logs only the requests it is given. Without this a
    // test would not see its refused requests.
    const auto refuse = [this, &request](const HttpResponse &response) {
        if (m_options.testControls)
            log(request);
        return Admission::refuse(response);
    };
    if (path.startsWith(QLatin1String("/_standin/")))
        return m_options.testControls
            ? Admission::upTo(kJsonBody)
            : Admission::refuse(json(fail(QStringLiteral("Not found")), 404));
    // A test's fault answers in place of the service, whatever the request holds.
    if (!faultKey(path).isNull())
        return Admission::upTo(kMaxUpload);
    if (path.startsWith(QLatin1String("/api/"))
        || path.startsWith(QLatin1String("/regional/api/"))) {
        // Works for both prefixes: in "/api/user/index" the match is at 1 and the rest starts at
        // 5, in "/regional/api/user/index" it is at 10 and the rest starts at 14. handle() cuts at
        // the same two places, so both see the same endpoint name.
        const QString endpoint = path.mid(path.indexOf(QLatin1String("api/")) + 4);
        if (tokenNeeded(endpoint) && userForToken(request) < 0)
            return refuse(json(fail(QStringLiteral("Please log in again"))));
        return Admission::upTo(kOpenEndpoints.contains(endpoint) ? kSmallBody : kJsonBody);
    }
    if (path == QLatin1String("/addons/cms/api/arclist")) {
        if (!m_options.ownerSecret.isEmpty() && userForToken(request) < 0)
            return refuse(json(fail(QStringLiteral("Please log in again"))));
        return Admission::upTo(kSmallBody);
    }
    if (path == QLatin1String("/getkpxtoken/") || path == QLatin1String("/getkpxtoken")) {
        if (!signatureAllowed(request))
            return refuse(json(
                QJsonObject { { QStringLiteral("error"), QStringLiteral("invalid token") } }, 401));
        return Admission::upTo(kSmallBody);
    }
    if (path.startsWith(QLatin1String("/oss/")) && request.method == "POST") {
        const HttpResponse denied { 403, "application/xml",
                                    "<Error><Code>AccessDenied</Code></Error>", 0, false };
        const QDateTime now = QDateTime::currentDateTimeUtc();
        if (firstLook) {
            // Only while a signature is out, and no larger than the largest file it announced.
            qint64 largest = -1;
            // The form fields are not in yet, so it is unknown which policy this upload belongs
            // to, and the largest one still valid sets the bound. With policies of 2 MiB and 10
            // MiB out, up to 10 MiB plus the form fields may come. The start value -1 tells "no
            // valid policy" from a policy for an empty file, whose size is 0.
            for (const Policy &policy : m_policies)
                if (policy.expires >= now)
                    largest = qMax(largest, policy.maxBytes);
            if (largest < 0)
                return refuse(denied);
            return Admission::upTo(largest + kFormFields, kFormFields);
        }
        QHash<QString, QByteArray> fields;
        for (const MultipartPart &part :
             parseMultipart(request.header("content-type"), request.body))
            fields.insert(part.name, part.data);
        // parseMultipart() returns only parts whose closing delimiter has arrived, so a field cut
        // off in the middle is missing here instead of being checked with half its value.
        if (!fields.contains(QStringLiteral("policy"))
            || !fields.contains(QStringLiteral("x-oss-signature")))
            return Admission::upTo(kMaxUpload + kFormFields, kFormFields); // not in yet
        const Policy *policy = uploadPolicy(fields);
        // From here on the bound is that of the policy itself, not the largest one. The object key
        // is not compared yet; signedUpload() does that.
        if (!policy || policy->expires < now)
            return refuse(denied);
        return Admission::upTo(policy->maxBytes + kFormFields);
    }
    if (path == QLatin1String("/upload/form") && request.method == "POST") {
        // Unlike the signed route, nothing about this one can be judged before the token field is
        // in, so the first look allows the general upload limit.
        if (firstLook)
            return Admission::upTo(kMaxUpload + kFormFields, kFormFields);
        QByteArray token;
        bool found = false;
        for (const MultipartPart &part :
             parseMultipart(request.header("content-type"), request.body))
            if (part.name == QLatin1String("token")) {
                token = part.data;
                found = true;
            }
        if (!found)
            return Admission::upTo(kMaxUpload + kFormFields, kFormFields); // not in yet
        QString key;
        // The key is not used at this point. formUpload() checks the token again and takes the key
        // from it, which also covers a token that expires while the file is coming in.
        const QString problem = formTokenProblem(token, &key);
        if (!problem.isEmpty())
            return refuse(json(QJsonObject { { QStringLiteral("error"), problem } }, 401));
        return Admission::upTo(kMaxUpload + kFormFields);
    }
    // Everything else is read, never written: no body.
    return Admission::upTo(0);
}

// Answers a request whose body is in. The order is test controls, log, faults, then the service
// itself. All fault modes but "slow" return at once, so the service's state stays as it was, while
// "slow" lets the request run and only delays its answer.
HttpResponse StandInService::handle(const HttpRequest &request)
{
    const QString &path = request.path;
    if (path.startsWith(QLatin1String("/_standin/")))
        return m_options.testControls ? control(request)
                                      : json(fail(QStringLiteral("Not found")), 404);
    if (m_options.testControls)
        log(request);

    int delay = 0;
    // A copy, because the entry may be removed from m_faults a few lines below while its mode and
    // body are still needed.
    Fault used;
    const Fault *fault = nullptr;
    const QString key = faultKey(path);
    if (!key.isNull()) {
        used = m_faults.value(key);
        fault = &used;
        // A count of 0 keeps the fault until it is cleared. With times 2, the first request lowers
        // the entry to 1, the second lowers it to 0 and removes it, and the third gets the normal
        // answer. Both counted requests still get the fault.
        if (used.times > 0 && --m_faults[key].times == 0)
            m_faults.remove(key);
    }
    if (fault) {
        if (fault->mode == QLatin1String("401"))
            return json(fail(QStringLiteral("Unauthorized")), 401);
        if (fault->mode == QLatin1String("500"))
            return json(fail(QStringLiteral("Internal Server Error")), 500);
        if (fault->mode == QLatin1String("silence")) {
            HttpResponse silent;
            silent.silent = true;
            return silent;
        }
        if (fault->mode == QLatin1String("badjson"))
            return HttpResponse { 200, "application/json", "<html>Bad gateway{", 0, false };
        if (fault->mode == QLatin1String("array"))
            return HttpResponse { 200, "application/json", "[{\"code\":1}]", 0, false };
        if (fault->mode == QLatin1String("reply"))
            return json(fault->body);
        if (fault->mode == QLatin1String("raw"))
            return HttpResponse { fault->body.value(QStringLiteral("status")).toInt(200),
                                  fault->body.value(QStringLiteral("contentType"))
                                      .toString(QStringLiteral("text/plain; charset=utf-8"))
                                      .toUtf8(),
                                  fault->body.value(QStringLiteral("text")).toString().toUtf8(), 0,
                                  false };
        if (fault->mode == QLatin1String("drop")) {
            HttpResponse dropped;
            dropped.drop = true;
            return dropped;
        }
        if (fault->mode == QLatin1String("redirect")) {
            HttpResponse moved;
            moved.status = fault->body.value(QStringLiteral("status")).toInt(307);
            moved.contentType = "text/plain";
            moved.headers.append(
                { "Location", fault->body.value(QStringLiteral("location")).toString().toUtf8() });
            return moved;
        }
        if (fault->mode == QLatin1String("endless")) {
            HttpResponse endless;
            endless.contentType = fault->body.value(QStringLiteral("contentType"))
                                      .toString(QStringLiteral("application/json"))
                                      .toUtf8();
            endless.endless = true;
            // JSON numbers are doubles, so a length beyond the int range can be ordered too.
            // Without "announce" the value is -1.
            endless.announcedLength
                = qint64(fault->body.value(QStringLiteral("announce")).toDouble(-1));
            endless.dripMs = fault->ms;
            return endless;
        }
        if (fault->mode == QLatin1String("headers")) {
            HttpResponse endless;
            endless.endlessHeader = fault->body.value(QStringLiteral("line")).toBool()
                ? HttpResponse::EndlessHeader::OneLine
                : HttpResponse::EndlessHeader::ManyLines;
            endless.dripMs = fault->ms;
            return endless;
        }
        // The only mode left, as control() accepts no others.
        delay = fault->ms; // slow
    }

    HttpResponse response;
    if (path == QLatin1String("/.well-known/pins.json")) {
        // The period is worked out anew for each request, from a day ago to a year ahead, so the
        // pin is inside it however long the service runs and a client clock that is a few hours
        // slow still accepts it.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QJsonArray pins { QJsonObject {
            { QStringLiteral("fingerprint"), m_options.pin },
            { QStringLiteral("valid_from"), now.addDays(-1).toString(Qt::ISODate) },
            { QStringLiteral("valid_until"), now.addYears(1).toString(Qt::ISODate) },
            { QStringLiteral("backup"), false } } };
        response = json(QJsonObject { { QStringLiteral("pins"), pins },
                                      { QStringLiteral("pins_url"), m_origin + path },
                                      { QStringLiteral("updated"), now.toString(Qt::ISODate) } });
    } else if (path.startsWith(QLatin1String("/storage/")) && request.method == "GET") {
        // "/storage/" has 9 characters and "/branding/" has 10, so what remains is the key without
        // a leading slash, as the maps hold it.
        response = storageGet(path.mid(9));
    } else if (path.startsWith(QLatin1String("/branding/")) && request.method == "GET") {
        const auto it = m_public.constFind(path.mid(10));
        response = it == m_public.cend()
            ? HttpResponse { 404, "text/plain", "Not found", 0, false }
            : HttpResponse { 200, it->contentType, it->bytes, 0, false };
    } else if (path.startsWith(QLatin1String("/api/"))) {
        response = api(path.mid(5), request);
    } else if (path.startsWith(QLatin1String("/regional/api/"))) {
        response = api(path.mid(14), request);
    } else if (path == QLatin1String("/addons/cms/api/arclist")) {
        // This path does not go through api(), so it needs its own token check. The list is open
        // without an owner and needs a login with one.
        response = !m_options.ownerSecret.isEmpty() && userForToken(request) < 0
            ? json(fail(QStringLiteral("Please log in again")))
            : articleList();
    } else if (path == QLatin1String("/getkpxtoken/") || path == QLatin1String("/getkpxtoken")) {
        response = signature(request);
    } else if (path.startsWith(QLatin1String("/oss/")) && request.method == "POST") {
        response = signedUpload(request);
    } else if (path == QLatin1String("/upload/form") && request.method == "POST") {
        response = formUpload(request);
    } else {
        response = json(fail(QStringLiteral("Not found")), 404);
    }
    response.delayMs = delay;
    return response;
}

// Takes the path after "/storage/". With an owner, m_storageKey and a slash must come first and
// are cut off: "K/video/loading.png" for a storage key K looks up "video/loading.png". A wrong
// prefix and an unknown object get the same answer, so the reply does not tell which it was.
HttpResponse StandInService::storageGet(const QString &path) const
{
    // With an owner, only the addresses the owner was given lead anywhere.
    QString key = path;
    if (!m_storageKey.isEmpty()) {
        if (!path.startsWith(m_storageKey + QLatin1Char('/')))
            return HttpResponse { 404, "text/plain", "Not found", 0, false };
        key = path.mid(m_storageKey.size() + 1);
    }
    const auto it = m_storage.constFind(key);
    if (it == m_storage.cend())
        return HttpResponse { 404, "text/plain", "Not found", 0, false };
    return HttpResponse { 200, it->contentType, it->bytes, 0, false };
}

// Accepts the configured signature token or the token of a signed-in user. An empty configured
// token matches nothing; without that test a request with an empty token value would equal it.
bool StandInService::signatureAllowed(const HttpRequest &request) const
{
    const QByteArray token = request.header("token");
    return (!m_options.signatureToken.isEmpty() && token == m_options.signatureToken.toUtf8())
        || userForToken(request) >= 0;
}

// Maps the "token" header to the user id that login() stored with it, or -1 when it is unknown.
// Callers take a value below 0 as not signed in, so user ids must not be negative.
int StandInService::userForToken(const HttpRequest &request) const
{
    return m_tokens.value(QString::fromUtf8(request.header("token")), -1);
}

// The user as a client may see it, without password and account. An id that no user has gives an
// empty object.
QJsonObject StandInService::userInfo(int userId) const
{
    for (const QJsonValue &value : m_users) {
        QJsonObject user = value.toObject();
        if (user.value(QStringLiteral("id")).toInt() == userId) {
            user.remove(QStringLiteral("password"));
            user.remove(QStringLiteral("account"));
            return user;
        }
    }
    return QJsonObject();
}

// Finds the method for an endpoint name without its "api/" prefix. Reads are answered directly,
// while deleting, sharing and saving go through the kept lambda. The token is checked before the
// name is looked at, so the methods that take a userId may rely on a signed-in user as long as
// their endpoint is one tokenNeeded() covers.
HttpResponse StandInService::api(const QString &endpoint, const HttpRequest &request)
{
    const QJsonObject params = requestParams(request);
    const int userId = userForToken(request);
    if (tokenNeeded(endpoint) && userId < 0)
        return json(fail(QStringLiteral("Please log in again")));

    if (endpoint == QLatin1String("user/loginNewNNNN"))
        return json(login(params));
    if (endpoint == QLatin1String("user/index"))
        return json(ok(QJsonObject { { QStringLiteral("userinfo"), userInfo(userId) } }));
    if (endpoint == QLatin1String("user/verify")) {
        // The record, when named, must belong to the caller.
        if (params.contains(QStringLiteral("id"))) {
            const int id = intParam(params, QStringLiteral("id"), -1);
            // Both lists are searched, and the user must match as well as the id. A record of
            // someone else gets the same answer as one that does not exist.
            for (const QJsonArray &list : { m_saved, m_cuts })
                for (const QJsonValue &value : list)
                    if (value[QStringLiteral("id")].toInt() == id
                        && value[QStringLiteral("user_id")].toInt() == userId)
                        return json(ok(QJsonObject()));
            return json(fail(QStringLiteral("No permission")));
        }
        return json(ok(QJsonObject()));
    }
    if (endpoint == QLatin1String("user/changepwd"))
        return json(changePassword(userId, params));
    if (endpoint == QLatin1String("user/printer_lists"))
        return json(ok(QJsonObject { { QStringLiteral("data"), m_devices } }));
    if (endpoint == QLatin1String("common/getLayout"))
        return json(ok(m_admin.value(QStringLiteral("layout"))));
    if (endpoint == QLatin1String("common/getAdminParams"))
        return json(ok(m_admin.value(QStringLiteral("params"))));
    // Code 0 is the regular answer here: it tells the client that there is no update to fetch.
    if (endpoint == QLatin1String("common/checkUpdate"))
        return json(fail(QStringLiteral("Already the latest version")));
    if (endpoint == QLatin1String("common/getSettingConfigbyid")) {
        // The settings lie beside code and msg at the top level of this reply, not under "data",
        // which is why ok() is not used.
        QJsonObject reply = m_admin.value(QStringLiteral("settings")).toObject();
        reply.insert(QStringLiteral("code"), 1);
        reply.insert(QStringLiteral("msg"), QStringLiteral("ok"));
        return json(reply);
    }
    if (endpoint == QLatin1String("template_new/getNewLinesN")) {
        QJsonArray lines;
        for (const QJsonValue &line : m_admin.value(QStringLiteral("lines")).toArray()) {
            QJsonObject entry = line.toObject();
            entry.insert(QStringLiteral("lineurl"), storageUrl(QString()));
            lines.append(entry);
        }
        return json(ok(QJsonObject {
            { QStringLiteral("lines"), lines },
            { QStringLiteral("routing"), m_admin.value(QStringLiteral("routing")) } }));
    }
    if (endpoint == QLatin1String("template_new/category"))
        return json(category(params));
    if (endpoint == QLatin1String("template_new/index"))
        return json(templateIndex(params));
    if (endpoint == QLatin1String("template_new/getImagesByCode"))
        return json(imagesByCode(params));
    if (endpoint == QLatin1String("template/myTemplateNew"))
        return json(recordPage(m_saved, userId, params, false));
    if (endpoint == QLatin1String("template/cutlogNew"))
        return json(recordPage(m_cuts, userId, params, true));
    // The records a reply changed are kept before it goes out.
    const QJsonArray before = m_saved;
    const int nextIdBefore = m_nextId;
    const auto kept = [this, &before, nextIdBefore](const QJsonObject &reply) {
        return keepChange(reply, before, nextIdBefore);
    };
    if (endpoint == QLatin1String("template/del"))
        return kept(deleteRecord(userId, params));
    if (endpoint == QLatin1String("template/share"))
        return kept(share(userId, params));
    if (endpoint == QLatin1String("template/open"))
        return json(openShared(params));
    if (endpoint == QLatin1String("template/saveNew"))
        return kept(save(userId, params));
    // The report is checked for a url and acknowledged, but nothing is stored.
    if (endpoint == QLatin1String("template/report")) {
        if (textParam(params, QStringLiteral("url")).isEmpty())
            return json(fail(QStringLiteral("Missing url")));
        return json(ok(QJsonObject(), QStringLiteral("Reported")));
    }
    return json(fail(QStringLiteral("Not found")), 404);
}

// Matches account and password exactly and hands out a new token for each sign-in. Earlier tokens
// stay in m_tokens, so a user can be signed in from several clients at once.
QJsonObject StandInService::login(const QJsonObject &params)
{
    const QString account = textParam(params, QStringLiteral("account"));
    const QString password = textParam(params, QStringLiteral("password"));
    for (const QJsonValue &value : m_users) {
        const QJsonObject user = value.toObject();
        // The tests for empty values matter: with an owner set, start() gives the other users
        // empty passwords, and without these tests an empty password would open their accounts.
        if (user.value(QStringLiteral("account")).toString() != account
            || user.value(QStringLiteral("password")).toString() != password || account.isEmpty()
            || password.isEmpty())
            continue;
        const int id = user.value(QStringLiteral("id")).toInt();
        const QString token = randomText(32, "0123456789abcdef");
        m_tokens.insert(token, id);
        QJsonObject info = userInfo(id);
        info.insert(QStringLiteral("token"), token);
        return ok(QJsonObject { { QStringLiteral("userinfo"), info } },
                  QStringLiteral("Login successful"));
    }
    return fail(QStringLiteral("Account or password is incorrect"));
}

// Lists the choices below the picked values. For "Phone-X-1-" with the nodes "Phone" and "X-1",
// the first round cuts "Phone-" and goes to its children, the second cuts "X-1-", and depth is 2.
// "cate" must then be "series", and the items get the ids 3001, 3002 and so on. An unknown value
// or a "cate" that does not fit the depth gives an empty list, not an error.
QJsonObject StandInService::category(const QJsonObject &params) const
{
    // Keywords are the picked values, each followed by "-"; values may hold "-" themselves.
    QString rest = textParam(params, QStringLiteral("keywords"));
    QJsonArray level = m_templates.value(QStringLiteral("tree")).toArray();
    int depth = 0;
    while (!rest.isEmpty()) {
        bool found = false;
        for (const QJsonValue &node : level) {
            // Comparing with the whole value plus its "-" is what allows a dash inside a value,
            // where splitting the text at dashes would not. The prefix has at least one character,
            // so rest shrinks in each round and the loop ends.
            const QString prefix = node[QStringLiteral("val")].toString() + QLatin1Char('-');
            if (rest.startsWith(prefix)) {
                rest = rest.mid(prefix.size());
                level = node[QStringLiteral("children")].toArray();
                ++depth;
                found = true;
                break;
            }
        }
        if (!found)
            return ok(QJsonArray());
    }
    if (textParam(params, QStringLiteral("cate")) != kLevels.value(depth))
        return ok(QJsonArray());
    QJsonArray items;
    for (int i = 0; i < level.size(); ++i)
        items.append(QJsonObject { { QStringLiteral("id"), (depth + 1) * 1000 + i + 1 },
                                   { QStringLiteral("val"), level.at(i)[QStringLiteral("val")] } });
    return ok(items);
}

// Looks for one template by its full keyword text, so there are 0 or 1 rows. No match is a success
// with total 0, not a failure.
QJsonObject StandInService::templateIndex(const QJsonObject &params) const
{
    const QString key = textParam(params, QStringLiteral("keywords"));
    const QJsonObject templates = m_templates.value(QStringLiteral("templates")).toObject();
    QJsonArray rows;
    if (templates.contains(key)) {
        QJsonObject row = templates.value(key).toObject();
        // The fixture has no ids of its own here, so the place among the sorted keys serves as
        // one: the third key gets 3. The ids shift when the fixture gains or loses a template.
        row.insert(QStringLiteral("id"), int(templates.keys().indexOf(key)) + 1);
        rows.append(row);
    }
    return ok(
        QJsonObject { { QStringLiteral("data"), rows }, { QStringLiteral("total"), rows.size() } });
}

QJsonObject StandInService::imagesByCode(const QJsonObject &params) const
{
    // Clients send the design code: the template's stored name without its folder.
    const QString code = textParam(params, QStringLiteral("code"));
    // If no template ends in this code, the code itself is used. That lets a client send the full
    // stored name, folder included, and still find the pictures. With a stored name "x/abc", both
    // "abc" and "x/abc" lead to "album/x/abc_1.png".
    QString stored = code;
    const QJsonObject templates = m_templates.value(QStringLiteral("templates")).toObject();
    for (auto it = templates.begin(); it != templates.end(); ++it) {
        const QString templateCode = it.value().toObject().value(QStringLiteral("code")).toString();
        if (templateCode.section(QLatin1Char('/'), -1) == code)
            stored = templateCode;
    }
    QJsonArray pictures;
    for (int i = 1; i <= 2; ++i) {
        const QString key = QStringLiteral("album/%1_%2.png").arg(stored).arg(i);
        // Pictures that are not in storage are skipped, so the list may be empty and is still a
        // success.
        if (!code.isEmpty() && m_storage.contains(key))
            pictures.append(storageUrl(key));
    }
    return ok(pictures);
}

// Turns a stored record into the form clients get: the storage keys become full addresses, and the
// user id is left out. Cut logs and saved designs share the first six fields and differ in the
// extra ones.
QJsonObject StandInService::recordOut(const QJsonObject &record, bool cutLog) const
{
    QJsonObject out {
        { QStringLiteral("id"), record.value(QStringLiteral("id")) },
        { QStringLiteral("name"), record.value(QStringLiteral("name")) },
        { QStringLiteral("type"), record.value(QStringLiteral("type")) },
        { QStringLiteral("image"), storageUrl(record.value(QStringLiteral("png")).toString()) },
        { QStringLiteral("turl"), storageUrl(record.value(QStringLiteral("pdb")).toString()) },
        { QStringLiteral("createtime"), record.value(QStringLiteral("createtime")) }
    };
    const QStringList extra = cutLog
        ? QStringList { QStringLiteral("machine"), QStringLiteral("area") }
        : QStringList { QStringLiteral("content"), QStringLiteral("status"),
                        QStringLiteral("password"), QStringLiteral("share_code") };
    for (const QString &key : extra)
        out.insert(key, record.value(key));
    return out;
}

// One page of a user's records, filtered by name. Both lists use it, and cutLog just chooses the
// fields recordOut() adds.
QJsonObject StandInService::recordPage(const QJsonArray &records, int userId,
                                       const QJsonObject &params, bool cutLog) const
{
    const QString keywords = textParam(params, QStringLiteral("keywords")).trimmed();
    // The limit is held between 1 and 100 and the page is at least 1, so the index below does not
    // start under 0 for a page of 0 or less.
    const int limit = qBound(1, intParam(params, QStringLiteral("limit"), 20), 100);
    const int page = qMax(1, intParam(params, QStringLiteral("page"), 1));
    QJsonArray matching;
    for (const QJsonValue &value : records) {
        const QJsonObject record = value.toObject();
        if (record.value(QStringLiteral("user_id")).toInt() != userId)
            continue;
        if (!keywords.isEmpty()
            && !record.value(QStringLiteral("name"))
                    .toString()
                    .contains(keywords, Qt::CaseInsensitive))
            continue;
        matching.append(recordOut(record, cutLog));
    }
    QJsonArray rows;
    // With 45 matches, a limit of 20 and page 3, this gives the rows 40 to 44. A page past the end
    // is empty. "total" stays 45 on each page, so a client can work out the number of pages.
    for (int i = (page - 1) * limit; i < matching.size() && i < page * limit; ++i)
        rows.append(matching.at(i));
    return ok(QJsonObject { { QStringLiteral("total"), matching.size() },
                            { QStringLiteral("data"), rows } });
}

// Removes a record from either list if it belongs to the user. Without an id the search runs for
// -1. The stored files the record names stay in m_storage.
QJsonObject StandInService::deleteRecord(int userId, const QJsonObject &params)
{
    const int id = intParam(params, QStringLiteral("id"), -1);
    for (QJsonArray *list : { &m_saved, &m_cuts }) {
        for (int i = 0; i < list->size(); ++i) {
            const QJsonObject record = list->at(i).toObject();
            if (record.value(QStringLiteral("id")).toInt() == id
                && record.value(QStringLiteral("user_id")).toInt() == userId) {
                list->removeAt(i);
                // Returning right after the removal matters, as the indexes of the records behind
                // it have shifted by one.
                return ok(QJsonValue::Null, QStringLiteral("Deleted successfully"));
            }
        }
    }
    return fail(QStringLiteral("Record not found"));
}

// Shares a saved design or takes the share back; cut logs cannot be shared. Sharing again draws a
// new code and password, so the earlier pair stops working.
QJsonObject StandInService::share(int userId, const QJsonObject &params)
{
    const int id = intParam(params, QStringLiteral("id"), -1);
    const QString type = textParam(params, QStringLiteral("type"));
    if (type != QLatin1String("share") && type != QLatin1String("unshare"))
        return fail(QStringLiteral("Unknown share type"));
    for (int i = 0; i < m_saved.size(); ++i) {
        QJsonObject record = m_saved.at(i).toObject();
        if (record.value(QStringLiteral("id")).toInt() != id
            || record.value(QStringLiteral("user_id")).toInt() != userId)
            continue;
        if (type == QLatin1String("share")) {
            record.insert(QStringLiteral("status"), QStringLiteral("normal"));
            record.insert(QStringLiteral("password"), randomText(4, "0123456789"));
            // The alphabet has no I, O, 0 or 1, which are easily mixed up when a code is read out
            // or typed.
            record.insert(QStringLiteral("share_code"),
                          randomText(6, "ABCDEFGHJKLMNPQRSTUVWXYZ23456789"));
        } else {
            // Puts back the values a newly saved design starts with, and the status alone is
            // enough for openShared() to skip the record.
            record.insert(QStringLiteral("status"), QStringLiteral("hidden"));
            record.insert(QStringLiteral("password"), QJsonValue::Null);
            record.insert(QStringLiteral("share_code"), QString());
        }
        m_saved.replace(i, record);
        return ok(QJsonObject {
            { QStringLiteral("password"), record.value(QStringLiteral("password")) },
            { QStringLiteral("share_code"), record.value(QStringLiteral("share_code")) } });
    }
    return fail(QStringLiteral("Record not found"));
}

// Finds a shared design by code and password, whoever it belongs to, so there is no user id. The
// code may be typed in either case and with spaces around it, while the password must match
// exactly. With an owner set, tokenNeeded() asks for a login here too, since "template/open" is
// not among the open endpoints.
QJsonObject StandInService::openShared(const QJsonObject &params) const
{
    const QString code = textParam(params, QStringLiteral("share_code")).trimmed();
    const QString password = textParam(params, QStringLiteral("password"));
    for (const QJsonValue &value : m_saved) {
        const QJsonObject record = value.toObject();
        // Designs that are not shared hold an empty share code, so an empty code must not be
        // looked up. The status is tested as well, and "normal" is what share() sets.
        if (!code.isEmpty()
            && record.value(QStringLiteral("status")).toString() == QLatin1String("normal")
            && record.value(QStringLiteral("share_code"))
                    .toString()
                    .compare(code, Qt::CaseInsensitive)
                == 0
            && record.value(QStringLiteral("password")).toString() == password)
            return ok(
                QJsonObject { { QStringLiteral("url"),
                                storageUrl(record.value(QStringLiteral("pdb")).toString()) },
                              { QStringLiteral("name"), record.value(QStringLiteral("name")) },
                              { QStringLiteral("type"), record.value(QStringLiteral("type")) } });
    }
    return fail(QStringLiteral("No record found~"));
}

// Records a design whose two files are already uploaded. The client sends their storage keys with
// a leading slash, as in "/a/b.pdb" for the key "a/b.pdb", and both must be in m_storage. Names
// are unique per user unless "force" is 1, which replaces the earlier design.
QJsonObject StandInService::save(int userId, const QJsonObject &params)
{
    const QString name = textParam(params, QStringLiteral("name"));
    const QString url = textParam(params, QStringLiteral("url"));
    const QString image = textParam(params, QStringLiteral("image"));
    const int area = intParam(params, QStringLiteral("media_area"), 0);
    if (name.isEmpty())
        return fail(QStringLiteral("Please enter a name"));
    // A missing "media_area" reads as 0 and is refused here. The value is checked but not stored
    // in the record.
    if (area < 1 || area > 5)
        return fail(QStringLiteral("Unknown storage area"));
    const QString pdb = url.mid(1);
    const QString png = image.mid(1);
    if (!url.startsWith(QLatin1Char('/')) || !image.startsWith(QLatin1Char('/'))
        || !m_storage.contains(pdb) || !m_storage.contains(png))
        return fail(QStringLiteral("The uploaded files were not found"));
    const bool force = intParam(params, QStringLiteral("force"), 0) == 1;
    for (int i = 0; i < m_saved.size(); ++i) {
        QJsonObject record = m_saved.at(i).toObject();
        if (record.value(QStringLiteral("user_id")).toInt() != userId
            || record.value(QStringLiteral("name")).toString() != name)
            continue;
        if (!force)
            return fail(QStringLiteral("A design with this name already exists"));
        // Only the two files and the time change. The id and the share code stay, so a link shared
        // earlier now leads to the new file. The record also keeps its place in the list.
        record.insert(QStringLiteral("pdb"), pdb);
        record.insert(QStringLiteral("png"), png);
        record.insert(QStringLiteral("createtime"), QDateTime::currentSecsSinceEpoch());
        m_saved.replace(i, record);
        return ok(QJsonObject { { QStringLiteral("id"), record.value(QStringLiteral("id")) } },
                  QStringLiteral("Saved successfully"));
    }
    // If the change cannot be kept, keepChange() sets m_nextId back, so the number is used again
    // for the next design.
    const int id = m_nextId++;
    // Put at the front, because recordPage() goes through the list in order and new designs should
    // come first.
    m_saved.prepend(
        QJsonObject { { QStringLiteral("id"), id },
                      { QStringLiteral("user_id"), userId },
                      { QStringLiteral("name"), name },
                      { QStringLiteral("type"), intParam(params, QStringLiteral("type"), 2) },
                      { QStringLiteral("content"), QString() },
                      { QStringLiteral("pdb"), pdb },
                      { QStringLiteral("png"), png },
                      { QStringLiteral("createtime"), QDateTime::currentSecsSinceEpoch() },
                      { QStringLiteral("status"), QStringLiteral("hidden") },
                      { QStringLiteral("password"), QJsonValue::Null },
                      { QStringLiteral("share_code"), QString() } });
    return ok(QJsonObject { { QStringLiteral("id"), id } }, QStringLiteral("Saved successfully"));
}

// Checks the old password, then that the new one is not empty and was repeated the same way. An
// empty one has to be refused, as login() would not accept it afterwards.
QJsonObject StandInService::changePassword(int userId, const QJsonObject &params)
{
    const QString oldPassword = textParam(params, QStringLiteral("oldpassword"));
    const QString newPassword = textParam(params, QStringLiteral("newpassword"));
    for (int i = 0; i < m_users.size(); ++i) {
        QJsonObject user = m_users.at(i).toObject();
        if (user.value(QStringLiteral("id")).toInt() != userId)
            continue;
        if (user.value(QStringLiteral("password")).toString() != oldPassword)
            return fail(QStringLiteral("The old password is incorrect"));
        if (newPassword.isEmpty()
            || newPassword != textParam(params, QStringLiteral("renewpassword")))
            return fail(QStringLiteral("The new passwords do not match"));
        // The owner's password is the kept secret: a change not kept is no change.
        if (i == 0 && !m_options.ownerSecretFile.isEmpty()
            && !OwnerSecret::write(m_options.ownerSecretFile, newPassword))
            return fail(QStringLiteral("The service could not keep the change"));
        // Reached only after the secret file was written, if there is one, so a failed write
        // leaves the old password valid in memory as well.
        user.insert(QStringLiteral("password"), newPassword);
        m_users.replace(i, user);
        return ok(QJsonValue::Null, QStringLiteral("Password changed"));
    }
    return fail(QStringLiteral("Please log in again"));
}

HttpResponse StandInService::articleList()
{
    return json(ok(m_videos));
}

// Grants one upload to /oss/ for an hour. With "ossKey" the object key must be exactly that,
// without it the key must start with dir. What was granted is stored in m_policies, where admit()
// and signedUpload() find it again.
HttpResponse StandInService::signature(const HttpRequest &request)
{
    // The caller proves itself with the configured signature token or its login
    // token; without "ossKey" the key prefix is the server's.
    const QString region = request.query.queryItemValue(QStringLiteral("r"));
    if (!QStringList { QStringLiteral("hz"), QStringLiteral("hk"), QStringLiteral("m1"),
                       QStringLiteral("e1") }
             .contains(region))
        return json(QJsonObject { { QStringLiteral("error"), QStringLiteral("unknown region") } },
                    400);
    if (!signatureAllowed(request))
        return json(QJsonObject { { QStringLiteral("error"), QStringLiteral("invalid token") } },
                    401);
    const QJsonObject params = requestParams(request);
    const QString ossKey = textParam(params, QStringLiteral("ossKey"));
    const QString dir = QStringLiteral("ruredovasave/");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    bool sized = false;
    const qint64 fileSize = textParam(params, QStringLiteral("fileSize")).toLongLong(&sized);
    // The announced size becomes the bound for the upload. A size of 100 MiB is cut to the 64 MiB
    // of kMaxUpload, and one that is missing, unreadable or negative also gives 64 MiB.
    Policy policy { ossKey.isEmpty() ? dir : ossKey, ossKey.isEmpty(), now.addSecs(3600),
                    sized && fileSize >= 0 ? qMin(fileSize, kMaxUpload) : kMaxUpload };
    const QJsonArray keyCondition = ossKey.isEmpty()
        ? QJsonArray { QStringLiteral("starts-with"), QStringLiteral("$key"), dir }
        : QJsonArray { QStringLiteral("eq"), QStringLiteral("$key"), ossKey };
    const QByteArray policyText
        = compact(
              QJsonObject { { QStringLiteral("expiration"), policy.expires.toString(Qt::ISODate) },
                            { QStringLiteral("conditions"), QJsonArray { keyCondition } } })
              .toBase64();
    // The signing key is random and not kept, so a signature cannot be worked out again later. It
    // is checked by looking it up in m_policies, not by computing it.
    const QString signatureText = QString::fromLatin1(
        QMessageAuthenticationCode::hash(policyText, randomText(32, "abcdef0123456789").toLatin1(),
                                         QCryptographicHash::Sha256)
            .toHex());
    // Signature and policy text form one lookup key, so that a signature does not count with
    // another policy. Neither hex nor Base64 contains a space, so the join is unambiguous.
    // uploadPolicy() must build the same text.
    m_policies.insert(signatureText + QLatin1Char(' ') + QString::fromLatin1(policyText), policy);
    const QString date = now.toString(QStringLiteral("yyyyMMdd"));
    QJsonObject reply {
        { QStringLiteral("host"), m_origin + QStringLiteral("/oss/") + region + QLatin1Char('/') },
        { QStringLiteral("policy"), QString::fromLatin1(policyText) },
        { QStringLiteral("signature"), signatureText },
        { QStringLiteral("x_oss_credential"),
          QStringLiteral("STANDIN0KEY/%1/%2/oss/aliyun_v4_request").arg(date, region) },
        { QStringLiteral("x_oss_date"), now.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")) },
        { QStringLiteral("dir"), dir }
    };
    // Two of the four regions also get a security token. It is not stored, and the upload does not
    // ask for it.
    if (region == QLatin1String("hk") || region == QLatin1String("e1"))
        reply.insert(QStringLiteral("security_token"),
                     randomText(24, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"));
    return json(reply);
}

// Stores a file sent with a signature from signature(). The policy is looked up and its time
// checked again, since it may have run out while the file came in, and now the object key is
// checked too. Errors are XML, unlike the JSON of the API.
HttpResponse StandInService::signedUpload(const HttpRequest &request)
{
    const QList<MultipartPart> parts = parseMultipart(request.header("content-type"), request.body);
    QHash<QString, QByteArray> fields;
    // Points into parts, so that list must live and stay unchanged for as long as file is used.
    // The file part is kept out of fields, which saves turning up with its bytes under a field
    // name.
    const MultipartPart *file = nullptr;
    for (const MultipartPart &part : parts) {
        if (part.name == QLatin1String("file"))
            file = &part;
        else
            fields.insert(part.name, part.data);
    }
    const Policy *policy = uploadPolicy(fields);
    const QString key = QString::fromUtf8(fields.value(QStringLiteral("key")));
    const HttpResponse denied { 403, "application/xml", "<Error><Code>AccessDenied</Code></Error>",
                                0, false };
    if (!policy || policy->expires < QDateTime::currentDateTimeUtc())
        return denied;
    // For a prefix policy on "p/", the key "p/x.svg" passes and "q/x.svg" does not. For an exact
    // policy the key must be the very one that was announced.
    if (policy->keyIsPrefix ? !key.startsWith(policy->key) : key != policy->key)
        return denied;
    if (!file || key.isEmpty())
        return HttpResponse { 400, "application/xml", "<Error><Code>InvalidArgument</Code></Error>",
                              0, false };
    switch (store(key, { file->data, file->contentType })) {
    case Stored::OverQuota:
        return HttpResponse { 403, "application/xml",
                              "<Error><Code>QuotaExceeded</Code>"
                              "<Message>The storage quota is used up</Message></Error>",
                              0, false };
    case Stored::NotKept:
        return HttpResponse { 507, "application/xml",
                              "<Error><Code>InternalError</Code>"
                              "<Message>The object could not be kept</Message></Error>",
                              0, false };
    case Stored::Yes:
        break;
    }
    // The client may ask for 200 or 201. A missing field, text that is not a number and other
    // codes all give 204 with no body.
    const int status = fields.value(QStringLiteral("success_action_status")).toInt();
    HttpResponse response;
    response.status = (status == 200 || status == 201) ? status : 204;
    response.contentType = "application/xml";
    return response;
}

// Returns a pointer into m_policies, or null when the pair of signature and policy text was not
// issued. The pointer holds only until that map changes, so use it at once. The expiry time is
// left to the callers.
const StandInService::Policy *
StandInService::uploadPolicy(const QHash<QString, QByteArray> &fields) const
{
    const QString lookup = QString::fromUtf8(fields.value(QStringLiteral("x-oss-signature")))
        + QLatin1Char(' ') + QString::fromUtf8(fields.value(QStringLiteral("policy")));
    const auto policy = m_policies.constFind(lookup);
    return policy == m_policies.cend() ? nullptr : &*policy;
}

// Returns an empty text when the token is good, otherwise what is wrong with it. A token has three
// parts joined by colons: access key, signature and encoded policy. key is written only on
// success. Without a configured secret key each token is refused, which closes this route.
QString StandInService::formTokenProblem(const QByteArray &token, QString *key) const
{
    const QList<QByteArray> fields = token.split(':');
    if (m_options.uploadSecretKey.isEmpty() || fields.size() != 3
        || fields.at(0) != m_options.uploadAccessKey.toLatin1())
        return QStringLiteral("bad token");
    // The signature covers the policy text as it was sent, still encoded, so it is compared before
    // the policy is decoded and its fields are used.
    const QByteArray expected
        = QMessageAuthenticationCode::hash(fields.at(2), m_options.uploadSecretKey.toLatin1(),
                                           QCryptographicHash::Sha1)
              .toBase64(QByteArray::Base64UrlEncoding);
    if (expected != fields.at(1))
        return QStringLiteral("bad token");
    const QJsonObject policy
        = QJsonDocument::fromJson(
              QByteArray::fromBase64(fields.at(2), QByteArray::Base64UrlEncoding))
              .object();
    // A policy without a deadline reads as 0 and counts as expired. The deadline is in seconds
    // since 1970, and the second it names is already too late.
    if (policy.value(QStringLiteral("deadline")).toDouble() <= QDateTime::currentSecsSinceEpoch())
        return QStringLiteral("token expired");
    if (policy.value(QStringLiteral("scope")).toString() != m_options.uploadBucket)
        return QStringLiteral("wrong bucket");
    *key = policy.value(QStringLiteral("saveKey")).toString();
    return QString();
}

// Stores a file whose object key comes from the signed token and not from a form field, so a
// sender cannot choose another one. The part order does not matter here, although admit() can
// check the token early only if it is sent before the file.
HttpResponse StandInService::formUpload(const HttpRequest &request)
{
    const QList<MultipartPart> parts = parseMultipart(request.header("content-type"), request.body);
    QByteArray token;
    const MultipartPart *file = nullptr;
    for (const MultipartPart &part : parts) {
        if (part.name == QLatin1String("token"))
            token = part.data;
        else if (part.name == QLatin1String("file"))
            file = &part;
    }
    QString key;
    const QString problem = formTokenProblem(token, &key);
    if (!problem.isEmpty())
        return json(QJsonObject { { QStringLiteral("error"), problem } }, 401);
    if (!file || key.isEmpty())
        return json(
            QJsonObject { { QStringLiteral("error"), QStringLiteral("file or key missing") } },
            400);
    switch (store(key, { file->data, file->contentType })) {
    case Stored::OverQuota:
        return json(QJsonObject { { QStringLiteral("error"),
                                    QStringLiteral("The storage quota is used up") } },
                    403);
    case Stored::NotKept:
        return json(QJsonObject { { QStringLiteral("error"),
                                    QStringLiteral("The object could not be kept") } },
                    507);
    case Stored::Yes:
        break;
    }
    // The SHA-1 of the received bytes lets the client compare it with its own file.
    return json(QJsonObject {
        { QStringLiteral("key"), key },
        { QStringLiteral("hash"),
          QString::fromLatin1(
              QCryptographicHash::hash(file->data, QCryptographicHash::Sha1).toHex()) } });
}
