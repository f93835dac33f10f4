#include "support/standin.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QSettings>
#include <QSslConfiguration>
#include <QTimer>

namespace ZorbixTest {

namespace {

QString randomKey()
{
    static const char alphabet[]
        = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    QString key;
    for (int i = 0; i < 40; ++i)
        key.append(QLatin1Char(alphabet[QRandomGenerator::global()->bounded(64)]));
    return key;
}

} // namespace

StandIn::StandIn(const TestCertificates &certificates)
    : StandIn(certificates, Options())
{
}

StandIn::StandIn(const TestCertificates &certificates, const Options &options)
    : m_certificates(certificates)
    , m_options(options)
    , m_dir(std::make_unique<QTemporaryDir>())
    , m_accessKey(randomKey())
    , m_secretKey(randomKey())
    , m_signatureToken(randomKey().left(30))
{
}

StandIn::~StandIn()
{
    stop();
}

bool StandIn::start()
{
    if (!m_certificates.isValid()) {
        m_error = m_certificates.errorString();
        return false;
    }
    const bool second = m_options.leaf == Leaf::Second;
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    const QStringList arguments = QStringList {
        QStringLiteral("--cert"),
        second ? m_certificates.secondLeafCertificateFile() : m_certificates.leafCertificateFile(),
        QStringLiteral("--key"),
        second ? m_certificates.secondLeafKeyFile() : m_certificates.leafKeyFile(),
        QStringLiteral("--upload-access-key"),
        m_accessKey,
        QStringLiteral("--upload-secret-key"),
        m_secretKey,
        QStringLiteral("--upload-bucket"),
        uploadBucket(),
        QStringLiteral("--signature-token"),
        m_signatureToken,
        QStringLiteral("--test-controls")
    } + m_options.arguments;
    m_process.start(QStringLiteral(ZORBIX_STANDIN_PATH), arguments);
    // Deadlines for a loaded machine: the stand-in draws its fixture pictures first.
    if (!m_process.waitForStarted(60000)) {
        m_error = m_process.errorString();
        return false;
    }
    QByteArray output;
    const QDeadlineTimer deadline(60000);
    while (!output.contains('\n') && !deadline.hasExpired()
           && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        output += m_process.readAllStandardOutput();
    }
    const QList<QByteArray> words = output.trimmed().split(' ');
    if (words.size() != 2 || words.first() != "PORT" || words.last().toUInt() == 0) {
        m_error = QStringLiteral("the stand-in did not start: %1 %2")
                      .arg(QString::fromLocal8Bit(output),
                           QString::fromLocal8Bit(m_process.readAllStandardError()));
        stop();
        return false;
    }
    m_port = quint16(words.last().toUInt());
    writeServiceConfig();
    if (m_options.becomeServiceConfig)
        qputenv("ZORBIX_SERVICE_CONFIG", QFile::encodeName(serviceConfigFile()));

    m_control = std::make_unique<QNetworkAccessManager>();
    return true;
}

void StandIn::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    m_control.reset();
}

QString StandIn::origin() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(m_port);
}

QString StandIn::apiBase() const
{
    return origin() + QStringLiteral("/api/");
}

QString StandIn::serviceConfigFile() const
{
    return m_dir->filePath(QStringLiteral("services.ini"));
}

void StandIn::writeServiceConfig(const QVariantMap &extra)
{
    QFile::remove(serviceConfigFile());
    QSettings ini(serviceConfigFile(), QSettings::IniFormat);
    ini.setValue(QStringLiteral("ApiBase"), apiBase());
    ini.setValue(QStringLiteral("ApiBaseRegional"), origin() + QStringLiteral("/regional/api/"));
    ini.setValue(QStringLiteral("PinnedKeys"), TestCertificates::pinOf(m_certificates.leaf()));
    ini.setValue(QStringLiteral("CaCertificates"), m_certificates.caFile());
    ini.setValue(QStringLiteral("StorageAccessKey"), m_accessKey);
    ini.setValue(QStringLiteral("StorageSecretKey"), m_secretKey);
    ini.setValue(QStringLiteral("FormUploadUrl"), url(QStringLiteral("/upload/form")));
    ini.setValue(QStringLiteral("DesignBucket"), uploadBucket());
    ini.setValue(QStringLiteral("SignatureToken"), m_signatureToken);
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        ini.setValue(it.key(), it.value());
    ini.sync();
}

QJsonObject StandIn::call(const QByteArray &method, const QString &path, const QJsonObject &body)
{
    if (!m_control)
        return QJsonObject();
    QNetworkRequest request(QUrl(url(path)));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates({ m_certificates.ca() });
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(tls);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply *reply = method == "GET"
        ? m_control->get(request)
        : m_control->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    return answer;
}

bool StandIn::setFault(const QString &path, const QString &mode, int ms, const QJsonObject &body,
                       int times)
{
    return call("POST", QStringLiteral("/_standin/fault"),
                { { QStringLiteral("path"), path },
                  { QStringLiteral("mode"), mode },
                  { QStringLiteral("ms"), ms },
                  { QStringLiteral("body"), body },
                  { QStringLiteral("times"), times } })
        .value(QStringLiteral("ok"))
        .toBool();
}

bool StandIn::resetFaults()
{
    return call("POST", QStringLiteral("/_standin/fault"),
                { { QStringLiteral("mode"), QStringLiteral("reset") } })
        .value(QStringLiteral("ok"))
        .toBool();
}

QJsonArray StandIn::requestLog()
{
    return call("GET", QStringLiteral("/_standin/log"), QJsonObject())
        .value(QStringLiteral("requests"))
        .toArray();
}

void StandIn::clearRequestLog()
{
    call("POST", QStringLiteral("/_standin/log/clear"), QJsonObject());
}

QString StandIn::login(const QString &account, const QString &password)
{
    const QJsonObject reply = call("POST", QStringLiteral("/api/user/loginNewNNNN"),
                                   { { QStringLiteral("account"), account },
                                     { QStringLiteral("password"), password },
                                     { QStringLiteral("admin_id"), 260 },
                                     { QStringLiteral("version"), QStringLiteral("6.7.1") },
                                     { QStringLiteral("lang"), QStringLiteral("en") } });
    return reply.value(QStringLiteral("data"))
        .toObject()
        .value(QStringLiteral("userinfo"))
        .toObject()
        .value(QStringLiteral("token"))
        .toString();
}

} // namespace ZorbixTest
