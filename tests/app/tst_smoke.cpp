#include "support/standin.h"
#include "support/testcertificates.h"
#include "support/testenvironment.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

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

bool received(ZorbixTest::StandIn &service, const QString &path)
{
    for (const QJsonValue &entry : service.requestLog()) {
        if (entry.toObject().value(QStringLiteral("path")).toString() == path)
            return true;
    }
    return false;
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

    // The program talks to the local stand-in (start() points the service
    // configuration at it for this process and its children).
    ZorbixTest::TestCertificates certificates;
    ZorbixTest::StandIn service(certificates);
    QVERIFY2(service.start(), qPrintable(service.errorString()));

    QTemporaryDir designs;
    QVERIFY(designs.isValid());
    const QString design = designs.filePath(QStringLiteral("bonnet.svg"));
    QFile file(design);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300mm\" height=\"200mm\">"
               "<rect x=\"10\" y=\"10\" width=\"80\" height=\"40\"/>"
               "<circle cx=\"150\" cy=\"100\" r=\"30\"/></svg>");
    file.close();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM")); // a real X server this time
    // No OpenGL: the GL driver is unloaded before the leak check, which then
    // cannot name (or suppress) what it keeps. The QML shell draws in software.
    environment.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
    environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    QProcess program;
    program.setProcessEnvironment(environment);
    // The shell prints its process id and then becomes the program, so the
    // signal goes to the program itself and not to the wrapper. The screen has
    // 192 dpi, where the program draws its windows twice as large.
    program.start(xvfbRun,
                  { QStringLiteral("-a"), QStringLiteral("-s"),
                    QStringLiteral("-screen 0 2560x2048x24 -dpi 192"), QStringLiteral("sh"),
                    QStringLiteral("-c"), QStringLiteral("echo $$; exec \"$0\" \"$@\""),
                    QStringLiteral(ZORBIX_PROGRAM_PATH), design });
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(program.canReadLine(), 30000);
    bool ok = false;
    const qint64 pid = program.readLine().trimmed().toLongLong(&ok);
    QVERIFY(ok && pid > 0);
    // A failed check must not leave the program (and with it the X server) running.
    struct KillOnFailure
    {
        QProcess &program;
        qint64 pid;
        ~KillOnFailure()
        {
            if (pid > 0 && program.state() != QProcess::NotRunning) {
                ::kill(pid_t(pid), SIGKILL);
                program.waitForFinished(30000);
            }
        }
    } killOnFailure { program, pid };

    QTRY_VERIFY_WITH_TIMEOUT(readAll(programLog()).contains(QStringLiteral("Main window shown")),
                             60000);
    QVERIFY2(
        readAll(programLog()).contains(QStringLiteral("Main window shown (device pixel ratio 2)")),
        "the program does not scale its windows on a 192-dpi screen");
    // The shell asks for its layout, and the design named on the command line is open.
    QTRY_VERIFY_WITH_TIMEOUT(received(service, QStringLiteral("/api/common/getLayout")), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(
        readAll(programLog()).contains(QStringLiteral("Opened %1 with 2 pieces").arg(design)),
        30000);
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
