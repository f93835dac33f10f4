#include "output/jobbuffer.h"

#include <QtGlobal>

#include <algorithm>
#include <climits>
#include <new>

namespace {
// Large enough that a job of hundreds of megabytes needs few pieces, small
// enough that the last piece's unused room does not matter.
constexpr qint64 kPieceSize = qint64(1) << 22;
} // namespace

qint64 JobBuffer::size() const
{
    qint64 total = 0;
    for (const Piece &piece : m_pieces)
        total += piece.used;
    if (!m_pieces.empty())
        total += (m_write - m_pieces.back().data.get()) - m_pieces.back().used;
    return total;
}

void JobBuffer::startPiece(int atLeast)
{
    if (!m_pieces.empty())
        m_pieces.back().used = m_write - m_pieces.back().data.get();
    Piece piece;
    piece.capacity = std::max<qint64>(kPieceSize, atLeast);
    // Not cleared: only what is written is ever read, and untouched pages
    // cost no memory.
    piece.data.reset(new char[size_t(piece.capacity)]);
    m_write = piece.data.get();
    m_end = m_write + piece.capacity;
    m_pieces.push_back(std::move(piece));
}

QByteArray JobBuffer::take(const QByteArray &tail)
{
    if (!m_pieces.empty())
        m_pieces.back().used = m_write - m_pieces.back().data.get();
    qint64 total = tail.size();
    for (const Piece &piece : m_pieces)
        total += piece.used;
    // A byte array holds at most INT_MAX bytes, its terminating zero included.
    if (total >= qint64(INT_MAX))
        throw std::bad_alloc();
    QByteArray job(int(total), Qt::Uninitialized);
    char *out = job.data();
    for (Piece &piece : m_pieces) {
        if (piece.used > 0)
            std::memcpy(out, piece.data.get(), size_t(piece.used));
        out += piece.used;
        piece.data.reset();
    }
    if (!tail.isEmpty())
        std::memcpy(out, tail.constData(), size_t(tail.size()));
    m_pieces.clear();
    m_write = m_end = nullptr;
    return job;
}
