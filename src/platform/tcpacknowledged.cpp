#include "platform/tcpacknowledged.h"

#include <cstddef>

#include <fcntl.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool acknowledged(int descriptor, quint64 &bytes)
{
    tcp_info info {};
    socklen_t size = sizeof info;
    if (::getsockopt(descriptor, IPPROTO_TCP, TCP_INFO, &info, &size) != 0
        || size < offsetof(tcp_info, tcpi_bytes_acked) + sizeof info.tcpi_bytes_acked)
        return false;
    bytes = info.tcpi_bytes_acked;
    return true;
}

} // namespace

TcpAcknowledged::TcpAcknowledged(qintptr descriptor)
{
    if (descriptor < 0)
        return;
    m_descriptor = ::fcntl(int(descriptor), F_DUPFD_CLOEXEC, 0);
    if (m_descriptor >= 0 && !acknowledged(m_descriptor, m_start)) {
        ::close(m_descriptor);
        m_descriptor = -1;
    }
}

TcpAcknowledged::~TcpAcknowledged()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

bool TcpAcknowledged::noneSince() const
{
    quint64 now = 0;
    return m_descriptor >= 0 && acknowledged(m_descriptor, now) && now == m_start;
}
