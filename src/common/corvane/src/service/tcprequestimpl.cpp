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

QByteArray messageOf(const error_code &ec)
{
    if (ec == asio::error::timed_out)
        return TcpRequestImpl::timedOutText();
    return QByteArray::fromStdString(ec.message());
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

QByteArray TcpRequestImpl::connect(const char *host, const char *port)
{
    QByteArray result(errorMark);
    const QByteArray hostText(host ? host : "");
    const QByteArray portText(port ? port : "");
    try {
        error_code ignored;
        d->socket.close(ignored);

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
        }
        // Every cause reads the same: the operation was aborted.
        if (ec || !d->socket.is_open()) {
            d->socket.close(ignored);
            return result + abortedText();
        }

        result = readReply();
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
    Q_UNUSED(timeoutMs)
    QByteArray result(errorMark);
    try {
        dropUnaskedFrames();
        bool lastWriteOk = false;
        for (const QByteArray &frame : frames) {
            const error_code ec = d->run(d->operationDeadline, [&](auto done) {
                asio::async_write(d->socket, asio::buffer(frame.constData(), frame.size()),
                                  [done](const error_code &e, std::size_t) { done(e); });
            });
            lastWriteOk = !ec;
            if (ec)
                result.append(messageOf(ec));
        }
        if (lastWriteOk)
            result = readReply();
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
    class SocketSource : public FrameSource
    {
    public:
        explicit SocketSource(Private &d)
            : m_d(d)
        {
        }

        bool readExactly(char *data, std::size_t size, QByteArray &error) override
        {
            const error_code ec = m_d.run(m_d.operationDeadline, [&](auto done) {
                asio::async_read(m_d.socket, asio::buffer(data, size),
                                 [done](const error_code &e, std::size_t) { done(e); });
            });
            if (ec) {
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
    if (failed) {
        // After a refused length or a broken read the stream no longer starts at a frame:
        // the next exchange would read payload bytes as a length.
        error_code ignored;
        d->socket.close(ignored);
    }
    return reply;
}

void TcpRequestImpl::dropUnaskedFrames()
{
    // Whatever the peer sent since the last reply was read answers no request of ours: taken
    // as the reply to the next one it would stand for it (a stale token after a login). Whole
    // frames are read and let go, so that the stream still starts at a frame.
    error_code ec;
    while (d->socket.is_open() && d->socket.available(ec) > 0 && !ec) {
        const QByteArray dropped = TcpRequestImpl::readReply();
        qDebug().noquote() << "Dropped a frame the nesting service sent unasked:" << dropped.size()
                           << "bytes";
    }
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

void TcpRequestImpl::setMaxReplyLength(quint32 bytes)
{
    d->maxReplyLength = bytes;
}

} // namespace Corvane
