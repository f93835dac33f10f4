/*
 * Turns a cutter model's JSON record into connected hardware along two separate paths, and lists
 * USB devices as text. The serial path compares the record's id pairs with the ids of the
 * available ports and yields one port. The interface path parses class GUIDs, has a CSearchDevice
 * look up one class after another until some nodes turn up, then filters those by the record's vid
 * text. No search result is kept here between calls; the shorter overloads ask for the platform
 * layer in use each time and pass it on.
 */
#include "output/devicediscovery.h"

#include <QDebug>
#include <QVariant>

#include <cerrno>

namespace {

struct PropertyLine
{
    UsbDeviceInfo::Property property;
    const char *label; // tabs included: the lines are aligned for a log, readers split at the tab
};

// Both listings walk this table from top to bottom, so the order of the rows is the order of the
// lines a reader gets for a device.
const PropertyLine kPropertyLines[] = {
    { UsbDeviceInfo::DeviceDescription, "Device Description:\t" },
    { UsbDeviceInfo::HardwareId, "Hardware ID:\t" },
    { UsbDeviceInfo::CompatibleId, "Compatible ID:\t" },
    { UsbDeviceInfo::Service, "Service:\t\t" },
    { UsbDeviceInfo::Class, "Class:\t\t" },
    { UsbDeviceInfo::ClassGuid, "Class GUID:\t" },
    { UsbDeviceInfo::Driver, "Driver:\t\t" },
    { UsbDeviceInfo::Manufacturer, "MFG:\t\t" },
    { UsbDeviceInfo::LocationInformation, "Location Information:\t" },
    { UsbDeviceInfo::DevicePowerData, "Device Power Data:\t" },
    { UsbDeviceInfo::FriendlyName, "Friendly name:\t" },
    { UsbDeviceInfo::LocationPath, "Location path:\t" },
};

// A record value as text: strings as they are, numbers in their plain form.
QString recordText(const QJsonObject &record, const QString &key)
{
    // A missing key gives an undefined value whose variant is invalid and reads as an empty
    // string, so callers need no separate check for presence.
    return record.value(key).toVariant().toString();
}

// Ids are compared as text, so the width and case must be fixed: 0x483 becomes "0483", which a
// record entry of "483" would not match.
QString hex4(quint16 id)
{
    return QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0')).toUpper();
}

// A field of a class GUID read as hexadecimal; text that is not gives 0.
uint hexField(const QString &text)
{
    bool ok = false;
    // A value above FFFFFFFF does not fit a uint; the conversion then fails and the field becomes
    // 0 as well.
    const uint value = text.toUInt(&ok, 16);
    return ok ? value : 0;
}

} // namespace

QStringList listDevicesOfClass(int deviceIndex, int *error, const UsbInventory &inventory)
{
    const QVector<UsbDeviceInfo> devices = inventory.presentDevices(error);
    QStringList lines;
    if (deviceIndex == -1) {
        for (const UsbDeviceInfo &device : devices) {
            const auto description = device.property(UsbDeviceInfo::DeviceDescription);
            if (!description && error)
                *error = ENODATA;
            // A device without a description still adds an empty line, so that line n stays the
            // device at index n of this listing.
            lines.append(description.value_or(QString()));
        }
        return lines;
    }
    if (deviceIndex < 0 || deviceIndex >= devices.size()) {
        if (error)
            *error = ENODEV;
        return lines;
    }
    const UsbDeviceInfo &device = devices.at(deviceIndex);
    for (const PropertyLine &row : kPropertyLines) {
        const auto value = device.property(row.property);
        if (!value && error)
            *error = ENODATA;
        lines.append(QString::fromLatin1(row.label) + value.value_or(QString()));
    }
    return lines;
}

QStringList listDevicesOfClass(int deviceIndex, int *error)
{
    return listDevicesOfClass(deviceIndex, error, UsbInventory::current());
}

QList<QPair<QString, QStringList>> listConnectedHardwareIds(const UsbInventory &inventory)
{
    // One listing for all devices: listing per index could pair a description
    // with another device's lines when a device is plugged in between.
    int error = 0;
    const QVector<UsbDeviceInfo> devices = inventory.presentDevices(&error);
    QList<QPair<QString, QStringList>> result;
    for (const UsbDeviceInfo &device : devices) {
        QStringList lines;
        for (const PropertyLine &row : kPropertyLines)
            lines.append(QString::fromLatin1(row.label)
                         + device.property(row.property).value_or(QString()));
        result.append(
            { device.property(UsbDeviceInfo::DeviceDescription).value_or(QString()), lines });
    }
    return result;
}

QList<QPair<QString, QStringList>> listConnectedHardwareIds()
{
    return listConnectedHardwareIds(UsbInventory::current());
}

SerialPortEntry findSerialPortByUsbId(const QJsonObject &record,
                                      const QList<SerialPortEntry> &ports)
{
    const QString text = recordText(record, QStringLiteral("pidvidcon")).toUpper();
    if (text.isEmpty())
        return SerialPortEntry();
    const QStringList pairs = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // Ports are the outer loop, so with several matches the order of the ports decides, not the
    // order of the pairs in the record.
    for (const SerialPortEntry &port : ports) {
        const QString vid = hex4(port.vendorIdentifier);
        const QString pid = hex4(port.productIdentifier);
        for (const QString &pair : pairs) {
            const QStringList ids = pair.split(QLatin1Char(','));
            if (ids.size() != 2)
                continue;
            // The comparison is exact and the ids are not trimmed: a space after the comma in a
            // pair keeps it from matching.
            if ((ids[0] == vid && ids[1] == pid) || (ids[0] == pid && ids[1] == vid))
                return port;
        }
    }
    return SerialPortEntry();
}

SerialPortEntry findSerialPortByUsbId(const QJsonObject &record)
{
    return findSerialPortByUsbId(record, SerialPortLister::current().availablePorts());
}

// Only a reference is stored, so the enumerator must outlive this object.
CSearchDevice::CSearchDevice(const InterfaceEnumerator &enumerator)
    : m_enumerator(enumerator)
{
}

CSearchDevice::~CSearchDevice() = default;

void CSearchDevice::enumerateInterfaces(const QUuid &interfaceClass,
                                        QList<DeviceInterfaceNode> &out)
{
    out.clear();
    const QList<DeviceInterfaceNode> nodes = m_enumerator.presentInterfaces(interfaceClass);
    for (const DeviceInterfaceNode &node : nodes) {
        // A USB-serial adapter belongs to the serial back-ends, not to this search.
        if (node.isComPort || node.nodePath.isEmpty())
            continue;
        out.append(node);
    }
}

QList<QUuid> factoryInterfaceClasses(const QJsonObject &record)
{
    QList<QUuid> classes;
    const QStringList entries
        = recordText(record, QStringLiteral("factory")).split(QLatin1Char(';'));
    for (QString entry : entries) {
        entry.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
        const QStringList parts = entry.split(QLatin1Char('-'));
        // The last two groups are cut into bytes by position below, so their lengths must be
        // exact. An entry without a GUID, such as the one an empty text splits into, has too few
        // parts and drops out here.
        if (parts.size() != 5 || parts[3].size() != 4 || parts[4].size() != 12)
            continue;
        uchar bytes[8];
        for (int i = 0; i < 2; ++i)
            bytes[i] = uchar(hexField(parts[3].mid(2 * i, 2)));
        // Two digits make one byte: a fourth group "ABCD" fills bytes 0 and 1 with AB and CD, and
        // a fifth group "0123456789EF" fills bytes 2 to 7 with 01, 23, 45, 67, 89 and EF.
        for (int i = 0; i < 6; ++i)
            bytes[2 + i] = uchar(hexField(parts[4].mid(2 * i, 2)));
        // Prepending is what reverses the order: entries A;B;C come out as C, B, A, so the
        // record's last class is tried first.
        classes.prepend(QUuid(hexField(parts[0]), ushort(hexField(parts[1])),
                              ushort(hexField(parts[2])), bytes[0], bytes[1], bytes[2], bytes[3],
                              bytes[4], bytes[5], bytes[6], bytes[7]));
    }
    return classes;
}

QList<DeviceInterfaceNode> findDeviceInterfaces(const QJsonObject &record, CSearchDevice &search)
{
    QList<DeviceInterfaceNode> found;
    for (const QUuid &interfaceClass : factoryInterfaceClasses(record)) {
        QList<DeviceInterfaceNode> nodes;
        search.enumerateInterfaces(interfaceClass, nodes);
        found += nodes;
        // The search ends at the first class with nodes, before the vid filter runs. If the filter
        // then rejects them all, the result is empty and the remaining classes are not tried.
        if (!found.isEmpty())
            break;
    }

    const QString vid = recordText(record, QStringLiteral("vid"));
    QList<DeviceInterfaceNode> kept;
    for (const DeviceInterfaceNode &node : found) {
        if (node.matchKey.contains(vid, Qt::CaseInsensitive)
            && node.matchKey.contains(QLatin1String("vid")))
            kept.append(node);
    }
    for (const DeviceInterfaceNode &node : kept)
        qDebug() << "Device interface:" << node.matchKey << node.nodePath;
    return kept;
}

QStringList findDeviceInterfacePaths(const QJsonObject &record)
{
    CSearchDevice search;
    QStringList paths;
    for (const DeviceInterfaceNode &node : findDeviceInterfaces(record, search))
        paths.append(node.nodePath);
    return paths;
}
