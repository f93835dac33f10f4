#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class CMainFrame;
class QmlSecrets;
class QPushButton;
class QQuickView;
class QWidget;
class SingleInstanceGuard;
class Trans;

// What start-up takes from outside that tests replace. Messages go through
// UserPrompt::current() and the network check through ConnectivityProbe::current().
struct StartupLayers
{
    // The installed font families; the font database's list when not set.
    std::function<QStringList()> installedFamilies;
    // Lock file of the single-instance guard; the runtime folder's when empty.
    QString instanceLockPath;
    // The folder of the language files; "translations" beside the program when empty.
    QString translationsFolder = QString();
    // The blocking calls of start-up (update check, server settings). Tests
    // without a service turn them off.
    bool contactService = true;
};

// The one top-level window and what lives in it: the QML shell over the
// editor's main window, the three push buttons, and the single-instance lock.
// Needs the application object (svgApp).
class ApplicationShell : public QObject
{
    Q_OBJECT

public:
    explicit ApplicationShell(StartupLayers layers, QObject *parent = nullptr);
    // Tears down in a fixed order: the QML view, the page translator, the main
    // window, then the single-instance lock; the container goes last.
    ~ApplicationShell() override;

    // Builds everything and shows the window; the designs named in files
    // open once the editor has been drawn on the screen, so that the window
    // never stands empty while a large design is read. False when the start
    // is refused (unsupported system, another instance running) or the
    // operator closes it because the service cannot be reached; the user has
    // been told why.
    bool start(const QStringList &files = QStringList());

    // Uncovers the editor: hides the QML view, shows the main window and the
    // Data Center and Design Center buttons, and Tutorial exactly when the
    // account's "video_auth" is non-zero. Every road to the editor comes here.
    Q_INVOKABLE void showEditor();
    // Brings the QML shell back over the editor and hides the two buttons.
    Q_INVOKABLE void showDataCenter();
    // Tells the operator that the online service cannot be reached and asks
    // whether to retry; false means they chose to close the program.
    Q_INVOKABLE bool retryUnreachableService();
    // Closes the window as the user would: the main window's questions first;
    // true when it closed.
    bool close();

    CMainFrame *mainWindow() const { return m_mainWindow.get(); }
    QQuickView *view() const { return m_view.get(); }
    QWidget *container() const { return m_container.get(); }
    QPushButton *dataCenterButton() const { return m_dataButton.get(); }
    QPushButton *designCenterButton() const { return m_designButton.get(); }
    QPushButton *tutorialButton() const { return m_tutorialButton.get(); }

    // Designs given on the command line: the arguments after the program's name,
    // as absolute paths.
    static QStringList designFiles(const QStringList &arguments);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool refuse(const QString &text);
    void buildView();
    void buildButtons();
    void requestBranding();
    void placeEditor();
    // The editor as large as its window below the button strip.
    void fitEditor();
    void openDesigns(const QStringList &files);
    // Opens the designs waiting for the editor's first paint; nothing when
    // they were opened already.
    void openWaitingDesigns();

    StartupLayers m_layers;
    std::unique_ptr<SingleInstanceGuard> m_guard;
    std::unique_ptr<CMainFrame> m_mainWindow;
    std::unique_ptr<QmlSecrets> m_secrets;
    // The container wraps the view (and would delete it); the destructor
    // deletes the view first, the container never before the main window.
    std::unique_ptr<QWidget> m_container;
    std::unique_ptr<QQuickView> m_view;
    std::unique_ptr<Trans> m_trans;
    std::unique_ptr<QPushButton> m_dataButton;
    std::unique_ptr<QPushButton> m_designButton;
    std::unique_ptr<QPushButton> m_tutorialButton;
    QStringList m_waitingDesigns;
};
