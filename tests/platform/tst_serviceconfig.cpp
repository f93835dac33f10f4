/*
 * Checks how ServiceConfig reads pinned keys, the API base and the CA certificate path from an ini
 * file. Each case writes services.ini into a temporary directory and points ZORBIX_SERVICE_CONFIG
 * at it, then compares what the static getters return. The text must be written before a getter is
 * called, and as one process rewrites the file several times, the getters have to answer from the
 * latest text.
 */
#include "platform/serviceconfig.h"
#include "support/testenvironment.h"

#include <QFile>

class tst_ServiceConfig : public QObject
{
    Q_OBJECT

private slots:
    void pinnedKeys_data();
    void pinnedKeys();
    void caCertificatesRelativeToTheFile();

private:
    void writeConfig(const QByteArray &text);
    QTemporaryDir m_dir;
};

void tst_ServiceConfig::writeConfig(const QByteArray &text)
{
    const QString path = m_dir.filePath(QStringLiteral("services.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
    qputenv("ZORBIX_SERVICE_CONFIG", QFile::encodeName(path));
}

void tst_ServiceConfig::pinnedKeys_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("empty") << QByteArray("PinnedKeys=") << QStringList();
    QTest::newRow("one") << QByteArray("PinnedKeys=sha256/ab") << QStringList { "sha256/ab" };
    // Blanks around the comma are dropped and the trailing comma adds no empty entry: two keys,
    // not three.
    QTest::newRow("two with blanks") << QByteArray("PinnedKeys=sha256/ab , sha256/cd,")
                                     << QStringList { "sha256/ab", "sha256/cd" };
    QTest::newRow("quoted") << QByteArray("PinnedKeys=\"sha256/ab,sha256/cd\"")
                            << QStringList { "sha256/ab", "sha256/cd" };
}

void tst_ServiceConfig::pinnedKeys()
{
    QFETCH(QByteArray, line);
    QFETCH(QStringList, expected);
    // ApiBase follows the key line to show that an empty, quoted or comma-ended list does not
    // disturb the next entry.
    writeConfig("[General]\n" + line + "\nApiBase=https://api.example.test/api/\n");
    QCOMPARE(ServiceConfig::pinnedKeys(), expected);
    QCOMPARE(ServiceConfig::apiBase(), QStringLiteral("https://api.example.test/api/"));
}

void tst_ServiceConfig::caCertificatesRelativeToTheFile()
{
    // No [General] heading here, so keys ahead of any section must be found too.
    writeConfig("CaCertificates=certs/ca.pem\n");
    QCOMPARE(ServiceConfig::caCertificatesFile(), m_dir.filePath(QStringLiteral("certs/ca.pem")));
    writeConfig("CaCertificates=/etc/zorbix/ca.pem\n");
    QCOMPARE(ServiceConfig::caCertificatesFile(), QStringLiteral("/etc/zorbix/ca.pem"));
    // An empty value stays empty; it must not turn into the directory of the ini file.
    writeConfig("CaCertificates=\n");
    QCOMPARE(ServiceConfig::caCertificatesFile(), QString());
}

ZORBIX_TEST_MAIN(tst_ServiceConfig)
#include "tst_serviceconfig.moc"
