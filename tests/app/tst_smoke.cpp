#include "support/testenvironment.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>

namespace {

// The program's log of today, as the program (named "ZORBIX") writes it in
// the same isolated data folder as this test.
QString programLog()
{
    const QString data = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    return data + QStringLiteral("/ZORBIX/ZORBIX/") + QDate::currentDate().toString(Qt::TextDate)
        + QStringLiteral(".log");
}

QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class tst_Smoke : public QObject
{
    Q_OBJECT

private slots:
    void startsUnderXvfbAndEndsOnSigterm();
};

void tst_Smoke::startsUnderXvfbAndEndsOnSigterm()
{
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfbRun.isEmpty())
        QSKIP("xvfb-run is not installed (scripts/deps.sh installs it)");

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM")); // a real X server this time
    // No OpenGL: the GL driver is unloaded before the leak check, which then
    // cannot name (or suppress) what it keeps.
    environment.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
    environment.insert(QStringLiteral("ZORBIX_SERVICE_CONFIG"),
                       QDir::temp().filePath(QStringLiteral("zorbix-smoke-none.ini")));
    QProcess program;
    program.setProcessEnvironment(environment);
    // The shell prints its process id and then becomes the program, so the
    // signal goes to the program itself and not to the wrapper.
    program.start(xvfbRun,
                  { QStringLiteral("-a"), QStringLiteral("-s"),
                    QStringLiteral("-screen 0 1280x1024x24"), QStringLiteral("sh"),
                    QStringLiteral("-c"), QStringLiteral("echo $$; exec \"$0\""),
                    QStringLiteral(ZORBIX_PROGRAM_PATH) });
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(program.canReadLine(), 30000);
    bool ok = false;
    const qint64 pid = program.readLine().trimmed().toLongLong(&ok);
    QVERIFY(ok && pid > 0);

    QTRY_VERIFY_WITH_TIMEOUT(readAll(programLog()).contains(QStringLiteral("Main window shown")),
                             60000);
    QCOMPARE(::kill(pid_t(pid), SIGTERM), 0);
    QVERIFY(program.waitForFinished(60000));
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == 0, qPrintable(errors));
    QVERIFY2(!errors.contains(QStringLiteral("Sanitizer")), qPrintable(errors));
    QVERIFY2(!errors.contains(QStringLiteral("runtime error")), qPrintable(errors));
    QVERIFY(readAll(programLog()).contains(QStringLiteral("closing the main window")));
}

ZORBIX_TEST_MAIN(tst_Smoke)
#include "tst_smoke.moc"
