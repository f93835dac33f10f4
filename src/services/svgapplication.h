#pragma once

#include "services/networkmanager.h"

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class CPasteBuffer;
class QTranslator;

// The application object, reached everywhere through svgApp: the current
// language and its translators, the main window, the shared NetworkManager, the
// update check, the server-held settings, the API addresses and the login token.
class SVGApplication : public QApplication
{
    Q_OBJECT

public:
    // Icon, log handler, names and version, INI settings, the shared network
    // manager, then the language from the setting "lang" or the system locale.
    // The update check is left to start-up (after the single-instance check).
    SVGApplication(int &argc, char **argv);
    ~SVGApplication() override;

    // The application object; null before it exists or when it is another class.
    static SVGApplication *instance();

    // Passes every event on unchanged, marking the delivery of input for
    // InputShield; an exception a handler lets escape ends the dispatch of
    // that event only.
    bool notify(QObject *receiver, QEvent *event) override;

    // The current language code in lower case ("zh_cn", "en", ...).
    QString language() const { return m_language; }
    // Switches the language; an empty code takes the setting "lang", else the
    // system locale. Does not write "lang". Emits languageChanged().
    void setLanguage(const QString &code);
    // Normalises code, stores it as the language and loads "qt_<code>" and
    // "<code>" (.qm) from translationsFolder().
    void installTranslators(const QString &code);
    // "translations" beside the program, or the program's folder when it is missing.
    static QString translationsFolder();

    int adminId() const;
    int userType() const { return 1; }
    static QList<int> regionalAdminIds() { return { 224 }; }

    // Base address of the service API, ending in "/api/"; empty when none is configured.
    QString apiBaseUrl() const;
    // The tutorial article list: the API base without its final "api/" segment,
    // followed by "addons/cms/api/arclist".
    QString cmsArticleListUrl() const;

    // The login token lives in the secret store, never in the settings file.
    // An empty token removes it.
    void saveToken(const QString &token);
    QString savedToken() const;

    // Replaces the server layer of the settings store with a usable reply.
    void fetchRemoteSettings();
    // Asks whether a newer version exists. Updates come with the system's
    // packages here, so an offer is only logged; nothing is started.
    void checkForUpdate();

    NetworkManager *networkManager() const { return m_network; }
    // Builds a new shared network manager from the service configuration as it is
    // now (tests start their local service after the application object exists).
    void resetNetworkManager();

    // The main window registers itself here; parent of the request builder's error box.
    QWidget *mainWindow() const { return m_mainWindow; }
    void setMainWindow(QWidget *window) { m_mainWindow = window; }

    // The copy buffer shared by every document tab.
    CPasteBuffer &copyBuffer() { return *m_copyBuffer; }

signals:
    void languageChanged();

private:
    QString m_language;
    QPointer<QWidget> m_mainWindow;
    std::unique_ptr<QTranslator> m_qtTranslator;
    std::unique_ptr<QTranslator> m_appTranslator;
    QPointer<NetworkManager> m_network;
    std::unique_ptr<CPasteBuffer> m_copyBuffer;
};

#define svgApp (SVGApplication::instance())
