#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace ZorbixTest {

// Two pseudo-terminals joined by socat (raw, no echo): what is written to one
// end is read at the other, like a cutter's serial cable. The ends are links in
// a private temporary folder, named uniquely so that runs side by side never
// share a serial lock file.
class SocatPtyPair
{
public:
    SocatPtyPair();
    ~SocatPtyPair();
    SocatPtyPair(const SocatPtyPair &) = delete;
    SocatPtyPair &operator=(const SocatPtyPair &) = delete;

    // Starts socat and waits until both ends exist. blockSize (bytes socat
    // moves at a time, 0 for its default of 8 kB) sets how evenly a slow far
    // end makes room at the near end.
    bool start(int blockSize = 0);
    // Stops socat by its process id (both ends then hang up).
    void stop();

    QString endA() const { return m_endA; }
    QString endB() const { return m_endB; }
    qint64 pid() const;

private:
    QTemporaryDir m_dir;
    QProcess m_socat;
    QString m_endA;
    QString m_endB;
};

// The far end of a pty pair, read by a thread of its own, optionally no
// faster than a given rate (a cutter taking bytes at its line speed).
class PtyFarEnd
{
public:
    // Called on the reader thread after every pass, with the bytes so far.
    using Hook = std::function<void(PtyFarEnd &, qint64 received)>;

    PtyFarEnd();
    ~PtyFarEnd();
    PtyFarEnd(const PtyFarEnd &) = delete;
    PtyFarEnd &operator=(const PtyFarEnd &) = delete;

    // Opens the end (raw) and starts reading; bytesPerSecond 0 reads as fast as
    // it can, else no faster than that from the first byte on.
    bool open(const QString &path, qint64 bytesPerSecond = 0, Hook hook = {});
    void close();

    QByteArray received() const;
    qint64 size() const;
    // Waits until at least count bytes arrived; false after timeoutMs.
    bool waitForSize(qint64 count, int timeoutMs) const;
    // Waits until nothing arrived for quietMs; returns the size then.
    qint64 waitForQuiet(int quietMs, int timeoutMs) const;
    // Writes to the far end (XON/XOFF, replies).
    bool write(const QByteArray &bytes);
    // A cutter busy with its buffer stops reading (true) and reads again (false).
    void pauseReading(bool paused) { m_paused = paused; }
    // Milliseconds since open() of the last byte that arrived.
    qint64 lastByteMs() const { return m_lastByteMs.load(); }

private:
    void run(qint64 bytesPerSecond, Hook hook);

    int m_fd = -1;
    std::thread m_reader;
    std::atomic<bool> m_stop { false };
    std::atomic<bool> m_paused { false };
    std::atomic<qint64> m_lastByteMs { 0 };
    mutable std::mutex m_mutex;
    QByteArray m_received;
};

} // namespace ZorbixTest
