/*
 * Compares the public key of a server's certificate with a list of pinned SHA-256 hashes and
 * aborts replies whose server does not match. guard() hooks two signals of a reply, and both
 * handlers record a refusal as a dynamic property on the reply itself, which rejected() and
 * errorText() read later. The list is copied into the handlers, so a reply is checked against the
 * pins given when guard() was called.
 */
#include "services/pincheck.h"

#include "platform/serviceconfig.h"
#include "services/networkmanager.h"
#include "services/svgapplication.h"

#include <QCryptographicHash>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>

namespace {

const char kRejectedProperty[] = "zorbixPinRejected";

bool peerMatches(const QNetworkReply *reply, const QList<CertificatePin> &pins)
{
    const QList<QSslCertificate> chain = reply->sslConfiguration().peerCertificateChain();
    // Only the first certificate of the chain, the server's own, is compared, so a pin for an
    // issuing authority's key would not match. An empty chain, as over plain HTTP, counts as a
    // mismatch.
    return !chain.isEmpty() && PinCheck::matches(pins, chain.first());
}

void reject(QNetworkReply *reply)
{
    if (reply->property(kRejectedProperty).toBool())
        return;
    // Marked before abort(), which emits finished(): a slot run by that signal may already ask
    // rejected().
    reply->setProperty(kRejectedProperty, true);
    reply->abort();
}

} // namespace

namespace PinCheck {

QString publicKeyHash(const QSslCertificate &certificate)
{
    // QSslKey::toDer of a public key is its SubjectPublicKeyInfo.
    const QByteArray der = certificate.publicKey().toDer();
    return QString::fromLatin1(QCryptographicHash::hash(der, QCryptographicHash::Sha256).toHex());
}

bool matches(const QList<CertificatePin> &pins, const QSslCertificate &certificate)
{
    const QString hash = publicKeyHash(certificate);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString prefix = QStringLiteral("sha256/");
    for (const CertificatePin &pin : pins) {
        // An empty list, or one without a pin valid now, matches nothing, so guard() then refuses
        // the server.
        if (!pin.isValidAt(now))
            continue;
        QString fingerprint = pin.fingerprint;
        if (fingerprint.startsWith(prefix))
            fingerprint.remove(0, prefix.size());
        if (fingerprint.compare(hash, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QList<CertificatePin> builtInPins()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QStringList keys = ServiceConfig::pinnedKeys();
    QList<CertificatePin> pins;
    for (int i = 0; i < keys.size(); ++i)
        pins.append(CertificatePin { keys.at(i), now.addYears(-1), now.addYears(10), i > 0 });
    return pins;
}

QList<CertificatePin> pinsInForce()
{
    if (const SVGApplication *app = SVGApplication::instance()) {
        if (const NetworkManager *network = app->networkManager())
            return network->pins();
    }
    return builtInPins();
}

void guard(QNetworkReply *reply, const QList<CertificatePin> &pins)
{
    // The handshake signal comes before the request is written, so a refused
    // server never sees the request.
    QObject::connect(reply, &QNetworkReply::encrypted, reply, [reply, pins] {
        if (!peerMatches(reply, pins))
            reject(reply);
    });
    // A reply that never reported a handshake (or not over TLS) must not count either.
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, pins] {
        // A failed reply keeps its own error. Here error() stays NoError after the mark, so
        // callers must ask rejected() too.
        if (reply->error() == QNetworkReply::NoError && !peerMatches(reply, pins))
            reply->setProperty(kRejectedProperty, true);
    });
}

bool rejected(const QNetworkReply *reply)
{
    return reply && reply->property(kRejectedProperty).toBool();
}

QString errorText(const QNetworkReply *reply)
{
    if (rejected(reply))
        return QCoreApplication::translate("PinCheck", "SSL Pinning rejected: %1")
            .arg(reply->url().host());
    return reply ? reply->errorString() : QString();
}

} // namespace PinCheck
