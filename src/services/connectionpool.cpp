#include "services/connectionpool.h"

#include <QAbstractSocket>
#include <QDateTime>

#include <algorithm>

#include <poll.h>

namespace {

// Closes a connection that may be in the middle of one of its own signals.
void dispose(QAbstractSocket *socket)
{
    if (!socket)
        return;
    socket->disconnect();
    socket->abort();
    socket->deleteLater();
}

qint64 now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// An idle connection the server has not closed nor written to since, also
// where the event loop has not heard of it yet: a request sent on a closing
// connection could not be sent again safely.
bool quiet(QAbstractSocket *socket)
{
    if (socket->state() != QAbstractSocket::ConnectedState || socket->bytesAvailable() > 0)
        return false;
    pollfd descriptor { int(socket->socketDescriptor()), POLLIN, 0 };
    return ::poll(&descriptor, 1, 0) == 0;
}

} // namespace

std::shared_ptr<ConnectionPool> ConnectionPool::ofThisThread()
{
    // Sockets belong to their thread, and so does the pool that keeps them.
    thread_local std::weak_ptr<ConnectionPool> current;
    std::shared_ptr<ConnectionPool> pool = current.lock();
    if (!pool) {
        pool.reset(new ConnectionPool);
        pool->m_expiry.setInterval(kIdleMs / 4);
        connect(&pool->m_expiry, &QTimer::timeout, pool.get(), &ConnectionPool::expire);
        current = pool;
    }
    return pool;
}

ConnectionPool::~ConnectionPool()
{
    for (Server &server : m_servers)
        for (Idle &idle : server.idle) {
            idle.socket->disconnect();
            idle.socket->abort();
            delete idle.socket;
        }
}

std::unique_ptr<ConnectionLease> ConnectionPool::take(const QString &key,
                                                      const QSslConfiguration &tls, bool freshOnly,
                                                      QObject *waiter, std::function<void()> wake)
{
    Server &server = m_servers[key];
    const std::shared_ptr<ConnectionPool> self = shared_from_this();
    for (auto it = server.idle.begin(); !freshOnly && it != server.idle.end();) {
        QAbstractSocket *socket = it->socket;
        if (!quiet(socket)) {
            it = server.idle.erase(it);
            --server.open;
            dispose(socket);
            continue;
        }
        if (it->tls != tls) {
            ++it;
            continue;
        }
        server.idle.erase(it);
        socket->disconnect(this);
        return std::make_unique<ConnectionLease>(self, key, tls, socket);
    }
    if (server.open >= kPerServer && !server.idle.empty()) {
        // Every place is taken, some by connections this request cannot use.
        QAbstractSocket *unfit = server.idle.front().socket;
        server.idle.erase(server.idle.begin());
        --server.open;
        dispose(unfit);
    }
    if (server.open < kPerServer) {
        ++server.open;
        return std::make_unique<ConnectionLease>(self, key, tls, nullptr);
    }
    server.waiting.push_back(Waiter { waiter, std::move(wake) });
    return nullptr;
}

void ConnectionPool::forget(const QObject *waiter)
{
    for (Server &server : m_servers) {
        auto &queue = server.waiting;
        queue.erase(std::remove_if(queue.begin(), queue.end(),
                                   [waiter](const Waiter &w) { return w.object == waiter; }),
                    queue.end());
    }
}

void ConnectionPool::closeIdle()
{
    for (auto it = m_servers.begin(); it != m_servers.end(); ++it) {
        Server &server = it.value();
        for (Idle &idle : server.idle) {
            dispose(idle.socket);
            --server.open;
            wakeOne(server);
        }
        server.idle.clear();
    }
}

void ConnectionPool::keep(const QString &key, QAbstractSocket *socket, const QSslConfiguration &tls)
{
    Server &server = m_servers[key];
    server.idle.push_back(Idle { socket, tls, now() });
    // Whatever an idle connection hears, it is no longer fit for a request.
    const auto drop = [this, key, socket] { dropIdle(key, socket); };
    connect(socket, &QAbstractSocket::readyRead, this, drop);
    connect(socket, &QAbstractSocket::disconnected, this, drop);
    connect(socket, &QAbstractSocket::errorOccurred, this, drop);
    if (!m_expiry.isActive())
        m_expiry.start();
    wakeOne(server);
}

void ConnectionPool::release(const QString &key)
{
    Server &server = m_servers[key];
    --server.open;
    wakeOne(server);
}

void ConnectionPool::dropIdle(const QString &key, QAbstractSocket *socket)
{
    Server &server = m_servers[key];
    for (auto it = server.idle.begin(); it != server.idle.end(); ++it) {
        if (it->socket != socket)
            continue;
        server.idle.erase(it);
        --server.open;
        dispose(socket);
        wakeOne(server);
        return;
    }
}

void ConnectionPool::wakeOne(Server &server)
{
    while (!server.waiting.empty()) {
        Waiter waiter = std::move(server.waiting.front());
        server.waiting.pop_front();
        if (!waiter.object)
            continue;
        // Queued: the waiter asks again from the event loop, never from inside
        // the pool or the socket signal that freed the place.
        QMetaObject::invokeMethod(waiter.object, std::move(waiter.wake), Qt::QueuedConnection);
        return;
    }
}

void ConnectionPool::expire()
{
    const qint64 oldest = now() - kIdleMs;
    bool anyIdle = false;
    for (auto it = m_servers.begin(); it != m_servers.end(); ++it) {
        Server &server = it.value();
        auto &idle = server.idle;
        for (auto at = idle.begin(); at != idle.end();) {
            if (at->idleSince > oldest) {
                ++at;
                continue;
            }
            dispose(at->socket);
            at = idle.erase(at);
            --server.open;
            wakeOne(server);
        }
        anyIdle = anyIdle || !idle.empty();
    }
    if (!anyIdle)
        m_expiry.stop();
}

ConnectionLease::ConnectionLease(std::shared_ptr<ConnectionPool> pool, QString key,
                                 QSslConfiguration tls, QAbstractSocket *socket)
    : m_pool(std::move(pool))
    , m_key(std::move(key))
    , m_tls(std::move(tls))
    , m_socket(socket)
    , m_reused(socket != nullptr)
{
}

ConnectionLease::~ConnectionLease()
{
    if (!m_pool)
        return;
    dispose(m_socket);
    m_pool->release(m_key);
}

void ConnectionLease::setSocket(QAbstractSocket *socket)
{
    dispose(m_socket);
    m_socket = socket;
}

void ConnectionLease::giveBack()
{
    if (!m_pool || !m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    m_pool->keep(m_key, m_socket, m_tls);
    m_socket = nullptr;
    m_pool.reset();
}
