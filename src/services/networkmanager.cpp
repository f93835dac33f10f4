#include "services/networkmanager.h"

#include "platform/serviceconfig.h"
#include "services/boundedaccessmanager.h"
#include "services/inputshield.h"
#include "services/pincheck.h"
#include "services/replylimit.h"
#include "services/serviceendpoints.h"
#include "services/servicetls.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSslCertificate>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace {

const char kHttpsRefused[] = "HTTP not allowed - use HTTPS";
const char kSslErrorText[] = "SSL error, connection aborted";
// Set once a reply has reported its TLS errors.
const char kSslErrorReportedProperty[] = "zorbixSslErrorReported";
const char kRedirectRefused[] = "Redirect not followed";
// Set once the whole request has been handed to the connection.
const char kSentProperty[] = "zorbixRequestSent";
const char kOutcomeUnknown[] = "outcomeUnknown";

bool isHttps(const QUrl &url)
{
    return url.scheme().toLower() == QLatin1String("https");
}

QJsonObject errorObject(const QString &text)
{
    return QJsonObject { { QStringLiteral("error"), text } };
}

// The login token travels in the headers map, passwords as body fields: such
// a request goes to the pinned server it was sent to, never where it redirects.
bool carriesSecret(const QVariantMap &headers, const QStringList &fieldNames)
{
    if (!headers.isEmpty())
        return true;
    for (const QString &name : fieldNames) {
        if (name.contains(QLatin1String("password"), Qt::CaseInsensitive)
            || name.compare(QLatin1String("token"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QStringList formFieldNames(const QString &body)
{
    QStringList names;
    for (const auto &item : QUrlQuery(body).queryItems(QUrl::FullyDecoded))
        names.append(item.first);
    return names;
}

// A reply that still points elsewhere was not followed: it is no answer.
bool isRedirect(const QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid();
}

// Why a finished reply brought no answer; empty when it did.
QString failureText(const QNetworkReply *reply)
{
    if (reply->error() != QNetworkReply::NoError)
        return ReplyLimit::errorText(reply);
    if (isRedirect(reply))
        return QString::fromLatin1(kRedirectRefused);
    return QString();
}

// The body as a JSON object; anything else is an empty object.
QJsonObject bodyObject(const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    return document.isObject() ? document.object() : QJsonObject();
}

QDateTime parseTime(const QJsonValue &value, const QDateTime &fallback)
{
    const QDateTime parsed = QDateTime::fromString(value.toString(), Qt::ISODate);
    return parsed.isValid() ? parsed.toUTC() : fallback;
}

QString defaultPinsUrl()
{
    const QUrl configured(ServiceConfig::pinsUrl());
    if (isHttps(configured))
        return configured.toString();
    QUrl api(ServiceConfig::apiBase());
    if (!isHttps(api) || api.host().isEmpty())
        return QString();
    api.setPath(QString::fromLatin1(ServiceEndpoints::PinsPath));
    api.setQuery(QString());
    api.setFragment(QString());
    return api.toString();
}

} // namespace

NetworkManager::NetworkManager(QObject *parent)
    : QObject(parent)
    , m_access(new BoundedAccessManager(this))
    , m_pinsUrl(defaultPinsUrl())
{
    m_pins = PinCheck::builtInPins();
    m_pinsLoaded = !m_pins.isEmpty();

    installServiceCaCertificates();
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    m_tls = tls;
    QSslConfiguration::setDefaultConfiguration(tls);
}

NetworkManager::~NetworkManager() = default;

QNetworkRequest NetworkManager::buildJsonRequest(const QUrl &url, const QVariantMap &headers,
                                                 const QStringList &fieldNames) const
{
    QNetworkRequest request(url);
    request.setSslConfiguration(m_tls);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         carriesSecret(headers, fieldNames)
                             ? QNetworkRequest::ManualRedirectPolicy
                             : QNetworkRequest::NoLessSafeRedirectPolicy);
    // QVariantMap iterates in key order.
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        request.setRawHeader(it.key().toUtf8(), it.value().toString().toUtf8());
    return request;
}

void NetworkManager::watch(QNetworkReply *reply)
{
    ReplyLimit::watch(reply, ReplyLimit::Json);
    connect(reply, &QNetworkReply::uploadProgress, reply, [reply](qint64 sent, qint64 total) {
        if (total > 0 && sent >= total)
            reply->setProperty(kSentProperty, true);
    });
    connect(reply, &QNetworkReply::encrypted, this,
            [this, reply] { checkPinnedCertificate(reply); });
    connect(reply, &QNetworkReply::sslErrors, this, [this, reply](const QList<QSslError> &) {
        reply->abort();
        if (reply->property(kSslErrorReportedProperty).toBool())
            return;
        reply->setProperty(kSslErrorReportedProperty, true);
        emit sslPinningFailed(QString::fromLatin1(kSslErrorText));
    });
}

void NetworkManager::checkPinnedCertificate(QNetworkReply *reply)
{
    if (!isHttps(reply->url()))
        return;
    const QList<QSslCertificate> chain = reply->sslConfiguration().peerCertificateChain();
    if (chain.isEmpty()) {
        reply->abort();
        emit sslPinningFailed(QStringLiteral("SSL certificate chain is empty"));
        return;
    }
    if (!matchesPin(chain.first())) {
        const QString host = reply->url().host();
        reply->abort();
        emit sslPinningFailed(QStringLiteral("SSL Pinning rejected: ") + host);
    }
}

bool NetworkManager::matchesPin(const QSslCertificate &certificate) const
{
    return PinCheck::matches(m_pins, certificate);
}

QString NetworkManager::publicKeyHash(const QSslCertificate &certificate)
{
    return PinCheck::publicKeyHash(certificate);
}

QJsonObject NetworkManager::waitFor(QNetworkReply *reply)
{
    QPointer<QNetworkReply> guard(reply);
    // A second press of whatever started this call must not start it again.
    const InputShield shield;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(m_syncTimeoutMs);
    loop.exec();
    if (!guard) // the manager went away while we waited
        return errorObject(QStringLiteral("Operation canceled"));
    reply->deleteLater();
    const QString failure = failureText(reply);
    if (!failure.isEmpty()) {
        QJsonObject object = errorObject(failure);
        // Sent whole, and the service's own answer (an error status) never came.
        if (reply->property(kSentProperty).toBool()
            && !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
            object.insert(QLatin1String(kOutcomeUnknown), true);
        return object;
    }
    if (!reply->isFinished())
        return QJsonObject();
    return bodyObject(reply->readAll());
}

bool NetworkManager::outcomeUnknown(const QJsonObject &reply)
{
    return reply.isEmpty() || reply.value(QLatin1String(kOutcomeUnknown)).toBool();
}

void NetworkManager::get(const QString &url)
{
    const QUrl target(url);
    if (!isHttps(target)) {
        emit requestError(QString::fromLatin1(kHttpsRefused));
        return;
    }
    QNetworkReply *reply = m_access->get(buildJsonRequest(target, QVariantMap(), QStringList()));
    watch(reply);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finishAsync(reply); });
}

void NetworkManager::post(const QString &url, const QJsonObject &body)
{
    const QUrl target(url);
    if (!isHttps(target)) {
        emit requestError(QString::fromLatin1(kHttpsRefused));
        return;
    }
    QNetworkReply *reply = m_access->post(buildJsonRequest(target, QVariantMap(), body.keys()),
                                          QJsonDocument(body).toJson(QJsonDocument::Compact));
    watch(reply);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finishAsync(reply); });
}

QJsonObject NetworkManager::syncGet(const QString &url)
{
    const QUrl target(url);
    if (!isHttps(target))
        return errorObject(QString::fromLatin1(kHttpsRefused));
    QNetworkReply *reply = m_access->get(buildJsonRequest(target, QVariantMap(), QStringList()));
    watch(reply);
    return waitFor(reply);
}

QJsonObject NetworkManager::syncPost(const QString &url, const QJsonObject &body)
{
    return syncPost(url, body, QVariantMap());
}

QJsonObject NetworkManager::syncPost(const QString &url, const QJsonObject &body,
                                     const QVariantMap &headers)
{
    const QUrl target(url);
    if (!isHttps(target))
        return errorObject(QString::fromLatin1(kHttpsRefused));
    QNetworkReply *reply = m_access->post(buildJsonRequest(target, headers, body.keys()),
                                          QJsonDocument(body).toJson(QJsonDocument::Compact));
    watch(reply);
    return waitFor(reply);
}

void NetworkManager::syncPostNonBlocking(const QString &url, const QJsonObject &body)
{
    syncPostNonBlocking(url, body, QVariantMap());
}

void NetworkManager::syncPostNonBlocking(const QString &url, const QJsonObject &body,
                                         const QVariantMap &headers)
{
    const QUrl target(url);
    if (!isHttps(target)) {
        const QString text = QString::fromLatin1(kHttpsRefused);
        emit requestError(text);
        emit syncPostFinished(errorObject(text));
        return;
    }
    QNetworkReply *reply = m_access->post(buildJsonRequest(target, headers, body.keys()),
                                          QJsonDocument(body).toJson(QJsonDocument::Compact));
    watch(reply);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        const QJsonObject object = finishAsync(reply);
        emit syncPostFinished(object);
    });
}

QJsonObject NetworkManager::finishAsync(QNetworkReply *reply)
{
    reply->deleteLater();
    const QString failure = failureText(reply);
    if (!failure.isEmpty()) {
        emit requestError(failure);
        return errorObject(failure);
    }
    const QJsonObject object = bodyObject(reply->readAll());
    emit requestFinished(object);
    return object;
}

int NetworkManager::postForm(const QString &url, const QString &body, const QVariantMap &headers)
{
    const QUrl target(url);
    if (!isHttps(target))
        return 0;
    QNetworkRequest request = buildJsonRequest(target, headers, formFieldNames(body));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    const QByteArray bytes = body.toUtf8();
    QNetworkReply *reply = m_access->post(request, bytes);
    watch(reply);
    const int id = ++m_lastFormId;
    connect(reply, &QNetworkReply::finished, this, [this, reply, id] {
        reply->deleteLater();
        // A refused server, a failed transport or a reply past a limit has no status.
        const bool failed = reply->error() != QNetworkReply::NoError
            && (ReplyLimit::exceeded(reply) || ReplyLimit::timedOut(reply)
                || !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()
                || reply->error() == QNetworkReply::OperationCanceledError);
        const int status
            = failed ? 0 : reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        emit formFinished(id, status,
                          failed ? ReplyLimit::errorText(reply)
                                 : QString::fromUtf8(reply->readAll()));
    });
    return id;
}

void NetworkManager::fetchRemotePins()
{
    fetchRemotePins(QString());
}

void NetworkManager::fetchRemotePins(const QString &url)
{
    const QUrl target(url.isEmpty() ? m_pinsUrl : url);
    // A pin list fetched in the clear could replace the pins: https only.
    if (!isHttps(target))
        return;
    QNetworkRequest request(target);
    request.setSslConfiguration(m_tls);
    QNetworkReply *reply = m_access->get(request);
    watch(reply);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        // Taken only from a server whose key matches a pin (also on a reused connection,
        // which reports no new handshake).
        const QList<QSslCertificate> chain = reply->sslConfiguration().peerCertificateChain();
        if (reply->error() != QNetworkReply::NoError || chain.isEmpty()
            || !matchesPin(chain.first()))
            return;
        const QJsonDocument document = QJsonDocument::fromJson(reply->readAll());
        if (document.isObject())
            mergePins(document.object());
    });
}

QString NetworkManager::pinsFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("pins.json"));
}

void NetworkManager::reloadLocalPins()
{
    QFile file(pinsFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    file.close();
    if (!document.isObject()) {
        file.remove();
        return;
    }
    mergePins(document.object());
}

void NetworkManager::setPinsUrl(const QString &url)
{
    if (url == m_pinsUrl)
        return;
    m_pinsUrl = url;
    emit pinsUrlChanged();
}

void NetworkManager::mergePins(const QJsonObject &list)
{
    static const QRegularExpression hexDigest(QStringLiteral("^[0-9a-fA-F]{64}$"));
    const QString prefix = QStringLiteral("sha256/");
    const QDateTime now = QDateTime::currentDateTimeUtc();

    QList<CertificatePin> merged;
    bool anyValidNow = false;
    const QJsonArray entries = list.value(QStringLiteral("pins")).toArray();
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        CertificatePin pin;
        pin.fingerprint = entry.value(QStringLiteral("fingerprint")).toString().trimmed();
        pin.backup = entry.value(QStringLiteral("backup")).toBool(false);
        pin.validFrom = parseTime(entry.value(QStringLiteral("valid_from")), now.addDays(-1));
        pin.validUntil = parseTime(entry.value(QStringLiteral("valid_until")), now.addYears(1));
        if (pin.fingerprint.startsWith(prefix, Qt::CaseInsensitive))
            pin.fingerprint.remove(0, prefix.size());
        if (!hexDigest.match(pin.fingerprint).hasMatch() || pin.validUntil < now)
            continue;
        anyValidNow = anyValidNow || pin.isValidAt(now);
        merged.append(pin);
    }

    const QUrl listedUrl(list.value(QStringLiteral("pins_url")).toString());
    if (!listedUrl.isEmpty() && isHttps(listedUrl))
        setPinsUrl(listedUrl.toString());

    // A list of pins that only count later would reject every connection now.
    if (!anyValidNow)
        return;
    m_pins = merged;
    // A kept-alive connection is not checked again: close them so that the next
    // request meets the new pins.
    m_access->clearConnectionCache();
    if (!m_pinsLoaded) {
        m_pinsLoaded = true;
        emit pinsLoadedChanged();
    }
    savePins();
    emit pinsUpdated(m_pins.size());
}

void NetworkManager::savePins() const
{
    const QString path = pinsFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QJsonArray pins;
    for (const CertificatePin &pin : m_pins) {
        if (pin.validUntil < now)
            continue;
        pins.append(
            QJsonObject { { QStringLiteral("fingerprint"), pin.fingerprint },
                          { QStringLiteral("valid_from"), pin.validFrom.toString(Qt::ISODate) },
                          { QStringLiteral("valid_until"), pin.validUntil.toString(Qt::ISODate) },
                          { QStringLiteral("backup"), pin.backup } });
    }
    const QJsonObject document { { QStringLiteral("pins"), pins },
                                 { QStringLiteral("pins_url"), m_pinsUrl },
                                 { QStringLiteral("updated"), now.toString(Qt::ISODate) } };
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QJsonDocument(document).toJson(QJsonDocument::Compact));
    file.commit();
}
