#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class JobSource;
class ScratchFile;
// A finished job is shared between the dialog that made it and the back-end
// that sends it; neither changes it.
using JobPtr = std::shared_ptr<const JobSource>;

// A finished cutting job, read a piece at a time. A large job is not held in
// memory: it waits in a temporary file, unnamed so that nothing is left on
// disk whatever becomes of the program, and each piece is read from there
// as the back-end sends it. Read on one thread at a time.
class JobSource
{
public:
    virtual ~JobSource() = default;

    // The job's length in bytes.
    virtual qint64 size() const = 0;
    // At most length bytes from offset on (fewer at the job's end). Empty when
    // they cannot be read, with the reason in failure().
    virtual QByteArray read(qint64 offset, qint64 length) const = 0;
    // Why the last read failed; empty while none did.
    QString failure() const { return m_failure; }

    bool isEmpty() const { return size() == 0; }
    // The whole job in one array: for transports that take it only so.
    QByteArray readAll() const { return read(0, size()); }

    // A job held in memory.
    static JobPtr ofBytes(const QByteArray &bytes);
    // The job written to file, read back from there.
    static JobPtr ofFile(std::unique_ptr<ScratchFile> file);

protected:
    void setFailure(const QString &reason) const { m_failure = reason; }

private:
    mutable QString m_failure;
};

// The part of a job one write of a back-end takes: where it starts in the
// job and how long it is. Its bytes are read when the back-end wants them,
// so that a transport that hands them on in blocks never holds the piece
// whole.
class JobPiece
{
public:
    JobPiece(const JobSource &job, qint64 offset, qint64 size)
        : m_job(job)
        , m_offset(offset)
        , m_size(size)
    {
    }

    qint64 offset() const { return m_offset; }
    qint64 size() const { return m_size; }
    // The piece ends the job: the transport must be done with it before it lets go.
    bool endsJob() const { return m_offset + m_size >= m_job.size(); }
    // At most length bytes of the piece from at on, never past its end.
    // Empty when they cannot be read; the run then fails with the job's
    // failure() as its reason.
    QByteArray read(qint64 at, qint64 length) const;
    QByteArray readAll() const { return read(0, m_size); }
    // Whether a read of the piece gave nothing where there were bytes to read.
    bool readFailed() const { return m_readFailed; }

    // The block a transport that reads the piece in parts hands on at a time.
    static constexpr qint64 kBlock = qint64(1) << 16;

private:
    const JobSource &m_job;
    const qint64 m_offset;
    const qint64 m_size;
    mutable bool m_readFailed = false;
};
