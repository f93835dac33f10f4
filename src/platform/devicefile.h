#pragma once

#include <QByteArray>
#include <QString>

// A device node (a printer-class cutter, a serial adapter's node) opened as a
// file for writing, held exclusively through flock so that two programs never
// interleave their jobs on one cutter.
class DeviceFile
{
public:
    enum class OpenResult {
        Opened,
        HeldElsewhere, // another program holds the device's lock
        Failed, // missing, no access, ...; see lastError()
    };

    DeviceFile();
    ~DeviceFile();
    DeviceFile(const DeviceFile &) = delete;
    DeviceFile &operator=(const DeviceFile &) = delete;

    // Opens an existing node for reading and writing; never creates a file.
    OpenResult open(const QString &path);
    // The descriptor, -1 when nothing is open; written with writeAvailable().
    int handle() const { return m_fd; }
    // False when nothing was open.
    bool close();

    bool isOpen() const { return m_fd >= 0; }
    QString path() const { return m_path; }
    // The errno value of the last failed open.
    int lastError() const { return m_lastError; }

private:
    int m_fd = -1;
    int m_lastError = 0;
    QString m_path;
};

// Writes what the descriptor takes now, without waiting and without the
// signal a pipe whose reader has gone would raise: the count (possibly fewer
// than given, 0 when it takes nothing at the moment) or -1 with error set to
// the errno value. A descriptor that would block is made non-blocking first.
qint64 writeAvailable(int fd, const char *data, qint64 size, int &error);
// True when the descriptor can take more now, or reports an error or hang-up
// that the next write will name.
bool descriptorWritable(int fd);

// After Abort: drops what the descriptor still holds of the bytes written to
// it and that have not left this machine, so that none of it goes out: what a
// serial line's driver has not sent yet (flushed), what a pipe's reader has
// not read yet (read back out, so fd must be open for reading too). Returns
// how many bytes that was. A pseudo-terminal holds nothing: its driver hands
// everything on to the program at its far end at once, and is not flushed
// (that would drop part of what the far end is still to read). -1 when the
// descriptor cannot say (another kind of device, a pipe open for writing
// only, an error).
qint64 dropUnsentBytes(int fd);
