/*
 * Checks that one process at a time can hold a SingleInstanceGuard on a lock file, and that a
 * killed holder does not block the next one. The executable plays two roles. Started with
 * --hold-guard and a path, it tries the guard, prints "held" or "refused", and when it holds the
 * guard stays in its event loop. Otherwise it runs the tests, which start such copies and read
 * their output.
 */
#include "platform/singleinstanceguard.h"

#include "support/testenvironment.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>

// A child copy of this test holds the guard until it is killed.
static const char kHoldArgument[] = "--hold-guard";

class tst_SingleInstanceGuard : public QObject
{
    Q_OBJECT

private slots:
    void secondGuardRefusedUntilFirstReleases();
    void lockOfAKilledProcessDoesNotBlock();

private:
    bool startHolder(QProcess &child, const QString &lockPath);
    QTemporaryDir m_dir;
};

bool tst_SingleInstanceGuard::startHolder(QProcess &child, const QString &lockPath)
{
    child.start(QCoreApplication::applicationFilePath(),
                { QString::fromLatin1(kHoldArgument), lockPath });
    // The copy prints only after it has tried the guard, so once output arrives the outcome is
    // settled.
    if (!child.waitForStarted(10000) || !child.waitForReadyRead(10000))
        return false;
    return child.readAll().startsWith("held");
}

void tst_SingleInstanceGuard::secondGuardRefusedUntilFirstReleases()
{
    const QString path = m_dir.filePath(QStringLiteral("same.lock"));
    {
        // The end of this scope destroys the guard, and that alone releases the lock for the next
        // one below.
        SingleInstanceGuard first(QStringLiteral("zorbix"), path);
        QVERIFY(first.acquire());
        QVERIFY(first.acquire()); // asking again keeps it

        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    { QString::fromLatin1(kHoldArgument), path });
        // A refused copy exits by itself. One that got the guard would stay in its event loop and
        // this wait would time out.
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.readAll().trimmed(), QByteArray("refused"));
    }
    SingleInstanceGuard next(QStringLiteral("zorbix"), path);
    QVERIFY(next.acquire());
}

void tst_SingleInstanceGuard::lockOfAKilledProcessDoesNotBlock()
{
    const QString path = m_dir.filePath(QStringLiteral("killed.lock"));
    QProcess holder;
    QVERIFY(startHolder(holder, path));

    SingleInstanceGuard whileHeld(QStringLiteral("zorbix"), path);
    QVERIFY(!whileHeld.acquire());

    ::kill(static_cast<pid_t>(holder.processId()), SIGKILL);
    // kill() only sends the signal; the holder must be gone before the guard is tried again.
    QVERIFY(holder.waitForFinished(10000));
    QVERIFY(QFile::exists(path)); // the killed process could not clean up

    SingleInstanceGuard afterCrash(QStringLiteral("zorbix"), path);
    QVERIFY(afterCrash.acquire());
}

int main(int argc, char *argv[])
{
    // Tested before any test setup, so that a holder copy never runs the tests itself.
    if (argc == 3 && qstrcmp(argv[1], kHoldArgument) == 0) {
        QCoreApplication app(argc, argv);
        SingleInstanceGuard guard(QStringLiteral("zorbix"), QString::fromLocal8Bit(argv[2]));
        if (!guard.acquire()) {
            std::puts("refused");
            return 0;
        }
        std::puts("held");
        // A piped stdout is buffered, so without the flush "held" would not arrive while exec()
        // runs and startHolder() would time out. The refused branch needs none: returning from
        // main flushes.
        std::fflush(stdout);
        return app.exec(); // until killed
    }
    // Built before the application object, and so destroyed after it.
    ZorbixTest::IsolatedEnvironment environment;
    QApplication app(argc, argv);
    environment.initApplication();
    tst_SingleInstanceGuard tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_singleinstanceguard.moc"
