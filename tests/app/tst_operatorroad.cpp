// The operator's road through the real program binary under Xvfb: sign in,
// open designs, draw and edit, nest, save and reopen, cut to a pty standing
// for the cutter, quit; then a killed run and the recovery it offers. The
// program is driven only through its windows, by the widget driver plugin
// (driver/uidriverplugin.cpp) it loads as a Qt generic plugin. Each step is
// its own test function, so a missing piece fails where it is missing.
//
// Every step waits for the state it needs (a picker's entries, a button, a
// page, the delivery of its own input), never for a time: a loaded machine
// makes the program slow, not different. Deadlines only end waits that will
// not come true.
#include "document/svgdocument.h"
#include "editing/svgwriter.h"
#include "model/svgconfig.h"
#include "output/extloadfile.h"
#include "output/hpgldesign.h"
#include "output/hpgloutput.h"
#include "output/plotdialects.h"
#include "support/ptypair.h"
#include "support/sheetphoto.h"
#include "support/standin.h"
#include "support/testcertificates.h"
#include "support/testenvironment.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <algorithm>
#include <climits>
#include <csignal>
#include <exception>
#include <memory>

namespace {

using ZorbixTest::StandIn;

// How long a step waits for a state before it fails.
constexpr int kDeadline = 120000;

// The test's end of the driver's socket: one JSON command per line, one reply each.
class Driver
{
public:
    explicit Driver(QLocalSocket *socket)
        : m_socket(socket)
    {
    }

    QJsonObject call(QJsonObject command)
    {
        command.insert("id", ++m_id);
        m_socket->write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
        m_socket->flush();
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < kDeadline && m_socket->state() == QLocalSocket::ConnectedState) {
            while (m_socket->canReadLine()) {
                const QJsonObject reply = QJsonDocument::fromJson(m_socket->readLine()).object();
                if (reply.value("id").toInt() == m_id)
                    return reply;
            }
            m_socket->waitForReadyRead(100);
        }
        return { { "ok", false }, { "error", "the program did not answer" } };
    }

    QJsonObject call(const char *cmd, QJsonObject args = {})
    {
        args.insert("cmd", QString::fromLatin1(cmd));
        return call(args);
    }

private:
    QLocalSocket *m_socket;
    int m_id = 0;
};

// A driver command that must succeed; its refusal says why the step failed.
// The command is sent once: the reply is kept before it is looked at.
#define REQUIRE_OK(command)                                                                        \
    do {                                                                                           \
        const QJsonObject reply_ = (command);                                                      \
        QVERIFY2(reply_.value("ok").toBool(), qPrintable(reply_.value("error").toString()));       \
    } while (false)

// The shapes of a saved design, as (element name, bounding attributes) text:
// enough to see that the same pieces with the same geometry came back.
QStringList shapesOfSvg(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return { QStringLiteral("<unreadable>") };
    const QStringList names { "path", "rect", "circle", "ellipse", "line", "polyline", "polygon" };
    QStringList shapes;
    QXmlStreamReader xml(&file);
    while (xml.readNextStartElement() || !xml.atEnd()) {
        if (!xml.isStartElement() || !names.contains(xml.name().toString())) {
            xml.readNext();
            continue;
        }
        const QXmlStreamAttributes a = xml.attributes();
        QString shape = xml.name().toString();
        for (const char *key : { "d", "x", "y", "width", "height", "points", "transform" })
            shape += ' ' + a.value(QLatin1String(key)).toString();
        shapes << shape;
        xml.readNext();
    }
    shapes.sort();
    return shapes;
}

// The sizes of the rectangles of a saved design, in its units.
QList<QSizeF> rectanglesOfSvg(const QString &path)
{
    QFile file(path);
    QList<QSizeF> sizes;
    if (!file.open(QIODevice::ReadOnly))
        return sizes;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("rect"))
            sizes << QSizeF(xml.attributes().value(QLatin1String("width")).toDouble(),
                            xml.attributes().value(QLatin1String("height")).toDouble());
    }
    return sizes;
}

const char kSquareSvg[]
    = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300mm\" height=\"200mm\" "
      "viewBox=\"0 0 300 200\"><path d=\"M 20 20 L 80 20 L 80 80 L 20 80 Z\"/></svg>\n";

// The serial cutter model of the stand-in's list that the test's pty stands for.
QJsonObject plainSerialModel()
{
    QFile file(QStringLiteral(ZORBIX_STANDIN_DEVICES));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QJsonValue &value : QJsonDocument::fromJson(file.readAll()).array())
        if (value.toObject().value("name").toString() == QLatin1String("Plain Serial 630"))
            return value.toObject();
    return {};
}

} // namespace

class tst_OperatorRoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void startsAndShowsItsWindow();
    void signIn();
    void openTemplateFromService();
    void openLocalSvg();
    void drawRectangleAndPenPath();
    void offsetOnePiece();
    void mergeTwoPieces();
    void undoAndRedo();
    void nestWithLocalPlacement();
    void saveAndReopen();
    void cutToThePty();
    void tracePictureThroughTheImageService();
    void quit();
    void killedRunOffersRecovery();

private:
    bool startProgram();
    void stopProgram();
    // Waits until check holds; the driver is polled meanwhile.
    bool waitFor(const std::function<bool()> &check, int timeoutMs = kDeadline);
    // Waits until the input a driver command deferred has all been delivered;
    // false for a failed command.
    bool delivered(const QJsonObject &reply);
    // A picker of the template page: the first one offering "Select option...",
    // its level, whether its list is open and how many entries it has.
    struct Picker
    {
        int level = 0;
        bool open = false;
        int entries = 0;
    };
    Picker nextPicker();
    // The shapes of the current design as the program's autosave last wrote
    // it: the settings ask for a write every second while it is modified.
    // Each design's autosave file is named after it.
    QString latestAutosave() const;
    QStringList savedShapes() const { return shapesOfSvg(latestAutosave()); }
    int pieces() const { return latestAutosave().isEmpty() ? -1 : savedShapes().size(); }
    QString modalClass();
    // The selection's width as the "Length:" field shows it, without the unit.
    QString selectionLength();
    // The same as a number; -1 without one.
    double selectionWidth();
    // The canvas pixel of a design point (millimetres), from the view's
    // scene mapping as it stands.
    QJsonArray px(double x, double y);
    void requireProgram();
    // Closes with Esc what dialogs an earlier, failed step left open.
    void closeLeftDialogs();
    // Signs in with the stand-in's account on the shell's page.
    // waitForPages: until the operator's pages show (else only until sent).
    void signInOnPage(bool waitForPages = true);
    QString out(const QString &name) const { return m_output.filePath(name); }
    // The design file the service received with the last cloud save.
    QByteArray uploadedDesign();
    QByteArray expectedJob(const QString &savedFile, QJsonObject record);

    std::unique_ptr<ZorbixTest::TestCertificates> m_certificates;
    std::unique_ptr<StandIn> m_service;
    // The local image service, started as scripts/with-service.sh starts it.
    QProcess m_imageService;
    ZorbixTest::SocatPtyPair m_pty;
    ZorbixTest::PtyFarEnd m_cutter;
    QLocalServer m_server;
    QLocalSocket *m_socket = nullptr;
    std::unique_ptr<Driver> m_driver;
    QProcess m_program;
    qint64 m_pid = 0;
    QDir m_output;
    QTemporaryDir m_work;
    QString m_savedFile;
    bool m_designOpen = false;
    QString m_design = QStringLiteral("square"); // the design being edited
    QStringList m_merged;
    bool m_signedIn = false;
};

void tst_OperatorRoad::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty())
        QSKIP("xvfb-run is not installed (scripts/deps.sh installs it)");
    // Screenshots stay beside the test binary for a person to look at.
    m_output = QDir(QCoreApplication::applicationDirPath());
    QVERIFY(m_output.mkpath(QStringLiteral("operatorroad-output")));
    QVERIFY(m_output.cd(QStringLiteral("operatorroad-output")));

    m_certificates = std::make_unique<ZorbixTest::TestCertificates>();
    QVERIFY2(m_certificates->isValid(), qPrintable(m_certificates->errorString()));
    m_service = std::make_unique<StandIn>(*m_certificates);
    QVERIFY2(m_service->start(), qPrintable(m_service->errorString()));
    // It checks login tokens with the service and names itself in the
    // program's service configuration, as on a first run.
    m_imageService.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_imageService.start(QStringLiteral(ZORBIX_IMAGE_STANDIN_PATH),
                         { QStringLiteral("--service-config"), m_service->serviceConfigFile() });
    QVERIFY(m_imageService.waitForStarted(kDeadline));
    QVERIFY2(m_imageService.waitForReadyRead(kDeadline), "the image service did not start");
    QVERIFY(m_pty.start());
    QVERIFY(m_cutter.open(m_pty.endB()));
    QVERIFY(m_work.isValid());
    QSettings().setValue(QStringLiteral("hpgl/AutoSaveInterval"), 1);
    // The pty has no USB ids: the settings give it those of the serial model.
    const QJsonObject model = plainSerialModel();
    QVERIFY(!model.isEmpty());
    QSettings().setValue(QStringLiteral("serial/ExtraPorts"),
                         QStringList { m_pty.endA() + QLatin1Char('=')
                                       + model.value("pidvidcon").toString().replace(',', ':') });
    QSettings().sync();
    const QString socketName
        = QStringLiteral("zorbix-ui-%1").arg(QCoreApplication::applicationPid());
    QLocalServer::removeServer(socketName);
    QVERIFY(m_server.listen(socketName));
    QVERIFY2(startProgram(), "the program did not start or its driver did not connect");
}

void tst_OperatorRoad::cleanupTestCase()
{
    stopProgram();
    // The program's own log stays beside the pictures: it tells why a step failed.
    const QDir logs(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/ZORBIX/ZORBIX"));
    for (const QFileInfo &log : logs.entryInfoList({ QStringLiteral("*.log") }, QDir::Files)) {
        QFile::remove(out(QStringLiteral("program-") + log.fileName()));
        QFile::copy(log.filePath(), out(QStringLiteral("program-") + log.fileName()));
    }
    m_cutter.close();
    m_pty.stop();
    if (m_imageService.state() != QProcess::NotRunning) {
        m_imageService.terminate();
        if (!m_imageService.waitForFinished(30000))
            m_imageService.kill();
        m_imageService.waitForFinished(10000);
    }
    if (m_service)
        m_service->stop();
}

// A failed step leaves a picture of the window it failed in.
void tst_OperatorRoad::cleanup()
{
    if (!QTest::currentTestFailed() || !m_driver || m_program.state() != QProcess::Running)
        return;
    const QString name = QStringLiteral("failed-%1").arg(QTest::currentTestFunction());
    m_driver->call("screenshot", { { "of", "main" }, { "path", out(name + ".png") } });
    if (!modalClass().isEmpty())
        m_driver->call("screenshot", { { "of", "dialog" }, { "path", out(name + "-dialog.png") } });
    if (!m_driver->call("windows").value("quick").toArray().isEmpty())
        m_driver->call("screenshot", { { "of", "page" }, { "path", out(name + "-page.png") } });
}

bool tst_OperatorRoad::startProgram()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM")); // the X server of xvfb-run
    environment.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
    environment.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(ZORBIX_DRIVER_PLUGIN_DIR));
    environment.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("zorbixuidriver"));
    environment.insert(QStringLiteral("ZORBIX_UI_DRIVER_SOCKET"), m_server.fullServerName());
    m_program.setProcessEnvironment(environment);
    m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The shell prints its process id and then becomes the program, so a
    // signal reaches the program and not the wrapper.
    m_program.start(QStringLiteral("xvfb-run"),
                    { QStringLiteral("-a"), QStringLiteral("-s"),
                      QStringLiteral("-screen 0 1600x1000x24"), QStringLiteral("sh"),
                      QStringLiteral("-c"), QStringLiteral("echo $$; exec \"$0\""),
                      QStringLiteral(ZORBIX_PROGRAM_PATH) });
    if (!m_program.waitForStarted(kDeadline) || !m_program.waitForReadyRead(kDeadline))
        return false;
    m_pid = m_program.readLine().trimmed().toLongLong();
    if (!m_server.waitForNewConnection(kDeadline))
        return false;
    m_socket = m_server.nextPendingConnection();
    m_driver = std::make_unique<Driver>(m_socket);
    return m_pid > 0;
}

void tst_OperatorRoad::stopProgram()
{
    if (m_program.state() != QProcess::NotRunning) {
        if (m_pid > 0)
            ::kill(pid_t(m_pid), SIGTERM);
        if (!m_program.waitForFinished(30000) && m_pid > 0) {
            ::kill(pid_t(m_pid), SIGKILL);
            m_program.waitForFinished(10000);
        }
    }
    m_driver.reset();
    delete m_socket;
    m_socket = nullptr;
    m_pid = 0;
}

bool tst_OperatorRoad::delivered(const QJsonObject &reply)
{
    const int job = reply.value("job").toInt();
    if (!reply.value("ok").toBool() || job <= 0)
        return false;
    return waitFor([&] {
        return m_driver->call("finished", { { "job", job } }).value("finished").toBool();
    });
}

tst_OperatorRoad::Picker tst_OperatorRoad::nextPicker()
{
    const QJsonObject values
        = m_driver
              ->call("quickState",
                     { { "name", "Select option..." },
                       { "properties", QJsonArray { "level", "open", "items" } } })
              .value("values")
              .toObject();
    return { values.value("level").toInt(), values.value("open").toBool(),
             int(values.value("items").toArray().size()) };
}

bool tst_OperatorRoad::waitFor(const std::function<bool()> &check, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (check())
            return true;
        QTest::qWait(200);
    }
    return check();
}

QString tst_OperatorRoad::latestAutosave() const
{
    const QDir folder(qEnvironmentVariable("XDG_DATA_HOME")
                      + QStringLiteral("/ZORBIX/ZORBIX/autosave"));
    const QFileInfoList files
        = folder.entryInfoList({ m_design + QLatin1Char('*') }, QDir::Files, QDir::Time);
    return files.isEmpty() ? QString() : files.first().filePath();
}

QString tst_OperatorRoad::modalClass()
{
    return m_driver->call("windows").value("modal").toObject().value("class").toString();
}

QString tst_OperatorRoad::selectionLength()
{
    const QJsonArray texts = m_driver->call("fields").value("texts").toArray();
    return texts.isEmpty() ? QString() : texts.first().toString().section(' ', 0, 0);
}

double tst_OperatorRoad::selectionWidth()
{
    bool ok = false;
    const double width = selectionLength().toDouble(&ok);
    return ok ? width : -1.0;
}

QJsonArray tst_OperatorRoad::px(double x, double y)
{
    const QJsonObject s = m_driver->call("scene");
    const QJsonArray topLeft = s.value("viewTopLeft").toArray();
    const QJsonArray bottomRight = s.value("viewBottomRight").toArray();
    const QJsonArray size = s.value("viewportSize").toArray();
    const double sx
        = size.at(0).toDouble() / (bottomRight.at(0).toDouble() - topLeft.at(0).toDouble());
    const double sy
        = size.at(1).toDouble() / (bottomRight.at(1).toDouble() - topLeft.at(1).toDouble());
    return { qRound((x - topLeft.at(0).toDouble()) * sx),
             qRound((y - topLeft.at(1).toDouble()) * sy) };
}

void tst_OperatorRoad::closeLeftDialogs()
{
    // Esc is delivered once the dialog it went to has handled it.
    for (int i = 0; i < 5 && !modalClass().isEmpty(); ++i)
        delivered(m_driver->call("key", { { "keys", "Esc" } }));
}

void tst_OperatorRoad::requireProgram()
{
    if (!m_driver || m_program.state() != QProcess::Running)
        QFAIL("the program is not running");
}

void tst_OperatorRoad::startsAndShowsItsWindow()
{
    requireProgram();
    // Either the sign-in page or (already signed in) the main window.
    QVERIFY2(waitFor([this] {
                 const QJsonObject w = m_driver->call("windows");
                 return !w.value("quick").toArray().isEmpty()
                     || QJsonDocument(w).toJson().contains("CMainFrame");
             }),
             "neither the sign-in page nor the main window appeared");
    // The operator works in the maximized window.
    REQUIRE_OK(m_driver->call("maximize"));
}

void tst_OperatorRoad::signIn()
{
    requireProgram();
    signInOnPage();
    if (!QTest::currentTestFailed())
        m_signedIn = true;
}

void tst_OperatorRoad::signInOnPage(bool waitForPages)
{
    // The sign-in page shows its fields once the service has answered.
    QVERIFY2(waitFor([this] {
                 return m_driver->call("quickFind", { { "name", "Account Number" } })
                     .value("ok")
                     .toBool();
             }),
             qPrintable(
                 "the program shows no sign-in page; page texts: "
                 + QString::fromUtf8(
                     QJsonDocument(m_driver->call("quickTexts")).toJson(QJsonDocument::Compact))));
    QJsonObject r = m_driver->call("quickText",
                                   { { "name", "Account Number" }, { "text", StandIn::kAccount } });
    REQUIRE_OK(r);
    r = m_driver->call("quickText", { { "name", "Password" }, { "text", StandIn::kPassword } });
    REQUIRE_OK(r);
    r = m_driver->call("quickClick", { { "name", "Confirm Login" } });
    REQUIRE_OK(r);
    if (!waitForPages)
        return;
    // Signed in: the operator's pages with their commands appear.
    QVERIFY2(waitFor([this] {
                 return m_driver->call("quickFind", { { "name", "Saved Versions" } })
                     .value("ok")
                     .toBool();
             }),
             qPrintable(
                 "the sign-in page stayed; page texts: "
                 + QString::fromUtf8(
                     QJsonDocument(m_driver->call("quickTexts")).toJson(QJsonDocument::Compact))));
}

void tst_OperatorRoad::openTemplateFromService()
{
    requireProgram();
    QVERIFY2(m_signedIn, "not signed in");
    // The page's texts with where they are shown.
    const auto texts = [this] {
        QList<QPair<QString, QJsonArray>> found;
        for (const QJsonValue &v : m_driver->call("quickTexts").value("texts").toArray())
            found.append(
                { v.toObject().value("text").toString(), v.toObject().value("at").toArray() });
        return found;
    };
    const auto where = [&](const QString &text, const QStringList &skip = {}) {
        for (const auto &entry : texts())
            if (entry.first.contains(text) && !skip.contains(entry.first))
                return entry.second;
        return QJsonArray();
    };
    // The stand-in's catalogue: vehicle type, brand, model.
    for (const QString &choice :
         { QStringLiteral("Car"), QStringLiteral("Toyota"), QStringLiteral("Corolla") }) {
        // The picker to choose in is the first one offering "Select
        // option..."; it opens only once its entries have come from the
        // service, and a click on an open list closes it again.
        Picker picker;
        QVERIFY2(waitFor([&] { return (picker = nextPicker()).entries > 0; }),
                 qPrintable("no picker with entries to choose " + choice + " in; page texts: "
                            + QString::fromUtf8(QJsonDocument(m_driver->call("quickTexts"))
                                                    .toJson(QJsonDocument::Compact))));
        if (!picker.open)
            QVERIFY(delivered(m_driver->call("quickClick", { { "name", "Select option..." } })));
        QJsonArray entry;
        QVERIFY2(waitFor([&] { return !(entry = where(choice)).isEmpty(); }),
                 qPrintable("the picker offers no " + choice));
        QVERIFY(delivered(m_driver->call("quickClickAt", { { "at", entry } })));
        // Taken: the list is closed and the next picker is the first to offer a choice.
        QVERIFY2(waitFor([&] {
                     const Picker next = nextPicker();
                     return next.level > picker.level && !next.open;
                 }),
                 qPrintable("the picker did not take " + choice));
    }
    // With no data language stored, the data centre names templates in the
    // language of the interface, English here: the stand-in's English name.
    const QString name = QStringLiteral("Toyota Corolla");
    QJsonArray row;
    QVERIFY2(waitFor([&] { return !(row = where(name)).isEmpty(); }),
             qPrintable("no template named " + name + " found for the chosen model; page texts: "
                        + QString::fromUtf8(QJsonDocument(m_driver->call("quickTexts"))
                                                .toJson(QJsonDocument::Compact))));
    REQUIRE_OK(m_driver->call("quickClickAt", { { "at", row }, { "double", true } }));
    // The template opens in a tab named after its brand and model.
    QVERIFY2(waitFor([&] {
                 const QJsonArray tabs = m_driver->call("tabs").value("tabs").toArray();
                 return std::any_of(tabs.begin(), tabs.end(), [&](const QJsonValue &tab) {
                     return tab.toString().contains(name);
                 });
             }),
             qPrintable("no tab opened for the template; tabs: "
                        + QString::fromUtf8(
                            QJsonDocument(m_driver->call("tabs")).toJson(QJsonDocument::Compact))));
    QVERIFY2(QJsonDocument(m_driver->call("windows")).toJson().contains("CMainFrame"),
             "the editor is not shown with the template");
    // The signed-in editor with the template, as the README shows it: the
    // whole window, once its Data Center button is shown.
    QVERIFY2(waitFor([this] {
                 for (const QJsonValue &w :
                      m_driver->call("widgets", { { "of", "window" } }).value("widgets").toArray())
                     if (w.toObject().value("text").toString() == QLatin1String("Data Center"))
                         return true;
                 return false;
             }),
             "the editor shows no Data Center button");
    REQUIRE_OK(m_driver->call("screenshot", { { "of", "window" }, { "path", out("window.png") } }));
    const QImage window(out("window.png"));
    QVERIFY(!window.isNull());
    QVERIFY(window.scaledToWidth(qMin(window.width(), 1000), Qt::SmoothTransformation)
                .save(out("editor.png")));
}

void tst_OperatorRoad::openLocalSvg()
{
    requireProgram();
    QVERIFY2(waitFor([this] {
                 return QJsonDocument(m_driver->call("windows")).toJson().contains("CMainFrame");
             }),
             "the main window is not shown");
    const QString path = m_work.filePath(QStringLiteral("square.svg"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(kSquareSvg);
    file.close();
    const QJsonObject r = m_driver->call("drop", { { "files", QJsonArray { path } } });
    REQUIRE_OK(r);
    QVERIFY2(
        waitFor([&] { return QJsonDocument(m_driver->call("tabs")).toJson().contains("square"); }),
        "the dropped file did not open in a tab");
    // Select All shows the size of the file's one piece.
    REQUIRE_OK(m_driver->call("key", { { "keys", "Ctrl+A" }, { "to", "canvas" } }));
    QVERIFY2(waitFor([this] { return selectionLength() == QLatin1String("60.00"); }),
             qPrintable("the opened piece is not 60 mm long: " + selectionLength()));
    REQUIRE_OK(m_driver->call("key", { { "keys", "Esc" }, { "to", "canvas" } }));
    const QJsonObject shot
        = m_driver->call("screenshot", { { "of", "main" }, { "path", out("main-window.png") } });
    REQUIRE_OK(shot);
    m_designOpen = true;
}

void tst_OperatorRoad::drawRectangleAndPenPath()
{
    requireProgram();
    QVERIFY2(m_designOpen, "no design open");
    QVERIFY(delivered(m_driver->call("clickAction", { { "text", "Rectangle" } })));
    QVERIFY(delivered(m_driver->call(
        "mouse",
        { { "drag", true }, { "points", QJsonArray { px(60, 30), px(80, 45), px(100, 60) } } })));
    QVERIFY2(waitFor([this] { return pieces() == 2; }),
             qPrintable("the rectangle was not drawn: " + savedShapes().join(" | ")));

    m_driver->call("screenshot", { { "of", "main" }, { "path", out("main-window-drawn.png") } });
    // A triangle; clicking its first corner again closes it.
    QVERIFY(delivered(m_driver->call("clickAction", { { "text", "Pen" } })));
    // Every click is in before Esc ends the path.
    QVERIFY(delivered(m_driver->call(
        "mouse",
        { { "points", QJsonArray { px(110, 70), px(140, 70), px(125, 95), px(110, 70) } } })));
    QVERIFY(delivered(m_driver->call("key", { { "keys", "Esc" }, { "to", "canvas" } })));
    QVERIFY2(waitFor([this] { return pieces() == 3; }),
             qPrintable("the pen path was not drawn: " + savedShapes().join(" | ")));
    m_driver->call("screenshot", { { "of", "main" }, { "path", out("main-window-drawn.png") } });
}

void tst_OperatorRoad::offsetOnePiece()
{
    requireProgram();
    QVERIFY2(pieces() == 3, "the drawn pieces are missing");
    // The rectangle, picked where only it lies, grows by 5 mm on every side.
    QVERIFY(delivered(m_driver->call("mouse", { { "points", QJsonArray { px(90, 50) } } })));
    QVERIFY2(waitFor([this] { return qAbs(selectionWidth() - 40) < 0.5; }),
             qPrintable("the rectangle was not selected: " + selectionLength()));
    const QStringList before = savedShapes();
    REQUIRE_OK(m_driver->call("clickAction", { { "text", "Expand" } }));
    QVERIFY2(waitFor([this] { return !modalClass().isEmpty(); }), "no offset dialog opened");
    REQUIRE_OK(
        m_driver->call("clickButton", { { "in", "dialog" }, { "text", "radioButton_15mm" } }));
    REQUIRE_OK(m_driver->call("clickButton", { { "in", "dialog" }, { "text", "OK" } }));
    QVERIFY2(waitFor([this] { return modalClass().isEmpty(); }), "the offset dialog stayed open");
    QVERIFY2(waitFor([&] { return pieces() == 3 && savedShapes() != before; }),
             "the offset did not replace the rectangle by its outline");
    QVERIFY(delivered(m_driver->call("mouse", { { "points", QJsonArray { px(100, 45) } } })));
    QVERIFY2(waitFor([this] { return qAbs(selectionWidth() - 50) < 0.5; }),
             qPrintable("the outline is not 50 mm long: " + selectionLength()));
}

void tst_OperatorRoad::mergeTwoPieces()
{
    requireProgram();
    QVERIFY2(pieces() == 3, "the pieces to merge are missing");
    // The square and the outline overlap; Shift adds the second to the selection.
    QVERIFY(delivered(m_driver->call("mouse", { { "points", QJsonArray { px(20, 50) } } })));
    QVERIFY(delivered(m_driver->call(
        "mouse",
        { { "points", QJsonArray { px(100, 45) } }, { "modifiers", int(Qt::ShiftModifier) } })));
    QVERIFY2(waitFor([this] { return qAbs(selectionWidth() - 85) < 0.5; }),
             qPrintable("the two pieces are not selected together: " + selectionLength()));
    REQUIRE_OK(m_driver->call("clickAction", { { "text", "Union" } }));
    QVERIFY2(waitFor([this] { return pieces() == 2; }), "the two pieces were not merged into one");
    m_merged = savedShapes();
}

void tst_OperatorRoad::undoAndRedo()
{
    requireProgram();
    QVERIFY2(!m_merged.isEmpty(), "nothing was merged");
    REQUIRE_OK(m_driver->call("clickAction", { { "text", "Undo" } }));
    QVERIFY2(waitFor([this] { return pieces() == 3; }), "Undo did not bring the two pieces back");
    REQUIRE_OK(m_driver->call("clickAction", { { "text", "Redo" } }));
    QVERIFY2(waitFor([this] { return savedShapes() == m_merged; }),
             "Redo did not make the same merged piece again");
}

void tst_OperatorRoad::nestWithLocalPlacement()
{
    requireProgram();
    QVERIFY2(m_designOpen, "no design open");
    // Every piece goes to the nesting.
    REQUIRE_OK(m_driver->call("key", { { "keys", "Ctrl+A" }, { "to", "canvas" } }));
    QVERIFY2(waitFor([this] { return selectionWidth() > 0; }), "nothing to nest");
    QJsonObject r = m_driver->call("clickAction", { { "text", "Vidur Adevira" } });
    if (!r.value("ok").toBool())
        r = m_driver->call("clickAction", { { "text", "Supper Nesting" } });
    REQUIRE_OK(r);
    QVERIFY2(waitFor([this] {
                 return QJsonDocument(m_driver->call("windows")).toJson().contains("VavoZaraz");
             }),
             "the local placement dialog did not open");
    r = m_driver->call("screenshot",
                       { { "of", "dialog" }, { "path", out("placement-dialog.png") } });
    REQUIRE_OK(r);
    // A few seconds of placement, then the arranged pieces come back.
    const QStringList before = savedShapes();
    // A few seconds, with room between the pieces for the knife.
    REQUIRE_OK(m_driver->call("setText",
                              { { "in", "dialog" }, { "name", "spinBox_time" }, { "text", "3" } }));
    REQUIRE_OK(m_driver->call(
        "setText", { { "in", "dialog" }, { "name", "doubleSpinBox_spacing" }, { "text", "5" } }));
    REQUIRE_OK(m_driver->call("clickButton", { { "in", "dialog" }, { "text", "Start" } }));
    const auto closed = [this] {
        return !QJsonDocument(m_driver->call("windows")).toJson().contains("VavoZaraz");
    };
    // Placement ends by itself after its time; a dialog still open well after
    // that is stopped. It may close between the look and the click, so the
    // click's answer says nothing: the dialog's closing does.
    if (!waitFor(closed, 20000))
        m_driver->call("clickButton", { { "in", "dialog" }, { "text", "Stop" } });
    QVERIFY2(waitFor(closed), "the placement dialog did not close");
    QVERIFY2(
        waitFor([&] { return savedShapes() != before && savedShapes().size() == before.size(); }),
        "the placement moved no piece");
}

void tst_OperatorRoad::saveAndReopen()
{
    requireProgram();
    QVERIFY2(m_designOpen, "no design open");
    closeLeftDialogs();
    const QStringList shapes = savedShapes();
    REQUIRE_OK(m_driver->call("key", { { "keys", "Ctrl+A" }, { "to", "canvas" } }));
    QVERIFY(waitFor([this] { return selectionWidth() > 0; }));
    // Length and height of everything.
    const QJsonArray extent = m_driver->call("fields").value("texts").toArray();
    REQUIRE_OK(m_driver->call("key", { { "keys", "Esc" }, { "to", "canvas" } }));

    // Saved to the service under a name of the operator's.
    m_service->clearRequestLog();
    REQUIRE_OK(m_driver->call("clickAction", { { "text", "Save" } }));
    QVERIFY2(waitFor([this] { return modalClass() == QLatin1String("SaveFile"); }),
             qPrintable("Save opened no save dialog: " + modalClass()));
    REQUIRE_OK(
        m_driver->call("setText", { { "in", "dialog" }, { "index", 0 }, { "text", "road" } }));
    REQUIRE_OK(m_driver->call("clickButton", { { "in", "dialog" }, { "text", "Save" } }));
    // The design file the service received is the saved file.
    QByteArray uploaded;
    QVERIFY2(waitFor([&] { return !(uploaded = uploadedDesign()).isEmpty(); }),
             "the service received no design file");
    // The record follows the uploads; the save is done once the program says so.
    QVERIFY2(waitFor([this] {
                 return QJsonDocument(m_driver->call("widgets", { { "of", "dialog" } }))
                     .toJson()
                     .contains("Submitted successfully");
             }),
             "the program did not report the design saved");
    closeLeftDialogs();
    m_savedFile = m_work.filePath(QStringLiteral("road.svg"));
    QFile saved(m_savedFile);
    QVERIFY(saved.open(QIODevice::WriteOnly));
    saved.write(uploaded);
    saved.close();
    QCOMPARE(shapesOfSvg(m_savedFile), shapes);

    // Reopened from the saved versions of the data centre.
    QJsonObject dataCenter;
    QVERIFY2(waitFor([&] {
                 dataCenter = m_driver->call("clickButton",
                                             { { "in", "window" }, { "text", "Data Center" } });
                 return dataCenter.value("ok").toBool();
             }),
             qPrintable(dataCenter.value("error").toString()));
    QVERIFY2(waitFor([this] {
                 return m_driver->call("quickFind", { { "name", "Saved Versions" } })
                     .value("ok")
                     .toBool();
             }),
             "the data centre did not show");
    REQUIRE_OK(m_driver->call("quickClick", { { "name", "Saved Versions" } }));
    QVERIFY2(waitFor([this] {
                 return m_driver->call("quickFind", { { "name", "road" } }).value("ok").toBool();
             }),
             "the saved design is not listed");
    const QJsonObject found = m_driver->call("quickFind", { { "name", "road" } });
    REQUIRE_OK(m_driver->call("quickClickAt", { { "at", found.value("at") }, { "double", true } }));
    QVERIFY2(
        waitFor([&] { return QJsonDocument(m_driver->call("tabs")).toJson().contains("road"); }),
        "the saved design did not open in a tab");
    m_design = QStringLiteral("road");
    REQUIRE_OK(m_driver->call("key", { { "keys", "Ctrl+A" }, { "to", "canvas" } }));
    QJsonArray reopened;
    QVERIFY2(waitFor([&] {
                 reopened = m_driver->call("fields").value("texts").toArray();
                 return reopened == extent;
             }),
             qPrintable("the reopened design spans "
                        + QString::fromUtf8(QJsonDocument(reopened).toJson(QJsonDocument::Compact))
                        + ", not "
                        + QString::fromUtf8(QJsonDocument(extent).toJson(QJsonDocument::Compact))));
    REQUIRE_OK(m_driver->call("key", { { "keys", "Esc" }, { "to", "canvas" } }));
}

QByteArray tst_OperatorRoad::uploadedDesign()
{
    // The form uploads of the save: the design file and its preview picture.
    for (const QJsonValue &entry : m_service->requestLog()) {
        for (const QJsonValue &part : entry.toObject().value("parts").toArray()) {
            if (part.toObject().value("name").toString() != QLatin1String("file"))
                continue;
            const QByteArray data
                = QByteArray::fromBase64(part.toObject().value("data").toString().toLatin1());
            if (data.contains("<svg"))
                return data;
        }
    }
    return QByteArray();
}

// The job the plot road must make of a saved design for a cutter model, with
// the cut dialog's first choices (no segments, no window cutting, "End
// Directly"), built apart from the road's own plot drawing: the design's plot
// text on its canvas, read and prepared once more as the dialog's copy is,
// its outlines turned about the canvas height taken as a number, encoded with
// the model's settings, then put in the model's dialect.
QByteArray tst_OperatorRoad::expectedJob(const QString &savedFile, QJsonObject record)
{
    QFile file(savedFile);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // A design lies on the program's canvas, whatever size its file names.
    const QRectF canvas(QPointF(0, 0), CSVGConfig::canvasSize());
    CSVGDocument design;
    design.loadFromText(QString::fromUtf8(file.readAll()), false, false);
    design.setCanvasRect(canvas);
    QString text;
    SvgWriter::exportPlotSvg(design, text, -1, 0, -1, -1, false);
    CSVGDocument copy;
    copy.loadFromText(text, false, false);
    copy.setCanvasRect(canvas);
    SvgWriter::exportPlotSvg(copy, text, -1, 0, 0, INT_MAX - 1, false);
    CSVGDocument plot;
    plot.loadFromText(text, false, false);
    HpglDesign outlines = HpglDesign::fromDocument(plot);
    outlines.height = canvas.height();

    record.insert(QStringLiteral("windowcutting"), QStringLiteral("false"));
    record.insert(QStringLiteral("CuttingLength"), 20.0);
    record.insert(QStringLiteral("CuttingGap"), 0.2);
    QCommandLineParser parser;
    HpglOutput output;
    output.parseOptions(parser, ExtLoadFile::optionList(QString(), record));
    QByteArray job;
    try {
        job = output.encodeDesignToHpgl(outlines);
    } catch (const std::exception &) {
        return QByteArray();
    }
    const QRectF content = copy.contentRect();
    finishJobForDevice(job, record, -1, content.left() + content.width());
    return job;
}

void tst_OperatorRoad::cutToThePty()
{
    requireProgram();
    QVERIFY2(m_designOpen, "no design open");
    closeLeftDialogs();
    REQUIRE_OK(m_driver->call("clickAction", { { "text", "Cutting" } }));
    QVERIFY2(waitFor([this] { return modalClass() == QLatin1String("DlgPlot"); }),
             qPrintable("the cut dialog did not open; shown instead: "
                        + QString::fromUtf8(
                            QJsonDocument(m_driver->call("widgets", { { "of", "dialog" } }))
                                .toJson(QJsonDocument::Compact))));
    // The cutter on the pty, as the settings name its port.
    const QString pty = QFileInfo(m_pty.endA()).fileName();
    QJsonObject chosen;
    QVERIFY2(
        waitFor([&] {
            chosen = m_driver->call("choose", { { "in", "dialog" }, { "text", "(" + pty + ")" } });
            return chosen.value("ok").toBool();
        }),
        qPrintable("the cut dialog offers no cutter on the pty " + pty + ": "
                   + chosen.value("error").toString()));
    // The list has closed and the box shows the choice.
    QVERIFY(delivered(chosen));
    QVERIFY2(waitFor([&] {
                 for (const QJsonValue &w :
                      m_driver->call("widgets", { { "of", "dialog" } }).value("widgets").toArray())
                     if (w.toObject().value("class").toString() == QLatin1String("QComboBox")
                         && w.toObject().value("text").toString().contains("(" + pty + ")"))
                         return true;
                 return false;
             }),
             "the cut dialog does not show the chosen cutter");
    REQUIRE_OK(
        m_driver->call("screenshot", { { "of", "dialog" }, { "path", out("cut-dialog.png") } }));
    QJsonObject plot;
    QVERIFY2(waitFor([&] {
                 plot = m_driver->call("clickButton", { { "in", "dialog" }, { "text", "Plot" } });
                 return plot.value("ok").toBool();
             }),
             qPrintable(plot.value("error").toString()));
    // The question before the film is cut.
    QJsonObject go;
    QVERIFY2(waitFor([&] {
                 go = m_driver->call("clickButton", { { "in", "dialog" }, { "text", "Continue" } });
                 return go.value("ok").toBool();
             }),
             qPrintable("no question before the cut: " + go.value("error").toString()));
    QVERIFY2(!m_savedFile.isEmpty() && QFile::exists(m_savedFile),
             "no saved file to compare the job with");
    const QByteArray job = expectedJob(m_savedFile, plainSerialModel());
    QVERIFY2(!job.isEmpty(), "the saved file converts to no job");
    // The whole job is out once the program reports the end of the cut (the
    // cut dialog gives way to its result) and the pty has passed it all on.
    QVERIFY2(waitFor([&] {
                 return m_cutter.size() >= job.size() && modalClass() != QLatin1String("DlgPlot");
             }),
             qPrintable(QStringLiteral("the cutter received %1 of %2 bytes")
                            .arg(m_cutter.size())
                            .arg(job.size())));
    const QByteArray received = m_cutter.received();
    // Both jobs stay beside the pictures, to be compared by eye when they differ.
    QFile design(m_savedFile);
    QVERIFY(design.open(QIODevice::ReadOnly));
    for (const auto &[name, bytes] :
         { std::pair { "cut-job.plt", received }, std::pair { "expected-job.plt", job },
           std::pair { "saved-design.svg", design.readAll() } }) {
        QFile keep(out(QString::fromLatin1(name)));
        if (keep.open(QIODevice::WriteOnly))
            keep.write(bytes);
    }
    QVERIFY2(received == job,
             qPrintable("the job on the cable is not the one made from the saved file; received "
                        + QString::number(received.size()) + " bytes, expected "
                        + QString::number(job.size())));
    closeLeftDialogs();
}

void tst_OperatorRoad::tracePictureThroughTheImageService()
{
    // Image contour on a photo of a sheet: the dialog's first run straightens
    // the sheet, has the image service remove the background with the
    // operator's login and traces the result; OK adds the outline and its hole.
    requireProgram();
    QVERIFY2(m_designOpen, "no design open");
    closeLeftDialogs();
    const QString photo = m_work.filePath(QStringLiteral("sheet.png"));
    QVERIFY(ZorbixTest::makeSheetPhoto().image.save(photo));
    const int before = pieces();
    QJsonObject r = m_driver->call("clickAction", { { "text", "3D Imaging" } });
    if (!r.value("ok").toBool())
        r = m_driver->call("clickAction", { { "text", "3D Imaging System" } });
    REQUIRE_OK(r);
    QVERIFY2(waitFor([this] { return modalClass() == QLatin1String("QFileDialog"); }),
             "no file dialog opened");
    REQUIRE_OK(m_driver->call("fileDialog", { { "path", photo } }));
    QVERIFY2(waitFor([this] { return modalClass() == QLatin1String("ImagePerspectiveDialog"); }),
             "the tracing dialog did not open");
    // OK is offered once the outlines are there; a failed removal says so in
    // a box instead.
    QVERIFY2(waitFor([this] {
                 return modalClass() != QLatin1String("ImagePerspectiveDialog")
                     || m_driver->call("clickButton", { { "in", "dialog" }, { "text", "OK" } })
                            .value("ok")
                            .toBool();
             }),
             "nothing was traced");
    QVERIFY2(waitFor([this] { return modalClass().isEmpty(); }),
             qPrintable("the tracing ended in " + modalClass()));
    QVERIFY2(
        waitFor([&] { return pieces() >= before + 2; }),
        qPrintable("the traced outline and its hole were not added: " + savedShapes().join(" | ")));
    m_driver->call("screenshot", { { "of", "main" }, { "path", out("traced-picture.png") } });
}

void tst_OperatorRoad::quit()
{
    requireProgram();
    closeLeftDialogs();
    // Quit from the keyboard; open designs are kept by the autosave, so no
    // question stands between the operator and the end.
    REQUIRE_OK(m_driver->call("key", { { "keys", "Ctrl+Q" }, { "to", "canvas" } }));
    QVERIFY2(
        m_program.waitForFinished(kDeadline),
        qPrintable("the program did not end on Quit; shown: "
                   + QString::fromUtf8(
                       QJsonDocument(m_driver->call("windows")).toJson(QJsonDocument::Compact))));
    QCOMPARE(m_program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_program.exitCode(), 0);
    stopProgram();
}

void tst_OperatorRoad::killedRunOffersRecovery()
{
    stopProgram();
    QVERIFY2(startProgram(), "the program did not start a second time");
    QVERIFY2(waitFor([this] {
                 return QJsonDocument(m_driver->call("windows")).toJson().contains("CMainFrame");
             }),
             "the main window is not shown");
    // The operator works in the maximized window, as in the first run.
    REQUIRE_OK(m_driver->call("maximize"));
    m_design = QStringLiteral("victim");
    const QString path = m_work.filePath(QStringLiteral("victim.svg"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(kSquareSvg);
    file.close();
    REQUIRE_OK(m_driver->call("drop", { { "files", QJsonArray { path } } }));
    QVERIFY2(
        waitFor([&] { return QJsonDocument(m_driver->call("tabs")).toJson().contains("victim"); }),
        "the design did not open");
    // The tab shows at once; its tools wake once the design is read and in.
    QVERIFY2(waitFor([this] {
                 return m_driver->call("action", { { "text", "Rectangle" } })
                     .value("enabled")
                     .toBool();
             }),
             "the opened design did not land in its tab");
    QVERIFY(delivered(m_driver->call("clickAction", { { "text", "Rectangle" } })));
    QVERIFY(delivered(m_driver->call(
        "mouse", { { "drag", true }, { "points", QJsonArray { px(60, 30), px(100, 60) } } })));
    // The autosave has kept the edit once the autosave folder holds the
    // rectangle as drawn, 40 by 30 mm. The press makes it empty and the move
    // sizes it: an autosave between the two holds two pieces, one of them
    // empty, and a kill then leaves nothing of the drag to recover.
    QVERIFY2(waitFor([this] {
                 const QList<QSizeF> drawn = rectanglesOfSvg(latestAutosave());
                 return pieces() == 2 && drawn.size() == 1
                     && qAbs(drawn.first().width() - 40) < 0.5
                     && qAbs(drawn.first().height() - 30) < 0.5;
             }),
             qPrintable("the edit was not autosaved: " + savedShapes().join(" | ")));
    QCOMPARE(::kill(pid_t(m_pid), SIGKILL), 0);
    QVERIFY(m_program.waitForFinished(30000));
    stopProgram();

    QVERIFY2(startProgram(), "the program did not start after being killed");
    // The recovery is offered once the operator has signed in again.
    signInOnPage(false);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(waitFor([this] { return !modalClass().isEmpty(); }),
             "the restart offered no recovery");
    m_driver->call("screenshot", { { "of", "dialog" }, { "path", out("recovery-offer.png") } });
    QJsonObject accepted;
    for (const char *text : { "Continue", "Yes", "OK" }) {
        accepted = m_driver->call("clickButton", { { "in", "dialog" }, { "text", text } });
        if (accepted.value("ok").toBool())
            break;
    }
    REQUIRE_OK(accepted);
    QVERIFY2(waitFor([this] { return modalClass().isEmpty(); }), "the offer stayed open");
    // Every design left open comes back; the killed one holds the edit.
    QVERIFY2(waitFor([&] {
                 return m_driver->call("selectTab", { { "text", "victim" } }).value("ok").toBool();
             }),
             qPrintable("the killed design was not recovered; tabs: "
                        + QString::fromUtf8(
                            QJsonDocument(m_driver->call("tabs")).toJson(QJsonDocument::Compact))));
    QVERIFY2(waitFor([this] {
                 return m_driver->call("tabs").value("current").toString().contains("victim");
             }),
             "the recovered design's tab was not chosen");
    REQUIRE_OK(m_driver->call("key", { { "keys", "Ctrl+A" }, { "to", "canvas" } }));
    QVERIFY2(waitFor([this] { return qAbs(selectionWidth() - 80) < 0.5; }),
             qPrintable("the recovered design lacks the edit: it spans " + selectionLength()));
    stopProgram();
}

ZORBIX_TEST_MAIN(tst_OperatorRoad)
#include "tst_operatorroad.moc"
