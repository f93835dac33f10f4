#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <memory>

class SymRequest;

// One outgoing frame: the payload length as 4 big-endian bytes, then the payload.
QByteArray packMessage(const QByteArray &payload);

// The address to connect to: "share/server111" of the personal store when set,
// else host ":" port, else the configured default nesting server (empty if none).
QString serverAddress(const char *host, const char *port);

// Base of the nesting service client: connection with retries and heartbeat,
// login token, request texts, long messages and replies in pieces, and error
// reports. Every call blocks the calling thread; callers sharing one object
// between threads serialise its use.
class AbstractService : public QObject
{
    Q_OBJECT
public:
    // window: parent of error boxes, not owned.
    explicit AbstractService(QWidget *window = nullptr);
    ~AbstractService() override;

    // Empty once connected, else the last failure reply (already reported).
    // Throws AssertionError when the server address is not host ":" port.
    QByteArray connect(const char *host, const char *port);
    // The heartbeat probe, its answer awaited at most deadline.
    QByteArray echo(std::chrono::milliseconds deadline = std::chrono::milliseconds(30000));
    QByteArray request(const QString &scheme, const QString &path, const QByteArray &params);
    // Sends message in pieces of at most bufferSize bytes and joins the reply pieces. A reply
    // that grows past the reply limit or is not complete within the time limit fails like a
    // timed-out exchange and closes the connection, whatever the service keeps sending.
    // Each reply piece is awaited at most timeoutMs.
    QByteArray transact(const QByteArray &message, int bufferSize, int timeoutMs = 30000);
    // The limits of one transact; the defaults are 64 MiB and 60 s.
    void setTransactLimits(qint64 maxReplyBytes, std::chrono::milliseconds maxTime);
    QByteArray close();
    void reportError(const QByteArray &reply);
    // May be called from any thread while another one waits in a call: that call ends at once
    // with a failure, and every later one fails the same way without trying.
    void cancel();

    const char *host() const;
    const char *port() const;
    int sendBufferSize() const { return m_sendBufferSize; }
    SymRequest *symRequest() const { return m_request.get(); }

    static constexpr int defaultSendBufferSize = 10485760;
    static constexpr qint64 defaultMaxReplyBytes = 64 * 1024 * 1024;
    static constexpr std::chrono::milliseconds defaultTransactTime { 60000 };
    static constexpr int defaultPort = 9099;

public slots:
    virtual QByteArray login(QString user, QString pwd, QString domain);
    virtual QByteArray logout();
    QString token() const { return m_token; }
    QString lastErr() const { return m_lastErr; }

protected:
    QString user() const { return m_user; }
    QString domain() const { return m_domain; }

private:
    std::unique_ptr<SymRequest> m_request;
    QString m_token;
    QString m_user;
    QString m_password;
    QString m_domain;
    QPointer<QWidget> m_window;
    int m_sendBufferSize = defaultSendBufferSize;
    qint64 m_maxReplyBytes = defaultMaxReplyBytes;
    std::chrono::milliseconds m_transactTime = defaultTransactTime;
    QString m_lastErr;
    std::atomic<bool> m_cancelled { false };
};
