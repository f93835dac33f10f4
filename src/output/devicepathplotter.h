#pragma once

#include "output/abstractplotter.h"
#include "platform/devicefile.h"

// The transport of the back-ends that write to a device node found through
// the record's interface classes ("factory", "vid"): ordinary writes, held
// exclusively, none of which may keep the caller waiting past a limit.
class DevicePathPlotter : public AbstractPlotter
{
    Q_OBJECT

public:
    static constexpr int DefaultWriteTimeoutMs = 30000;

    explicit DevicePathPlotter(const QByteArray &job);
    ~DevicePathPlotter() override;

    // False when nothing is open; else whether closing succeeded.
    bool close() override;
    // Returns the bytes the device took (a short count when it took only part), 0 on failure.
    qint64 write(const QByteArray &piece) override;
    bool flush() override;

    // The node in use, empty when none is open.
    QString devicePath() const { return m_file.path(); }
    // The longest a write waits for the device to take anything.
    void setWriteTimeout(int ms) { m_writeTimeoutMs = ms; }

protected:
    enum class HeldPath {
        Skip, // try the next path
        Stop, // report it and give up
    };

    // Opens the first of the record's device paths that opens.
    bool openFirstPath(HeldPath held);

private:
    DeviceFile m_file;
    int m_writeTimeoutMs = DefaultWriteTimeoutMs;
};
