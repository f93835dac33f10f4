/*
 * Reads extra certificate authorities from a configured PEM file and merges them into the
 * process-wide default TLS configuration. With no file configured, nothing readable in it or
 * nothing new, the default stays untouched, so a repeated call with the same file changes nothing.
 */
#include "services/servicetls.h"

#include "platform/serviceconfig.h"

#include <QDebug>
#include <QSslCertificate>
#include <QSslConfiguration>

void installServiceCaCertificates()
{
    const QString file = ServiceConfig::caCertificatesFile();
    if (file.isEmpty())
        return;
    const QList<QSslCertificate> extra = QSslCertificate::fromPath(file, QSsl::Pem);
    if (extra.isEmpty()) {
        qWarning().noquote() << "No certificate could be read from" << file;
        return;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    QList<QSslCertificate> authorities = configuration.caCertificates();
    bool changed = false;
    for (const QSslCertificate &certificate : extra) {
        if (!authorities.contains(certificate)) {
            authorities.append(certificate);
            changed = true;
        }
    }
    if (!changed)
        return;
    configuration.setCaCertificates(authorities);
    // Configurations copied from the default before this point do not gain the new authorities.
    QSslConfiguration::setDefaultConfiguration(configuration);
}
