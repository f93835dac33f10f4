#pragma once

#include <QDateTime>
#include <QString>

// One pinned public-key hash and the window in which it counts (both ends
// included). "backup" is kept and saved but never consulted.
struct CertificatePin
{
    QString fingerprint; // 64 hex digits, possibly after "sha256/"
    QDateTime validFrom;
    QDateTime validUntil;
    bool backup = false;

    bool isValidAt(const QDateTime &when) const { return validFrom <= when && when <= validUntil; }
};
