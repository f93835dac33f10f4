#pragma once

#include "output/jobsource.h"

#include <QByteArray>
#include <QString>

#include <cstring>
#include <exception>
#include <memory>

class ScratchFile;

// Thrown when a job that went to file can be kept neither there nor in memory.
class JobNotKept : public std::exception
{
public:
    explicit JobNotKept(const QString &reason);
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QByteArray m_what;
};

// A job written command by command into a small staging area and moved from
// there, a block at a time, into the byte array handed over at the end.
// Commands are a dozen bytes each and a job runs to a gigabyte: formatted
// into fresh memory one by one, each first write of a line or a page stalls.
// The array's room doubles while the job is small; a large job gets the room
// of the largest job at once, which is address space rather than memory until
// it is written. So the job is held once and never copied whole.
//
// A job that goes to the cutter need not be in memory at all: with
// Keep::OnFileWhenLarge, the job moves to a scratch file once it is longer
// than kKeptInMemory (at the latest when the staging area is first moved
// on, so a larger job never takes a room in memory), and takeSource() hands
// it over to be read back a piece at a time as it is sent. Where no file can
// be made or written (no temporary folder, a full disk) the job stays in
// memory, as before.
class JobBuffer
{
public:
    enum class Keep { InMemory, OnFileWhenLarge };

    explicit JobBuffer(Keep keep = Keep::InMemory);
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
    // The job with tail after it, to be read a piece at a time: from its file
    // when it went to one, else from memory. Throws as take() does, and
    // JobNotKept. The buffer is empty afterwards.
    JobPtr takeSource(const QByteArray &tail = QByteArray());
    // Whether the job went to file.
    bool isOnFile() const { return bool(m_file); }
    // Lets go of everything written.
    void clear();

    // The most room() may be asked for.
    static constexpr int kLongestPiece = 1024;
    // With Keep::OnFileWhenLarge, the longest job kept in memory.
    static constexpr qint64 kKeptInMemory = qint64(1) << 15;

private:
    // Moves what is staged into the job; throws std::bad_alloc when the job
    // would not fit into one byte array.
    void flush();
    void appendToJob(const char *data, qint64 size);
    void appendToMemory(const char *data, qint64 size);
    // Moves the job held in memory to a new scratch file; false when none
    // can be made or written (the job then stays in memory).
    bool moveToFile();
    // The file took no more: what it holds comes back into memory.
    void takeBackFromFile();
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
    const Keep m_keep;
    // The job once it went to file; m_job is then empty.
    std::unique_ptr<ScratchFile> m_file;
    // A file was tried and failed: the job stays in memory.
    bool m_fileRefused = false;
};
