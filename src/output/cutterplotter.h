#pragma once

#include "output/abstractplotter.h"
#include "platform/commport.h"

#include <memory>

// Writes the job to the serial port found by the record's USB ids, opened
// directly (termios) with CTS flow control, 40 bytes at a time: each
// sub-piece goes only once the cutter raises CTS. The writer waits as long as
// the cutter holds CTS low or its driver full; Abort ends the wait.
class CutterPlotter : public AbstractPlotter
{
    Q_OBJECT

public:
    // The parent is not used: whoever runs the plot owns the back-end.
    explicit CutterPlotter(JobPtr job, QObject *parent = nullptr);
    ~CutterPlotter() override;

    bool close() override;
    bool open() override;
    qint64 write(const JobPiece &piece) override;
    bool flush() override;
    // What the driver still holds is dropped and not counted.
    qint64 dropUnsentAfterCancel() override;

    // 40 once open() succeeded, 0 before.
    int pieceSize() const { return m_pieceSize; }
    // The open port, or null (also once a write failed).
    const CommPort *commPort() const { return m_port.get(); }

private:
    // Hands all bytes to the driver, waiting while it is full; false on a
    // cancel or a port failure (which closes the port).
    bool handToDriver(const QByteArray &bytes);

    std::unique_ptr<CommPort> m_port;
    int m_pieceSize = 0;
    // Bytes of the job handed to the driver in this run.
    qint64 m_handed = 0;
};
