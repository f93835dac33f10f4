#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Reading one USB device folder of sysfs ("…/usb1/1-1"), shared by the USB
// inventory and the printer-node enumeration.
namespace SysfsUsbDevice {

// The trimmed text of an attribute file of the folder; nullopt when the file
// is missing, unreadable or empty.
std::optional<QString> attribute(const QString &folder, const QString &name);

// The interface folders of a device ("1-1:1.0", …), sorted by name.
QStringList interfaceFolders(const QString &deviceFolder);

// The names of the tty nodes the device's interfaces carry ("ttyACM0",
// "ttyUSB0"); empty for a device that is no serial port.
QStringList ttyNodes(const QString &deviceFolder);

// The names of the usbmisc nodes ("lp0") of the device's interfaces.
QStringList usbmiscNodes(const QString &deviceFolder);

// The name of the driver bound to a device or interface folder; empty when none is.
QString driverName(const QString &folder);

} // namespace SysfsUsbDevice
