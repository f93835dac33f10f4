#include "common/corvane/src/service/tcprequestimpl.h"

#include "common/corvane/src/service/framereader.h"

#include <QDebug>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>

#include <atomic>
#include <exception>
#include <optional>

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

namespace Corvane {

namespace {

void logException(const char *what, int line)
{
    qDebug().noquote() << __DATE__ << __TIME__ << "Error:" << what << __FILE__ << '\t' << line;
}

bool isClosedByPeer(const error_code &ec)
{
    return ec == asio::error::eof || ec == asio::error::connection_reset
        || ec == asio::error::broken_pipe || ec == asio::error::connection_aborted;
}

QByteArray messageOf(const error_code &ec)
{
    if (ec == asio::error::timed_out)
        return TcpRequestImpl::timedOutText();
    if (isClosedByPeer(ec))
        return TcpRequestImpl::closedText();
    return QByteArray::fromStdString(ec.message());
}

QByteArray seconds(std::chrono::steady_clock::duration d)
{
    const double s = std::chrono::duration<double>(d).count();
    return QByteArray::number(s, 'g', 3);
}

} // namespace

struct TcpRequestImpl::Private
{
    // Declared so that the timer goes first, then the socket, then the context.
    asio::io_context io;
    tcp::socket socket { io };
    asio::steady_timer timer { io };
    std::chrono::steady_clock::duration operationDeadline = std::chrono::seconds(30);
    std::chrono::steady_clock::duration connectDeadline = std::chrono::seconds(6);
    quint32 maxReplyLength = defaultMaxFrameLength;
    std::atomic<bool> aborted { false };
    bool timedOut = false; // the deadline closed the socket, not an abort
    // How long the reads of the current reply may take.
    std::chrono::steady_clock::duration readDeadline = operationDeadline;
    error_code lastReadError;
    // The replies on this connection may no longer answer our requests: a reply came late or
    // was not asked for. The next exchange connects anew first.
    bool outOfStep = false;

    Private()
    {
        timer.expires_at(asio::steady_timer::time_point::max());
        checkDeadline();
    }

    // The deadline actor: closing the socket makes the pending operation end
    // with operation_aborted. It runs only inside run(), on the caller's thread.
    void checkDeadline()
    {
        if (timer.expiry() <= asio::steady_timer::clock_type::now()) {
            error_code ignored;
            timedOut = socket.is_open();
            // Whatever the peer still sends answers the request that timed out.
            outOfStep = outOfStep || timedOut;
            socket.close(ignored);
            timer.expires_at(asio::steady_timer::time_point::max());
        }
        timer.async_wait([this](const error_code &) { checkDeadline(); });
    }

    // Starts an asynchronous operation and runs the context until it completes.
    template<typename Start>
    error_code run(std::chrono::steady_clock::duration deadline, Start start)
    {
        if (aborted.load()) {
            error_code ignored;
            socket.close(ignored);
            return asio::error::operation_aborted;
        }
        timer.expires_after(deadline);
        timedOut = false;
        std::optional<error_code> result; // empty while the operation is not finished
        start([&result](const error_code &ec) { result = ec; });
        io.restart();
        while (!result) {
            if (io.run_one() == 0 && !result) {
                // The deadline actor always waits, so no work left means the
                // context broke down: give up rather than spin.
                error_code ignored;
                socket.close(ignored);
                result = asio::error::operation_aborted;
            }
        }
        if (timedOut && *result == asio::error::operation_aborted)
            return asio::error::timed_out;
        return *result;
    }
};

TcpRequestImpl::TcpRequestImpl(QObject *parent)
    : AbstractRequestImpl(parent)
    , d(std::make_unique<Private>())
{
}

TcpRequestImpl::~TcpRequestImpl() = default;

bool TcpRequestImpl::isConnected() const
{
    return d->socket.is_open();
}

QByteArray TcpRequestImpl::timedOutText()
{
    return tr("The nesting service did not answer in time.").toUtf8();
}

QByteArray TcpRequestImpl::abortedText()
{
    return messageOf(asio::error::operation_aborted);
}

QByteArray TcpRequestImpl::closedText()
{
    return tr("The nesting service closed the connection.").toUtf8();
}

QByteArray TcpRequestImpl::connectFailure(const QByteArray &where, const error_code &ec,
                                          bool greeting) const
{
    // "connect:" is the prefix the service client leaves out when it shows the text; the
    // address has a colon of its own.
    QString text;
    const QString at = QString::fromUtf8(where);
    if (greeting && ec == asio::error::timed_out)
        text = tr("The nesting service at %1 accepted the connection but did not greet within "
                  "%2 s.")
                   .arg(at, QString::fromLatin1(seconds(d->connectDeadline)));
    else if (greeting && isClosedByPeer(ec))
        text = tr("The nesting service at %1 closed the connection before it greeted.").arg(at);
    else if (ec == asio::error::timed_out)
        text = tr("The nesting server %1 did not accept the connection within %2 s.")
                   .arg(at, QString::fromLatin1(seconds(d->connectDeadline)));
    else if (ec == asio::error::connection_refused)
        text = tr("No nesting service is listening at %1.").arg(at);
    else if (ec == asio::error::host_not_found || ec == asio::error::host_not_found_try_again
             || ec == asio::error::no_data || ec == asio::error::no_recovery)
        text = tr("The nesting server %1 was not found.").arg(at);
    else if (ec == asio::error::operation_aborted)
        return abortedText();
    else
        text = tr("The nesting server %1 cannot be reached: %2")
                   .arg(at, QString::fromStdString(ec.message()));
    return "connect: " + text.toUtf8();
}

QByteArray TcpRequestImpl::connect(const char *host, const char *port)
{
    QByteArray result(errorMark);
    const QByteArray hostText(host ? host : "");
    const QByteArray portText(port ? port : "");
    const QByteArray where = hostText + ':' + portText;
    try {
        error_code ignored;
        d->socket.close(ignored);
        d->outOfStep = false;
        if (d->aborted.load())
            return result + abortedText();

        tcp::resolver resolver(d->io);
        error_code ec;
        const auto endpoints
            = resolver.resolve(tcp::v4(), hostText.toStdString(), portText.toStdString(),
                               tcp::resolver::address_configured, ec);
        if (!ec) {
            ec = d->run(d->connectDeadline, [&](auto done) {
                asio::async_connect(
                    d->socket, endpoints,
                    [done](const error_code &e, const tcp::endpoint &) { done(e); });
            });
        } else if (ec != asio::error::host_not_found_try_again) {
            ec = asio::error::host_not_found;
        }
        if (ec || !d->socket.is_open()) {
            d->socket.close(ignored);
            return result + connectFailure(where, ec ? ec : asio::error::operation_aborted, false);
        }

        // The greeting is part of connecting: a service that accepts and then says nothing is
        // reported as soon as a connect that hangs would be.
        d->readDeadline = d->connectDeadline;
        d->lastReadError = error_code();
        bool failed = false;
        result = readFrameFromSocket(&failed);
        if (failed && d->lastReadError) {
            d->socket.close(ignored);
            return QByteArray(errorMark) + connectFailure(where, d->lastReadError, true);
        }
        if (result.contains(errorMark)) {
            // A refusing or failed greeting leaves no half-open connection behind.
            d->socket.close(ignored);
            return result;
        }
        result.clear();
        setEndpoint(hostText, portText);
    } catch (const std::exception &e) {
        logException(e.what(), __LINE__);
        result.append(e.what());
    } catch (...) {
        logException("", __LINE__);
    }
    return result;
}

QByteArray TcpRequestImpl::close()
{
    try {
        if (d->socket.is_open()) {
            error_code ignored;
            d->socket.close(ignored);
        }
    } catch (const std::exception &e) {
        logException(e.what(), __LINE__);
    } catch (...) {
        logException("", __LINE__);
    }
    return QByteArray();
}

QByteArray TcpRequestImpl::exchange(const QList<QByteArray> &frames, int timeoutMs)
{
    QByteArray result(errorMark);
    try {
        // Without a request id, a connection whose replies may be late or unasked can answer
        // this request with any of them, and every later one with the one before: a fresh
        // connection carries only answers to what is sent on it.
        if (needsFreshConnection()) {
            const QByteArray again = reconnect();
            if (!again.isEmpty())
                return again;
        }
        std::chrono::steady_clock::duration deadline = d->operationDeadline;
        if (timeoutMs > 0)
            deadline = std::min(
                deadline,
                std::chrono::steady_clock::duration(std::chrono::milliseconds(timeoutMs)));
        bool lastWriteOk = false;
        for (const QByteArray &frame : frames) {
            const error_code ec = d->run(deadline, [&](auto done) {
                asio::async_write(d->socket, asio::buffer(frame.constData(), frame.size()),
                                  [done](const error_code &e, std::size_t) { done(e); });
            });
            lastWriteOk = !ec;
            if (ec)
                result.append(messageOf(ec));
        }
        if (lastWriteOk) {
            d->readDeadline = deadline;
            result = readReply();
            // More than the one reply already waiting: one of them was not asked for.
            error_code ec;
            if (d->socket.is_open() && d->socket.available(ec) > 0 && !ec)
                d->outOfStep = true;
        }
    } catch (const std::exception &e) {
        logException(e.what(), __LINE__);
        result.append(e.what());
    } catch (...) {
        logException("", __LINE__);
    }
    return result;
}

QByteArray TcpRequestImpl::readReply()
{
    return readFrameFromSocket(nullptr);
}

QByteArray TcpRequestImpl::readFrameFromSocket(bool *failedOut)
{
    class SocketSource : public FrameSource
    {
    public:
        explicit SocketSource(Private &d)
            : m_d(d)
        {
        }

        bool readExactly(char *data, std::size_t size, QByteArray &error) override
        {
            const error_code ec = m_d.run(m_d.readDeadline, [&](auto done) {
                asio::async_read(m_d.socket, asio::buffer(data, size),
                                 [done](const error_code &e, std::size_t) { done(e); });
            });
            if (ec) {
                m_d.lastReadError = ec;
                error = messageOf(ec);
                return false;
            }
            return true;
        }

    private:
        Private &m_d;
    };

    SocketSource source(*d);
    bool failed = false;
    const QByteArray reply = readFrame(source, d->maxReplyLength, &failed);
    d->readDeadline = d->operationDeadline;
    if (failed) {
        // After a refused length or a broken read the stream no longer starts at a frame:
        // the next exchange would read payload bytes as a length.
        error_code ignored;
        d->socket.close(ignored);
    }
    if (failedOut)
        *failedOut = failed;
    return reply;
}

bool TcpRequestImpl::needsFreshConnection() const
{
    if (!d->socket.is_open())
        return d->outOfStep && !QByteArray(host()).isEmpty();
    // Whatever the peer sent since the last reply was read answers no request of ours.
    error_code ec;
    return d->outOfStep || (d->socket.available(ec) > 0 && !ec);
}

QByteArray TcpRequestImpl::reconnect()
{
    qDebug().noquote() << "The nesting service's replies are out of step: connecting anew";
    const QByteArray hostText(host());
    const QByteArray portText(port());
    const QByteArray result = connect(hostText.constData(), portText.constData());
    return result.isEmpty() ? QByteArray() : result;
}

void TcpRequestImpl::abort()
{
    d->aborted = true;
    // The socket belongs to the thread that runs the context: the close is handed to it, and
    // an operation that starts after this point sees the flag instead.
    Private *p = d.get();
    asio::post(d->io, [p] {
        error_code ignored;
        p->socket.close(ignored);
    });
}

void TcpRequestImpl::setOperationDeadline(std::chrono::milliseconds deadline)
{
    d->operationDeadline = deadline;
}

void TcpRequestImpl::setConnectDeadline(std::chrono::milliseconds deadline)
{
    d->connectDeadline = deadline;
}

std::chrono::milliseconds TcpRequestImpl::connectDeadline() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(d->connectDeadline);
}

void TcpRequestImpl::setMaxReplyLength(quint32 bytes)
{
    d->maxReplyLength = bytes;
}

} // namespace Corvane
