#include "services/boundedreply.h"

#include "services/replylimit.h"

#include <QHash>
#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QUrl>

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
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

// Header fields the transport writes itself.
bool ownField(const QByteArray &name)
{
    for (const char *own : { "host", "content-length", "connection", "transfer-encoding",
                             "keep-alive", "proxy-connection", "expect", "te", "upgrade" })
        if (name.compare(own, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

BoundedReply::BoundedReply(QNetworkAccessManager::Operation operation,
                           const QNetworkRequest &request, QIODevice *outgoingData,
                           QNetworkRequest::RedirectPolicy managerPolicy, QObject *parent)
    : QNetworkReply(parent)
    , m_verb(verbOf(operation, request))
    , m_policy(managerPolicy)
{
    setRequest(request);
    setUrl(request.url());
    setOperation(operation);
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    m_sslSetting = request.sslConfiguration();
    m_sslConfiguration = m_sslSetting;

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
    dropSocket();
}

void BoundedReply::start()
{
    if (m_done)
        return;
    const QUrl target = url();
    const QString scheme = target.scheme().toLower();
    const bool https = scheme == QLatin1String("https");
    if (!https && scheme != QLatin1String("http")) {
        fail(ProtocolUnknownError, tr("Protocol \"%1\" is unknown").arg(target.scheme()));
        return;
    }
    if (target.host().isEmpty()) {
        fail(HostNotFoundError, tr("Host %1 not found").arg(target.host()));
        return;
    }
    m_parser = std::make_unique<HttpResponseParser>(
        HttpResponseParser::Limits { ReplyLimit::HeaderBytes, ReplyLimit::HeaderFields },
        m_verb == "HEAD");
    m_written = 0;
    m_bodyQueued = 0;
    if (m_outgoing)
        m_outgoing->reset();

    if (https) {
        m_tls = new QSslSocket(this);
        m_tls->setSslConfiguration(m_sslSetting);
        m_socket = m_tls;
        connect(m_tls, &QSslSocket::encrypted, this, [this] {
            m_sslConfiguration = m_tls->sslConfiguration();
            QPointer<BoundedReply> self(this);
            emit encrypted();
            if (self && !m_done)
                connected();
        });
        connect(m_tls, QOverload<const QList<QSslError> &>::of(&QSslSocket::sslErrors), this,
                &BoundedReply::handleSslErrors);
        connect(m_tls, &QSslSocket::encryptedBytesWritten, this, &BoundedReply::sendMore);
    } else {
        m_socket = new QTcpSocket(this);
        connect(m_socket, &QTcpSocket::connected, this, &BoundedReply::connected);
    }
    connect(m_socket, &QAbstractSocket::bytesWritten, this, &BoundedReply::written);
    connect(m_socket, &QAbstractSocket::readyRead, this, &BoundedReply::readSocket);
    connect(m_socket, &QAbstractSocket::disconnected, this, &BoundedReply::socketClosed);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &BoundedReply::socketFailed);
    const quint16 port = quint16(target.port(https ? 443 : 80));
    if (m_tls)
        m_tls->connectToHostEncrypted(target.host(), port);
    else
        m_socket->connectToHost(target.host(), port);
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
    const int defaultPort = m_tls ? 443 : 80;
    if (target.port(defaultPort) != defaultPort)
        host += ':' + QByteArray::number(target.port());

    QByteArray head = m_verb + ' ' + path + " HTTP/1.1\r\nHost: " + host + "\r\n";
    bool userAgent = false;
    const bool bodyless = m_bodySize == 0 && m_verb != "POST" && m_verb != "PUT";
    for (const QByteArray &name : request().rawHeaderList()) {
        if (ownField(name))
            continue;
        userAgent = userAgent || name.compare("user-agent", Qt::CaseInsensitive) == 0;
        head += name + ": " + request().rawHeader(name) + "\r\n";
    }
    if (!userAgent)
        head += "User-Agent: Mozilla/5.0\r\n";
    if (!bodyless)
        head += "Content-Length: " + QByteArray::number(m_bodySize) + "\r\n";
    head += "Connection: close\r\n\r\n";
    m_headSize = head.size();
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
    if (m_done || !m_socket)
        return;
    if (!m_parser->feed(m_socket->readAll())) {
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
    const bool downgrade
        = from.scheme().toLower() == QLatin1String("https") && scheme == QLatin1String("http");
    const bool sameOrigin = from.scheme().toLower() == scheme
        && from.host().compare(target.host(), Qt::CaseInsensitive) == 0
        && from.port() == target.port();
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
    }
    dropSocket();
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
    dropSocket();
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
    dropSocket();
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

void BoundedReply::socketClosed()
{
    if (m_done)
        return;
    readSocket(); // what came with the close
    if (m_done)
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
    if (socketError == QAbstractSocket::RemoteHostClosedError) {
        socketClosed();
        return;
    }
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
}

void BoundedReply::dropSocket()
{
    if (!m_socket)
        return;
    QAbstractSocket *socket = m_socket;
    m_socket = nullptr;
    m_tls = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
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
