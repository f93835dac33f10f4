#include "platform/connectivityprobe.h"

#include "platform/serviceconfig.h"

#include <QDeadlineTimer>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>
#include <QTcpSocket>
#include <QUrl>

namespace {

// A proxy's answer to CONNECT is a status line and a few fields.
constexpr int kMaxProxyAnswer = 64 * 1024;

} // namespace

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
    const quint16 port = quint16(address.port(defaultPort));
    const QDeadlineTimer deadline(timeoutMs);
    // The proxy the requests to this address take, if any.
    const QNetworkProxy proxy
        = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(address)).value(0);
    QTcpSocket socket;
    if (proxy.type() != QNetworkProxy::HttpProxy) {
        socket.setProxy(proxy.type() == QNetworkProxy::Socks5Proxy
                            ? proxy
                            : QNetworkProxy(QNetworkProxy::NoProxy));
        socket.connectToHost(address.host(), port);
        return socket.waitForConnected(timeoutMs);
    }
    // An http proxy is asked for the tunnel here, so that its answer is read
    // within bounds: Qt's proxy socket would take an answer without end whole.
    socket.setProxy(QNetworkProxy::NoProxy);
    socket.connectToHost(proxy.hostName(), proxy.port());
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return false;
    QByteArray host = address.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    const QByteArray authority = host + ':' + QByteArray::number(port);
    QByteArray ask = "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n";
    if (!proxy.user().isEmpty())
        ask += "Proxy-Authorization: Basic "
            + (proxy.user() + QLatin1Char(':') + proxy.password()).toUtf8().toBase64() + "\r\n";
    socket.write(ask + "\r\n");
    QByteArray answer;
    while (!answer.contains("\r\n\r\n")) {
        if (answer.size() > kMaxProxyAnswer || deadline.hasExpired()
            || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
        answer += socket.read(kMaxProxyAnswer + 1 - answer.size());
    }
    // "HTTP/1.1 200 Connection established": the proxy reached the host.
    return answer.startsWith("HTTP/1.") && answer.size() > 9 && answer.at(8) == ' '
        && answer.at(9) == '2';
}
