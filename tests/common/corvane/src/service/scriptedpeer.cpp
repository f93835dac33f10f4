#include "scriptedpeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace {

const int waitMs = 10000; // upper bound on any wait, so a broken test never hangs

int listenOn(int &port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::listen(fd, 4);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

bool waitReadable(int fd, int ms)
{
    pollfd p { fd, POLLIN, 0 };
    return ::poll(&p, 1, ms) > 0;
}

} // namespace

ScriptedPeer::Step ScriptedPeer::sendFrame(const QByteArray &payload)
{
    const quint32 n = quint32(payload.size());
    QByteArray frame;
    frame.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
    return send(frame + payload);
}

ScriptedPeer::ScriptedPeer(QList<Step> script)
    : m_script(std::move(script))
{
    m_listen = listenOn(m_port);
    m_thread = std::thread([this] { run(); });
}

ScriptedPeer::~ScriptedPeer()
{
    finish();
    ::close(m_listen);
}

QList<QByteArray> ScriptedPeer::finish()
{
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frames;
}

QByteArray ScriptedPeer::leftover() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_leftover;
}

bool ScriptedPeer::readExactly(int fd, char *data, int size)
{
    int got = 0;
    while (got < size) {
        if (!waitReadable(fd, waitMs))
            return false;
        const ssize_t n = ::recv(fd, data + got, size_t(size - got), 0);
        if (n <= 0)
            return false;
        got += int(n);
    }
    return true;
}

void ScriptedPeer::run()
{
    if (!waitReadable(m_listen, waitMs))
        return;
    int fd = ::accept(m_listen, nullptr, nullptr);
    if (fd < 0)
        return;
    bool open = true;
    for (const Step &step : qAsConst(m_script)) {
        if (step.kind == Step::Accept) {
            if (open)
                ::close(fd);
            open = false;
            if (!waitReadable(m_listen, waitMs))
                return;
            fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                return;
            open = true;
            continue;
        }
        if (!open)
            break;
        switch (step.kind) {
        case Step::Send:
            ::send(fd, step.bytes.constData(), size_t(step.bytes.size()), MSG_NOSIGNAL);
            break;
        case Step::ReadFrame: {
            unsigned char prefix[4];
            if (!readExactly(fd, reinterpret_cast<char *>(prefix), 4)) {
                open = false;
                break;
            }
            const int n = int((quint32(prefix[0]) << 24) | (quint32(prefix[1]) << 16)
                              | (quint32(prefix[2]) << 8) | quint32(prefix[3]));
            QByteArray payload(n, Qt::Uninitialized);
            if (!readExactly(fd, payload.data(), n)) {
                open = false;
                break;
            }
            std::lock_guard<std::mutex> lock(m_mutex);
            m_frames.append(payload);
            break;
        }
        case Step::Sleep:
            std::this_thread::sleep_for(std::chrono::milliseconds(step.ms));
            break;
        case Step::Close:
            ::close(fd);
            open = false;
            break;
        case Step::Accept:
            break;
        }
    }
    if (open) {
        // Whatever else the client sends, until it closes.
        char buffer[4096];
        while (waitReadable(fd, waitMs)) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            std::lock_guard<std::mutex> lock(m_mutex);
            m_leftover.append(buffer, int(n));
        }
        ::close(fd);
    }
}

QByteArray closedPort()
{
    int port = 0;
    const int fd = listenOn(port);
    ::close(fd);
    return QByteArray::number(port);
}
