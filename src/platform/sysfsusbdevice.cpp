#include "platform/sysfsusbdevice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace SysfsUsbDevice {

namespace {

// Children of a folder whose names pass the filter, symbolic links followed
// (sysfs links its class entries into the device tree).
QStringList childNames(const QString &folder, const QStringList &nameFilters = {})
{
    QDir dir(folder);
    return dir.entryList(
        nameFilters, QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
}

} // namespace

std::optional<QString> attribute(const QString &folder, const QString &name)
{
    QFile file(folder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Attribute files are small; the bound keeps a wrong root from reading a huge file.
    const QString text = QString::fromUtf8(file.read(4096)).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

QStringList interfaceFolders(const QString &deviceFolder)
{
    const QString device = QFileInfo(deviceFolder).fileName();
    QStringList folders;
    for (const QString &name : childNames(deviceFolder, { device + QStringLiteral(":*") }))
        folders.append(deviceFolder + QLatin1Char('/') + name);
    return folders;
}

QStringList ttyNodes(const QString &deviceFolder)
{
    QStringList nodes;
    for (const QString &interface : interfaceFolders(deviceFolder)) {
        // cdc-acm puts the node under "tty/", usb-serial drivers as "ttyUSB0/" directly.
        nodes += childNames(interface + QStringLiteral("/tty"));
        for (const QString &name : childNames(interface, { QStringLiteral("tty?*") }))
            nodes.append(name);
    }
    return nodes;
}

QStringList usbmiscNodes(const QString &deviceFolder)
{
    QStringList nodes;
    for (const QString &interface : interfaceFolders(deviceFolder))
        nodes += childNames(interface + QStringLiteral("/usbmisc"));
    return nodes;
}

QString driverName(const QString &folder)
{
    const QFileInfo link(folder + QStringLiteral("/driver"));
    if (!link.exists())
        return QString();
    return QFileInfo(link.canonicalFilePath()).fileName();
}

} // namespace SysfsUsbDevice
