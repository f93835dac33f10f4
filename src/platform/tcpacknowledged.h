#pragma once

#include <QtGlobal>

// Whether the far end's TCP acknowledged any byte a connection sent after a
// moment: none acknowledged means the far end's program never had any of
// them to read, so a request that failed that way was not acted on. The
// count is read from a duplicate of the socket's descriptor, so that it is
// still there after the socket that owns the connection closed it; the
// duplicate keeps the connection from closing until this object goes.
class TcpAcknowledged
{
public:
    // Counts from now; tells nothing (noneSince() false) when the
    // descriptor is no TCP socket.
    explicit TcpAcknowledged(qintptr descriptor);
    ~TcpAcknowledged();
    TcpAcknowledged(const TcpAcknowledged &) = delete;
    TcpAcknowledged &operator=(const TcpAcknowledged &) = delete;

    // True when the far end acknowledged no byte sent since construction.
    bool noneSince() const;

private:
    int m_descriptor = -1;
    quint64 m_start = 0;
};
