#pragma once

#include <QMap>
#include <QString>

namespace ZorbixTest {

// Builds a small sysfs tree under root the way the kernel lays it out: device
// folders under devices/, linked from bus/usb/devices/ and class/usbmisc/.
class SysfsFixture
{
public:
    explicit SysfsFixture(const QString &root);

    QString root() const { return m_root; }

    // A USB device folder named name ("1-1") with one file per attribute
    // ("idVendor" → "0483"), bound to driver when it is not empty. Returns its path.
    QString addUsbDevice(const QString &name, const QMap<QString, QString> &attributes,
                         const QString &driver = QStringLiteral("usb"));
    // Interface number ("1.0") of a device, bound to driver. Returns its path.
    QString addInterface(const QString &devicePath, const QString &number, const QString &driver);
    // A tty node ("ttyACM0") below an interface, as cdc-acm makes it.
    void addTty(const QString &interfacePath, const QString &name);
    // A usblp node ("lp0") below an interface, with its class link and uevent.
    void addPrinterNode(const QString &interfacePath, const QString &name);

private:
    void bindDriver(const QString &folder, const QString &driver);

    QString m_root;
};

} // namespace ZorbixTest
