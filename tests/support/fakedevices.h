#pragma once

#include "platform/deviceinterfaces.h"
#include "platform/serialports.h"

#include <QHash>
#include <QList>
#include <QUuid>

namespace ZorbixTest {

// Serial ports as a test lists them (a pty's path with chosen USB ids, say).
// Install with SerialPortLister::Override.
class FixedSerialPortLister : public SerialPortLister
{
public:
    QList<SerialPortEntry> availablePorts() const override { return ports; }

    QList<SerialPortEntry> ports;

    // A port with USB ids at the given path (portName is the file name).
    static SerialPortEntry port(const QString &systemLocation, quint16 vendorId, quint16 productId);
};

// Device interfaces per class as a test lists them; records the classes asked for.
// Install with InterfaceEnumerator::Override.
class FixedInterfaceEnumerator : public InterfaceEnumerator
{
public:
    QList<DeviceInterfaceNode> presentInterfaces(const QUuid &interfaceClass) const override
    {
        asked.append(interfaceClass);
        return interfaces.value(interfaceClass);
    }

    QHash<QUuid, QList<DeviceInterfaceNode>> interfaces;
    mutable QList<QUuid> asked;
};

} // namespace ZorbixTest
