#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QSettings;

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

// The setting that names serial ports the listing cannot see or whose USB ids
// it cannot know (a built-in RS-232 port, a pseudo-terminal): a list of
// "<absolute device path>=<VID>:<PID>", ids in hex ("/dev/ttyS0=0483:5740").
inline constexpr char kExtraSerialPortsKey[] = "serial/ExtraPorts";

// The ports the entries name, in their order: portName is the file name of the
// path, systemLocation the path as written, the ids those of the entry. Only
// paths that exist and are character devices (symbolic links followed) are
// listed. Malformed entries (no '=', ids not 1-4 hex digits, a relative path)
// are skipped with a warning naming them.
QList<SerialPortEntry> configuredSerialPorts(const QStringList &entries);
// The same for the entries of kExtraSerialPortsKey in settings.
QList<SerialPortEntry> configuredSerialPorts(const QSettings &settings);

// Adds configured ports to a listing. A configured port that names a port the
// listing already holds (the same device file, reached by any path) gives that
// port its ids instead of being listed twice; a later entry wins over an earlier.
void mergeConfiguredPorts(QList<SerialPortEntry> &ports, const QList<SerialPortEntry> &configured);

// The ports Qt's serial-port module lists (USB ids from udev), together with
// the ports the user's settings configure.
class SystemSerialPortLister : public SerialPortLister
{
public:
    QList<SerialPortEntry> availablePorts() const override;
};
