#include "platform/deviceinterfaces.h"

#include "platform/sysfsusbdevice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

const InterfaceEnumerator *InterfaceEnumerator::s_override = nullptr;

InterfaceEnumerator::~InterfaceEnumerator() = default;

const InterfaceEnumerator &InterfaceEnumerator::current()
{
    if (s_override)
        return *s_override;
    static const SysfsPrinterInterfaces machine;
    return machine;
}

InterfaceEnumerator::Override::Override(const InterfaceEnumerator &enumerator)
    : m_previous(s_override)
{
    s_override = &enumerator;
}

InterfaceEnumerator::Override::~Override()
{
    s_override = m_previous;
}

SysfsPrinterInterfaces::SysfsPrinterInterfaces(const QString &sysfsRoot, const QString &devRoot)
    : m_root(sysfsRoot)
    , m_devRoot(devRoot)
{
}

QList<DeviceInterfaceNode>
SysfsPrinterInterfaces::presentInterfaces(const QUuid &interfaceClass) const
{
    using SysfsUsbDevice::attribute;
    QList<DeviceInterfaceNode> nodes;
    const QDir usbmisc(m_root + QStringLiteral("/class/usbmisc"));
    const QStringList names = usbmisc.entryList(
        { QStringLiteral("lp*") }, QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString &name : names) {
        const QString entry = usbmisc.filePath(name);
        // class/usbmisc/lpN links to <usb device>/<interface>/usbmisc/lpN.
        QString interface = QFileInfo(entry + QStringLiteral("/device")).canonicalFilePath();
        if (interface.isEmpty())
            interface = QFileInfo(QFileInfo(entry).canonicalFilePath() + QStringLiteral("/../.."))
                            .canonicalFilePath();
        if (interface.isEmpty())
            continue;
        const QString device = QFileInfo(interface).path();
        const auto vendorId = attribute(device, QStringLiteral("idVendor"));
        const auto productId = attribute(device, QStringLiteral("idProduct"));
        if (!vendorId || !productId)
            continue;
        const QString instance
            = attribute(device, QStringLiteral("serial")).value_or(QFileInfo(device).fileName());

        DeviceInterfaceNode node;
        node.matchKey = QStringLiteral("\\\\?\\usb#vid_%1&pid_%2#%3#%4")
                            .arg(vendorId->toLower(), productId->toLower(), instance,
                                 interfaceClass.toString());
        node.nodePath = nodePathOf(entry, name);
        node.isComPort = !SysfsUsbDevice::ttyNodes(device).isEmpty();
        nodes.append(node);
    }
    return nodes;
}

QString SysfsPrinterInterfaces::nodePathOf(const QString &classEntry, const QString &name) const
{
    QFile uevent(classEntry + QStringLiteral("/uevent"));
    if (uevent.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = uevent.read(4096).split('\n');
        for (const QByteArray &line : lines) {
            if (!line.startsWith("DEVNAME="))
                continue;
            const QString devName = QString::fromUtf8(line.mid(8)).trimmed();
            // The kernel names nodes below /dev; anything leaving it is not a node name.
            if (!devName.isEmpty() && !devName.startsWith(QLatin1Char('/'))
                && !devName.split(QLatin1Char('/')).contains(QStringLiteral("..")))
                return m_devRoot + QLatin1Char('/') + devName;
        }
    }
    return m_devRoot + QStringLiteral("/usb/") + name;
}
