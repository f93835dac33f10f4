#pragma once

#include "output/abstractplotter.h"
#include "platform/commport.h"

#include <memory>

// Writes the job to the serial port found by the record's USB ids, opened
// directly (termios) with CTS flow control, 40 bytes at a time: each
// sub-piece goes only once the cutter raises CTS.
class CutterPlotter : public AbstractPlotter
{
    Q_OBJECT

public:
    static constexpr int DefaultCtsTimeoutMs = 10000;

    // The parent is not used: whoever runs the plot owns the back-end.
    explicit CutterPlotter(const QByteArray &job, QObject *parent = nullptr);
    ~CutterPlotter() override;

    bool close() override;
    bool open() override;
    qint64 write(const QByteArray &piece) override;
    bool flush() override;

    // 40 once open() succeeded, 0 before.
    int pieceSize() const { return m_pieceSize; }
    // The open port, or null.
    const CommPort *commPort() const { return m_port.get(); }
    // How long one sub-piece waits for CTS (and for the driver to take it).
    void setCtsTimeout(int ms) { m_ctsTimeoutMs = ms; }

private:
    std::unique_ptr<CommPort> m_port;
    int m_pieceSize = 0;
    int m_ctsTimeoutMs = DefaultCtsTimeoutMs;
};
