#include "common/corvane/src/service/abstractrequestimpl.h"

AbstractRequestImpl::AbstractRequestImpl(QObject *parent)
    : QObject(parent)
{
}

AbstractRequestImpl::~AbstractRequestImpl() = default;

void AbstractRequestImpl::abort() { }

const char *AbstractRequestImpl::host() const
{
    return m_host.constData();
}

const char *AbstractRequestImpl::port() const
{
    return m_port.constData();
}

void AbstractRequestImpl::setEndpoint(const QByteArray &host, const QByteArray &port)
{
    m_host = host;
    m_port = port;
}

std::chrono::milliseconds AbstractRequestImpl::connectDeadline() const
{
    return std::chrono::milliseconds(6000);
}
