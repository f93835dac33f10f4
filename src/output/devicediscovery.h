#pragma once

#include "platform/deviceinterfaces.h"
#include "platform/serialports.h"
#include "platform/usbinventory.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUuid>

// The searches that find connected cutters, with their criteria taken from
// a cutter model's device record. Each runs over one of the platform layers;
// the overloads without a layer use the layer in use (the machine's, or a
// test's).

// Index -1: the description of every present USB device. Any other index:
// the property lines of that device ("Hardware ID:\tUSB\VID_0483&PID_5740&REV_0200").
// A property that cannot be read gives its label with an empty value and sets
// *error (an errno value), as does a failed listing.
QStringList listDevicesOfClass(int deviceIndex, int *error, const UsbInventory &inventory);
QStringList listDevicesOfClass(int deviceIndex, int *error = nullptr);

// (description, property lines) of every present USB device, in listing order.
QList<QPair<QString, QStringList>> listConnectedHardwareIds(const UsbInventory &inventory);
QList<QPair<QString, QStringList>> listConnectedHardwareIds();

// The first port (in listing order) whose USB ids form one of the pairs of
// the record's "pidvidcon" ("0483,5740;1A86,7523", ids in either order, case
// ignored); a null entry when none does.
SerialPortEntry findSerialPortByUsbId(const QJsonObject &record,
                                      const QList<SerialPortEntry> &ports);
SerialPortEntry findSerialPortByUsbId(const QJsonObject &record);

// Finds the present interfaces of one interface class, leaving out those of
// devices that are also COM ports.
class CSearchDevice
{
public:
    explicit CSearchDevice(const InterfaceEnumerator &enumerator = InterfaceEnumerator::current());
    virtual ~CSearchDevice();

    // Replaces out with the interfaces of the class that have a node to open.
    virtual void enumerateInterfaces(const QUuid &interfaceClass, QList<DeviceInterfaceNode> &out);

private:
    const InterfaceEnumerator &m_enumerator;
};

// The interface classes of the record's "factory" ("{guid};guid;…"), in the
// reverse of the record's order; malformed entries are skipped.
QList<QUuid> factoryInterfaceClasses(const QJsonObject &record);

// The interfaces of the first "factory" class (tried in the reverse of the
// record's order) that has any, kept when their match key contains the
// record's "vid" (case ignored) and the lower-case text "vid".
QList<DeviceInterfaceNode> findDeviceInterfaces(const QJsonObject &record, CSearchDevice &search);
// The device nodes of those interfaces: the only paths a back-end opens.
QStringList findDeviceInterfacePaths(const QJsonObject &record);
