#include "shell/applicationshell.h"

#include "canvas/designwrites.h"
#include "mainwindow/mainframe.h"
#include "model/svgconfig.h"
#include "platform/singleinstanceguard.h"
#include "platform/userprompt.h"
#include "services/httpclient.h"
#include "services/svgapplication.h"
#include "services/trans.h"
#include "shell/qmlsecrets.h"
#include "shell/shellqml.h"
#include "shell/startuprules.h"

#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPushButton>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickView>
#include <QScreen>
#include <QTimer>

#include <utility>

namespace {

// The strip above the editor that holds the push buttons.
constexpr int kButtonStrip = 80;

// How long designs named on the command line wait for the editor's first
// paint at most (milliseconds).
constexpr int kLongestWaitForPaint = 2000;

} // namespace

ApplicationShell::ApplicationShell(StartupLayers layers, QObject *parent)
    : QObject(parent)
    , m_layers(std::move(layers))
{
}

ApplicationShell::~ApplicationShell()
{
    // Nothing is left on the screen while the program ends.
    if (m_container)
        m_container->hide();
    // The pages bind to the translator until the end: the view goes first.
    m_view.reset();
    m_trans.reset();
    m_mainWindow.reset();
    // The views handed their last autosaves (and saves still running) to
    // the writers as they went; with no window left to hold, the program
    // ends only once those files are whole, and before a next start may
    // read them.
    DesignWrites::waitForAll();
    // The next start may run from here on.
    m_guard.reset();
    m_tutorialButton.reset();
    m_designButton.reset();
    m_dataButton.reset();
    m_container.reset();
    m_secrets.reset();
}

bool ApplicationShell::retryUnreachableService()
{
    const QMessageBox::StandardButton answer = UserPrompt::current().question(
        tr("Warning"),
        tr("The online service cannot be reached. Check the network connection, then retry, "
           "or close the program."),
        QMessageBox::Retry | QMessageBox::Close, QMessageBox::Close);
    return answer == QMessageBox::Retry;
}

bool ApplicationShell::refuse(const QString &text)
{
    UserPrompt::current().warning(tr("Warning"), text);
    return false;
}

bool ApplicationShell::start(const QStringList &files)
{
    if (!StartupRules::systemSupported(QOperatingSystemVersion::current()))
        return refuse(tr("This program requires Windows 10 or greater."));

    QFont font;
    font.setPointSize(10);
    font.setFamily(StartupRules::applicationFontFamily(
        m_layers.installedFamilies ? m_layers.installedFamilies() : QFontDatabase().families()));
    QApplication::setFont(font);

    // Before the update check: a refused second start must not update anything.
    m_guard = std::make_unique<SingleInstanceGuard>(QStringLiteral("zorbix"),
                                                    m_layers.instanceLockPath);
    if (!m_guard->acquire())
        return refuse(tr("Application is running!"));

    // The element model converts point sizes with these factors.
    CSVGConfig::setUnitFactors(3.7795276641845703, 0.35269999504089355, 1.333039388414818,
                               0.7501653804762278);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        CSVGConfig::setInterfaceScale(
            CSVGConfig::interfaceScaleForDpi(screen->logicalDotsPerInch()));
    ShellQml::initResources();
    ShellQml::registerTypes();

    m_mainWindow = std::make_unique<CMainFrame>();
    // Without the service there is nothing to log in to: say so, and let the
    // operator try again once the network is back, or quit.
    while (!m_mainWindow->isInternetConnected()) {
        if (!retryUnreachableService()) {
            m_mainWindow.reset();
            return false;
        }
    }
    if (SVGApplication *app = SVGApplication::instance())
        app->checkForUpdate();

    buildView();
    placeEditor();
    m_container->show();
    qInfo("Main window shown (device pixel ratio %g)", m_container->devicePixelRatioF());
    // Read after the editor's first paint (reading a large design holds the
    // event loop for seconds); should no paint come, after a while anyway.
    m_waitingDesigns = files;
    if (!files.isEmpty())
        QTimer::singleShot(kLongestWaitForPaint, this, &ApplicationShell::openWaitingDesigns);
    return true;
}

void ApplicationShell::buildView()
{
    m_view = std::make_unique<QQuickView>();
    m_trans = std::make_unique<Trans>();
    const QString languages = m_layers.translationsFolder.isEmpty()
        ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"))
        : m_layers.translationsFolder;
    m_trans->attachToQml(m_view->rootContext(), languages);

    if (SVGApplication *app = SVGApplication::instance())
        app->fetchRemoteSettings();
    buildButtons();
    requestBranding();

    QQmlEngine *engine = m_view->engine();
    ShellQml::limitReplies(engine);
    connect(engine, &QQmlEngine::quit, qApp, &QCoreApplication::quit);

    // What the root page and the pages it makes read while they are built.
    QQmlContext *context = m_view->rootContext();
    m_secrets = std::make_unique<QmlSecrets>();
    context->setContextProperty(QStringLiteral("mw"), m_mainWindow.get());
    context->setContextProperty(QStringLiteral("view"), m_view.get());
    context->setContextProperty(QStringLiteral("$appVersion"),
                                QCoreApplication::applicationVersion());
    context->setContextProperty(QStringLiteral("secrets"), m_secrets.get());
    context->setContextProperty(QStringLiteral("appShell"), this);

    m_view->setResizeMode(QQuickView::SizeRootObjectToView);
    m_view->setSource(QUrl(QString::fromLatin1(ShellQml::RootPage)));

    m_container.reset(QWidget::createWindowContainer(m_view.get()));
    m_container->setWindowTitle(QCoreApplication::applicationName());
    m_container->resize(1350, 750);
    m_container->installEventFilter(this);

    // The root page asks the service first after 100 ms; these are set by then.
    const SVGApplication *app = SVGApplication::instance();
    context->setContextProperty(QStringLiteral("$usertype"), app ? app->userType() : 1);
    context->setContextProperty(QStringLiteral("$api"), app ? app->apiBaseUrl() : QString());
    context->setContextProperty(QStringLiteral("$admin_id"), app ? app->adminId() : 0);
    context->setContextProperty(QStringLiteral("$backPath"), QStringLiteral("qrc:/images/bg.jpg"));
}

void ApplicationShell::buildButtons()
{
    QFont font = QApplication::font();
    font.setWeight(75);
    font.setPixelSize(16);
    // The captions are the same in every language.
    const auto make = [&font](const char *caption, const QRect &geometry) {
        auto button = std::make_unique<QPushButton>(QString::fromLatin1(caption));
        button->setGeometry(geometry);
        button->setFont(font);
        return button;
    };
    m_dataButton = make("Data Center", QRect(10, 20, 120, 40));
    m_designButton = make("Design Center", QRect(135, 20, 120, 40));
    m_tutorialButton = make("Tutorial", QRect(260, 20, 140, 40));
}

void ApplicationShell::requestBranding()
{
    const SVGApplication *app = SVGApplication::instance();
    if (!app)
        return;
    QPointer<QPushButton> design = m_designButton.get();
    QPointer<QPushButton> tutorial = m_tutorialButton.get();
    HttpClient(app->apiBaseUrl() + QStringLiteral("common/getAdminParams"))
        .addParam(QStringLiteral("admin_id"), app->adminId())
        .onSuccess([design, tutorial](const QString &text) {
            const QString style = StartupRules::brandingStyleSheet(text.toUtf8());
            if (style.isEmpty())
                return;
            if (design)
                design->setStyleSheet(style);
            if (tutorial)
                tutorial->setStyleSheet(style);
        })
        // Only the colour of two buttons is lost; a service that cannot be
        // reached is reported once, by the pages, with a way to retry.
        .onFail([](const QString &error, int) {
            qWarning().noquote() << "Branding colours not loaded:" << error;
        })
        .post();
}

void ApplicationShell::fitEditor()
{
    m_mainWindow->setGeometry(0, kButtonStrip, m_container->width(),
                              qMax(0, m_container->height() - kButtonStrip));
}

void ApplicationShell::placeEditor()
{
    // The editor fills its window below the button strip and follows its size:
    // sized to the screen, it reached past a smaller window, and the right end
    // of its tool bars, their overflow buttons with it, could not be reached.
    m_mainWindow->setParent(m_container.get());
    fitEditor();
    m_mainWindow->show();
    m_mainWindow->installEventFilter(this);

    for (QPushButton *button : { m_dataButton.get(), m_designButton.get(), m_tutorialButton.get() })
        button->setParent(m_container.get());
    m_dataButton->hide();
    m_designButton->hide();
    // Nobody is logged in yet, so nobody has the right to the tutorials.
    m_tutorialButton->hide();
    QQmlContext *context = m_view->rootContext();
    context->setContextProperty(QStringLiteral("databtn"), m_dataButton.get());
    context->setContextProperty(QStringLiteral("databtn1"), m_designButton.get());

    connect(m_dataButton.get(), &QPushButton::clicked, m_view.get(), [this] { showDataCenter(); });
    connect(m_designButton.get(), &QPushButton::clicked, m_view.get(), [this] { showEditor(); });
    connect(
        m_tutorialButton.get(), &QPushButton::clicked, m_tutorialButton.get(),
        [this] { m_mainWindow->openVideo(); }, Qt::DirectConnection);
}

void ApplicationShell::showEditor()
{
    if (!m_view)
        return;
    m_view->hide();
    m_mainWindow->show();
    m_mainWindow->setProperty("is_shown", true);
    m_dataButton->show();
    m_designButton->show();
    m_tutorialButton->setVisible(
        StartupRules::tutorialVisible(CSVGConfig::userInfo(QStringLiteral("video_auth"))));
}

void ApplicationShell::showDataCenter()
{
    if (!m_view)
        return;
    m_view->show();
    m_dataButton->hide();
    m_designButton->hide();
    m_mainWindow->setProperty("is_shown", false);
}

bool ApplicationShell::close()
{
    return m_container && m_container->close();
}

bool ApplicationShell::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && m_container && m_mainWindow
        && watched == m_container.get() && m_mainWindow->parentWidget() == m_container.get())
        fitEditor();
    if (event->type() == QEvent::Paint && watched == m_mainWindow.get()
        && !m_waitingDesigns.isEmpty()) {
        // Queued: the paint reaches the screen first.
        QMetaObject::invokeMethod(this, &ApplicationShell::openWaitingDesigns,
                                  Qt::QueuedConnection);
    }
    if (event->type() != QEvent::Close || !m_container || !m_mainWindow)
        return QObject::eventFilter(watched, event);
    if (watched == m_container.get()) {
        // Closing the window closes the editor first, with its questions; a
        // "no" there keeps everything open.
        if (m_mainWindow->isVisible() && !m_mainWindow->close()) {
            event->ignore();
            return true;
        }
        // The album and other windows of the editor must not keep the process alive.
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    } else if (watched == m_mainWindow.get()) {
        // Quit in the editor: once it has agreed to close, the whole window goes.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_mainWindow && !m_mainWindow->isVisible() && m_container
                    && m_container->isVisible())
                    m_container->close();
            },
            Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

QStringList ApplicationShell::designFiles(const QStringList &arguments)
{
    QStringList files;
    for (int i = 1; i < arguments.size(); ++i) {
        if (!arguments.at(i).startsWith(QLatin1Char('-')))
            files.append(QFileInfo(arguments.at(i)).absoluteFilePath());
    }
    return files;
}

void ApplicationShell::openDesigns(const QStringList &files)
{
    for (const QString &file : files)
        m_mainWindow->openSvgFile(file);
}

void ApplicationShell::openWaitingDesigns()
{
    if (m_mainWindow)
        openDesigns(std::exchange(m_waitingDesigns, {}));
}
