#pragma once

#include "output/abstractplotter.h"
#include "platform/devicefile.h"

// The transport of the back-ends that write to a device node found through
// the record's interface classes ("factory", "vid"): ordinary writes, held
// exclusively. A device that takes nothing is waited for as long as it holds
// the line, with the window live and Abort at hand; only an error of the
// node fails a write.
class DevicePathPlotter : public AbstractPlotter
{
    Q_OBJECT

public:
    explicit DevicePathPlotter(JobPtr job);
    ~DevicePathPlotter() override;

    // False when nothing is open; else whether closing succeeded.
    bool close() override;
    // The piece's length once the device took all of it; 0 on an error of
    // the node or after Abort.
    qint64 write(const JobPiece &piece) override;
    bool flush() override;
    // A pipe's unread bytes are taken back and not counted, and a serial
    // line's queue is dropped: the count is what left the machine.
    qint64 dropUnsentAfterCancel() override;

    // The node in use, empty when none is open.
    QString devicePath() const { return m_file.path(); }

protected:
    enum class HeldPath {
        Skip, // try the next path
        Stop, // report it and give up
    };

    // Opens the first of the record's device paths that opens; when none
    // does, says why in a red line.
    bool openFirstPath(HeldPath held);

private:
    DeviceFile m_file;
};
