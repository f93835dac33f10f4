#include "platform/usbinventory.h"

#include "platform/sysfsusbdevice.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

const UsbInventory *UsbInventory::s_override = nullptr;

UsbInventory::~UsbInventory() = default;

const UsbInventory &UsbInventory::current()
{
    if (s_override)
        return *s_override;
    static const SysfsUsbInventory machine;
    return machine;
}

UsbInventory::Override::Override(const UsbInventory &inventory)
    : m_previous(s_override)
{
    s_override = &inventory;
}

UsbInventory::Override::~Override()
{
    s_override = m_previous;
}

SysfsUsbInventory::SysfsUsbInventory(const QString &sysfsRoot)
    : m_root(sysfsRoot)
{
}

QString SysfsUsbInventory::usbClassGuid()
{
    return QStringLiteral("{36fc9e60-c465-11cf-8056-444553540000}");
}

QVector<UsbDeviceInfo> SysfsUsbInventory::presentDevices(int *error) const
{
    const QDir devices(m_root + QStringLiteral("/bus/usb/devices"));
    if (!devices.exists()) {
        if (error)
            *error = ENOENT;
        return {};
    }
    QVector<UsbDeviceInfo> result;
    const QStringList names
        = devices.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString &name : names) {
        // "1-1:1.0" and the like are interfaces of a device, not devices.
        if (name.contains(QLatin1Char(':')))
            continue;
        const QString folder = devices.filePath(name);
        if (!SysfsUsbDevice::attribute(folder, QStringLiteral("idVendor")))
            continue;
        result.append(readDevice(folder));
    }
    return result;
}

UsbDeviceInfo SysfsUsbInventory::readDevice(const QString &folder) const
{
    using SysfsUsbDevice::attribute;
    UsbDeviceInfo info;
    auto &p = info.properties;

    const auto product = attribute(folder, QStringLiteral("product"));
    p[UsbDeviceInfo::DeviceDescription] = product;

    const auto vendorId = attribute(folder, QStringLiteral("idVendor"));
    const auto productId = attribute(folder, QStringLiteral("idProduct"));
    if (vendorId && productId) {
        QString id
            = QStringLiteral("USB\\VID_%1&PID_%2").arg(vendorId->toUpper(), productId->toUpper());
        if (const auto revision = attribute(folder, QStringLiteral("bcdDevice")))
            id += QStringLiteral("&REV_") + revision->toUpper();
        p[UsbDeviceInfo::HardwareId] = id;
    }

    const auto deviceClass = attribute(folder, QStringLiteral("bDeviceClass"));
    const auto subClass = attribute(folder, QStringLiteral("bDeviceSubClass"));
    const auto protocol = attribute(folder, QStringLiteral("bDeviceProtocol"));
    if (deviceClass && subClass && protocol)
        p[UsbDeviceInfo::CompatibleId] = QStringLiteral("USB\\Class_%1&SubClass_%2&Prot_%3")
                                             .arg(*deviceClass, *subClass, *protocol);

    const QString deviceDriver = SysfsUsbDevice::driverName(folder);
    if (!deviceDriver.isEmpty())
        p[UsbDeviceInfo::Service] = deviceDriver;
    p[UsbDeviceInfo::Class] = QStringLiteral("USB");
    p[UsbDeviceInfo::ClassGuid] = usbClassGuid();

    QStringList interfaceDrivers;
    for (const QString &interface : SysfsUsbDevice::interfaceFolders(folder)) {
        const QString driver = SysfsUsbDevice::driverName(interface);
        if (!driver.isEmpty() && !interfaceDrivers.contains(driver))
            interfaceDrivers.append(driver);
    }
    if (!interfaceDrivers.isEmpty())
        p[UsbDeviceInfo::Driver] = interfaceDrivers.join(QLatin1Char(','));

    p[UsbDeviceInfo::Manufacturer] = attribute(folder, QStringLiteral("manufacturer"));

    const auto bus = attribute(folder, QStringLiteral("busnum"));
    const auto portPath = attribute(folder, QStringLiteral("devpath"));
    if (bus && portPath)
        p[UsbDeviceInfo::LocationInformation]
            = QStringLiteral("Bus %1, port %2").arg(*bus, *portPath);

    p[UsbDeviceInfo::DevicePowerData] = attribute(folder, QStringLiteral("bMaxPower"));

    // Like the system names of serial adapters: the product with the nodes a
    // program opens ("USB Serial (ttyACM0)"); devices without such nodes have none.
    const QStringList nodes
        = SysfsUsbDevice::ttyNodes(folder) + SysfsUsbDevice::usbmiscNodes(folder);
    if (!nodes.isEmpty())
        p[UsbDeviceInfo::FriendlyName] = QStringLiteral("%1 (%2)").arg(
            product.value_or(QStringLiteral("USB Device")), nodes.join(QStringLiteral(", ")));

    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QString root = QFileInfo(m_root).canonicalFilePath();
    if (!canonical.isEmpty())
        p[UsbDeviceInfo::LocationPath] = canonical.startsWith(root + QLatin1Char('/'))
            ? canonical.mid(root.size())
            : canonical;
    return info;
}
