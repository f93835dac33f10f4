#pragma once

#include <QSslCertificate>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace ZorbixTest {

// Throwaway TLS material made by the openssl command at test time, never
// committed: a CA, a leaf for 127.0.0.1, localhost and service.zorbix.test
// (a name only TestProxy knows) signed by it, and a
// second leaf of the same CA with another key (same trust, different pin).
// Keys are EC P-256 PEM files in a temporary folder removed with the object.
class TestCertificates
{
public:
    TestCertificates();
    ~TestCertificates();

    // False when openssl failed; errorString() says why.
    bool isValid() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }

    QString caFile() const;
    QString leafCertificateFile() const;
    QString leafKeyFile() const;
    QString secondLeafCertificateFile() const;
    QString secondLeafKeyFile() const;

    QSslCertificate ca() const;
    QSslCertificate leaf() const;
    QSslCertificate secondLeaf() const;

    // "sha256/" + SHA-256 of the certificate's public key DER (QSslKey::toDer).
    static QString pinOf(const QSslCertificate &certificate);

private:
    QString path(const char *name) const;
    bool run(const QStringList &arguments);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_error;
};

} // namespace ZorbixTest
