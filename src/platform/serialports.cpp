/*
 * Lists the machine's serial ports by joining what Qt's serial-port module reports with the ports
 * named in the user's settings. Each setting entry is parsed and checked against the file system
 * first, so what reaches the merge was an existing character device at that moment. The merge then
 * either adds the port or corrects the ids of one already listed. Callers get the lister through
 * current(), which a scoped guard can redirect.
 */
#include "platform/serialports.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <QSettings>
#include <QtDebug>

#include <algorithm>

#include <sys/stat.h>

namespace {

// Tells a device node from a regular file or folder; a path that stat cannot reach counts as no
// device.
bool isCharacterDevice(const QString &path)
{
    struct stat status;
    // stat follows links: a link to a pty slave counts as the pty.
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISCHR(status.st_mode);
}

bool sameDevice(const SerialPortEntry &a, const SerialPortEntry &b)
{
    if (a.systemLocation == b.systemLocation)
        return true;
    // "/dev/serial/by-id/..." and "/dev/ttyUSB0" are one port.
    const QString canonicalA = QFileInfo(a.systemLocation).canonicalFilePath();
    // canonicalFilePath() is empty for a path that does not exist; without the first test two
    // vanished ports would compare as the same device.
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b.systemLocation).canonicalFilePath();
}

} // namespace

const SerialPortLister *SerialPortLister::s_override = nullptr;

SerialPortLister::~SerialPortLister() = default;

const SerialPortLister &SerialPortLister::current()
{
    if (s_override)
        return *s_override;
    static const SystemSerialPortLister machine;
    return machine;
}

// Keeps a pointer, not a copy: the lister must outlive the guard, and nested guards must end in
// reverse order for the right one to come back.
SerialPortLister::Override::Override(const SerialPortLister &lister)
    : m_previous(s_override)
{
    s_override = &lister;
}

SerialPortLister::Override::~Override()
{
    s_override = m_previous;
}

QList<SerialPortEntry> configuredSerialPorts(const QStringList &entries)
{
    // At most four hex digits, so that the value fits the 16 bits of an id; "FFFF" is the largest.
    static const QRegularExpression hexId(QStringLiteral("^[0-9A-Fa-f]{1,4}$"));
    QList<SerialPortEntry> ports;
    for (const QString &raw : entries) {
        const QString entry = raw.trimmed();
        if (entry.isEmpty())
            continue;
        // Ids never hold '=', a path might.
        const int split = entry.lastIndexOf(QLatin1Char('='));
        // "/dev/ttyS0=0483:5740" splits at index 10 into the path "/dev/ttyS0" and the ids "0483"
        // and "5740"; "/dev/a=b=1:2" keeps "/dev/a=b" as its path.
        const QString path = split < 0 ? QString() : entry.left(split).trimmed();
        const QStringList ids
            = split < 0 ? QStringList() : entry.mid(split + 1).split(QLatin1Char(':'));
        // The count is tested before the elements are read, since at(1) on a shorter list would be
        // out of range.
        if (split < 0 || ids.size() != 2 || !hexId.match(ids.at(0).trimmed()).hasMatch()
            || !hexId.match(ids.at(1).trimmed()).hasMatch()) {
            qWarning().noquote() << QStringLiteral(
                                        "Serial port entry \"%1\" skipped: expected "
                                        "<device path>=<VID>:<PID> with hexadecimal ids.")
                                        .arg(entry);
            continue;
        }
        if (!QDir::isAbsolutePath(path)) {
            qWarning().noquote()
                << QStringLiteral("Serial port entry \"%1\" skipped: the path is not absolute.")
                       .arg(entry);
            continue;
        }
        // A symbolic link whose target is gone counts as absent too, and is passed over without a
        // warning.
        if (!QFileInfo::exists(path))
            continue; // an adapter unplugged, a pty gone: not present now
        if (!isCharacterDevice(path)) {
            qWarning().noquote()
                << QStringLiteral(
                       "Serial port entry \"%1\" skipped: the path is not a character device.")
                       .arg(entry);
            continue;
        }
        SerialPortEntry port;
        port.portName = QFileInfo(path).fileName();
        port.systemLocation = path;
        // The pattern above has vouched for the digits, so the conversion needs no error check:
        // "0483" becomes 1155.
        port.vendorIdentifier = quint16(ids.at(0).trimmed().toUInt(nullptr, 16));
        port.productIdentifier = quint16(ids.at(1).trimmed().toUInt(nullptr, 16));
        ports.append(port);
    }
    return ports;
}

QList<SerialPortEntry> configuredSerialPorts(const QSettings &settings)
{
    // QSettings gives a list for "a, b" and a string for a single entry.
    return configuredSerialPorts(
        settings.value(QLatin1String(kExtraSerialPortsKey)).toStringList());
}

void mergeConfiguredPorts(QList<SerialPortEntry> &ports, const QList<SerialPortEntry> &configured)
{
    for (const SerialPortEntry &port : configured) {
        // The search also covers ports appended in earlier rounds, so two configured paths to one
        // new device give one row, with the first entry's name and path and the second entry's
        // ids.
        const auto listed = std::find_if(ports.begin(), ports.end(), [&](const SerialPortEntry &p) {
            return sameDevice(p, port);
        });
        if (listed == ports.end()) {
            ports.append(port);
        } else {
            // Just the ids change; the name, location, description and serial number stay as
            // listed.
            listed->vendorIdentifier = port.vendorIdentifier;
            listed->productIdentifier = port.productIdentifier;
        }
    }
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
    // Settings are consulted on every call, so a changed entry shows in the next listing. Merging
    // comes last because configured ids take precedence over reported ones.
    mergeConfiguredPorts(ports, configuredSerialPorts(QSettings()));
    return ports;
}
