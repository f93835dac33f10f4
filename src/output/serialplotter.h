#pragma once

#include "output/abstractplotter.h"

#include <QPointer>
#include <QSerialPort>
#include <QSharedPointer>

// Writes the job to a serial port found by the USB ids of the record
// ("pidvidcon"), with the record's line settings, through QSerialPort.
// A piece counts as written only once the port has handed all of it to the
// driver, and the job only once the driver has sent it. The writer waits as
// long as the cutter holds the line; a port error drops what is still queued
// and closes the port, and so does Abort, which counts only what left the
// machine.
class SerialPlotter : public AbstractPlotter
{
    Q_OBJECT

public:
    // The port is created as a child of portParent (the cut dialog) and shared
    // with it: whichever goes first, the port is deleted once.
    SerialPlotter(JobPtr job, QObject *portParent);
    ~SerialPlotter() override;

    bool close() override;
    bool open() override;
    qint64 write(const JobPiece &piece) override;
    bool flush() override;
    qint64 dropUnsentAfterCancel() override;

    // Null after close(), or once the port's parent deleted it.
    QSerialPort *port() const { return m_portGuard.data(); }

private:
    void releasePort();
    // True when the port is gone or has failed; clears an error that only
    // said the line would block.
    bool portFailed();
    // Closes the port when it fails while no job is written.
    void handlePortError();
    // Reports the port's error (or, when the port knows none, the errno
    // value lineError of the line), drops its output and closes it; returns -1.
    qint64 failOnPortError(int lineError = 0);
    // Waits until no more than leaveBuffered bytes of the handed bytes of
    // the piece wait in the port's buffer and, with drainDriver, the driver
    // has sent everything. lineError: the errno value when the line could
    // not be asked any more.
    WaitResult waitUntilSent(qint64 handed, qint64 leaveBuffered, bool drainDriver, int &lineError);
    int holdShownAfterMs() const;

    QSharedPointer<QSerialPort> m_port;
    QPointer<QSerialPort> m_portGuard;
    bool m_writing = false;
    // Bytes of the job handed to the port in this run.
    qint64 m_handed = 0;
};
