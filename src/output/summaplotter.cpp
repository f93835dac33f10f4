#include "output/summaplotter.h"

#include "output/vendorlibrary.h"
#include "platform/cuttervendorabi.h"

#include <QFileInfo>
#include <QLibrary>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

SummaPlotter::SummaPlotter(JobPtr job, const QString &libraryFolder)
    : AbstractPlotter(std::move(job))
    , m_libraryPath(vendorLibraryPath(libraryFolder, ZORBIX_SUMMA_LIBRARY))
{
    std::strncpy(m_dataPipe.data(), "PIPE01", m_dataPipe.size());
    std::strncpy(m_statusPipe.data(), "PIPE02", m_statusPipe.size());
}

bool SummaPlotter::open()
{
    if (QFileInfo::exists(m_libraryPath))
        return true;
    report(tr("The cutter's library %1 is missing.").arg(m_libraryPath));
    return false;
}

void SummaPlotter::report(const QString &text)
{
    emit statusUpdate(text, QColor(Qt::red));
}

quint32 SummaPlotter::freeSpaceOf(const QByteArray &reply)
{
    const char *p = reply.constData();
    const char *end = p + std::strlen(p); // the reply is text up to its first zero byte
    while (p < end
           && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f'))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // Wraps like the cutter's own unsigned arithmetic: "-1" is room for anything.
    quint32 value = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p)
        value = value * 10u + quint32(*p - '0');
    return negative ? quint32(0u - value) : value;
}

qint64 SummaPlotter::write(const JobPiece &piece)
{
    QLibrary library(m_libraryPath);
    QString reason;
    if (!loadVendorLibrary(library, &reason)) {
        report(libraryLoadFailure(reason));
        return 0;
    }
    qint64 result = 0;
    const auto openFile = reinterpret_cast<OpenFileFunction>(library.resolve("open_file"));
    if (!openFile) {
        report(QStringLiteral("Error: open_file GetProcAddress()"));
    } else {
        const intptr_t data = openFile(m_dataPipe.data(), 0);
        const intptr_t status = data == -1 ? -1 : openFile(m_statusPipe.data(), 0);
        if (data == -1 || status == -1)
            report(QStringLiteral("ERROR: OpenUSB()"));
        else
            result = transfer(piece, int(data), int(status));
        if (status != -1)
            ::close(int(status));
        if (data != -1)
            ::close(int(data));
    }
    library.unload();
    return result;
}

qint64 SummaPlotter::transfer(const JobPiece &piece, int data, int status)
{
    static_assert(JobPiece::kBlock % PartSize == 0, "no part straddles two blocks");
    QByteArray block;
    qint64 blockAt = 0;
    for (qint64 at = 0; at < piece.size(); at += PartSize) {
        // Read a block at a time, sent in the cutter's parts.
        if (at >= blockAt + block.size()) {
            block = piece.read(at, JobPiece::kBlock);
            blockAt = at;
            if (block.isEmpty())
                return 0;
        }
        const int length = int(qMin<qint64>(PartSize, blockAt + block.size() - at));
        if (!waitForRoom(status, length))
            return 0;
        int error = 0;
        const qint64 written
            = writeToDevice(data, block.constData() + (at - blockAt), length, at, error);
        if (written < 0) {
            report(QStringLiteral("Error: WriteFile(): ") + qt_error_string(error));
            return 0;
        }
        if (written < length)
            return 0; // Abort
    }
    // The pipes are closed next: the device must be done with the last part.
    if (waitWritable(data) != WaitResult::Ready)
        return 0;
    return piece.size();
}

bool SummaPlotter::waitForRoom(int status, int partLength)
{
    bool failed = false;
    const auto roomReported = [&] {
        pollfd readable { status, POLLIN, 0 };
        if (::poll(&readable, 1, 0) <= 0)
            return false;
        char reply[StatusReadSize + 1] = {};
        const ssize_t n = ::read(status, reply, StatusReadSize);
        if (n < 0 && errno == EINTR)
            return false;
        if (n <= 0) { // a read error, or the library closed its end
            failed = true;
            return true;
        }
        return freeSpaceOf(QByteArray(reply, int(n))) >= quint32(partLength);
    };
    // The cutter reports too little room while it works off its buffer: as
    // long as it does, the part waits, with the window live and Abort at hand.
    if (waitFor(roomReported, NoTimeLimit, 1) != WaitResult::Ready)
        return false;
    if (failed)
        report(QStringLiteral("ERROR: ReadFile()"));
    return !failed;
}
