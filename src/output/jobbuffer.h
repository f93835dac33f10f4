#pragma once

#include <QByteArray>

#include <cstring>
#include <memory>

// A job written command by command into a small staging area and moved from
// there, a block at a time, into the byte array handed over at the end.
// Commands are a dozen bytes each and a job runs to a gigabyte: formatted
// into fresh memory one by one, each first write of a line or a page stalls.
// The array's room doubles while the job is small; a large job gets the room
// of the largest job at once, which is address space rather than memory until
// it is written. So the job is held once and never copied whole.
class JobBuffer
{
public:
    JobBuffer();
    ~JobBuffer();
    JobBuffer(const JobBuffer &) = delete;
    JobBuffer &operator=(const JobBuffer &) = delete;

    void append(const char *data, int size);
    void append(const QByteArray &bytes) { append(bytes.constData(), bytes.size()); }
    // Room for at most size bytes (no more than kLongestPiece) written in
    // place; commit() says where the writing ended. Saves the copy of a
    // command formatted elsewhere.
    char *room(int size)
    {
        if (size > m_stageEnd - m_write)
            flush();
        return m_write;
    }
    void commit(char *end) { m_write = end; }
    qint64 size() const { return m_jobSize + (m_write - m_stage.get()); }
    bool isEmpty() const { return size() == 0; }

    // The job with tail after it, in an array of its own length. Throws
    // std::bad_alloc when the job would not fit into one byte array. The
    // buffer is empty afterwards.
    QByteArray take(const QByteArray &tail = QByteArray());
    // Lets go of everything written.
    void clear();

    // The most room() may be asked for.
    static constexpr int kLongestPiece = 1024;

private:
    // Moves what is staged into the job; throws std::bad_alloc when the job
    // would not fit into one byte array.
    void flush();
    void appendToJob(const char *data, qint64 size);
    // Makes the job's room hold at least needed bytes.
    void grow(qint64 needed);
    void setRoom(qint64 room);

    std::unique_ptr<char[]> m_stage;
    char *m_write = nullptr;
    char *m_stageEnd = nullptr;
    // Sized to its whole room; only its first m_jobSize bytes are the job.
    QByteArray m_job;
    qint64 m_jobSize = 0;
    // The job's room up to here is mapped and writable already.
    qint64 m_ready = 0;
};
