#include "platform/secretstore.h"
#include "support/testenvironment.h"

#include <QDirIterator>
#include <QElapsedTimer>

namespace {

QStringList s_messages;

void recordMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    s_messages << text;
}

// Files under the test's private home and XDG folders that hold text.
QStringList filesContaining(const QString &folder, const QByteArray &text)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
            found << file.fileName();
    }
    return found;
}

} // namespace

class tst_SecretStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void testsUseMemoryStore();
    void overrideNests();
    void withoutKeyringSecretsStayForTheProcess();
};

void tst_SecretStore::initTestCase()
{
    // No session bus: the keyring store must notice and fall back to memory.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zorbix-test-bus");
}

void tst_SecretStore::testsUseMemoryStore()
{
    SecretStore &store = SecretStore::current();
    QVERIFY(dynamic_cast<MemorySecretStore *>(&store));
    store.setValue(SecretStore::tokenKey(), QStringLiteral("t-1"));
    QCOMPARE(store.value(QStringLiteral("token")), QStringLiteral("t-1"));
    store.remove(SecretStore::tokenKey());
    QCOMPARE(store.value(SecretStore::tokenKey()), QString());
}

void tst_SecretStore::overrideNests()
{
    SecretStore *outer = &SecretStore::current();
    {
        MemorySecretStore inner;
        SecretStore::Override use(inner);
        QCOMPARE(&SecretStore::current(), &inner);
        inner.setValue(SecretStore::passwordKey(), QStringLiteral("p"));
        QCOMPARE(SecretStore::current().value(SecretStore::passwordKey()), QStringLiteral("p"));
    }
    QCOMPARE(&SecretStore::current(), outer);
    QCOMPARE(outer->value(SecretStore::passwordKey()), QString());
}

void tst_SecretStore::withoutKeyringSecretsStayForTheProcess()
{
    const QString secret = QStringLiteral("tok-5f1e9c-never-on-disk");
    s_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
    {
        KeyringSecretStore store(QStringLiteral("ZORBIX-test"), 3000);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(store.value(SecretStore::passwordKey()), QString());
        QVERIFY(clock.elapsed() < 3500);
        store.setValue(SecretStore::tokenKey(), secret);
        QTRY_VERIFY_WITH_TIMEOUT(!store.keyringAvailable(), 5000);
        QCOMPARE(store.value(SecretStore::tokenKey()), secret);
        store.remove(SecretStore::tokenKey());
        QCOMPARE(store.value(SecretStore::tokenKey()), QString());
        store.setValue(SecretStore::tokenKey(), secret);
        QCOMPARE(store.value(SecretStore::tokenKey()), secret);
        QTest::qWait(100);
    }
    qInstallMessageHandler(previous);

    QCOMPARE(s_messages.size(), 1);
    QVERIFY2(s_messages.first().contains(QStringLiteral("keyring")),
             qPrintable(s_messages.first()));
    QVERIFY(!s_messages.first().contains(secret));
    const QString root = QFileInfo(QString::fromLocal8Bit(qgetenv("HOME"))).absolutePath();
    QCOMPARE(filesContaining(root, secret.toUtf8()), QStringList());
}

ZORBIX_TEST_MAIN(tst_SecretStore)
#include "tst_secretstore.moc"
