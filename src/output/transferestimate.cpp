/*
 * Estimates the time left by dividing the remaining bytes by the average rate since start(), held
 * time excluded. start() resets all the state, so it comes before a job's other calls.
 */
#include "output/transferestimate.h"

#include <algorithm>
#include <cmath>

namespace {
// A rate measured over less time than this says more about buffers than about the line.
constexpr qint64 kMeasuredAfterMs = 1000;
} // namespace

void TransferEstimate::start(qint64 total, double lineBytesPerSecond, qint64 nowMs)
{
    m_total = total;
    m_lineBytesPerMs = lineBytesPerSecond > 0 ? lineBytesPerSecond / 1000.0 : 0.0;
    m_startMs = nowMs;
    m_heldMs = 0;
    m_holdingSince = -1;
}

void TransferEstimate::setHolding(bool holding, qint64 nowMs)
{
    // Repeating the same flag changes nothing, so a hold is neither restarted nor counted twice.
    if (holding && m_holdingSince < 0) {
        m_holdingSince = nowMs;
    } else if (!holding && m_holdingSince >= 0) {
        m_heldMs += nowMs - m_holdingSince;
        m_holdingSince = -1;
    }
}

qint64 TransferEstimate::movingMs(qint64 nowMs) const
{
    // A hold still open counts up to nowMs, so moving time stands still during it.
    const qint64 holding = m_holdingSince >= 0 ? nowMs - m_holdingSince : 0;
    return std::max<qint64>(0, nowMs - m_startMs - m_heldMs - holding);
}

qint64 TransferEstimate::msLeft(qint64 done, qint64 nowMs) const
{
    const qint64 remaining = m_total - done;
    if (remaining <= 0)
        return 0;
    const qint64 moving = movingMs(nowMs);
    double rate = 0; // bytes a millisecond
    if (done > 0 && moving >= kMeasuredAfterMs)
        rate = double(done) / double(moving);
    // Measured 10 against a line of 3.84 gives 3.84; unmeasured, the line's rate stands alone.
    if (m_lineBytesPerMs > 0)
        rate = rate > 0 ? std::min(rate, m_lineBytesPerMs) : m_lineBytesPerMs;
    if (rate <= 0)
        return -1;
    // Rounded up: 100 bytes at 3.84 give 27, and bytes left never give 0.
    return qint64(std::ceil(double(remaining) / rate));
}
