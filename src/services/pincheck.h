#pragma once

#include "services/certificatepin.h"

#include <QList>
#include <QString>

class QNetworkReply;
class QSslCertificate;

// The check that a server presents the service's own key, for requests made
// outside a NetworkManager that carry the login token.
namespace PinCheck {

// SHA-256 of the certificate's SubjectPublicKeyInfo DER, 64 lower-case hex digits.
QString publicKeyHash(const QSslCertificate &certificate);
// True when a pin valid now matches the certificate's key ("sha256/" prefix
// and letter case ignored).
bool matches(const QList<CertificatePin> &pins, const QSslCertificate &certificate);
// The pins of the service configuration, counting from a year before now for ten years.
QList<CertificatePin> builtInPins();
// The pins in force: those of the application's shared client, else the built-in ones.
QList<CertificatePin> pinsInForce();

// Aborts reply unless its server presents a key matching pins: checked when
// the TLS handshake completes, before anything is sent, and again when the
// reply finishes. Connect it before the event loop runs again.
void guard(QNetworkReply *reply, const QList<CertificatePin> &pins);
// True when guard() refused the reply's server.
bool rejected(const QNetworkReply *reply);
// The reply's error text; for a refused server, a text that names it.
QString errorText(const QNetworkReply *reply);

} // namespace PinCheck
