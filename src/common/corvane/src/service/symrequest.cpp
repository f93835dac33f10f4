#include "common/corvane/src/service/symrequest.h"

#include "common/corvane/src/service/framereader.h"
#include "common/corvane/src/service/tcprequestimpl.h"

namespace {

QByteArray noTransport()
{
    return QByteArray(Corvane::errorMark) + "No transport";
}

} // namespace

SymRequest::SymRequest(int type, QObject *parent)
    : QObject(parent)
{
    if (type == 1)
        m_impl = std::make_unique<Corvane::TcpRequestImpl>();
}

SymRequest::~SymRequest() = default;

bool SymRequest::isConnected() const
{
    return m_impl && m_impl->isConnected();
}

QByteArray SymRequest::connect(const char *host, const char *port)
{
    return m_impl ? m_impl->connect(host, port) : noTransport();
}

QByteArray SymRequest::close()
{
    return m_impl ? m_impl->close() : QByteArray();
}

void SymRequest::abort()
{
    if (m_impl)
        m_impl->abort();
}

QByteArray SymRequest::exchange(const QList<QByteArray> &frames, int timeoutMs)
{
    return m_impl ? m_impl->exchange(frames, timeoutMs) : noTransport();
}
