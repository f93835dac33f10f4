#pragma once

#include <QByteArray>

#include <cstring>
#include <memory>
#include <vector>

// A job written command by command in pieces of a fixed size and joined once
// into a buffer of exactly its length: a growing buffer would copy the job
// again and again as it doubles, and hold up to twice its length.
class JobBuffer
{
public:
    void append(const char *data, int size)
    {
        if (size <= 0)
            return;
        if (size > m_end - m_write)
            startPiece(size);
        std::memcpy(m_write, data, size_t(size));
        m_write += size;
    }
    void append(const QByteArray &bytes) { append(bytes.constData(), bytes.size()); }
    // Room for at most size bytes written in place; commit() says where the
    // writing ended. Saves the copy of a command formatted elsewhere.
    char *room(int size)
    {
        if (size > m_end - m_write)
            startPiece(size);
        return m_write;
    }
    void commit(char *end) { m_write = end; }
    qint64 size() const;
    bool isEmpty() const { return size() == 0; }

    // The job with tail after it; each piece goes as soon as it is copied, so
    // the job is held hardly more than once. The buffer is empty afterwards.
    QByteArray take(const QByteArray &tail = QByteArray());

private:
    void startPiece(int atLeast);

    struct Piece
    {
        std::unique_ptr<char[]> data;
        qint64 capacity = 0;
        qint64 used = 0;
    };
    std::vector<Piece> m_pieces;
    char *m_write = nullptr;
    char *m_end = nullptr;
};
