#include "model/svgconfig.h"
#include "services/logmessage.h"
#include "support/apptestmain.h"
#include "support/standin.h"
#include "support/testcertificates.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>

#include <thread>
#include <vector>

using ZorbixTest::StandIn;
using ZorbixTest::TestCertificates;

namespace {

// Collects the messages of its lifetime instead of the test log.
class MessageCapture
{
public:
    MessageCapture()
    {
        // The list is static and shared, so it is emptied at the start and two captures must not
        // overlap.
        s_messages.clear();
        m_previous = qInstallMessageHandler(&MessageCapture::handle);
    }
    // Putting the old handler back here ends the capture even when a failed check leaves the test
    // early.
    ~MessageCapture() { qInstallMessageHandler(m_previous); }
    QStringList messages() const { return s_messages; }

private:
    // Qt takes a plain function as handler, with no object attached, which is why the texts go
    // into a static list. Type and context are dropped. The append takes no lock, so a capture
    // suits messages from one thread.
    static void handle(QtMsgType, const QMessageLogContext &, const QString &text)
    {
        s_messages.append(text);
    }
    static QStringList s_messages;
    QtMessageHandler m_previous;
};
QStringList MessageCapture::s_messages;

QStringList logLines()
{
    // Reads the whole file of the current day, with lines of earlier tests in it, so callers
    // filter by a text of their own. A file that cannot be opened gives an empty list, which fails
    // their count checks.
    QFile file(logFilePath(QDate::currentDate()));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void writeServiceConfig(const QString &path, const QVariantMap &values)
{
    QSettings file(path, QSettings::IniFormat);
    // Keys left in an existing file are dropped, so the configuration holds exactly the given
    // values.
    file.clear();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        file.setValue(it.key(), it.value());
    // QSettings may delay its writes; syncing puts the values on disk before the variable directs
    // readers to the file.
    file.sync();
    qputenv("ZORBIX_SERVICE_CONFIG", QFile::encodeName(path));
}

// Compiles a one-message translation file with the Qt tools.
bool writeQm(const QString &qmPath, const char *context, const char *source, const QString &text)
{
    // Holds just the source file and disappears on return. That is early enough, as the tool runs
    // to its end within this function; the result goes to qmPath outside it.
    QTemporaryDir dir;
    const QString ts = dir.filePath(QStringLiteral("in.ts"));
    QFile file(ts);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The texts are inserted as they are, without XML escaping, so they must not contain "<" or
    // "&".
    file.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n"
                              "<TS version=\"2.1\" language=\"zh_CN\"><context><name>%1</name>"
                              "<message><source>%2</source><translation>%3</translation>"
                              "</message></context></TS>\n")
                   .arg(QString::fromLatin1(context), QString::fromLatin1(source), text)
                   .toUtf8());
    // Closing flushes the text to disk, where the separate process has to find it complete.
    file.close();
    const QString lrelease
        = QLibraryInfo::location(QLibraryInfo::BinariesPath) + QStringLiteral("/lrelease");
    // A tool that cannot be started or crashes gives a negative value here, so these cases return
    // false just like a failed conversion.
    return QProcess::execute(lrelease,
                             { QStringLiteral("-silent"), ts, QStringLiteral("-qm"), qmPath })
        == 0;
}

} // namespace

class tst_SVGApplication : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void construction();
    void languageCodes_data();
    void languageCodes();
    void languageFromSystemLocale();
    void translationFiles();
    void logLine_data();
    void logLine();
    void logFromManyThreads();
    void logFolderMadeWhenMissing();
    void checkForUpdate_data();
    void checkForUpdate();
    void remoteSettings_data();
    void remoteSettings();
    void noApiBaseFailsAtOnce();
    void articleListUrl_data();
    void articleListUrl();
    void tokenInSecretStore();

private:
    // Starts the stand-in once, makes it the service configuration and gives
    // the application a network manager that trusts it.
    bool useService();

    // Declared before the server, so the certificates are still there when the server is
    // destroyed.
    TestCertificates m_certificates;
    std::unique_ptr<StandIn> m_service;
};

bool tst_SVGApplication::useService()
{
    // The server is kept for later tests and rows; the steps after this block are repeated on each
    // call.
    if (!m_service) {
        if (!m_certificates.isValid())
            return false;
        m_service = std::make_unique<StandIn>(m_certificates);
        if (!m_service->start())
            return false;
    }
    // Repeated each time because other tests direct the variable to files of their own. The
    // network manager is renewed after the variable is set, not before.
    m_service->writeServiceConfig();
    qputenv("ZORBIX_SERVICE_CONFIG", QFile::encodeName(m_service->serviceConfigFile()));
    svgApp->resetNetworkManager();
    // Tests count requests from here, so one call of the application has to show up as exactly one
    // entry.
    m_service->clearRequestLog();
    // Clears what an earlier row made the server answer. If that fails, the caller stops rather
    // than test against the wrong reply.
    return m_service->resetFaults();
}

void tst_SVGApplication::init()
{
    // Qt Test calls init() before each test function and each data row, so a stored "lang" or
    // token does not reach the next one.
    ZorbixTest::resetSettings();
}

void tst_SVGApplication::construction()
{
    // This is the first test declared, since it looks at the state right after start: later tests
    // change the language and remove the log folder.
    QVERIFY(svgApp);
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("ZORBIX"));
    QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("ZORBIX"));
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("6.7.1"));
    // Code that uses QSettings without arguments depends on this format; tokenInSecretStore()
    // reads the settings file as text.
    QCOMPARE(QSettings::defaultFormat(), QSettings::IniFormat);
    QVERIFY(svgApp->networkManager());
    QCOMPARE(svgApp->networkManager()->parent(), svgApp);
    // No stored "lang": the system locale, in lower case.
    QCOMPARE(svgApp->language(), QLocale::system().name().toLower());
    // With both options 1234 is written as "1234" rather than "1,234", and reading "1,234" as a
    // number fails.
    QVERIFY(QLocale().numberOptions().testFlag(QLocale::OmitGroupSeparator));
    QVERIFY(QLocale().numberOptions().testFlag(QLocale::RejectGroupSeparator));
    QCOMPARE(svgApp->adminId(), 260);
    QCOMPARE(svgApp->userType(), 1);
    // The admin id 260 is not in this list, which is why articleListUrl() expects the main base
    // address.
    QCOMPARE(SVGApplication::regionalAdminIds(), QList<int> { 224 });
    // A fresh profile: the application object made the log folder.
    QVERIFY(QFileInfo(logFolder()).isDir());

    auto window = std::make_unique<QWidget>();
    svgApp->setMainWindow(window.get());
    QCOMPARE(svgApp->mainWindow(), window.get());
    // The window is destroyed while still registered. The application must then report none rather
    // than keep a dangling pointer.
    window.reset();
    QVERIFY(!svgApp->mainWindow());
}

void tst_SVGApplication::languageCodes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QVariant>("stored"); // the setting "lang"; invalid when absent
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("reported"); // "Cannot load translator for" the code

    // The reported column is true for the codes given here because there are no translation files
    // for them during this test.
    QTest::newRow("Chinese") << "Chinese" << QVariant() << "zh_cn" << true;
    QTest::newRow("zh-cn") << "zh-cn" << QVariant() << "zh_cn" << true;
    // The short form "zh-cn" is mapped to "zh_cn", but the upper-case spelling is not recognised
    // and merely lowered, so the hyphen stays.
    QTest::newRow("ZH-CN only lowered") << "ZH-CN" << QVariant() << "zh-cn" << true;
    QTest::newRow("EN") << "EN" << QVariant() << "en" << true;
    // An empty code makes the application fall back to the stored setting, here "ru_RU", which is
    // lowered to "ru_ru".
    QTest::newRow("stored lang") << "" << QVariant(QStringLiteral("ru_RU")) << "ru_ru" << true;
    QTest::newRow("stored Chinese") << "" << QVariant(QStringLiteral("Chinese")) << "zh_cn" << true;
    // An empty stored value counts like an absent one: the system locale is used, and no message
    // is expected.
    QTest::newRow("stored empty") << "" << QVariant(QString()) << QLocale::system().name().toLower()
                                  << false;
}

void tst_SVGApplication::languageCodes()
{
    QFETCH(QString, code);
    QFETCH(QVariant, stored);
    QFETCH(QString, language);
    QFETCH(bool, reported);

    // An invalid value stands for an absent key, so nothing is written; storing it would create
    // the key.
    if (stored.isValid())
        QSettings().setValue(QStringLiteral("lang"), stored);
    QSignalSpy changed(svgApp, &SVGApplication::languageChanged);
    MessageCapture capture;
    svgApp->setLanguage(code);
    QCOMPARE(svgApp->language(), language);
    // One signal per call is expected in each row, also in "Chinese" and "zh-cn", which follow
    // each other and both end at "zh_cn".
    QCOMPARE(changed.count(), 1);
    QCOMPARE(capture.messages().filter(QStringLiteral("Cannot load translator for")).size(),
             reported ? 1 : 0);
    // The language is not written back here.
    QCOMPARE(QSettings().value(QStringLiteral("lang")), stored);
}

void tst_SVGApplication::languageFromSystemLocale()
{
    // The test starts its own program again, and the variable marks that second run. The child
    // checks the language and returns here, otherwise it would start a child in turn.
    if (qEnvironmentVariableIsSet("ZORBIX_LOCALE_CHILD")) {
        QCOMPARE(svgApp->language(), QStringLiteral("de_de"));
        return;
    }
    // The system locale is read once per process: ask a fresh one.
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZORBIX_LOCALE_CHILD"), QStringLiteral("1"));
    // LC_ALL takes precedence over LANG and the other locale variables, so a value inherited from
    // the user's environment cannot win. The child then expects "de_DE" in lower case.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("de_DE"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Naming the function restricts the child to this one test. Its exit code is 0 when that
    // passes, and its output becomes the failure message here.
    child.start(QCoreApplication::applicationFilePath(),
                { QStringLiteral("languageFromSystemLocale") });
    QVERIFY(child.waitForFinished(60000));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             child.readAll().constData());
}

void tst_SVGApplication::translationFiles()
{
    const QString program = QCoreApplication::applicationDirPath();
    // Without a "translations" folder beside the program, the program's own folder is the answer.
    // Once the folder exists, it is preferred.
    QCOMPARE(SVGApplication::translationsFolder(), program);

    QDir folder(program + QStringLiteral("/translations"));
    folder.removeRecursively();
    QVERIFY(QDir(program).mkdir(QStringLiteral("translations")));
    // Runs on each way out, including a failed check. The files go first, then the language is set
    // again, so the test translations do not stay active for later tests.
    const auto removeFolder = qScopeGuard([&folder] {
        folder.removeRecursively();
        svgApp->setLanguage(QString());
    });
    QCOMPARE(SVGApplication::translationsFolder(), folder.path());
    // Lower-case names: the file system tells "zh_CN" from "zh_cn".
    QVERIFY(writeQm(folder.filePath(QStringLiteral("qt_zh_cn.qm")), "QPlatformTheme", "Cancel",
                    QStringLiteral("取消")));
    // The language has two files, one with the "qt_" prefix and one without. Each holds a single
    // message in its own context, so the checks below show separately that both were loaded.
    QVERIFY(writeQm(folder.filePath(QStringLiteral("zh_cn.qm")), "CMainFrame", "Machine",
                    QStringLiteral("机器")));

    MessageCapture capture;
    svgApp->setLanguage(QStringLiteral("Chinese"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    QCOMPARE(QCoreApplication::translate("CMainFrame", "Machine"), QStringLiteral("机器"));
    QVERIFY(capture.messages().isEmpty());

    // Switching away removes both translators.
    svgApp->setLanguage(QStringLiteral("fr"));
    // There is no file for "fr", so the source texts come back. If a translator had stayed
    // installed, its text would still be Chinese.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    QCOMPARE(QCoreApplication::translate("CMainFrame", "Machine"), QStringLiteral("Machine"));
}

void tst_SVGApplication::logLine_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("withContext");

    // The type travels as an int and is cast back in the test. The fatal row does not end the
    // program, because logMessage() is called directly and not through qFatal().
    QTest::newRow("debug") << int(QtDebugMsg) << "Debug" << true;
    QTest::newRow("warning") << int(QtWarningMsg) << "Warning" << true;
    QTest::newRow("critical") << int(QtCriticalMsg) << "Critical" << true;
    QTest::newRow("fatal") << int(QtFatalMsg) << "Fatal" << true;
    QTest::newRow("no context") << int(QtWarningMsg) << "Warning" << false;
}

void tst_SVGApplication::logLine()
{
    QFETCH(int, type);
    QFETCH(QString, word);
    QFETCH(bool, withContext);

    // One arg() call fills just "%1", so the debug row logs "line debug %2 ü". The "%2" left over
    // shows that percent signs in a message are kept, and the "ü" that the file is UTF-8.
    const QString marker
        = QStringLiteral("line %1 %2 ü").arg(QString::fromLatin1(QTest::currentDataTag()));
    const QMessageLogContext context("src/cut.cpp", 42, "void cut(int)", "default");
    const QMessageLogContext none;
    logMessage(QtMsgType(type), withContext ? context : none, marker);

    const QStringList lines = logLines().filter(marker);
    QCOMPARE(lines.size(), 1);
    const QString tail = withContext ? QStringLiteral(" (src/cut.cpp:42, void cut(int))")
                                     : QStringLiteral(" (:0, )");
    // The three texts go in through a single arg() call, which replaces them in one pass. Chained
    // calls would find the "%2" inside the marker and fill it as well.
    const QRegularExpression format(
        QStringLiteral("^(.+) %1: %2%3$")
            .arg(word, QRegularExpression::escape(marker), QRegularExpression::escape(tail)));
    const QRegularExpressionMatch match = format.match(lines.first());
    QVERIFY2(match.hasMatch(), qPrintable(lines.first()));
    const QDateTime stamp = QDateTime::fromString(match.captured(1), Qt::TextDate);
    QVERIFY2(stamp.isValid(), qPrintable(match.captured(1)));
    // The difference may have either sign, and two minutes leave room for a slow machine while
    // still catching a wrong date or hour.
    QVERIFY(qAbs(stamp.secsTo(QDateTime::currentDateTime())) < 120);
}

void tst_SVGApplication::logFromManyThreads()
{
    const int threads = 8;
    const int perThread = 200;
    // Long lines make it likelier that writes which are not kept apart get mixed, so that the
    // pattern below notices.
    const QString filler(2000, QLatin1Char('x'));
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // The thread number is copied because the loop goes on changing it. The filler can be
        // shared by reference, as it outlives the threads joined below.
        workers.emplace_back([t, &filler] {
            for (int i = 0; i < perThread; ++i)
                logMessage(QtDebugMsg, QMessageLogContext(),
                           QStringLiteral("thread-%1-%2 %3 end").arg(t).arg(i).arg(filler));
        });
    }
    // The file may be read only after the last writer is done, and destroying a thread that was
    // not joined would end the program.
    for (std::thread &worker : workers)
        worker.join();

    // One digit is enough for thread numbers 0 to 7; with more than ten threads the pattern has to
    // allow two.
    const QRegularExpression whole(
        QStringLiteral("^.+ Debug: thread-\\d-\\d+ x{2000} end \\(:0, \\)$"));
    const QStringList lines = logLines().filter(QStringLiteral("thread-"));
    // 8 threads with 200 messages each make 1600 lines. The count shows that none was lost, the
    // pattern that none was cut or mixed with another.
    QCOMPARE(lines.size(), threads * perThread);
    for (const QString &line : lines)
        QVERIFY2(whole.match(line).hasMatch(), qPrintable(line.left(80)));
}

void tst_SVGApplication::logFolderMadeWhenMissing()
{
    // Removes the log of the earlier tests too. The next message has to bring back the folder and
    // the file by itself.
    QVERIFY(QDir(logFolder()).removeRecursively());
    logMessage(QtWarningMsg, QMessageLogContext(), QStringLiteral("after the folder went"));
    QCOMPARE(logLines().filter(QStringLiteral("after the folder went")).size(), 1);
}

void tst_SVGApplication::checkForUpdate_data()
{
    QTest::addColumn<QJsonObject>("reply"); // empty: the stand-in's own "latest version" answer
    QTest::addColumn<bool>("offered");

    QTest::newRow("latest") << QJsonObject() << false;
    // An offer needs code 1 and an address at the top level of the reply. Each of the three rows
    // below breaks one of these conditions.
    QTest::newRow("offer") << QJsonObject { { "code", 1 },
                                            { "msg", "new" },
                                            { "version", "6.8.0" },
                                            { "url", "https://downloads.invalid/zx-6.8.0" } }
                           << true;
    QTest::newRow("empty url") << QJsonObject { { "code", 1 }, { "url", "" } } << false;
    QTest::newRow("url only in data")
        << QJsonObject { { "code", 1 },
                         { "data", QJsonObject { { "url", "https://x.invalid/" } } } }
        << false;
    QTest::newRow("failure code") << QJsonObject { { "code", 0 },
                                                   { "url", "https://downloads.invalid/zx" } }
                                  << false;
}

void tst_SVGApplication::checkForUpdate()
{
    QFETCH(QJsonObject, reply);
    QFETCH(bool, offered);
    QVERIFY2(useService(), qPrintable(m_service ? m_service->errorString() : QString()));
    // An empty reply leaves the server's own answer in place, while remoteSettings() passes even
    // an empty object on.
    if (!reply.isEmpty())
        QVERIFY(m_service->setFault(QStringLiteral("common/checkUpdate"), QStringLiteral("reply"),
                                    0, reply));

    // An updater on the search path would show itself by leaving a mark.
    QTemporaryDir bin;
    const QString mark = bin.filePath(QStringLiteral("started"));
    {
        // The inner block closes the file, so the script is completely written and no longer open
        // for writing when something could run it.
        QFile updater(bin.filePath(QStringLiteral("ZXUpdate")));
        QVERIFY(updater.open(QIODevice::WriteOnly));
        updater.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(mark).toUtf8());
        // The execute permission is needed for the search path to find the script at all.
        updater.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
    // Restores the search path even after a failed check. The saved value is declared before the
    // guard, so it still exists when the guard runs.
    const auto restorePath = qScopeGuard([&path] { qputenv("PATH", path); });

    MessageCapture capture;
    svgApp->checkForUpdate();
    // A started process would need a moment to leave its mark, so the check for the file waits
    // briefly. No mark is expected in any row: an offer is reported, not acted on.
    QTest::qWait(200);
    QVERIFY(!QFile::exists(mark));
    const QStringList offers = capture.messages().filter(QStringLiteral("6.8.0"));
    QCOMPARE(offers.size(), offered ? 1 : 0);
    // Counting the messages without a filter also excludes extra warnings, for example for the
    // refused replies.
    QCOMPARE(capture.messages().size(), offered ? 1 : 0);

    const QJsonArray requests = m_service->requestLog();
    QCOMPARE(requests.size(), 1);
    const QJsonObject request = requests.at(0).toObject();
    QVERIFY(request.value(QStringLiteral("path"))
                .toString()
                .endsWith(QStringLiteral("/api/common/checkUpdate")));
    // The bodies are compared as parsed objects, so the order of keys and the spacing do not
    // matter.
    QCOMPARE(
        QJsonDocument::fromJson(request.value(QStringLiteral("body")).toString().toUtf8()).object(),
        (QJsonObject { { "_id", 260 }, { "_version", "6.7.1" } }));
}

void tst_SVGApplication::remoteSettings_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<bool>("replaced");

    // The whole reply is stored on success, with "code" and "msg" in it, as the comparison in the
    // test uses the reply unchanged.
    const QJsonObject settings { { "code", 1 }, { "msg", "ok" }, { "MaxCutSpeed", "400" } };
    QTest::newRow("usable") << "reply" << settings << true;
    QTest::newRow("empty object") << "reply" << QJsonObject() << false;
    QTest::newRow("failure code") << "reply" << QJsonObject { { "code", 0 }, { "msg", "no" } }
                                  << false;
    QTest::newRow("500") << "500" << QJsonObject() << false;
    QTest::newRow("not json") << "badjson" << QJsonObject() << false;
}

void tst_SVGApplication::remoteSettings()
{
    QFETCH(QString, fault);
    QFETCH(QJsonObject, reply);
    QFETCH(bool, replaced);
    QVERIFY2(useService(), qPrintable(m_service ? m_service->errorString() : QString()));
    QVERIFY(m_service->setFault(QStringLiteral("common/getSettingConfigbyid"), fault, 0, reply));

    // Known settings are put in place first, so the test can tell a reply that was stored from one
    // that was ignored. Every refused reply has to leave them as they are.
    const QJsonObject before { { "Kept", "yes" } };
    CSVGConfig::setServerSettings(before);
    svgApp->fetchRemoteSettings();
    QCOMPARE(CSVGConfig::serverSettings(), replaced ? reply : before);
    if (replaced)
        QCOMPARE(CSVGConfig::value(QStringLiteral("MaxCutSpeed")).toString(),
                 QStringLiteral("400"));

    const QJsonArray requests = m_service->requestLog();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(QJsonDocument::fromJson(requests.at(0)[QStringLiteral("body")].toString().toUtf8())
                 .object(),
             (QJsonObject { { "id", 260 } }));
}

void tst_SVGApplication::noApiBaseFailsAtOnce()
{
    QTemporaryDir dir;
    writeServiceConfig(dir.filePath(QStringLiteral("services.ini")),
                       { { QStringLiteral("ApiBase"), QString() } });
    svgApp->resetNetworkManager();
    // The limit is set to 60 seconds, well above the 30 allowed below, so a call that waited for
    // its timeout would fail the test.
    svgApp->networkManager()->setSyncTimeout(60000);
    QCOMPARE(svgApp->apiBaseUrl(), QString());
    QCOMPARE(svgApp->cmsArticleListUrl(), QString());

    const QJsonObject before { { "Kept", "yes" } };
    CSVGConfig::setServerSettings(before);
    MessageCapture capture;
    QElapsedTimer timer;
    timer.start();
    svgApp->checkForUpdate();
    svgApp->fetchRemoteSettings();
    // Well below the request limit: nothing waited for an answer.
    QVERIFY(timer.elapsed() < 30000);
    QCOMPARE(CSVGConfig::serverSettings(), before);
    QVERIFY(capture.messages().isEmpty());
}

void tst_SVGApplication::articleListUrl_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("articles");

    // The last "api/" of the base is replaced by "addons/cms/api/arclist"; the port has to stay.
    QTest::newRow("port") << "https://h:8443/api/"
                          << "https://h:8443/addons/cms/api/arclist";
    QTest::newRow("host ending in api") << "https://zxapi/api/"
                                        << "https://zxapi/addons/cms/api/arclist";
    QTest::newRow("sub-folder") << "https://h/x/api/"
                                << "https://h/x/addons/cms/api/arclist";
}

void tst_SVGApplication::articleListUrl()
{
    QFETCH(QString, base);
    QFETCH(QString, articles);
    QTemporaryDir dir;
    // The regional base differs from the main one, so choosing the wrong one would show in both
    // comparisons.
    writeServiceConfig(dir.filePath(QStringLiteral("services.ini")),
                       { { QStringLiteral("ApiBase"), base },
                         { QStringLiteral("ApiBaseRegional"), QStringLiteral("https://r/api/") } });
    // Admin 260 is not regional: the main base.
    QCOMPARE(svgApp->apiBaseUrl(), base);
    QCOMPARE(svgApp->cmsArticleListUrl(), articles);
}

void tst_SVGApplication::tokenInSecretStore()
{
    const QString token = QStringLiteral("tok-5f3a9c");
    // A token an older build left in the settings file is removed on the next save.
    QSettings().setValue(QStringLiteral("token"), QStringLiteral("tok-old"));
    // The old token in the settings file is not taken over: reading gives an empty string although
    // the key exists.
    QCOMPARE(svgApp->savedToken(), QString());

    svgApp->saveToken(token);
    QCOMPARE(svgApp->savedToken(), token);
    // Writes pending changes to disk, so that the file read next shows the current state.
    QSettings().sync();
    QFile settings(ZorbixTest::settingsFilePath());
    QVERIFY(settings.open(QIODevice::ReadOnly));
    // Both tokens begin with "tok-", so this one search covers the new token and the old one.
    QVERIFY(!settings.readAll().contains("tok-"));
    QVERIFY(!QSettings().contains(QStringLiteral("token")));

    // Saving an empty token is the way to forget it; reading afterwards gives an empty string
    // again.
    svgApp->saveToken(QString());
    QCOMPARE(svgApp->savedToken(), QString());
}

ZORBIX_APP_TEST_MAIN(tst_SVGApplication)
#include "tst_svgapplication.moc"
