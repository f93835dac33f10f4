#include "output/jobbuffer.h"

#include "platform/largepages.h"
#include "platform/scratchfile.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <algorithm>
#include <climits>
#include <new>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace {
// Small enough to stay in the processor's near cache, large enough that each
// move into the job is one long copy.
constexpr int kStageSize = 1 << 16;
// The first room of the job: most jobs of a small design fit.
constexpr qint64 kFirstRoom = qint64(1) << 20;
static_assert(JobBuffer::kKeptInMemory < kStageSize - JobBuffer::kLongestPiece,
              "a job that fills the staging room once goes to file at its first move");
// A byte array holds at most INT_MAX bytes with its header and terminating
// zero; this keeps well clear of that.
constexpr qint64 kLargestJob = qint64(INT_MAX) - 4096;
// How far ahead of the writing the job's pages are made ready at once, at
// most: no further than the job is long, so that a small job's room is not
// made ready whole.
constexpr qint64 kReadyAhead = qint64(1) << 22;
constexpr quintptr kPage = 4096;

} // namespace

JobNotKept::JobNotKept(const QString &reason)
    : m_what(QCoreApplication::translate("JobBuffer", "The job could not be kept: %1")
                 .arg(reason)
                 .toUtf8())
{
}

JobBuffer::JobBuffer(Keep keep)
    : m_stage(new char[kStageSize])
    , m_write(m_stage.get())
    , m_stageEnd(m_stage.get() + kStageSize)
    , m_keep(keep)
{
}

JobBuffer::~JobBuffer() = default;

void JobBuffer::append(const char *data, int size)
{
    if (size <= 0)
        return;
    if (size <= kLongestPiece) {
        char *out = room(size);
        std::memcpy(out, data, size_t(size));
        commit(out + size);
        return;
    }
    flush();
    appendToJob(data, size);
}

void JobBuffer::grow(qint64 needed)
{
    if (!m_job.isEmpty()) {
        // Past the first room, the room for the largest job at once: room
        // never written is address space, not memory, while a block that
        // grows may be moved by copying (when it was taken from memory the
        // process freed before), the job and its copy held at once, each
        // growth writing the job again. take() gives back the room not
        // written.
        try {
            setRoom(kLargestJob);
            return;
        } catch (const std::bad_alloc &) {
            // Where address space is counted as memory, room as it is needed.
        }
    }
    setRoom(std::min(std::max({ needed, 2 * qint64(m_job.size()), kFirstRoom }), kLargestJob));
}

void JobBuffer::setRoom(qint64 room)
{
    // Exactly this room, then sized to it: the array's own growth rule would
    // round the room up past what a byte array may hold.
    m_job.reserve(int(room));
    m_job.resize(int(room));
    // The job is written once from start to end.
    adviseLargePages(m_job.data(), std::size_t(room));
}

void JobBuffer::flush()
{
    appendToJob(m_stage.get(), m_write - m_stage.get());
    m_write = m_stage.get();
}

void JobBuffer::appendToJob(const char *data, qint64 size)
{
    if (size <= 0)
        return;
    if (!m_file && m_keep == Keep::OnFileWhenLarge && !m_fileRefused
        && m_jobSize + size > kKeptInMemory)
        m_fileRefused = !moveToFile();
    if (m_file) {
        if (m_jobSize + size > kLargestJob)
            throw std::bad_alloc();
        if (m_file->append(data, size)) {
            m_jobSize += size;
            return;
        }
        takeBackFromFile();
    }
    appendToMemory(data, size);
}

bool JobBuffer::moveToFile()
{
    auto file = std::make_unique<ScratchFile>();
    if (!file->create() || !file->append(m_job.constData(), m_jobSize))
        return false;
    m_file = std::move(file);
    m_job = QByteArray();
    m_ready = 0;
    return true;
}

void JobBuffer::takeBackFromFile()
{
    const std::unique_ptr<ScratchFile> file = std::move(m_file);
    m_fileRefused = true;
    m_jobSize = 0;
    m_ready = 0;
    QByteArray block;
    for (qint64 at = 0; at < file->size(); at += kStageSize) {
        if (!file->readAt(at, kStageSize, block))
            throw JobNotKept(file->errorString());
        appendToMemory(block.constData(), block.size());
    }
}

void JobBuffer::appendToMemory(const char *data, qint64 size)
{
    const qint64 needed = m_jobSize + size;
    if (needed > kLargestJob)
        throw std::bad_alloc();
    if (needed > m_job.size()) {
        grow(needed);
        m_ready = 0;
    }
    char *const job = m_job.data();
#if defined(Q_OS_LINUX) && defined(MADV_POPULATE_WRITE)
    // Mapping the next pages in one call costs far less than taking a page
    // fault for each of them while copying. Where the call is not known the
    // copy faults them in as before.
    if (needed > m_ready) {
        const quintptr from = quintptr(job + std::max(m_ready, m_jobSize)) & ~(kPage - 1);
        const qint64 ahead = std::min(kReadyAhead, std::max(m_jobSize, qint64(kStageSize)));
        const quintptr to
            = quintptr(job + std::min(std::max(needed, m_jobSize + ahead), qint64(m_job.size())))
            & ~(kPage - 1);
        if (to > from)
            madvise(reinterpret_cast<void *>(from), size_t(to - from), MADV_POPULATE_WRITE);
        m_ready = qint64(reinterpret_cast<const char *>(to) - job);
    }
#endif
    std::memcpy(job + m_jobSize, data, size_t(size));
    m_jobSize = needed;
}

JobPtr JobBuffer::takeSource(const QByteArray &tail)
{
    if (!m_file && (m_keep == Keep::InMemory || size() + tail.size() <= kKeptInMemory))
        return JobSource::ofBytes(take(tail));
    flush();
    appendToJob(tail.constData(), tail.size());
    if (!m_file)
        return JobSource::ofBytes(take());
    std::unique_ptr<ScratchFile> file = std::move(m_file);
    clear();
    return JobSource::ofFile(std::move(file));
}

QByteArray JobBuffer::take(const QByteArray &tail)
{
    flush();
    appendToJob(tail.constData(), tail.size());
    if (m_file) {
        // Asked for whole after all: read back.
        const std::unique_ptr<ScratchFile> file = std::move(m_file);
        QByteArray job;
        if (!file->readAt(0, file->size(), job))
            throw JobNotKept(file->errorString());
        clear();
        return job;
    }
    m_job.resize(int(m_jobSize));
    m_job.squeeze();
    QByteArray job = std::move(m_job);
    clear();
    return job;
}

void JobBuffer::clear()
{
    m_file.reset();
    m_fileRefused = false;
    m_write = m_stage.get();
    m_job = QByteArray();
    m_jobSize = 0;
    m_ready = 0;
}
