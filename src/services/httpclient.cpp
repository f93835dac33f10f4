#include "services/httpclient.h"

#include "platform/serviceconfig.h"
#include "platform/userprompt.h"
#include "services/boundedaccessmanager.h"
#include "services/pincheck.h"
#include "services/replylimit.h"
#include "services/servicetls.h"
#include "services/uploadtoken.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTextCodec>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace {

const char kHttpsRefused[] = "HTTP not allowed - use HTTPS";

bool isHttps(const QString &url)
{
    return QUrl(url).scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

// The whole file as it is now: the upload sends this copy, so an editor or a
// sync tool rewriting the file meanwhile cannot pull it from under the sender.
// False when it cannot be read or is larger than a design may be.
bool readSnapshot(QFile &file, QByteArray &content, QString &error)
{
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    content = file.read(ReplyLimit::Design + 1);
    if (content.size() > ReplyLimit::Design) {
        content.clear();
        error = HttpClient::tr("The file is too large to upload");
        return false;
    }
    if (file.error() != QFileDevice::NoError) {
        error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

struct HttpClient::State
{
    QString url;
    QUrlQuery params;
    QString charset = QStringLiteral("UTF-8");
    QHash<QString, QString> headers;
    SuccessCallback success;
    FailCallback fail;
    qint64 maxReplyBytes = ReplyLimit::Json;
    int idleMs = 0; // 0: as the load allows

    bool carriesToken() const
    {
        const auto isToken = [](const QString &name) {
            return name.compare(QLatin1String("token"), Qt::CaseInsensitive) == 0;
        };
        for (auto it = headers.cbegin(); it != headers.cend(); ++it)
            if (isToken(it.key()))
                return true;
        for (const auto &item : params.queryItems())
            if (isToken(item.first))
                return true;
        return false;
    }
};

// One request in flight: copies of the callbacks and the character set, and
// an access manager of its own. Deletes itself (with the manager, the reply
// and any multipart body) once the completion has run.
class HttpClient::Request : public QObject
{
public:
    Request(const State &state)
        : success(state.success)
        , fail(state.fail)
        , charset(state.charset)
        , manager(new BoundedAccessManager(this))
    {
    }

    void failure(const QString &error, int code)
    {
        if (fail) {
            fail(error, code);
            return;
        }
        HttpClient::showDefaultFailure();
    }

    SuccessCallback success;
    FailCallback fail;
    QString charset;
    QNetworkAccessManager *manager;
};

HttpClient::HttpClient(const QString &url)
    : d(std::make_unique<State>())
{
    d->url = url;
}

HttpClient::~HttpClient() = default;

HttpClient &HttpClient::addParam(const QString &name, const QVariant &value)
{
    d->params.addQueryItem(name, value.toString());
    return *this;
}

HttpClient &HttpClient::addParams(const QVariantMap &params)
{
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        addParam(it.key(), it.value());
    return *this;
}

HttpClient &HttpClient::addHeader(const QString &name, const QString &value)
{
    d->headers.insert(name, value);
    return *this;
}

HttpClient &HttpClient::onSuccess(SuccessCallback callback)
{
    d->success = std::move(callback);
    return *this;
}

HttpClient &HttpClient::onFail(FailCallback callback)
{
    d->fail = std::move(callback);
    return *this;
}

HttpClient &HttpClient::limitReply(qint64 maxBytes)
{
    d->maxReplyBytes = maxBytes;
    return *this;
}

HttpClient &HttpClient::timeout(int milliseconds)
{
    d->idleMs = milliseconds;
    return *this;
}

void HttpClient::get()
{
    send(Verb::Get);
}

void HttpClient::post()
{
    send(Verb::Post);
}

void HttpClient::send(Verb verb)
{
    auto request = std::make_unique<Request>(*d);
    if (!d->carriesToken() || isHttps(d->url)) {
        // A literal "+" would reach a form decoder as a space.
        const QString encoded = d->params.toString(QUrl::FullyEncoded)
                                    .replace(QLatin1Char('+'), QLatin1String("%2B"));
        if (verb == Verb::Get) {
            const QString url = encoded.isEmpty() ? d->url : d->url + QLatin1Char('?') + encoded;
            start(std::move(request), url, verb, QByteArray(), nullptr);
            return;
        }
        d->headers.insert(QStringLiteral("Content-Type"),
                          QStringLiteral("application/x-www-form-urlencoded"));
        start(std::move(request), d->url, verb, encoded.toUtf8(), nullptr);
        return;
    }
    start(std::move(request), QString(), verb, QByteArray(), nullptr);
}

void HttpClient::uploadTimestamped(const QString &filePath, const QString &bucket,
                                   const QString &prefix)
{
    const QString objectName = UploadToken::timestampedObjectName(QFileInfo(filePath).fileName(),
                                                                  QDateTime::currentDateTime());
    QFile file(filePath);
    QByteArray content;
    QString error;
    if (!readSnapshot(file, content, error)) {
        qDebug().noquote() << "Upload of" << objectName << "not started:" << error;
        if (file.isOpen()) // readable, but not whole: say so, the caller expects an answer
            failLater(error, QNetworkReply::UnknownContentError);
        return;
    }
    sendUpload(prefix + objectName, bucket, "form-data; name=\"file\"", content);
}

void HttpClient::uploadSavePair(const QString &name, const QString &bucket, const QString &prefix,
                                const QString &folder)
{
    const QString fileName = name.right(3) == QLatin1String("pdb") ? QStringLiteral("test.pdb")
                                                                   : QStringLiteral("test.png");
    QFile file(QDir(folder).filePath(fileName));
    QByteArray content;
    QString error;
    if (!readSnapshot(file, content, error)) {
        // The caller writes the file first; if it is gone the save must not look done.
        failLater(file.isOpen() ? error : QStringLiteral("Unable to open file: ") + file.fileName(),
                  QNetworkReply::ContentNotFoundError);
        return;
    }
    sendUpload(prefix + name, bucket, "form-data; name=\"file\";", content);
}

void HttpClient::failLater(const QString &error, int code)
{
    auto request = new Request(*d);
    QTimer::singleShot(0, request, [request, error, code] {
        request->failure(error, code);
        request->deleteLater();
    });
}

void HttpClient::sendUpload(const QString &saveKey, const QString &bucket,
                            const QByteArray &fileDisposition, const QByteArray &content)
{
    auto request = std::make_unique<Request>(*d);
    // The body carries the upload token: never in the clear.
    if (!isHttps(d->url)) {
        start(std::move(request), QString(), Verb::Post, QByteArray(), nullptr);
        return;
    }
    const QByteArray token = UploadToken::token(
        ServiceConfig::storageAccessKey(), ServiceConfig::storageSecretKey(),
        UploadToken::putPolicy(bucket, saveKey, QDateTime::currentDateTimeUtc()));
    auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType, request.get());
    QHttpPart tokenPart;
    tokenPart.setHeader(QNetworkRequest::ContentDispositionHeader,
                        QStringLiteral("form-data; name=\"token\""));
    tokenPart.setBody(token);
    multipart->append(tokenPart);
    QHttpPart filePart;
    filePart.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QString::fromLatin1(fileDisposition));
    filePart.setHeader(QNetworkRequest::ContentTypeHeader,
                       QStringLiteral("application/octet-stream"));
    filePart.setBody(content);
    multipart->append(filePart);
    start(std::move(request), d->url, Verb::Post, QByteArray(), multipart, content.size());
}

void HttpClient::start(std::unique_ptr<Request> owned, const QString &url, Verb verb,
                       const QByteArray &body, QHttpMultiPart *multipart, qint64 uploadBytes)
{
    if (url.isEmpty()) {
        // Refused: a token over plain http. Reported from the event loop like any failure.
        failLater(QString::fromLatin1(kHttpsRefused), QNetworkReply::ProtocolUnknownError);
        return;
    }
    Request *request = owned.release();

    installServiceCaCertificates();
    QNetworkRequest networkRequest { QUrl(url) };
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    networkRequest.setSslConfiguration(tls);
    // A redirect is an answer, never followed: it could lead the token elsewhere.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::ManualRedirectPolicy);
    for (auto it = d->headers.cbegin(); it != d->headers.cend(); ++it)
        networkRequest.setRawHeader(it.key().toUtf8(), it.value().toUtf8());

    QNetworkReply *reply = nullptr;
    if (multipart)
        reply = request->manager->post(networkRequest, multipart);
    else if (verb == Verb::Get)
        reply = request->manager->get(networkRequest);
    else
        reply = request->manager->post(networkRequest, body);
    ReplyLimit::Times limits
        = multipart ? ReplyLimit::uploadTimes(uploadBytes) : ReplyLimit::times(d->maxReplyBytes);
    if (d->idleMs > 0)
        limits.idleMs = d->idleMs;
    ReplyLimit::watch(reply, d->maxReplyBytes, limits);
    // The token goes only to the service itself.
    if (d->carriesToken())
        PinCheck::guard(reply, PinCheck::pinsInForce());
    QObject::connect(reply, &QNetworkReply::finished, request, [reply, request] {
        handleFinished(reply, *request);
        request->deleteLater(); // with it the manager, the reply and the multipart body
    });
}

void HttpClient::handleFinished(QNetworkReply *reply, Request &request)
{
    if (ReplyLimit::timedOut(reply)) {
        request.failure(tr("No answer from the server in time"), QNetworkReply::TimeoutError);
        return;
    }
    if (PinCheck::rejected(reply)) {
        request.failure(PinCheck::errorText(reply), QNetworkReply::SslHandshakeFailedError);
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        request.failure(ReplyLimit::errorText(reply), reply->error());
        return;
    }
    // A redirect is not the answer, and is not followed.
    if (reply->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid()) {
        request.failure(tr("Redirect not followed"), QNetworkReply::ProtocolFailure);
        return;
    }
    const QString text = readReply(reply, request.charset);
    if (request.success)
        request.success(text);
}

QString HttpClient::readReply(QNetworkReply *reply, const QString &charset)
{
    QTextCodec *codec = QTextCodec::codecForName(charset.toLatin1());
    if (!codec)
        codec = QTextCodec::codecForName("UTF-8");
    return codec->toUnicode(reply->readAll());
}

void HttpClient::showDefaultFailure()
{
    UserPrompt::current().warning(tr("Warning"), tr("Network Error"));
}
