#pragma once

#include <QList>
#include <QString>

// One serial port of the machine as the port listing reports it.
struct SerialPortEntry
{
    QString portName; // "ttyACM0"
    QString systemLocation; // "/dev/ttyACM0": what a back-end opens
    QString description;
    QString manufacturer;
    QString serialNumber;
    // USB ids; 0 when the port has none (not a USB adapter).
    quint16 vendorIdentifier = 0;
    quint16 productIdentifier = 0;

    bool isNull() const { return systemLocation.isEmpty() && portName.isEmpty(); }
};

class SerialPortLister
{
public:
    virtual ~SerialPortLister();

    // The serial ports present now, in the listing's order.
    virtual QList<SerialPortEntry> availablePorts() const = 0;

    // The lister in use: the machine's unless a test installed another.
    static const SerialPortLister &current();

    class Override
    {
    public:
        explicit Override(const SerialPortLister &lister);
        ~Override();
        Override(const Override &) = delete;
        Override &operator=(const Override &) = delete;

    private:
        const SerialPortLister *m_previous;
    };

private:
    static const SerialPortLister *s_override;
};

// The ports Qt's serial-port module lists (USB ids from udev).
class SystemSerialPortLister : public SerialPortLister
{
public:
    QList<SerialPortEntry> availablePorts() const override;
};
