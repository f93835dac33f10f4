#include "common/corvane/src/service/abstractservice.h"

#include "common/corvane/src/service/framereader.h"
#include "common/corvane/src/service/relaxedjson.h"
#include "common/corvane/src/service/serviceerrors.h"
#include "common/corvane/src/service/symrequest.h"
#include "common/corvane/src/service/tcprequestimpl.h"
#include "platform/serviceconfig.h"
#include "platform/userprompt.h"

#include <boost/throw_exception.hpp>

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QSettings>
#include <QThread>

namespace {

const QByteArray sessionHead("_ssn:///");
const QByteArray pieceMark("_ssn:///xparam?");
const QByteArray errorMark(Corvane::errorMark);

QSettings personalStore()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("personal"),
                     QString());
}

QByteArray heartbeatProbe()
{
    return QStringLiteral("_ssn:///echo?\"%1\"").arg(QStringLiteral("heartbeat")).toUtf8();
}

// The service's answer to the probe: its text back, not an error that happens to quote it.
bool echoed(const QByteArray &reply)
{
    return reply.contains("heartbeat") && !reply.contains(errorMark);
}

// host ":" port of the nesting server named by the service configuration.
QString configuredServer()
{
    QString server = ServiceConfig::value(QStringLiteral("NestingServer")).toString().trimmed();
    if (!server.isEmpty() && !server.contains(QLatin1Char(':')))
        server += QLatin1Char(':') + QString::number(AbstractService::defaultPort);
    return server;
}

} // namespace

QByteArray packMessage(const QByteArray &payload)
{
    const quint32 n = quint32(payload.size());
    QByteArray frame;
    frame.reserve(payload.size() + 4);
    frame.append(char(n >> 24));
    frame.append(char(n >> 16));
    frame.append(char(n >> 8));
    frame.append(char(n));
    frame.append(payload);
    return frame;
}

QString serverAddress(const char *host, const char *port)
{
    QSettings store = personalStore();
    store.beginGroup(QStringLiteral("share"));
    const QString hostText = QString::fromLatin1(host ? host : "");
    const QString fallback = hostText.isEmpty()
        ? configuredServer()
        : hostText + QLatin1Char(':') + QString::fromLatin1(port ? port : "");
    const QString address = store.value(QStringLiteral("server111"), fallback).toString();
    qDebug().noquote() << "Nesting server:" << address;
    return address;
}

AbstractService::AbstractService(QWidget *window)
    : m_request(std::make_unique<SymRequest>(1))
    , m_window(window)
{
    QSettings store = personalStore();
    const QString key = QStringLiteral("http/send_buffer_size");
    if (!store.contains(key))
        store.setValue(key, defaultSendBufferSize);
    const int size = store.value(key, defaultSendBufferSize).toInt();
    // A stored size of 0 or less would never shorten the message.
    m_sendBufferSize = size > 0 ? size : defaultSendBufferSize;
}

AbstractService::~AbstractService()
{
    m_request->close();
}

QByteArray AbstractService::connect(const char *host, const char *port)
{
    const QString address = serverAddress(host, port);
    if (address.isEmpty()) {
        const QByteArray reply
            = errorMark + "config: " + tr("No nesting server is configured").toUtf8();
        reportError(reply);
        return reply;
    }
    const QStringList parts = address.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    if (parts.size() != 2)
        BOOST_THROW_EXCEPTION(AssertionError(tr("Invalid Operation")));
    const QByteArray hostBytes = parts.at(0).toLatin1();
    const QByteArray portBytes = parts.at(1).toLatin1();

    // At least one attempt, whatever the setting says. A service that took a connect deadline
    // to fail (no answer, no greeting, no echo) would take it again: the next attempt starts
    // only within that time, so that the operator hears what happened within seconds, not
    // after every attempt has waited it out.
    const qint64 retryWithinMs = m_request->requestImpl()
        ? qint64(m_request->requestImpl()->connectDeadline().count())
        : 6000;
    const int attempts
        = qMax(1, QSettings().value(QStringLiteral("network/retry_cout"), 3).toInt());
    QElapsedTimer clock;
    clock.start();
    QByteArray last;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        if (attempt > 1 && clock.elapsed() >= retryWithinMs)
            break;
        if (m_request->isConnected()) {
            const QByteArray reply = echo(std::chrono::milliseconds(retryWithinMs));
            if (echoed(reply))
                return QByteArray();
            m_request->close();
            last = reply;
        } else {
            const QByteArray result
                = m_request->connect(hostBytes.constData(), portBytes.constData());
            if (!result.contains(errorMark)) {
                // A service that greets but does not echo the probe cannot take a request
                // either: its connection counts as failed, before anything else is sent on it.
                if (echoed(echo(std::chrono::milliseconds(retryWithinMs))))
                    return QByteArray();
                m_request->close();
                last = errorMark + "heartbeat: "
                    + tr("The nesting service at %1 accepted the connection but did not answer. "
                         "Try again later, or check the nesting server setting.")
                          .arg(address)
                          .toUtf8();
            } else {
                last = result;
            }
        }
        if (m_cancelled)
            break;
        QThread::msleep(100);
    }
    if (!last.isEmpty())
        reportError(last);
    return last;
}

QByteArray AbstractService::echo(std::chrono::milliseconds deadline)
{
    if (!m_request->isConnected())
        return QByteArray();
    return transact(heartbeatProbe(), m_sendBufferSize, int(deadline.count()));
}

QByteArray AbstractService::request(const QString &scheme, const QString &path,
                                    const QByteArray &params)
{
    QString text = scheme;
    if (!m_token.isEmpty())
        text += m_token;
    if (!m_domain.isEmpty())
        text += QLatin1Char('@') + m_domain;
    text += QLatin1Char('/') + path;
    const QByteArray message = text.toUtf8() + '?' + params;
    m_lastErr.clear();
    return transact(message, m_sendBufferSize);
}

QByteArray AbstractService::transact(const QByteArray &message, int bufferSize, int timeoutMs)
{
    if (bufferSize <= 0)
        bufferSize = defaultSendBufferSize;
    QElapsedTimer clock;
    clock.start();
    // Pieces are cut from the end: the service gets the tail first and the head
    // last, and answers a long reply tail first while the final piece is repeated.
    QByteArray remaining = message;
    QList<QByteArray> replyPieces; // in the order received: the head of the reply last
    qint64 replyBytes = 0;
    bool more = true;
    while (more) {
        const int take = qMin(bufferSize, remaining.size());
        QByteArray piece = remaining.right(take);
        remaining.chop(take);
        if (remaining.isEmpty())
            more = false;
        else
            piece.prepend(pieceMark);
        const QList<QByteArray> frames { packMessage(piece) };

        bool continued = true;
        while (continued) {
            QByteArray reply = m_request->exchange(frames, timeoutMs);
            continued = false;
            if (reply.contains(errorMark))
                more = false;
            else
                continued = reply.startsWith(pieceMark);
            reply.replace(pieceMark, QByteArray());
            if (reply != sessionHead) {
                replyBytes += reply.size();
                replyPieces.append(reply);
            }
            // A service that never ends its reply (or its pieces) must not keep the caller:
            // the rest of the reply still on the way makes the connection useless.
            if (replyBytes > m_maxReplyBytes) {
                m_request->close();
                return errorMark + "Reply of more than " + QByteArray::number(m_maxReplyBytes)
                    + " bytes exceeds the limit";
            }
            if ((continued || more) && clock.elapsed() > m_transactTime.count()) {
                m_request->close();
                return errorMark + Corvane::TcpRequestImpl::timedOutText();
            }
        }
    }
    QByteArray result;
    result.reserve(int(replyBytes));
    for (auto piece = replyPieces.crbegin(); piece != replyPieces.crend(); ++piece)
        result += *piece;
    return result;
}

void AbstractService::setTransactLimits(qint64 maxReplyBytes, std::chrono::milliseconds maxTime)
{
    m_maxReplyBytes = maxReplyBytes;
    m_transactTime = maxTime;
}

QByteArray AbstractService::login(QString user, QString pwd, QString domain)
{
    m_user = user;
    m_password = pwd;
    m_domain = domain;
    if (!m_token.isEmpty())
        return QByteArray();

    CommandParameter parameter;
    parameter.insert(QStringLiteral("username"), user);
    parameter.insert(QStringLiteral("password"), pwd);
    parameter.insert(QStringLiteral("shr_name"), domain);
    const QByteArray reply
        = request(QStringLiteral("crv://"), QStringLiteral("login"), parameter.toString().toUtf8());
    if (!reply.contains(errorMark)) {
        // The payload is a quoted text after the 8-byte head.
        m_token = QString::fromUtf8(reply.mid(9, reply.size() - 10));
        return reply;
    }
    reportError(reply);
    return QByteArray();
}

QByteArray AbstractService::logout()
{
    const QByteArray reply
        = request(QStringLiteral("crv://"), QStringLiteral("logout"), QByteArray());
    m_user.clear();
    m_password.clear();
    m_domain.clear();
    m_token.clear();
    return reply;
}

void AbstractService::cancel()
{
    m_cancelled = true;
    m_request->abort();
}

QByteArray AbstractService::close()
{
    const QByteArray result = m_request->close();
    if (result.contains(errorMark))
        reportError(result);
    return result;
}

void AbstractService::reportError(const QByteArray &reply)
{
    if (reply.isEmpty())
        return;
    QString text = QString::fromLocal8Bit(reply);
    text.remove(QString::fromLatin1(errorMark));
    text.remove(QString::fromLatin1(sessionHead));
    const int colon = text.indexOf(QLatin1Char(':'));
    if (colon >= 0)
        text.remove(0, colon + 1);
    if (text.isEmpty())
        return;
    m_lastErr = text;
    if (!m_window || !m_window->isWindow())
        return;
    if (QCoreApplication::instance()
        && QThread::currentThread() == QCoreApplication::instance()->thread())
        UserPrompt::current().critical(tr("Network Error"), text);
    else
        qDebug().noquote() << text;
}

const char *AbstractService::host() const
{
    return m_request->requestImpl() ? m_request->requestImpl()->host() : "";
}

const char *AbstractService::port() const
{
    return m_request->requestImpl() ? m_request->requestImpl()->port() : "";
}
