#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QAbstractSocket;
class ConnectionLease;

// The connections of one thread to each server, shared by every
// BoundedAccessManager of that thread, so that a request after another finds
// the connection (and its TLS session) the first one left open. At most
// kPerServer connections to one server are open at a time, busy or idle; a
// request beyond them waits for one to come free. An idle connection is
// closed after kIdleMs, or as soon as the server closes it or sends anything.
//
// A server is named by its key: scheme, host, port and the proxy in between.
// An idle https connection serves only a request with the same TLS setting.
class ConnectionPool : public QObject, public std::enable_shared_from_this<ConnectionPool>
{
    Q_OBJECT

public:
    static constexpr int kPerServer = 6;
    static constexpr int kIdleMs = 60000;

    // This thread's pool, made when none lives.
    static std::shared_ptr<ConnectionPool> ofThisThread();
    ~ConnectionPool() override;

    // A connection to the server of key for a request with this TLS setting:
    // a lease on an idle one (lease->socket() set), or on a free place for a
    // new one (lease->socket() null, the caller opens it); freshOnly asks for
    // the latter. Null when the server has no place free: wake runs (queued,
    // while waiter lives) once one may be free, and the caller asks again.
    std::unique_ptr<ConnectionLease> take(const QString &key, const QSslConfiguration &tls,
                                          bool freshOnly, QObject *waiter,
                                          std::function<void()> wake);
    // Takes waiter out of every queue.
    void forget(const QObject *waiter);
    // Closes every idle connection.
    void closeIdle();

private:
    friend class ConnectionLease;
    struct Idle
    {
        QAbstractSocket *socket; // owned
        QSslConfiguration tls;
        qint64 idleSince;
    };
    struct Waiter
    {
        QPointer<QObject> object;
        std::function<void()> wake;
    };
    struct Server
    {
        int open = 0; // busy and idle
        std::vector<Idle> idle;
        std::deque<Waiter> waiting;
    };

    ConnectionPool() = default;
    // Called by leases.
    void keep(const QString &key, QAbstractSocket *socket, const QSslConfiguration &tls);
    void release(const QString &key);
    void dropIdle(const QString &key, QAbstractSocket *socket);
    void wakeOne(Server &server);
    void expire();

    QHash<QString, Server> m_servers;
    QTimer m_expiry;
};

// One request's hold on a connection and its place in the pool. Destroyed
// without giveBack(), it closes the connection and frees the place.
class ConnectionLease
{
public:
    ConnectionLease(std::shared_ptr<ConnectionPool> pool, QString key, QSslConfiguration tls,
                    QAbstractSocket *socket);
    ~ConnectionLease();
    ConnectionLease(const ConnectionLease &) = delete;
    ConnectionLease &operator=(const ConnectionLease &) = delete;

    QAbstractSocket *socket() const { return m_socket; }
    bool reused() const { return m_reused; }
    // The new connection opened on this place; the lease owns it.
    void setSocket(QAbstractSocket *socket);
    // The connection may carry another request: it goes back to the pool.
    void giveBack();

private:
    std::shared_ptr<ConnectionPool> m_pool;
    QString m_key;
    QSslConfiguration m_tls;
    QAbstractSocket *m_socket;
    bool m_reused;
};
