/*
 * Serves a finished job from memory or from a scratch file behind one read interface. JobPiece
 * narrows a source to one stretch, shifting its own offsets to the job's and remembering a read
 * that gave nothing.
 */
#include "output/jobsource.h"

#include "platform/scratchfile.h"

#include <QCoreApplication>

namespace {

class HeldJob : public JobSource
{
public:
    explicit HeldJob(const QByteArray &bytes)
        : m_bytes(bytes)
    {
    }
    qint64 size() const override { return m_bytes.size(); }
    QByteArray read(qint64 offset, qint64 length) const override
    {
        if (offset <= 0 && length >= m_bytes.size())
            return m_bytes; // shared, not copied
        // The length is capped before the cast, which could otherwise turn a large value negative;
        // mid() stops at the end.
        return m_bytes.mid(int(offset), int(qMin<qint64>(length, INT_MAX)));
    }

private:
    const QByteArray m_bytes;
};

class FiledJob : public JobSource
{
public:
    explicit FiledJob(std::unique_ptr<ScratchFile> file)
        : m_file(std::move(file))
    {
    }
    qint64 size() const override { return m_file->size(); }
    QByteArray read(qint64 offset, qint64 length) const override
    {
        QByteArray bytes;
        if (!m_file->readAt(offset, length, bytes)) {
            setFailure(
                QCoreApplication::translate("JobSource", "The job could not be read back: %1")
                    .arg(m_file->errorString()));
            return QByteArray();
        }
        return bytes;
    }

private:
    const std::unique_ptr<ScratchFile> m_file;
};

} // namespace

JobPtr JobSource::ofBytes(const QByteArray &bytes)
{
    return std::make_shared<HeldJob>(bytes);
}

JobPtr JobSource::ofFile(std::unique_ptr<ScratchFile> file)
{
    return std::make_shared<FiledJob>(std::move(file));
}

QByteArray JobPiece::read(qint64 at, qint64 length) const
{
    const qint64 from = qBound<qint64>(0, at, m_size);
    // For a piece of 100 bytes at offset 500, read(90, 64) asks the job for 10 bytes from 590.
    const qint64 wanted = qMin(length, m_size - from);
    QByteArray bytes = m_job.read(m_offset + from, wanted);
    // Reading at the piece's end wants 0 bytes, so an empty result there is no failure.
    if (bytes.isEmpty() && wanted > 0)
        m_readFailed = true;
    return bytes;
}
