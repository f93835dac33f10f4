#include "platform/serialports.h"

#include <QSerialPortInfo>

const SerialPortLister *SerialPortLister::s_override = nullptr;

SerialPortLister::~SerialPortLister() = default;

const SerialPortLister &SerialPortLister::current()
{
    if (s_override)
        return *s_override;
    static const SystemSerialPortLister machine;
    return machine;
}

SerialPortLister::Override::Override(const SerialPortLister &lister)
    : m_previous(s_override)
{
    s_override = &lister;
}

SerialPortLister::Override::~Override()
{
    s_override = m_previous;
}

QList<SerialPortEntry> SystemSerialPortLister::availablePorts() const
{
    QList<SerialPortEntry> ports;
    const auto infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos) {
        SerialPortEntry entry;
        entry.portName = info.portName();
        entry.systemLocation = info.systemLocation();
        entry.description = info.description();
        entry.manufacturer = info.manufacturer();
        entry.serialNumber = info.serialNumber();
        entry.vendorIdentifier = info.hasVendorIdentifier() ? info.vendorIdentifier() : 0;
        entry.productIdentifier = info.hasProductIdentifier() ? info.productIdentifier() : 0;
        ports.append(entry);
    }
    return ports;
}
