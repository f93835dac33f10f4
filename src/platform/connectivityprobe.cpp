#include "platform/connectivityprobe.h"

#include "platform/serviceconfig.h"

#include <QTcpSocket>
#include <QUrl>

const ConnectivityProbe *ConnectivityProbe::s_override = nullptr;

ConnectivityProbe::~ConnectivityProbe() = default;

const ConnectivityProbe &ConnectivityProbe::current()
{
    if (s_override)
        return *s_override;
    static SystemConnectivityProbe system;
    return system;
}

ConnectivityProbe::Override::Override(const ConnectivityProbe &probe)
    : m_previous(s_override)
{
    s_override = &probe;
}

ConnectivityProbe::Override::~Override()
{
    s_override = m_previous;
}

bool SystemConnectivityProbe::isOnline() const
{
    // The system may well be online while the service is not; only the
    // service's own host answering counts.
    return hostAnswers(ServiceConfig::apiBase(), m_timeoutMs);
}

bool SystemConnectivityProbe::hostAnswers(const QString &url, int timeoutMs)
{
    const QUrl address(url);
    if (!address.isValid() || address.host().isEmpty())
        return false;
    const int defaultPort = address.scheme() == QLatin1String("http") ? 80 : 443;
    QTcpSocket socket;
    socket.connectToHost(address.host(), quint16(address.port(defaultPort)));
    const bool connected = socket.waitForConnected(timeoutMs);
    socket.abort();
    return connected;
}
