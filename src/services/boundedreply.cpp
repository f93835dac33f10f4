#include "services/boundedreply.h"

#include "platform/tcpacknowledged.h"
#include "services/boundedaccessmanager.h"
#include "services/connectionpool.h"
#include "services/replylimit.h"

#include <QAuthenticator>
#include <QHash>
#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QUrl>

#include <algorithm>
#include <cstring>

namespace {

// Body bytes handed to the socket ahead of what it has sent.
constexpr qint64 kSendAhead = 256 * 1024;
constexpr qint64 kSendChunk = 64 * 1024;

bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 305 || status == 307
        || status == 308;
}

QByteArray verbOf(QNetworkAccessManager::Operation operation, const QNetworkRequest &request)
{
    switch (operation) {
    case QNetworkAccessManager::HeadOperation:
        return "HEAD";
    case QNetworkAccessManager::GetOperation:
        return "GET";
    case QNetworkAccessManager::PutOperation:
        return "PUT";
    case QNetworkAccessManager::PostOperation:
        return "POST";
    case QNetworkAccessManager::DeleteOperation:
        return "DELETE";
    default:
        return request.attribute(QNetworkRequest::CustomVerbAttribute).toByteArray();
    }
}

// The error Qt's transport gives an answer with this status.
QNetworkReply::NetworkError errorOfStatus(int status)
{
    switch (status) {
    case 401:
        return QNetworkReply::AuthenticationRequiredError;
    case 403:
        return QNetworkReply::ContentAccessDenied;
    case 404:
        return QNetworkReply::ContentNotFoundError;
    case 405:
        return QNetworkReply::ContentOperationNotPermittedError;
    case 407:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    case 409:
        return QNetworkReply::ContentConflictError;
    case 410:
        return QNetworkReply::ContentGoneError;
    case 500:
        return QNetworkReply::InternalServerError;
    case 501:
        return QNetworkReply::OperationNotImplementedError;
    case 503:
        return QNetworkReply::ServiceUnavailableError;
    default:
        return status >= 500 ? QNetworkReply::UnknownServerError
                             : QNetworkReply::UnknownContentError;
    }
}

QNetworkReply::NetworkError errorOfSocket(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError:
        return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError:
        return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError:
        return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError:
        return QNetworkReply::SslHandshakeFailedError;
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return QNetworkReply::SslHandshakeFailedError;
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    case QAbstractSocket::ProxyConnectionRefusedError:
        return QNetworkReply::ProxyConnectionRefusedError;
    case QAbstractSocket::ProxyConnectionClosedError:
        return QNetworkReply::ProxyConnectionClosedError;
    case QAbstractSocket::ProxyNotFoundError:
        return QNetworkReply::ProxyNotFoundError;
    case QAbstractSocket::ProxyConnectionTimeoutError:
        return QNetworkReply::ProxyTimeoutError;
    case QAbstractSocket::ProxyProtocolError:
        return QNetworkReply::UnknownProxyError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

// The error of a socket that speaks to the proxy, before the tunnel stands.
QNetworkReply::NetworkError errorOfProxySocket(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QNetworkReply::ProxyConnectionRefusedError;
    case QAbstractSocket::HostNotFoundError:
        return QNetworkReply::ProxyNotFoundError;
    case QAbstractSocket::RemoteHostClosedError:
        return QNetworkReply::ProxyConnectionClosedError;
    case QAbstractSocket::SocketTimeoutError:
        return QNetworkReply::ProxyTimeoutError;
    default:
        return errorOfSocket(error);
    }
}

// A request that may be applied twice without harm.
bool idempotent(const QByteArray &verb)
{
    return verb == "GET" || verb == "HEAD" || verb == "PUT" || verb == "DELETE"
        || verb == "OPTIONS";
}

// Header fields the transport writes itself.
bool ownField(const QByteArray &name)
{
    for (const char *own : { "host", "content-length", "connection", "transfer-encoding",
                             "keep-alive", "proxy-connection", "expect", "te", "upgrade",
                             "accept-encoding", "proxy-authorization" })
        if (name.compare(own, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Fields that say nothing of the caller: the only ones that follow a redirect
// to another server.
bool plainField(const QByteArray &name)
{
    for (const char *plain : { "user-agent", "accept", "accept-language" })
        if (name.compare(plain, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool isHttps(const QUrl &url)
{
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

int portOf(const QUrl &url)
{
    return url.port(isHttps(url) ? 443 : 80);
}

bool sameServer(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && portOf(a) == portOf(b);
}

// Whether the transport can reach an address of this scheme through proxy.
bool usable(const QNetworkProxy &proxy, bool https)
{
    switch (proxy.type()) {
    case QNetworkProxy::NoProxy:
    case QNetworkProxy::HttpProxy:
    case QNetworkProxy::Socks5Proxy:
        return true;
    case QNetworkProxy::HttpCachingProxy:
        return !https;
    default:
        return false;
    }
}

QByteArray basicCredentials(const QPair<QString, QString> &credentials)
{
    return "Basic "
        + (credentials.first + QLatin1Char(':') + credentials.second).toUtf8().toBase64();
}

} // namespace

BoundedReply::BoundedReply(QNetworkAccessManager::Operation operation,
                           const QNetworkRequest &request, QIODevice *outgoingData,
                           BoundedAccessManager *manager)
    : QNetworkReply(manager)
    , m_manager(manager)
    , m_pool(manager->pool())
    , m_verb(verbOf(operation, request))
    , m_policy(manager->redirectPolicy())
{
    setRequest(request);
    setUrl(request.url());
    setOperation(operation);
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    m_sslSetting = request.sslConfiguration();
    m_sslConfiguration = m_sslSetting;
    for (const QByteArray &name : request.rawHeaderList())
        if (!ownField(name))
            m_fields.append({ name, request.rawHeader(name) });

    const QVariant policy = request.attribute(QNetworkRequest::RedirectPolicyAttribute);
    if (policy.isValid())
        m_policy = static_cast<QNetworkRequest::RedirectPolicy>(policy.toInt());

    if (outgoingData) {
        if (outgoingData->isSequential()) {
            m_bodyCopy = outgoingData->readAll();
            m_bodySize = m_bodyCopy.size();
        } else {
            m_outgoing = outgoingData;
            m_bodySize = qMax<qint64>(0, outgoingData->size() - outgoingData->pos());
        }
    }
    // Like Qt's replies, this one reports nothing before its caller has connected.
    QMetaObject::invokeMethod(
        this, [this] { start(); }, Qt::QueuedConnection);
}

BoundedReply::~BoundedReply()
{
    m_pool->forget(this);
    dropConnection();
}

void BoundedReply::start()
{
    if (m_done)
        return;
    const QUrl target = url();
    const QString scheme = target.scheme().toLower();
    if (!isHttps(target) && scheme != QLatin1String("http")) {
        fail(ProtocolUnknownError, tr("Protocol \"%1\" is unknown").arg(target.scheme()));
        return;
    }
    if (target.host().isEmpty()) {
        fail(HostNotFoundError, tr("Host %1 not found").arg(target.host()));
        return;
    }
    if (!route())
        return;
    m_parser = std::make_unique<HttpResponseParser>(
        HttpResponseParser::Limits { ReplyLimit::HeaderBytes, ReplyLimit::HeaderFields },
        m_verb == "HEAD");
    m_written = 0;
    m_bodyQueued = 0;
    m_answerStarted = false;
    if (m_outgoing)
        m_outgoing->reset();
    acquire();
}

bool BoundedReply::route()
{
    const bool https = isHttps(url());
    const QList<QNetworkProxy> proxies = m_manager
        ? m_manager->proxiesFor(url())
        : QList<QNetworkProxy> { QNetworkProxy(QNetworkProxy::NoProxy) };
    for (const QNetworkProxy &proxy : proxies) {
        if (!usable(proxy, https))
            continue;
        m_proxy = proxy;
        m_forwarding = !https
            && (proxy.type() == QNetworkProxy::HttpProxy
                || proxy.type() == QNetworkProxy::HttpCachingProxy);
        m_tunnelled = https && proxy.type() == QNetworkProxy::HttpProxy;
        m_proxySent = m_manager && proxy.type() != QNetworkProxy::NoProxy
            ? m_manager->proxyCredentials(proxy)
            : QPair<QString, QString>();
        return true;
    }
    fail(ProxyNotFoundError, tr("No suitable proxy found"));
    return false;
}

void BoundedReply::acquire()
{
    if (m_done)
        return;
    const QUrl target = url();
    QString key = target.scheme().toLower() + QLatin1String("://") + target.host().toLower()
        + QLatin1Char(':') + QString::number(portOf(target));
    if (m_proxy.type() != QNetworkProxy::NoProxy)
        key += QLatin1String(" via ") + QString::number(int(m_proxy.type())) + QLatin1Char(' ')
            + m_proxy.hostName().toLower() + QLatin1Char(':') + QString::number(m_proxy.port());
    const QSslConfiguration tls = isHttps(target) ? m_sslSetting : QSslConfiguration();
    m_lease = m_pool->take(key, tls, m_freshOnly, this, [this] { acquire(); });
    if (!m_lease)
        return; // every connection to the server is busy: asked again when one is free
    if (!m_lease->socket()) {
        openConnection();
        return;
    }
    attach(m_lease->socket());
    if (m_tls) {
        m_sslConfiguration = m_tls->sslConfiguration();
        QPointer<BoundedReply> self(this);
        emit encrypted();
        if (!self || m_done)
            return;
    }
    connected();
}

void BoundedReply::openConnection()
{
    const QUrl target = url();
    const bool https = isHttps(target);
    QAbstractSocket *socket = https ? new QSslSocket : new QTcpSocket;
    m_lease->setSocket(socket);
    // A forwarding proxy is a server of its own, and so is an http proxy until
    // it has set up the tunnel asked of it; through a SOCKS tunnel the socket
    // speaks to the proxy, the rest of the way to the server.
    QNetworkProxy proxy
        = m_forwarding || m_tunnelled ? QNetworkProxy(QNetworkProxy::NoProxy) : m_proxy;
    if (proxy.type() != QNetworkProxy::NoProxy) {
        proxy.setUser(m_proxySent.first);
        proxy.setPassword(m_proxySent.second);
    }
    socket->setProxy(proxy);
    attach(socket);
    if (https) {
        m_tls->setSslConfiguration(m_sslSetting);
        connect(m_tls, &QSslSocket::encrypted, this, [this] {
            m_sslConfiguration = m_tls->sslConfiguration();
            QPointer<BoundedReply> self(this);
            emit encrypted();
            if (self && !m_done)
                connected();
        });
    } else {
        connect(socket, &QAbstractSocket::connected, this, &BoundedReply::connected);
    }
    if (m_tunnelled) {
        // Read through its own parser from the first byte, whatever comes when.
        m_tunnel = std::make_unique<HttpResponseParser>(
            HttpResponseParser::Limits { ReplyLimit::HeaderBytes, ReplyLimit::HeaderFields }, true);
        connect(socket, &QAbstractSocket::connected, this, &BoundedReply::askTunnel);
    }
    if (m_forwarding || m_tunnelled)
        socket->connectToHost(m_proxy.hostName(), m_proxy.port());
    else if (m_tls)
        m_tls->connectToHostEncrypted(target.host(), quint16(portOf(target)));
    else
        socket->connectToHost(target.host(), quint16(portOf(target)));
}

void BoundedReply::attach(QAbstractSocket *socket)
{
    m_socket = socket;
    m_tls = qobject_cast<QSslSocket *>(socket);
    if (m_tls) {
        connect(m_tls, QOverload<const QList<QSslError> &>::of(&QSslSocket::sslErrors), this,
                &BoundedReply::handleSslErrors);
        connect(m_tls, &QSslSocket::encryptedBytesWritten, this, &BoundedReply::sendMore);
    }
    connect(socket, &QAbstractSocket::bytesWritten, this, &BoundedReply::written);
    connect(socket, &QAbstractSocket::readyRead, this, &BoundedReply::readSocket);
    connect(socket, &QAbstractSocket::disconnected, this, &BoundedReply::socketClosed);
    connect(socket, &QAbstractSocket::errorOccurred, this, &BoundedReply::socketFailed);
    connect(socket, &QAbstractSocket::proxyAuthenticationRequired, this, &BoundedReply::proxyAsks);
}

void BoundedReply::askTunnel()
{
    if (m_done || !m_tunnel)
        return;
    const QUrl target = url();
    QByteArray authority = target.host(QUrl::FullyEncoded).toLatin1();
    if (authority.contains(':'))
        authority = '[' + authority + ']';
    authority += ':' + QByteArray::number(portOf(target));
    QByteArray head = "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n";
    if (!m_proxySent.first.isEmpty())
        head += "Proxy-Authorization: " + basicCredentials(m_proxySent) + "\r\n";
    head += "\r\n";
    // What the socket reports written counts the request alone.
    m_written -= head.size();
    m_socket->write(head);
}

void BoundedReply::readTunnel()
{
    if (!m_tunnel->feed(m_socket->readAll())) {
        fail(UnknownProxyError, m_tunnel->errorText());
        return;
    }
    if (!m_tunnel->headerComplete())
        return;
    const int status = m_tunnel->status();
    if (status >= 200 && status < 300) {
        // Through the tunnel this side speaks first: whatever came before is not the server's.
        if (m_tunnel->bytesAfterEnd()) {
            fail(UnknownProxyError, tr("The proxy's answer is malformed"));
            return;
        }
        m_tunnel.reset();
        m_tls->setPeerVerifyName(url().host());
        m_tls->startClientEncryption();
        return;
    }
    if (status == 407 && answeredProxy(m_tunnel->field("proxy-authenticate")))
        return;
    if (status == 407)
        fail(ProxyAuthenticationRequiredError, tr("Proxy requires authentication"));
    else if (status == 404)
        fail(HostNotFoundError, tr("Host %1 not found").arg(url().host()));
    else
        fail(ProxyConnectionRefusedError,
             tr("The proxy refused the connection: %1 %2")
                 .arg(status)
                 .arg(QString::fromLatin1(m_tunnel->reason())));
}

void BoundedReply::connected()
{
    const QUrl target = url();
    QByteArray path
        = target.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (!path.startsWith('/'))
        path.prepend('/');
    QByteArray host = target.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    const int defaultPort = isHttps(target) ? 443 : 80;
    if (portOf(target) != defaultPort)
        host += ':' + QByteArray::number(portOf(target));
    // A forwarding proxy is told the whole address.
    const QByteArray requestTarget
        = m_forwarding ? target.scheme().toLower().toLatin1() + "://" + host + path : path;

    QByteArray head = m_verb + ' ' + requestTarget + " HTTP/1.1\r\nHost: " + host + "\r\n";
    bool userAgent = false;
    const bool bodyless = m_bodySize == 0 && m_verb != "POST" && m_verb != "PUT";
    for (const Field &field : qAsConst(m_fields)) {
        userAgent = userAgent || field.first.compare("user-agent", Qt::CaseInsensitive) == 0;
        head += field.first + ": " + field.second + "\r\n";
    }
    if (!userAgent)
        head += "User-Agent: Mozilla/5.0\r\n";
    // The body is handed on as it comes: nothing is there to decode it.
    head += "Accept-Encoding: identity\r\n";
    if (!bodyless)
        head += "Content-Length: " + QByteArray::number(m_bodySize) + "\r\n";
    if (m_forwarding && !m_proxySent.first.isEmpty())
        head += "Proxy-Authorization: " + basicCredentials(m_proxySent) + "\r\n";
    head += "\r\n";
    m_headSize = head.size();
    // A kept connection the server may be closing as this leaves: what its
    // TCP acknowledges tells later whether the server had any of it.
    if (m_lease && m_lease->reused() && !idempotent(m_verb))
        m_sent = std::make_unique<TcpAcknowledged>(m_socket->socketDescriptor());
    m_socket->write(head);
    sendMore();
}

void BoundedReply::sendMore()
{
    if (m_done || !m_socket || m_socket->state() != QAbstractSocket::ConnectedState
        || (m_tls && !m_tls->isEncrypted()))
        return;
    while (m_bodyQueued < m_bodySize) {
        const qint64 waiting
            = m_socket->bytesToWrite() + (m_tls ? m_tls->encryptedBytesToWrite() : 0);
        if (waiting >= kSendAhead)
            return;
        const qint64 size = qMin(kSendChunk, m_bodySize - m_bodyQueued);
        const QByteArray chunk
            = m_outgoing ? m_outgoing->read(size) : m_bodyCopy.mid(int(m_bodyQueued), int(size));
        if (chunk.isEmpty()) {
            fail(UnknownNetworkError, tr("The request's body could not be read"));
            return;
        }
        m_socket->write(chunk);
        m_bodyQueued += chunk.size();
    }
}

void BoundedReply::written(qint64 bytes)
{
    m_written += bytes;
    if (m_bodySize > 0) {
        const qint64 sent = qBound<qint64>(0, m_written - m_headSize, m_bodySize);
        QPointer<BoundedReply> self(this);
        emit uploadProgress(sent, m_bodySize);
        if (!self || m_done)
            return;
    }
    sendMore();
}

void BoundedReply::readSocket()
{
    if (m_done || !m_socket || !m_parser)
        return;
    if (m_tunnel) {
        readTunnel();
        return;
    }
    const QByteArray bytes = m_socket->readAll();
    if (!bytes.isEmpty()) {
        m_answerStarted = true;
        m_sent.reset();
    }
    if (!m_parser->feed(bytes)) {
        fail(ProtocolFailure, m_parser->errorText());
        return;
    }
    if (!m_headerSent) {
        if (!m_parser->headerComplete() || !headerArrived())
            return;
    }
    if (!deliverBody())
        return;
    if (m_parser->isComplete())
        finishAnswered();
}

bool BoundedReply::headerArrived()
{
    const int status = m_parser->status();
    // Only a forwarding proxy answers in the server's place; a tunnel's proxy
    // answers before the tunnel stands (readTunnel).
    if (status == 407 && m_forwarding && answeredProxy(m_parser->field("proxy-authenticate")))
        return false;
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status);
    setAttribute(QNetworkRequest::HttpReasonPhraseAttribute,
                 QString::fromLatin1(m_parser->reason()));
    setAttribute(QNetworkRequest::ConnectionEncryptedAttribute, m_tls != nullptr);
    // Repeated fields are one, their values joined as Qt joins them.
    QList<QByteArray> names;
    QHash<QByteArray, QByteArray> values;
    for (const HttpResponseParser::Field &field : m_parser->fields()) {
        const QByteArray key = field.first.toLower();
        auto it = values.find(key);
        if (it == values.end()) {
            names.append(field.first);
            values.insert(key, field.second);
        } else {
            *it += (key == "set-cookie" ? "\n" : ", ") + field.second;
        }
    }
    for (const QByteArray &name : names)
        setRawHeader(name, values.value(name.toLower()));

    const QByteArray location = m_parser->field("location");
    if (isRedirectStatus(status) && !location.isEmpty()) {
        const QUrl relative = QUrl::fromEncoded(location);
        setAttribute(QNetworkRequest::RedirectionTargetAttribute, relative);
        if (m_policy != QNetworkRequest::ManualRedirectPolicy) {
            redirect(url().resolved(relative));
            return false;
        }
    }
    m_headerSent = true;
    QPointer<BoundedReply> self(this);
    emit metaDataChanged();
    return self && !m_done;
}

bool BoundedReply::answeredProxy(const QByteArray &challenge)
{
    if (!m_manager || ++m_proxyAnswers > 3 || !challenge.toLower().contains("basic"))
        return false;
    QAuthenticator authenticator;
    if (!m_manager->answerProxy(m_proxy, &authenticator, m_proxySent.first, m_proxySent.second))
        return false;
    dropConnection();
    start();
    return true;
}

// A SOCKS proxy's question, asked by Qt's socket.
void BoundedReply::proxyAsks(const QNetworkProxy &proxy, QAuthenticator *authenticator)
{
    if (m_done || !m_manager || ++m_proxyAnswers > 3)
        return;
    // Asked on a copy: the tunnel tries again only when something new was given.
    QAuthenticator asked(*authenticator);
    QPointer<BoundedReply> self(this);
    if (!m_manager->answerProxy(proxy, &asked, m_proxySent.first, m_proxySent.second) || !self)
        return;
    m_proxySent = { asked.user(), asked.password() };
    authenticator->setUser(asked.user());
    authenticator->setPassword(asked.password());
}

bool BoundedReply::redirect(const QUrl &target)
{
    const int maxRedirects = request().maximumRedirectsAllowed();
    if (++m_redirects > maxRedirects) {
        fail(TooManyRedirectsError, tr("Too many redirects"));
        return false;
    }
    const QString scheme = target.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http")) {
        fail(ProtocolUnknownError, tr("Protocol \"%1\" is unknown").arg(target.scheme()));
        return false;
    }
    const QUrl from = url();
    const bool downgrade = isHttps(from) && !isHttps(target);
    const bool sameOrigin = sameServer(from, target);
    if (downgrade || (m_policy == QNetworkRequest::SameOriginRedirectPolicy && !sameOrigin)) {
        fail(InsecureRedirectError, tr("Insecure redirect"));
        return false;
    }
    // As browsers do: a "see other", and a moved POST, fetch the new address.
    const int status = m_parser->status();
    if ((status == 303 && m_verb != "HEAD")
        || ((status == 301 || status == 302) && m_verb == "POST")) {
        m_verb = "GET";
        m_outgoing = nullptr;
        m_bodyCopy.clear();
        m_bodySize = 0;
        m_fields.erase(
            std::remove_if(m_fields.begin(), m_fields.end(),
                           [](const Field &field) {
                               return field.first.compare("content-type", Qt::CaseInsensitive) == 0;
                           }),
            m_fields.end());
    }
    if (!sameOrigin) {
        // What the caller gave this server is not for another one.
        if (m_bodySize > 0) {
            fail(InsecureRedirectError, tr("Insecure redirect"));
            return false;
        }
        m_fields.erase(std::remove_if(m_fields.begin(), m_fields.end(),
                                      [](const Field &field) { return !plainField(field.first); }),
                       m_fields.end());
    }
    dropConnection();
    for (const QByteArray &name : rawHeaderList())
        setRawHeader(name, QByteArray());
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, QVariant());
    setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, QVariant());
    setAttribute(QNetworkRequest::RedirectionTargetAttribute, QVariant());
    setUrl(target);
    QPointer<BoundedReply> self(this);
    emit redirected(target);
    if (!self || m_done)
        return false;
    start();
    return true;
}

bool BoundedReply::deliverBody()
{
    const QByteArray bytes = m_parser->takeBody();
    if (bytes.isEmpty())
        return true;
    m_buffer.append(bytes);
    m_received += bytes.size();
    QPointer<BoundedReply> self(this);
    emit readyRead();
    if (!self || m_done)
        return false;
    emit downloadProgress(m_received, m_parser->contentLength());
    return self && !m_done;
}

void BoundedReply::finishAnswered()
{
    if (m_done)
        return;
    m_done = true;
    // Before the callers hear of it: a request made in their slots finds the connection.
    dropConnection(m_parser->leavesConnectionReusable() && m_written >= m_headSize + m_bodySize);
    const int status = attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool failed = status >= 400;
    if (failed)
        setError(errorOfStatus(status),
                 tr("Error transferring %1 - server replied: %2")
                     .arg(url().toString(), QString::fromLatin1(m_parser->reason())));
    setFinished(true);
    QPointer<BoundedReply> self(this);
    if (failed) {
        emit errorOccurred(error());
        if (!self)
            return;
    }
    emit readChannelFinished();
    if (self)
        emit finished();
}

void BoundedReply::fail(NetworkError code, const QString &text)
{
    if (m_done)
        return;
    m_done = true;
    m_pool->forget(this);
    dropConnection();
    setError(code, text);
    setFinished(true);
    QPointer<BoundedReply> self(this);
    emit errorOccurred(code);
    if (self)
        emit finished();
}

void BoundedReply::abort()
{
    if (m_done)
        return;
    m_buffer.clear();
    QNetworkReply::close();
    fail(OperationCanceledError, tr("Operation canceled"));
}

void BoundedReply::close()
{
    if (!m_done)
        abort();
    else
        QNetworkReply::close();
}

bool BoundedReply::retriedFresh()
{
    if (m_freshOnly || m_answerStarted || !m_lease || !m_lease->reused())
        return false;
    // A request that may not be applied twice is sent twice only when the
    // server never had a byte of it; otherwise it may have acted on it
    // before it closed.
    if (!idempotent(m_verb) && !(m_sent && m_sent->noneSince()))
        return false;
    m_freshOnly = true;
    dropConnection();
    start();
    return true;
}

void BoundedReply::socketClosed()
{
    if (m_done)
        return;
    QAbstractSocket *const closing = m_socket;
    readSocket(); // what came with the close
    // It may have ended the reply, or started it again on another connection.
    if (m_done || m_socket != closing)
        return;
    if (m_tunnel) {
        fail(ProxyConnectionClosedError, tr("Connection closed"));
        return;
    }
    if (retriedFresh())
        return;
    if (m_parser && m_parser->closed()) {
        if (deliverBody())
            finishAnswered();
        return;
    }
    fail(RemoteHostClosedError,
         m_parser && m_parser->headerComplete() ? m_parser->errorText() : tr("Connection closed"));
}

void BoundedReply::socketFailed(QAbstractSocket::SocketError socketError)
{
    if (m_done || !m_socket)
        return;
    if (m_tunnel && socketError != QAbstractSocket::RemoteHostClosedError) {
        fail(errorOfProxySocket(socketError), m_socket->errorString());
        return;
    }
    if (socketError == QAbstractSocket::RemoteHostClosedError) {
        socketClosed();
        return;
    }
    if (retriedFresh())
        return;
    fail(errorOfSocket(socketError), m_socket->errorString());
}

void BoundedReply::handleSslErrors(const QList<QSslError> &errors)
{
    QPointer<BoundedReply> self(this);
    emit sslErrors(errors);
    if (!self || m_done || !m_tls)
        return;
    if (m_ignoreAllSslErrors)
        m_tls->ignoreSslErrors();
    else if (!m_expectedSslErrors.isEmpty())
        m_tls->ignoreSslErrors(m_expectedSslErrors);
    else
        return;
    // Passed for this request alone: the connection serves no other.
    m_errorsIgnored = true;
}

void BoundedReply::dropConnection(bool reusable)
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket = nullptr;
        m_tls = nullptr;
    }
    m_tunnel.reset();
    m_sent.reset();
    if (m_lease && reusable && !m_errorsIgnored)
        m_lease->giveBack();
    m_lease.reset();
    m_errorsIgnored = false;
}

qint64 BoundedReply::bytesAvailable() const
{
    return QNetworkReply::bytesAvailable() + m_buffer.size();
}

qint64 BoundedReply::readData(char *data, qint64 maxSize)
{
    if (m_buffer.isEmpty())
        return m_done ? -1 : 0;
    const qint64 count = qMin<qint64>(maxSize, m_buffer.size());
    std::memcpy(data, m_buffer.constData(), size_t(count));
    if (count == m_buffer.size())
        m_buffer.clear();
    else
        m_buffer.remove(0, int(count));
    return count;
}

void BoundedReply::ignoreSslErrors()
{
    m_ignoreAllSslErrors = true;
}

void BoundedReply::ignoreSslErrorsImplementation(const QList<QSslError> &errors)
{
    m_expectedSslErrors = errors;
}

void BoundedReply::setSslConfigurationImplementation(const QSslConfiguration &configuration)
{
    m_sslSetting = configuration;
    m_sslConfiguration = configuration;
}

void BoundedReply::sslConfigurationImplementation(QSslConfiguration &configuration) const
{
    configuration = m_sslConfiguration;
}
