#include "support/sysfsfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ZorbixTest {

namespace {

void writeText(const QString &path, const QString &text)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text.toUtf8() + '\n');
}

void link(const QString &target, const QString &linkPath)
{
    QDir().mkpath(QFileInfo(linkPath).path());
    QFile::link(QDir(QFileInfo(linkPath).path()).relativeFilePath(target), linkPath);
}

} // namespace

SysfsFixture::SysfsFixture(const QString &root)
    : m_root(root)
{
    QDir(m_root).mkpath(QStringLiteral("bus/usb/devices"));
    QDir(m_root).mkpath(QStringLiteral("class/usbmisc"));
}

QString SysfsFixture::addUsbDevice(const QString &name, const QMap<QString, QString> &attributes,
                                   const QString &driver)
{
    const QString folder = m_root + QStringLiteral("/devices/pci0000:00/0000:00:14.0/usb1/") + name;
    QDir().mkpath(folder);
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        writeText(folder + QLatin1Char('/') + it.key(), it.value());
    bindDriver(folder, driver);
    link(folder, m_root + QStringLiteral("/bus/usb/devices/") + name);
    return folder;
}

QString SysfsFixture::addInterface(const QString &devicePath, const QString &number,
                                   const QString &driver)
{
    const QString folder = devicePath + QLatin1Char('/') + QFileInfo(devicePath).fileName()
        + QLatin1Char(':') + number;
    QDir().mkpath(folder);
    bindDriver(folder, driver);
    link(folder, m_root + QStringLiteral("/bus/usb/devices/") + QFileInfo(folder).fileName());
    return folder;
}

void SysfsFixture::addTty(const QString &interfacePath, const QString &name)
{
    QDir().mkpath(interfacePath + QStringLiteral("/tty/") + name);
}

void SysfsFixture::addPrinterNode(const QString &interfacePath, const QString &name)
{
    const QString node = interfacePath + QStringLiteral("/usbmisc/") + name;
    QDir().mkpath(node);
    writeText(node + QStringLiteral("/uevent"),
              QStringLiteral("MAJOR=180\nMINOR=0\nDEVNAME=usb/") + name);
    link(interfacePath, node + QStringLiteral("/device"));
    link(node, m_root + QStringLiteral("/class/usbmisc/") + name);
}

void SysfsFixture::bindDriver(const QString &folder, const QString &driver)
{
    if (driver.isEmpty())
        return;
    const QString driverFolder = m_root + QStringLiteral("/bus/usb/drivers/") + driver;
    QDir().mkpath(driverFolder);
    link(driverFolder, folder + QStringLiteral("/driver"));
}

} // namespace ZorbixTest
