#include "platform/serialports.h"
#include "support/ptypair.h"
#include "support/testenvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <tuple>

namespace {

// Collects the warnings given while it lives.
class WarningCapture
{
public:
    WarningCapture()
        : m_previous(qInstallMessageHandler(&WarningCapture::handle))
    {
        s_warnings.clear();
    }
    ~WarningCapture() { qInstallMessageHandler(m_previous); }
    WarningCapture(const WarningCapture &) = delete;
    WarningCapture &operator=(const WarningCapture &) = delete;

    static QStringList warnings() { return s_warnings; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type == QtWarningMsg)
            s_warnings << message;
    }
    QtMessageHandler m_previous;
    static QStringList s_warnings;
};

QStringList WarningCapture::s_warnings;

// "location=VID:PID" per port, ids in upper-case hex: one line shows a whole listing.
QStringList described(const QList<SerialPortEntry> &ports)
{
    QStringList lines;
    for (const SerialPortEntry &port : ports)
        lines << QStringLiteral("%1=%2:%3")
                     .arg(port.systemLocation,
                          QString::number(port.vendorIdentifier, 16)
                              .toUpper()
                              .rightJustified(4, QLatin1Char('0')),
                          QString::number(port.productIdentifier, 16)
                              .toUpper()
                              .rightJustified(4, QLatin1Char('0')));
    return lines;
}

} // namespace

class tst_SerialPorts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void configuredEntry_data();
    void configuredEntry();
    void merge_data();
    void merge();
    void settingsFile_data();
    void settingsFile();
    void systemListerAddsConfiguredPort();

private:
    // Replaces $PTY (a socat pty end, a link to /dev/pts/N), $FILE (a regular
    // file) and $LINK (a link to /dev/null) with their paths.
    QString resolved(QString text) const;

    QTemporaryDir m_dir;
    ZorbixTest::SocatPtyPair m_pty;
};

void tst_SerialPorts::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(m_pty.start());
    QFile file(m_dir.filePath(QStringLiteral("plain")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(QFile::link(QStringLiteral("/dev/null"), m_dir.filePath(QStringLiteral("port-link"))));
}

void tst_SerialPorts::init()
{
    ZorbixTest::resetSettings();
}

QString tst_SerialPorts::resolved(QString text) const
{
    return text.replace(QLatin1String("$PTY"), m_pty.endA())
        .replace(QLatin1String("$FILE"), m_dir.filePath(QStringLiteral("plain")))
        .replace(QLatin1String("$LINK"), m_dir.filePath(QStringLiteral("port-link")));
}

void tst_SerialPorts::configuredEntry_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("listedAs"); // "" when not listed
    QTest::addColumn<QString>("portName");
    QTest::addColumn<bool>("warns");

    QTest::newRow("character device") << "/dev/null=0483:5740"
                                      << "/dev/null=0483:5740"
                                      << "null" << false;
    QTest::newRow("pty end through its link, lower-case hex")
        << "$PTY=1a86:7523"
        << "$PTY=1A86:7523" << QFileInfo(m_pty.endA()).fileName() << false;
    QTest::newRow("upper-case and short ids") << "/dev/null=ABCD:F"
                                              << "/dev/null=ABCD:000F"
                                              << "null" << false;
    QTest::newRow("blanks around the parts") << "  /dev/null = 483 : 5740 "
                                             << "/dev/null=0483:5740"
                                             << "null" << false;
    QTest::newRow("missing path: not present, no warning") << "/dev/zorbix-no-such-port=0483:5740"
                                                           << ""
                                                           << "" << false;
    QTest::newRow("regular file") << "$FILE=0483:5740"
                                  << ""
                                  << "" << true;
    QTest::newRow("directory") << "/dev=0483:5740"
                               << ""
                               << "" << true;
    QTest::newRow("no '='") << "/dev/null"
                            << ""
                            << "" << true;
    QTest::newRow("one id") << "/dev/null=0483"
                            << ""
                            << "" << true;
    QTest::newRow("empty id") << "/dev/null=:5740"
                              << ""
                              << "" << true;
    QTest::newRow("five hex digits") << "/dev/null=10483:5740"
                                     << ""
                                     << "" << true;
    QTest::newRow("not hex") << "/dev/null=04G3:5740"
                             << ""
                             << "" << true;
    QTest::newRow("0x prefix") << "/dev/null=0x48:5740"
                               << ""
                               << "" << true;
    QTest::newRow("negative id") << "/dev/null=-1:5740"
                                 << ""
                                 << "" << true;
    QTest::newRow("relative path") << "ttyS0=0483:5740"
                                   << ""
                                   << "" << true;
    QTest::newRow("no path") << "=0483:5740"
                             << ""
                             << "" << true;
}

void tst_SerialPorts::configuredEntry()
{
    QFETCH(QString, entry);
    QFETCH(QString, listedAs);
    QFETCH(QString, portName);
    QFETCH(bool, warns);
    entry = resolved(entry);

    const WarningCapture capture;
    const QList<SerialPortEntry> ports = configuredSerialPorts(QStringList { entry });

    QCOMPARE(described(ports),
             listedAs.isEmpty() ? QStringList() : QStringList { resolved(listedAs) });
    if (!ports.isEmpty())
        QCOMPARE(ports.first().portName, portName);
    if (warns) {
        QCOMPARE(capture.warnings().size(), 1);
        QVERIFY2(capture.warnings().first().contains(entry.trimmed()),
                 qPrintable(capture.warnings().first()));
    } else {
        QCOMPARE(capture.warnings(), QStringList());
    }
}

void tst_SerialPorts::merge_data()
{
    QTest::addColumn<QStringList>("configured");
    QTest::addColumn<QStringList>("expected");

    // The listing: a USB adapter and /dev/null standing for a port without ids.
    QTest::newRow("nothing configured")
        << QStringList() << QStringList { "/dev/ttyUSB9=1A86:7523", "/dev/null=0000:0000" };
    QTest::newRow("new port appended after the listing")
        << QStringList { "$PTY=0483:5740" }
        << QStringList { "/dev/ttyUSB9=1A86:7523", "/dev/null=0000:0000", "$PTY=0483:5740" };
    QTest::newRow("listed path gets the configured ids")
        << QStringList { "/dev/null=0483:5740" }
        << QStringList { "/dev/ttyUSB9=1A86:7523", "/dev/null=0483:5740" };
    QTest::newRow("a link to a listed port gets no second listing")
        << QStringList { "$LINK=0483:5740" }
        << QStringList { "/dev/ttyUSB9=1A86:7523", "/dev/null=0483:5740" };
    QTest::newRow("same port twice: the later entry wins")
        << QStringList { "$PTY=0483:5740", "$PTY=1A86:7523" }
        << QStringList { "/dev/ttyUSB9=1A86:7523", "/dev/null=0000:0000", "$PTY=1A86:7523" };
}

void tst_SerialPorts::merge()
{
    QFETCH(QStringList, configured);
    QFETCH(QStringList, expected);

    QList<SerialPortEntry> ports;
    for (const auto &[location, name, vid, pid] :
         { std::tuple { "/dev/ttyUSB9", "ttyUSB9", 0x1a86, 0x7523 },
           std::tuple { "/dev/null", "null", 0, 0 } }) {
        SerialPortEntry port;
        port.systemLocation = QLatin1String(location);
        port.portName = QLatin1String(name);
        port.description = QStringLiteral("listed");
        port.vendorIdentifier = quint16(vid);
        port.productIdentifier = quint16(pid);
        ports << port;
    }
    QStringList entries;
    for (const QString &entry : qAsConst(configured))
        entries << resolved(entry);

    mergeConfiguredPorts(ports, configuredSerialPorts(entries));

    QStringList wanted;
    for (const QString &line : qAsConst(expected))
        wanted << resolved(line);
    QCOMPARE(described(ports), wanted);
    // A listed port keeps what the listing knows of it.
    QCOMPARE(ports.at(1).portName, QStringLiteral("null"));
    QCOMPARE(ports.at(1).description, QStringLiteral("listed"));
}

void tst_SerialPorts::settingsFile_data()
{
    QTest::addColumn<QByteArray>("iniLine");
    QTest::addColumn<QStringList>("expected");

    // As a user writes them into the settings file by hand.
    QTest::newRow("one entry") << QByteArray("ExtraPorts=/dev/null=0483:5740")
                               << QStringList { "/dev/null=0483:5740" };
    QTest::newRow("two entries, comma separated")
        << QByteArray("ExtraPorts=/dev/null=0483:5740, $PTY=1a86:7523")
        << QStringList { "/dev/null=0483:5740", "$PTY=1A86:7523" };
    QTest::newRow("a malformed entry between two good ones")
        << QByteArray("ExtraPorts=/dev/null=0483:5740, /dev/null=xyz, $PTY=1a86:7523")
        << QStringList { "/dev/null=0483:5740", "$PTY=1A86:7523" };
    QTest::newRow("key missing") << QByteArray("Other=1") << QStringList();
}

void tst_SerialPorts::settingsFile()
{
    QFETCH(QByteArray, iniLine);
    QFETCH(QStringList, expected);

    const QString path = m_dir.filePath(QStringLiteral("settings.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[serial]\n" + resolved(QString::fromUtf8(iniLine)).toUtf8() + "\n");
    file.close();

    if (iniLine.contains("xyz"))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("/dev/null=xyz")));
    const QSettings settings(path, QSettings::IniFormat);
    QStringList wanted;
    for (const QString &line : qAsConst(expected))
        wanted << resolved(line);
    QCOMPARE(described(configuredSerialPorts(settings)), wanted);

    // What the program itself writes reads back the same.
    QSettings written(m_dir.filePath(QStringLiteral("written.ini")), QSettings::IniFormat);
    written.setValue(QLatin1String(kExtraSerialPortsKey),
                     settings.value(QLatin1String(kExtraSerialPortsKey)));
    written.sync();
    const QSettings reread(written.fileName(), QSettings::IniFormat);
    QCOMPARE(described(configuredSerialPorts(reread)), wanted);
}

void tst_SerialPorts::systemListerAddsConfiguredPort()
{
    const SystemSerialPortLister lister;
    const auto countPty = [&](const QList<SerialPortEntry> &ports) {
        return std::count_if(ports.begin(), ports.end(), [&](const SerialPortEntry &port) {
            return port.systemLocation == m_pty.endA();
        });
    };
    QCOMPARE(countPty(lister.availablePorts()), 0);

    QSettings().setValue(QLatin1String(kExtraSerialPortsKey),
                         QStringList { m_pty.endA() + QStringLiteral("=0483:5740") });
    const QList<SerialPortEntry> ports = lister.availablePorts();
    QCOMPARE(countPty(ports), 1);
    const auto pty = std::find_if(ports.begin(), ports.end(), [&](const SerialPortEntry &port) {
        return port.systemLocation == m_pty.endA();
    });
    QCOMPARE(pty->vendorIdentifier, quint16(0x0483));
    QCOMPARE(pty->productIdentifier, quint16(0x5740));
}

ZORBIX_TEST_MAIN(tst_SerialPorts)
#include "tst_serialports.moc"
