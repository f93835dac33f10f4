#include "support/testcertificates.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QSslKey>

namespace ZorbixTest {

TestCertificates::TestCertificates()
    : m_dir(std::make_unique<QTemporaryDir>())
{
    QFile extensions(path("leaf.ext"));
    if (!extensions.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("cannot write %1").arg(extensions.fileName());
        return;
    }
    extensions.write("subjectAltName=IP:127.0.0.1,DNS:localhost,DNS:service.zorbix.test\n"
                     "basicConstraints=CA:FALSE\n"
                     "keyUsage=digitalSignature,keyEncipherment\n"
                     "extendedKeyUsage=serverAuth\n");
    extensions.close();

    const QStringList ecKey { QStringLiteral("-newkey"), QStringLiteral("ec"),
                              QStringLiteral("-pkeyopt"),
                              QStringLiteral("ec_paramgen_curve:prime256v1"),
                              QStringLiteral("-nodes") };
    const bool made
        = run(QStringList { QStringLiteral("req"), QStringLiteral("-x509") } + ecKey
              + QStringList {
                  QStringLiteral("-keyout"), path("ca.key"), QStringLiteral("-out"), path("ca.pem"),
                  QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                  QStringLiteral("/CN=Zorbix Test CA"), QStringLiteral("-addext"),
                  QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
                  QStringLiteral("keyUsage=critical,keyCertSign,cRLSign") });
    if (!made)
        return;
    int serial = 1;
    for (const char *name : { "leaf", "leaf2" }) {
        const QString stem = QString::fromLatin1(name);
        if (!run(QStringList { QStringLiteral("req") } + ecKey
                 + QStringList { QStringLiteral("-keyout"), path(name) + QStringLiteral(".key"),
                                 QStringLiteral("-out"), path(name) + QStringLiteral(".csr"),
                                 QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1") }))
            return;
        if (!run({ QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                   path(name) + QStringLiteral(".csr"), QStringLiteral("-CA"), path("ca.pem"),
                   QStringLiteral("-CAkey"), path("ca.key"), QStringLiteral("-set_serial"),
                   QString::number(serial++), QStringLiteral("-days"), QStringLiteral("2"),
                   QStringLiteral("-extfile"), path("leaf.ext"), QStringLiteral("-out"),
                   path(name) + QStringLiteral(".pem") }))
            return;
    }
}

TestCertificates::~TestCertificates() = default;

QString TestCertificates::path(const char *name) const
{
    return m_dir->filePath(QString::fromLatin1(name));
}

bool TestCertificates::run(const QStringList &arguments)
{
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"), arguments);
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit
        || openssl.exitCode() != 0) {
        m_error = QStringLiteral("openssl %1 failed: %2")
                      .arg(arguments.first(), QString::fromLocal8Bit(openssl.readAll()));
        return false;
    }
    return true;
}

QString TestCertificates::caFile() const
{
    return path("ca.pem");
}

QString TestCertificates::leafCertificateFile() const
{
    return path("leaf.pem");
}

QString TestCertificates::leafKeyFile() const
{
    return path("leaf.key");
}

QString TestCertificates::secondLeafCertificateFile() const
{
    return path("leaf2.pem");
}

QString TestCertificates::secondLeafKeyFile() const
{
    return path("leaf2.key");
}

static QSslCertificate firstIn(const QString &file)
{
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(file, QSsl::Pem);
    return certificates.isEmpty() ? QSslCertificate() : certificates.first();
}

QSslCertificate TestCertificates::ca() const
{
    return firstIn(caFile());
}

QSslCertificate TestCertificates::leaf() const
{
    return firstIn(leafCertificateFile());
}

QSslCertificate TestCertificates::secondLeaf() const
{
    return firstIn(secondLeafCertificateFile());
}

QString TestCertificates::pinOf(const QSslCertificate &certificate)
{
    return QStringLiteral("sha256/")
        + QString::fromLatin1(
               QCryptographicHash::hash(certificate.publicKey().toDer(), QCryptographicHash::Sha256)
                   .toHex());
}

} // namespace ZorbixTest
