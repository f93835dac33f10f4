#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>

#include <chrono>

// A transport to the nesting service: connects, exchanges frames, closes.
// Failures come back as text beginning with "_err://crv/", never as exceptions.
class AbstractRequestImpl : public QObject
{
    Q_OBJECT
public:
    explicit AbstractRequestImpl(QObject *parent = nullptr);
    ~AbstractRequestImpl() override;

    virtual bool isConnected() const = 0;
    // Empty on success, else an error text.
    virtual QByteArray connect(const char *host, const char *port) = 0;
    virtual QByteArray close() = 0;
    // Writes the frames in order and returns the reply payload or an error text.
    virtual QByteArray exchange(const QList<QByteArray> &frames, int timeoutMs) = 0;
    // May be called from any thread: ends the operation in progress at once and makes every
    // later connect and exchange fail as aborted. The default does nothing.
    virtual void abort();

    // How long a connect may take before it counts as failed; the default is 6 s.
    virtual std::chrono::milliseconds connectDeadline() const;

    // Host and port of the last successful connect; empty before the first.
    virtual const char *host() const;
    virtual const char *port() const;

protected:
    void setEndpoint(const QByteArray &host, const QByteArray &port);

private:
    QByteArray m_host;
    QByteArray m_port;
};
