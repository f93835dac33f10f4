#pragma once

#include <QtGlobal>

// How long the rest of a job needs, from what the device has taken so far.
// Only the time the device was taking data counts (a cutter holding the line
// does not slow the estimate down for good), and the rate never exceeds what
// the line can carry: buffers along the way take the first bytes at once.
// Times are milliseconds on one clock the caller keeps.
class TransferEstimate
{
public:
    // lineBytesPerSecond: the most the transport carries; 0 when unknown.
    void start(qint64 total, double lineBytesPerSecond, qint64 nowMs);
    // The device holds the line from nowMs on (true) or takes data again (false).
    void setHolding(bool holding, qint64 nowMs);
    bool isHolding() const { return m_holdingSince >= 0; }
    // Milliseconds the rest of the job needs once done bytes are through; -1 while unknown.
    qint64 msLeft(qint64 done, qint64 nowMs) const;

private:
    qint64 movingMs(qint64 nowMs) const;

    qint64 m_total = 0;
    double m_lineBytesPerMs = 0;
    qint64 m_startMs = 0;
    qint64 m_heldMs = 0;
    qint64 m_holdingSince = -1;
};
