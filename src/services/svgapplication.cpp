/*
 * Sets up the process-wide state of the program and then gives shared access to its language,
 * network manager and login token. A language change runs from setLanguage() through
 * installTranslators() to the languageChanged signal. The settings and update requests go through
 * the shared manager and end quietly when it is gone or the answer is of no use.
 */
#include "services/svgapplication.h"

#include "model/svgconfig.h"
#include "platform/screenfit.h"
#include "platform/secretstore.h"
#include "platform/serviceconfig.h"
#include "services/inputshield.h"
#include "services/logmessage.h"
#include "services/networkmanager.h"
#include "services/pastebuffer.h"
#include "services/serviceendpoints.h"

#include <QDebug>
#include <QDir>
#include <QIcon>
#include <QJsonObject>
#include <QLocale>
#include <QSettings>
#include <QTranslator>

namespace {

// A reply is usable when it is not empty, carries no transport error and does
// not report a failure.
bool isUsable(const QJsonObject &reply)
{
    if (reply.isEmpty() || reply.contains(QStringLiteral("error")))
        return false;
    const QJsonValue code = reply.value(QStringLiteral("code"));
    // A reply without a code is accepted; one with a code needs the number 1. A code sent as the
    // text "1" is refused, since toInt() gives 0 for a string.
    return code.isUndefined() || code.toInt() == 1;
}

} // namespace

SVGApplication::SVGApplication(int &argc, char **argv)
    : QApplication(argc, argv)
    , m_copyBuffer(std::make_unique<CPasteBuffer>())
{
    setWindowIcon(QIcon(QStringLiteral(":/images/ZXCut.ico")));
    qInstallMessageHandler(logMessage);
    setApplicationName(QStringLiteral("ZORBIX"));
    setOrganizationName(QStringLiteral("ZORBIX"));
    setApplicationVersion(QStringLiteral("6.7.1"));
    // The names fix where the log folder is; a fresh profile does not have it yet.
    QDir().mkpath(logFolder());
    // Has to come before setLanguage() below, which reads "lang" through a default-constructed
    // QSettings: the format is taken at construction.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    m_network = new NetworkManager(this);
    setLanguage(QString());
    installEventFilter(new ScreenFit(this));
}

SVGApplication::~SVGApplication()
{
    m_copyBuffer.reset();
    m_appTranslator.reset();
    m_qtTranslator.reset();
}

SVGApplication *SVGApplication::instance()
{
    return qobject_cast<SVGApplication *>(QCoreApplication::instance());
}

bool SVGApplication::notify(QObject *receiver, QEvent *event)
{
    // A blocking call started from here knows that input started it.
    const InputShield::Delivery delivery(receiver, event);
    // Qt does not support exceptions passing through its event loop, so they have to be caught
    // before control returns to it.
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        qWarning("An event handler threw; the event was dropped");
        return false;
    }
}

void SVGApplication::setLanguage(const QString &code)
{
    QString text = code;
    if (text.isEmpty())
        text = QSettings().value(QStringLiteral("lang"), QLocale::system().name()).toString();
    QLocale locale(text);
    // Numbers are written and read without group separators: in an English locale 1234.5 is not
    // shown as 1,234.5, and the text 1,234 is not accepted as a number.
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator
                            | QLocale::RejectGroupSeparator);
    QLocale::setDefault(locale);
    installTranslators(text);
    // Emitted last, so that slots which fetch their texts again find the new locale and
    // translators in place.
    emit languageChanged();
}

void SVGApplication::installTranslators(const QString &code)
{
    QString lang = code;
    // Both spellings become "zh_CN" and then "zh_cn" below, so the files looked for are "qt_zh_cn"
    // and "zh_cn".
    if (lang == QLatin1String("Chinese") || lang == QLatin1String("zh-cn"))
        lang = QStringLiteral("zh_CN");
    if (lang.isEmpty())
        lang = QLocale::system().name();
    // File systems here are case-sensitive: the files are named in lower case.
    m_language = lang.toLower();
    const QString folder = translationsFolder();

    // The old translators are taken out before the new files are tried, so a language without
    // files shows the source texts, not those of the previous language.
    if (m_qtTranslator)
        removeTranslator(m_qtTranslator.get());
    if (m_appTranslator)
        removeTranslator(m_appTranslator.get());

    m_qtTranslator = std::make_unique<QTranslator>();
    // A translator that fails to load is dropped, so a non-null pointer means an installed one;
    // the removal above relies on this.
    if (m_qtTranslator->load(QStringLiteral("qt_") + m_language, folder))
        installTranslator(m_qtTranslator.get());
    else
        m_qtTranslator.reset();

    // Installed after Qt's own: Qt searches the latest translator first, so the program's texts
    // win where both have one.
    m_appTranslator = std::make_unique<QTranslator>();
    if (m_appTranslator->load(m_language, folder)) {
        installTranslator(m_appTranslator.get());
    } else {
        m_appTranslator.reset();
        if (!code.isEmpty())
            qDebug() << "Cannot load translator for" << code;
    }
}

QString SVGApplication::translationsFolder()
{
    const QDir program(applicationDirPath());
    const QString sub = program.filePath(QStringLiteral("translations"));
    return QFileInfo(sub).isDir() ? sub : program.path();
}

int SVGApplication::adminId() const
{
    return ServiceEndpoints::AdminId;
}

QString SVGApplication::apiBaseUrl() const
{
    return regionalAdminIds().contains(adminId()) ? ServiceConfig::apiBaseRegional()
                                                  : ServiceConfig::apiBase();
}

QString SVGApplication::cmsArticleListUrl() const
{
    // For example, "x/api/" loses its last four characters and gives "x/addons/cms/api/arclist",
    // while "x/myapi/" stays whole and gives "x/myapi/addons/cms/api/arclist".
    QString base = apiBaseUrl();
    if (base.isEmpty())
        return QString();
    // Only the final path segment: a host or folder whose name ends in "api" stays whole.
    if (base.endsWith(QLatin1String("/api/")))
        base.chop(4);
    else if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + QLatin1String(ServiceEndpoints::ArticleList);
}

void SVGApplication::saveToken(const QString &token)
{
    SecretStore &store = SecretStore::current();
    if (token.isEmpty())
        store.remove(SecretStore::tokenKey());
    else
        store.setValue(SecretStore::tokenKey(), token);
    // A token an older build left in the settings file goes.
    QSettings settings;
    // Runs when a token is removed as well as when one is saved, so no copy in the settings
    // outlives a logout.
    if (settings.contains(SecretStore::tokenKey()))
        settings.remove(SecretStore::tokenKey());
}

QString SVGApplication::savedToken() const
{
    return SecretStore::current().value(SecretStore::tokenKey());
}

void SVGApplication::fetchRemoteSettings()
{
    if (!m_network)
        return;
    const QJsonObject reply
        = m_network->syncPost(apiBaseUrl() + QLatin1String(ServiceEndpoints::SettingConfig),
                              QJsonObject { { QStringLiteral("id"), adminId() } });
    // An unusable reply leaves the server settings as they were.
    if (isUsable(reply))
        CSVGConfig::setServerSettings(reply);
}

void SVGApplication::checkForUpdate()
{
    if (!m_network)
        return;
    const QJsonObject reply
        = m_network->syncPost(apiBaseUrl() + QLatin1String(ServiceEndpoints::CheckUpdate),
                              QJsonObject { { QStringLiteral("_id"), adminId() },
                                            { QStringLiteral("_version"), applicationVersion() } });
    // Stricter than isUsable(): a missing code reads as 0 and ends the check.
    if (reply.isEmpty() || reply.contains(QStringLiteral("error"))
        || reply.value(QStringLiteral("code")).toInt() != 1)
        return;
    const QString url = reply.value(QStringLiteral("url")).toString();
    if (url.isEmpty())
        return;
    // No self-update: a downloaded program is never run; the system's packages update us.
    QString version = reply.value(QStringLiteral("version")).toString();
    // The version may stand at the top level or inside "data". Where "data" is missing or no
    // object, the lookup yields an empty text and the log says that no version was given.
    if (version.isEmpty())
        version = reply.value(QStringLiteral("data"))
                      .toObject()
                      .value(QStringLiteral("version"))
                      .toString();
    qInfo().noquote() << "A newer version is on offer:"
                      << (version.isEmpty() ? QStringLiteral("(version not given)") : version)
                      << "at" << url << "- update through the system's packages";
}

void SVGApplication::resetNetworkManager()
{
    // Deletion waits for the event loop, so a call still running inside the old manager can return
    // first. Pointers taken earlier from networkManager() must not be kept past this, while
    // m_network refers to the new manager at once.
    if (m_network)
        m_network->deleteLater();
    m_network = new NetworkManager(this);
}
