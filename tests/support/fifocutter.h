#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>

namespace ZorbixTest {

// A cutter at the far end of a FIFO (a device node for the writer), read by
// a thread of its own. It can stop reading for a while once a number of
// bytes arrived, as a cutter busy with its buffer does.
class FifoCutter
{
public:
    // A pause that never ends: the cutter closes its end and goes.
    static constexpr int Leaves = -1;

    // Reads path; once pauseAt bytes arrived it reads nothing for pauseMs
    // (or goes, with Leaves).
    explicit FifoCutter(const QString &path, qint64 pauseAt = -1, int pauseMs = 0);
    ~FifoCutter();
    FifoCutter(const FifoCutter &) = delete;
    FifoCutter &operator=(const FifoCutter &) = delete;

    // True while the pause lasts.
    bool paused() const { return m_paused; }
    qint64 size() const { return m_size; }
    // Bytes written into the FIFO and not read yet, and whether they fill it
    // (the writer can then put in no more).
    qint64 unread() const;
    bool full() const;
    // Waits until at least count bytes arrived; false after timeoutMs.
    bool waitForSize(qint64 count, int timeoutMs = 20000) const;
    // Stops reading; returns all that arrived.
    QByteArray stop();

private:
    void run(const QString &path, qint64 pauseAt, int pauseMs);

    std::atomic<bool> m_stop { false };
    std::atomic<bool> m_paused { false };
    std::atomic<qint64> m_size { 0 };
    std::atomic<int> m_fd { -1 };
    std::mutex m_mutex;
    QByteArray m_data;
    std::thread m_thread;
};

} // namespace ZorbixTest
