/*
 * Drives the about dialog with a support address from a temporary configuration file and with URL
 * handlers that record addresses instead of opening them. The handlers belong to the whole
 * process, so init() registers them before each test and cleanup() takes them away again. Where a
 * test needs an address, SupportUrl is built before the dialog, so the environment variable is
 * already set when the dialog is constructed. What the dialog tried to open is then read from
 * m_recorder.
 */
#include "dialogs/aboutdialog.h"
#include "support/scriptedprompt.h"
#include "support/testenvironment.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

namespace {
// Receives what QDesktopServices::openUrl would hand to the desktop.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Found by its name as a string in init(), so it must stay a slot taking one QUrl; a rename
    // would compile and fail only at run time.
    void open(const QUrl &url) { opened << url; }
};

// Points the service configuration at a file holding only SupportUrl.
class SupportUrl
{
public:
    // The variable is process-wide: of two objects alive together the later one wins, and the
    // first to be destroyed unsets it for both.
    explicit SupportUrl(const QString &url)
    {
        const QString path = m_dir.filePath(QStringLiteral("services.ini"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("SupportUrl=" + url.toUtf8() + "\n");
        file.close();
        qputenv("ZORBIX_SERVICE_CONFIG", path.toUtf8());
    }
    // Runs before m_dir is destroyed, so the variable does not outlast the file it names.
    ~SupportUrl() { qunsetenv("ZORBIX_SERVICE_CONFIG"); }

private:
    QTemporaryDir m_dir;
};
} // namespace

class tst_AboutDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void form();
    void linkOpensThroughTheDesktop();
    void onlyWebAddressesOpen_data();
    void onlyWebAddressesOpen();
    void noAddressNoLink();
    void noBrowserIsSaid();

private:
    UrlRecorder m_recorder;
};

void tst_AboutDialog::init()
{
    m_recorder.opened.clear();
    // The schemes that must be refused are registered too, so an address let through by mistake is
    // recorded and fails the count instead of reaching the desktop.
    for (const char *scheme : { "http", "https", "file", "ftp", "javascript" })
        QDesktopServices::setUrlHandler(QLatin1String(scheme), &m_recorder, "open");
}

void tst_AboutDialog::cleanup()
{
    // noBrowserIsSaid() has already dropped https by this point; unsetting a scheme that has no
    // handler changes nothing.
    for (const char *scheme : { "http", "https", "file", "ftp", "javascript" })
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
}

void tst_AboutDialog::form()
{
    SupportUrl config(QStringLiteral("https://support.example.test/help"));
    CDlgAbout dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("关于"));
    QCOMPARE(dialog.size(), QSize(501, 179));
    QVERIFY(!dialog.parent());
    auto *icon = dialog.findChild<QPushButton *>(QStringLiteral("ButtonIcon"));
    QCOMPARE(icon->geometry(), QRect(40, 40, 32, 32));
    QCOMPARE(icon->iconSize(), QSize(32, 32));
    QVERIFY(!icon->icon().pixmap(32, 32).isNull());
    QStringList texts;
    for (const QLabel *label : dialog.findChildren<QLabel *>())
        texts << label->text();
    QVERIFY(texts.contains(QStringLiteral("Pictora")));
    QVERIFY(texts.contains(QStringLiteral("technical support:")));
    auto *link = dialog.findChild<QLabel *>(QStringLiteral("linkLabel"));
    QCOMPARE(link->geometry(), QRect(100, 80, 300, 50));
    QCOMPARE(link->text(),
             QStringLiteral("<a style=\"font-size:14pt\" "
                            "href=\"https://support.example.test/help\">"
                            "https://support.example.test/help</a>"));
    // With this off, QLabel only emits linkActivated, which leaves the choice of what to open to
    // the dialog.
    QVERIFY(!link->openExternalLinks());

    dialog.show();
    dialog.findChild<QPushButton *>(QStringLiteral("ButtonOK"))->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
}

void tst_AboutDialog::linkOpensThroughTheDesktop()
{
    SupportUrl config(QStringLiteral("https://support.example.test/help?a=1&b=2"));
    CDlgAbout dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *link = dialog.findChild<QLabel *>(QStringLiteral("linkLabel"));
    // Only a click on the text itself activates a link. With the label 300 x 50 this is the point
    // (10, 25), near the start of the line.
    const QPoint onText(10, link->height() / 2);
    QTest::mouseClick(link, Qt::LeftButton, Qt::NoModifier, onText);
    QCOMPARE(m_recorder.opened.size(), 1);
    QCOMPARE(m_recorder.opened.at(0),
             QUrl(QStringLiteral("https://support.example.test/help?a=1&b=2")));
    QVERIFY(dialog.isVisible());
}

void tst_AboutDialog::onlyWebAddressesOpen_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("opens");
    QTest::newRow("https") << "https://example.test/" << true;
    // QUrl turns the scheme into lower case, so the handler registered for "http" receives this
    // address.
    QTest::newRow("http upper case") << "HTTP://example.test/" << true;
    // A blank is not valid in a URL; QUrl's tolerant parsing encodes it, and the address still
    // opens.
    QTest::newRow("tolerant") << "https://example.test/a b" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("ftp") << "ftp://example.test/" << false;
    QTest::newRow("script") << "javascript:alert(1)" << false;
    // Without a scheme QUrl reads this as a relative path, not as a host.
    QTest::newRow("no scheme") << "example.test" << false;
}

void tst_AboutDialog::onlyWebAddressesOpen()
{
    QFETCH(QString, url);
    QFETCH(bool, opens);
    CDlgAbout dialog;
    dialog.openUrl(url);
    QCOMPARE(m_recorder.opened.size(), opens ? 1 : 0);
}

void tst_AboutDialog::noBrowserIsSaid()
{
    // The offscreen platform has no browser once the test's handler is gone.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ZorbixTest::ScriptedPrompt prompt;
    CDlgAbout dialog;
    dialog.openUrl(QStringLiteral("https://support.example.test/help"));
    QCOMPARE(prompt.messages.size(), 1);
    QCOMPARE(prompt.messages.first().kind, ZorbixTest::ScriptedPrompt::Kind::Warning);
    QVERIFY(
        prompt.messages.first().text.contains(QStringLiteral("https://support.example.test/help")));
    // An address that is no web page is passed over without a word.
    dialog.openUrl(QStringLiteral("file:///etc/passwd"));
    // Still the one warning from the https address above.
    QCOMPARE(prompt.messages.size(), 1);
}

void tst_AboutDialog::noAddressNoLink()
{
    // Braces are needed here: with parentheses around QString() the line would declare a function.
    // The file then holds "SupportUrl=" with nothing after it.
    SupportUrl config { QString() };
    CDlgAbout dialog;
    QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("linkLabel"))->text().isEmpty());
}

ZORBIX_TEST_MAIN(tst_AboutDialog)
#include "tst_aboutdialog.moc"
