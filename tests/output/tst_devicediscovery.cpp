/*
 * Checks how a device record is turned into a serial port, a list of interface classes or printer
 * node paths, and how a USB device tree is turned into property lines. Data-driven tests feed
 * small records and fixed device lists to the free functions and compare the whole result, order
 * included. The later tests build a sysfs-like tree in a temporary directory and read it through
 * the sysfs classes, so no real hardware is needed. Fakes reach the functions either as an
 * argument or through a scoped Override, which must not outlive the object it points to. The last
 * test alone uses whatever the machine has, and so checks relations rather than values.
 */
#include "output/devicediscovery.h"
#include "support/fakedevices.h"
#include "support/sysfsfixture.h"
#include "support/testenvironment.h"

#include <QJsonDocument>
#include <QTemporaryDir>

#include <cerrno>

using ZorbixTest::FixedInterfaceEnumerator;
using ZorbixTest::FixedSerialPortLister;
using ZorbixTest::SysfsFixture;

namespace {

// The same digits are written out in factoryInterfaceClasses_data and in the match keys
// printerNodesFromSysfs expects, so a change here has to be made there too.
const QUuid kClassA(QStringLiteral("{a5dcbf10-6530-11d2-901f-00c04fb951ed}"));
const QUuid kClassB(QStringLiteral("{28d78fad-5a12-11d1-ae5b-0000f803a8c2}"));

QJsonObject record(const QString &key, const QString &value)
{
    return QJsonObject { { key, value } };
}

// The COM-port flag defaults to false so that a row mentions it only where the exclusion of COM
// ports is the point.
DeviceInterfaceNode node(const QString &matchKey, const QString &nodePath, bool isComPort = false)
{
    return DeviceInterfaceNode { matchKey, nodePath, isComPort };
}

// Keeps the order of the nodes, so a comparison with the result also checks the order in which
// they were found.
QStringList nodePaths(const QList<DeviceInterfaceNode> &nodes)
{
    QStringList paths;
    for (const DeviceInterfaceNode &n : nodes)
        paths.append(n.nodePath);
    return paths;
}

// The attributes of a typical USB CDC cutter port.
QMap<QString, QString> cutterAttributes()
{
    // Two tests depend on this being a full set: propertyLinesFromSysfs expects error 0 for it,
    // and printerNodesFromSysfs expects the serial A1B2 in the match key. Dropping an entry
    // changes those results.
    return {
        { "idVendor", "0483" },       { "idProduct", "5740" },          { "bcdDevice", "0200" },
        { "product", "Cutter Port" }, { "manufacturer", "Film Works" }, { "bDeviceClass", "02" },
        { "bDeviceSubClass", "00" },  { "bDeviceProtocol", "00" },      { "busnum", "1" },
        { "devpath", "2" },           { "bMaxPower", "100mA" },         { "serial", "A1B2" }
    };
}

} // namespace

// Lets lists of nodes be a test data column, since QTest stores column values as QVariant. It has
// to stand at global scope and before the first addColumn that uses the type.
Q_DECLARE_METATYPE(DeviceInterfaceNode)

class tst_DeviceDiscovery : public QObject
{
    Q_OBJECT

private slots:
    void findSerialPortByUsbId_data();
    void findSerialPortByUsbId();
    void findSerialPortUsesTheInstalledLister();

    void factoryInterfaceClasses_data();
    void factoryInterfaceClasses();
    void laterFactoryClassIsTriedFirst_data();
    void laterFactoryClassIsTriedFirst();
    void vidFilter_data();
    void vidFilter();

    void propertyLinesFromSysfs();
    void missingSysfsGivesEmptyLists();
    void printerNodesFromSysfs();
    void theMachineIsListedWithoutFailing();
};

// The rows fix two separate rules: how the text is split into pairs, and which port wins when
// several match.
void tst_DeviceDiscovery::findSerialPortByUsbId_data()
{
    QTest::addColumn<QString>("pidvidcon");
    QTest::addColumn<QString>("expected"); // systemLocation; empty: no port

    // Ports listed: ttyS0 (no USB ids), ttyACM0 0483:5740, ttyUSB0 1A86:7523, ttyUSB1 1A86:7523.
    QTest::newRow("first pair, lower case") << "1a86,7523;0483,5740"
                                            << "/dev/ttyACM0";
    // The two ids of a pair may come in either order; 5740,0483 finds the port listed as
    // 0483:5740.
    QTest::newRow("product id first") << "5740,0483"
                                      << "/dev/ttyACM0";
    // The order of the ports decides, not the order of the pairs. The first pair fits ttyUSB0, but
    // ttyACM0 stands earlier in the list and fits the second pair, so it is the one returned.
    QTest::newRow("ports in listing order") << "7523,1A86;0483,5740"
                                            << "/dev/ttyACM0";
    QTest::newRow("second pair") << "FFFF,0001;1A86,7523"
                                 << "/dev/ttyUSB0";
    QTest::newRow("empty pairs are skipped") << ";;1A86,7523;"
                                             << "/dev/ttyUSB0";
    // A pair needs exactly two parts. The extra part makes the entry match nothing, although its
    // first two ids belong to ttyACM0.
    QTest::newRow("three-part pair") << "0483,5740,0000"
                                     << "";
    QTest::newRow("one id") << "0483"
                            << "";
    // Ids are not trimmed: the blank before 5740 is enough to lose the match.
    QTest::newRow("blank around an id") << "0483, 5740"
                                        << "";
    QTest::newRow("empty text") << ""
                                << "";
    QTest::newRow("only separators") << ";;"
                                     << "";
    // A port without USB ids is listed with 0 and 0, and these compare like any other ids, so
    // 0000,0000 selects ttyS0 instead of finding nothing.
    QTest::newRow("ids of a port without USB") << "0000,0000"
                                               << "/dev/ttyS0";
}

void tst_DeviceDiscovery::findSerialPortByUsbId()
{
    QFETCH(QString, pidvidcon);
    QFETCH(QString, expected);
    const QList<SerialPortEntry> ports {
        FixedSerialPortLister::port(QStringLiteral("/dev/ttyS0"), 0, 0),
        FixedSerialPortLister::port(QStringLiteral("/dev/ttyACM0"), 0x0483, 0x5740),
        FixedSerialPortLister::port(QStringLiteral("/dev/ttyUSB0"), 0x1a86, 0x7523),
        FixedSerialPortLister::port(QStringLiteral("/dev/ttyUSB1"), 0x1a86, 0x7523)
    };

    // The leading :: is needed because the test slot has the same name and would hide the free
    // function.
    const SerialPortEntry found
        = ::findSerialPortByUsbId(record(QStringLiteral("pidvidcon"), pidvidcon), ports);
    QCOMPARE(found.systemLocation, expected);
    // The null state must agree with the location: an entry is null exactly when no port was
    // expected.
    QCOMPARE(found.isNull(), expected.isEmpty());
}

void tst_DeviceDiscovery::findSerialPortUsesTheInstalledLister()
{
    // Declared before the Override so that it is destroyed after it; the other order would leave
    // the Override referring to a dead lister. The call below passes no port list, which makes it
    // ask the installed lister.
    FixedSerialPortLister lister;
    lister.ports = { FixedSerialPortLister::port(QStringLiteral("/dev/pts/7"), 0x0483, 0x5740) };
    const SerialPortLister::Override use(lister);
    QCOMPARE(::findSerialPortByUsbId(record(QStringLiteral("pidvidcon"), "0483,5740")).portName,
             QStringLiteral("7"));
}

void tst_DeviceDiscovery::factoryInterfaceClasses_data()
{
    QTest::addColumn<QString>("factory");
    QTest::addColumn<QList<QUuid>>("expected");

    const QUuid a = kClassA;
    const QUuid b = kClassB;
    QTest::newRow("with braces") << "{a5dcbf10-6530-11d2-901f-00c04fb951ed}" << QList<QUuid> { a };
    QTest::newRow("without braces, upper case")
        << "A5DCBF10-6530-11D2-901F-00C04FB951ED" << QList<QUuid> { a };
    // The classes come back last entry first: the text names A and then B, the result is B and
    // then A. laterFactoryClassIsTriedFirst relies on this order.
    QTest::newRow("record order reversed")
        << "a5dcbf10-6530-11d2-901f-00c04fb951ed;{28d78fad-5a12-11d1-ae5b-0000f803a8c2}"
        << QList<QUuid> { b, a };
    // Each bad entry breaks one rule: only four groups, a fourth group of three digits, a last
    // group of eleven digits, and a sixth group. They are dropped one by one without spoiling the
    // good entry at the end.
    QTest::newRow("empty and malformed entries skipped")
        << ";a5dcbf10-6530-11d2-901f;a5dcbf10-6530-11d2-901-00c04fb951ed;"
           "a5dcbf10-6530-11d2-901f-00c04fb951e;a5dcbf10-6530-11d2-901f-00c04fb951ed-00;"
           "28d78fad-5a12-11d1-ae5b-0000f803a8c2"
        << QList<QUuid> { b };
    // The first group may be shorter than eight characters, and bad digits give 0 instead of
    // dropping the entry. The fourth group is read as two bytes, so 90zz becomes 0x90 and 0.
    QTest::newRow("text that is not hexadecimal reads 0")
        << "zz-6530-11d2-90zz-00c04fb951ed"
        << QList<QUuid> { QUuid(0, 0x6530, 0x11d2, 0x90, 0, 0x00, 0xc0, 0x4f, 0xb9, 0x51, 0xed) };
    QTest::newRow("empty") << "" << QList<QUuid> {};
}

void tst_DeviceDiscovery::factoryInterfaceClasses()
{
    QFETCH(QString, factory);
    QFETCH(QList<QUuid>, expected);
    QCOMPARE(::factoryInterfaceClasses(record(QStringLiteral("factory"), factory)), expected);
}

void tst_DeviceDiscovery::laterFactoryClassIsTriedFirst_data()
{
    QTest::addColumn<QList<DeviceInterfaceNode>>("inB");
    // The classes the enumerator was asked for, in order. It shows whether the search stopped at B
    // or went on to A, which the paths alone would not prove.
    QTest::addColumn<QList<QUuid>>("asked");
    QTest::addColumn<QStringList>("expected");

    const QString keyA = QStringLiteral("\\\\?\\usb#vid_0483&pid_5740#a#{a}");
    const QString keyB = QStringLiteral("\\\\?\\usb#vid_0483&pid_5741#b#{b}");
    QTest::newRow("B has paths: A not looked at")
        << QList<DeviceInterfaceNode> { node(keyB, "/dev/usb/lp1") } << QList<QUuid> { kClassB }
        << QStringList { "/dev/usb/lp1" };
    QTest::newRow("B empty: A used")
        << QList<DeviceInterfaceNode> {} << QList<QUuid> { kClassB, kClassA }
        << QStringList { "/dev/usb/lp0", "/dev/usb/lp2" };
    // A class counts as empty when nothing usable is left in it. B does hold a node here, but it
    // is a COM port, so the search goes on to A.
    QTest::newRow("B only a COM port: A used")
        << QList<DeviceInterfaceNode> { node(keyB, "/dev/usb/lp1", true) }
        << QList<QUuid> { kClassB, kClassA } << QStringList { "/dev/usb/lp0", "/dev/usb/lp2" };
    QTest::newRow("B's node without a path: A used")
        << QList<DeviceInterfaceNode> { node(keyB, QString()) } << QList<QUuid> { kClassB, kClassA }
        << QStringList { "/dev/usb/lp0", "/dev/usb/lp2" };
}

void tst_DeviceDiscovery::laterFactoryClassIsTriedFirst()
{
    QFETCH(QList<DeviceInterfaceNode>, inB);
    QFETCH(QList<QUuid>, asked);
    QFETCH(QStringList, expected);

    FixedInterfaceEnumerator enumerator;
    enumerator.interfaces[kClassA]
        = { node(QStringLiteral("\\\\?\\usb#vid_0483&pid_5740#a#{a}"), "/dev/usb/lp0"),
            node(QStringLiteral("\\\\?\\usb#vid_0483&pid_5742#c#{a}"), "/dev/usb/lp2") };
    enumerator.interfaces[kClassB] = inB;
    const InterfaceEnumerator::Override use(enumerator);

    // The record names A before B, so B is asked first. The vid 0483 occurs in every key used
    // here, which keeps the vid filter from affecting the outcome.
    const QJsonObject device { { "factory", kClassA.toString() + ";" + kClassB.toString() },
                               { "vid", "0483" } };
    QCOMPARE(::findDeviceInterfacePaths(device), expected);
    QCOMPARE(enumerator.asked, asked);
}

void tst_DeviceDiscovery::vidFilter_data()
{
    QTest::addColumn<QString>("vid");
    QTest::addColumn<QStringList>("expected");

    // Keys: lp0 usual lower case, lp1 ids only in upper case, lp2 another vendor.
    QTest::newRow("lower-case key passes, upper-case only dropped")
        << "0483" << QStringList { "/dev/usb/lp0" };
    // Case is ignored for the record's value only: VID_0483 finds the key with vid_0483, while
    // lp1, whose key has the ids in upper case, stays out.
    QTest::newRow("vid compared without case") << "VID_0483" << QStringList { "/dev/usb/lp0" };
    // An empty vid does not switch the filter off. The key must still contain "vid" in lower case,
    // so lp1 is dropped here as well.
    QTest::newRow("empty vid keeps every key with \"vid\"")
        << "" << QStringList { "/dev/usb/lp0", "/dev/usb/lp2" };
    QTest::newRow("vid of no device") << "1234" << QStringList {};
}

void tst_DeviceDiscovery::vidFilter()
{
    QFETCH(QString, vid);
    QFETCH(QStringList, expected);

    FixedInterfaceEnumerator enumerator;
    enumerator.interfaces[kClassA]
        = { node(QStringLiteral("\\\\?\\usb#vid_0483&pid_5740#1#{a}"), "/dev/usb/lp0"),
            node(QStringLiteral("\\\\?\\USB#VID_0483&PID_5740#2#{A}"), "/dev/usb/lp1"),
            node(QStringLiteral("\\\\?\\usb#vid_1a86&pid_7523#3#{a}"), "/dev/usb/lp2") };
    // The enumerator is handed over directly, so this test needs no Override.
    CSearchDevice search(enumerator);
    const QJsonObject device { { "factory", kClassA.toString() }, { "vid", vid } };
    QCOMPARE(nodePaths(::findDeviceInterfaces(device, search)), expected);
}

void tst_DeviceDiscovery::propertyLinesFromSysfs()
{
    QTemporaryDir dir;
    SysfsFixture sysfs(dir.path());
    // Added first but expected last: the devices are listed as 1-2, 1-3, usb1, and the indexes
    // used below follow that order.
    sysfs.addUsbDevice(
        QStringLiteral("usb1"),
        { { "idVendor", "1d6b" }, { "idProduct", "0002" }, { "product", "Root Hub" } });
    const QString cutter = sysfs.addUsbDevice(QStringLiteral("1-2"), cutterAttributes());
    sysfs.addTty(sysfs.addInterface(cutter, QStringLiteral("1.0"), QStringLiteral("cdc_acm")),
                 QStringLiteral("ttyACM0"));
    sysfs.addInterface(cutter, QStringLiteral("1.1"), QStringLiteral("cdc_acm"));
    // Only ids: every other property is missing.
    sysfs.addUsbDevice(QStringLiteral("1-3"), { { "idVendor", "abcd" }, { "idProduct", "00ef" } },
                       QString());
    const SysfsUsbInventory inventory(dir.path());

    int error = 0;
    // Index -1 asks for the descriptions of all devices. Device 1-3 has no product name, yet it
    // keeps its place as an empty string, so positions in this list still match the device
    // indexes. The gap is reported as ENODATA.
    QCOMPARE(::listDevicesOfClass(-1, &error, inventory),
             (QStringList { "Cutter Port", "", "Root Hub" }));
    QCOMPARE(error, ENODATA);

    // Cleared because the call before left ENODATA; otherwise the check for 0 below could not tell
    // a complete device from a stale error.
    error = 0;
    const QStringList lines = ::listDevicesOfClass(0, &error, inventory);
    QCOMPARE(lines,
             (QStringList { "Device Description:\tCutter Port",
                            "Hardware ID:\tUSB\\VID_0483&PID_5740&REV_0200",
                            "Compatible ID:\tUSB\\Class_02&SubClass_00&Prot_00", "Service:\t\tusb",
                            "Class:\t\tUSB", "Class GUID:\t{36fc9e60-c465-11cf-8056-444553540000}",
                            "Driver:\t\tcdc_acm", "MFG:\t\tFilm Works",
                            "Location Information:\tBus 1, port 2", "Device Power Data:\t100mA",
                            "Friendly name:\tCutter Port (ttyACM0)",
                            "Location path:\t/devices/pci0000:00/0000:00:14.0/usb1/1-2" }));
    QCOMPARE(error, 0);

    const QStringList bare = ::listDevicesOfClass(1, &error, inventory);
    // A missing property keeps its line, with the label and nothing after it, so a bare device has
    // twelve lines like a full one and each property stays at a fixed position.
    QCOMPARE(bare.size(), 12);
    QCOMPARE(bare.at(0), QStringLiteral("Device Description:\t"));
    // Without bcdDevice the REV part is left out altogether, and the ids are put in upper case:
    // abcd and 00ef become VID_ABCD and PID_00EF.
    QCOMPARE(bare.at(1), QStringLiteral("Hardware ID:\tUSB\\VID_ABCD&PID_00EF"));
    QCOMPARE(bare.at(3), QStringLiteral("Service:\t\t"));
    QCOMPARE(bare.at(10), QStringLiteral("Friendly name:\t"));
    QCOMPARE(error, ENODATA);

    error = 0;
    // Three devices have the indexes 0 to 2, so 3 is the first one past the end. It gives ENODEV
    // and no lines, unlike the ENODATA of a device that exists but lacks properties.
    QVERIFY(::listDevicesOfClass(3, &error, inventory).isEmpty());
    QCOMPARE(error, ENODEV);

    const auto pairs = ::listConnectedHardwareIds(inventory);
    QCOMPARE(pairs.size(), 3);
    QCOMPARE(pairs.at(0).first, QStringLiteral("Cutter Port"));
    // Each pair holds a description and the same lines that listDevicesOfClass gives for that
    // index.
    QCOMPARE(pairs.at(0).second, lines);
    QCOMPARE(pairs.at(2).second.at(1), QStringLiteral("Hardware ID:\tUSB\\VID_1D6B&PID_0002"));

    // The installed inventory is the one the plain overloads use.
    const UsbInventory::Override use(inventory);
    QCOMPARE(::listConnectedHardwareIds(), pairs);
}

void tst_DeviceDiscovery::missingSysfsGivesEmptyLists()
{
    QTemporaryDir dir;
    const SysfsUsbInventory inventory(dir.path() + QStringLiteral("/absent"));
    int error = 0;
    // A tree that is not there is told apart from an empty list by ENOENT; the hardware id list
    // and the printer interfaces simply come back empty.
    QVERIFY(::listDevicesOfClass(-1, &error, inventory).isEmpty());
    QCOMPARE(error, ENOENT);
    QVERIFY(::listConnectedHardwareIds(inventory).isEmpty());

    const SysfsPrinterInterfaces printers(dir.path() + QStringLiteral("/absent"));
    QVERIFY(printers.presentInterfaces(kClassA).isEmpty());
}

void tst_DeviceDiscovery::printerNodesFromSysfs()
{
    QTemporaryDir dir;
    SysfsFixture sysfs(dir.path());
    const QString cutter = sysfs.addUsbDevice(QStringLiteral("1-2"), cutterAttributes());
    sysfs.addPrinterNode(sysfs.addInterface(cutter, QStringLiteral("1.0"), QStringLiteral("usblp")),
                         QStringLiteral("lp0"));
    // No serial number: the device's name stands in.
    const QString plain = sysfs.addUsbDevice(QStringLiteral("1-4"),
                                             { { "idVendor", "0B4D" }, { "idProduct", "110a" } });
    sysfs.addPrinterNode(sysfs.addInterface(plain, QStringLiteral("1.0"), QStringLiteral("usblp")),
                         QStringLiteral("lp2"));
    // A USB-serial adapter that also shows a printer interface.
    const QString adapter = sysfs.addUsbDevice(QStringLiteral("1-3"),
                                               { { "idVendor", "0483" }, { "idProduct", "5741" } });
    sysfs.addPrinterNode(
        sysfs.addInterface(adapter, QStringLiteral("1.0"), QStringLiteral("usblp")),
        QStringLiteral("lp1"));
    // The tty sits on interface 1.1 and the printer node on 1.0. The node is still marked as a COM
    // port, so the mark depends on the whole device and not on the printer's own interface.
    sysfs.addTty(sysfs.addInterface(adapter, QStringLiteral("1.1"), QStringLiteral("cdc_acm")),
                 QStringLiteral("ttyACM0"));

    const SysfsPrinterInterfaces printers(dir.path(), QStringLiteral("/devroot"));
    // The adapter was added last but comes second, between 1-2 and 1-4.
    const QList<DeviceInterfaceNode> all = printers.presentInterfaces(kClassA);
    QCOMPARE(all.size(), 3);
    QCOMPARE(
        all.at(0).matchKey,
        QStringLiteral("\\\\?\\usb#vid_0483&pid_5740#A1B2#{a5dcbf10-6530-11d2-901f-00c04fb951ed}"));
    QCOMPARE(all.at(0).nodePath, QStringLiteral("/devroot/usb/lp0"));
    QVERIFY(!all.at(0).isComPort);
    QVERIFY(all.at(1).isComPort);
    // The ids are put in lower case, 0B4D becoming 0b4d, which the vid filter needs in order to
    // match. The serial number A1B2 above keeps its case.
    QCOMPARE(
        all.at(2).matchKey,
        QStringLiteral("\\\\?\\usb#vid_0b4d&pid_110a#1-4#{a5dcbf10-6530-11d2-901f-00c04fb951ed}"));

    // The COM-port exclusion and the vid filter, end to end over the tree.
    const InterfaceEnumerator::Override use(printers);
    // Each rule removes one node: lp1 has the right vid but is a COM port, and lp2 is a plain
    // printer with vid 0b4d. Only lp0 is left.
    QCOMPARE(::findDeviceInterfacePaths(
                 QJsonObject { { "factory", kClassA.toString() }, { "vid", "0483" } }),
             QStringList { "/devroot/usb/lp0" });
}

void tst_DeviceDiscovery::theMachineIsListedWithoutFailing()
{
    // The build machine may have no USB devices, ports or printers at all.
    int error = 0;
    const QStringList descriptions = ::listDevicesOfClass(-1, &error);
    // Holds for any number of devices, including none, as long as nothing is plugged in or removed
    // between the two calls.
    QCOMPARE(::listConnectedHardwareIds().size(), descriptions.size());
    // The record has no vid, so the search is not narrowed to one vendor. The serial port result
    // is ignored because a machine may or may not have a port with ids 0; the call only has to
    // return.
    QJsonObject device { { "pidvidcon", "0000,0000" }, { "factory", kClassA.toString() } };
    ::findSerialPortByUsbId(device);
    for (const QString &path : ::findDeviceInterfacePaths(device))
        QVERIFY(path.startsWith(QStringLiteral("/dev/")));
}

ZORBIX_TEST_MAIN(tst_DeviceDiscovery)
#include "tst_devicediscovery.moc"
