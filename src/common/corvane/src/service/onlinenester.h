#pragma once

#include "common/corvane/src/service/abstractservice.h"

#include <QPair>

// The nesting service's commands on top of the service client base.
class OnlineNester : public AbstractService
{
public:
    explicit OnlineNester(QWidget *window = nullptr)
        : AbstractService(window)
    {
    }

    virtual QByteArray connectServer(const QString &domain, const QString &user,
                                     const QString &password, const QString &server)
        = 0;
    virtual QByteArray moveJob(const QString &jobId, int step) = 0;
    virtual QByteArray pickupJob(const QString &jobId) = 0;
    virtual QByteArray pickupJobEx(const QString &jobId) = 0;
    virtual QByteArray cancelJob(const QString &jobId) = 0;
    virtual QByteArray createJob(const QString &jobName, const QByteArray &data, int jobTime) = 0;
    virtual QByteArray listJobs(const QString &userName) = 0;
    virtual QPair<QByteArray, bool> sendCommand(const QString &scheme, const QString &path,
                                                const QByteArray &params)
        = 0;

    // The user name of the last login.
    QString userName() const { return m_userName; }

protected:
    QString m_userName;
};

// The nesting client over the TCP transport. Each command after login
// connects (probing with the heartbeat), sends one request and closes.
// Values put into the parameter texts are escaped as relaxed-JSON strings,
// so a job id or user name from outside cannot change the request.
class InternetNester : public OnlineNester
{
    Q_OBJECT
public:
    explicit InternetNester(QWidget *window = nullptr);

    // server: host ":" port; any other form uses the stored or configured
    // server. Empty once connected (and logged in), else the failure text.
    QByteArray connectServer(const QString &domain, const QString &user, const QString &password,
                             const QString &server) override;
    QByteArray login(QString user, QString pwd, QString domain) override;

    QByteArray moveJob(const QString &jobId, int step) override;
    QByteArray pickupJob(const QString &jobId) override;
    QByteArray pickupJobEx(const QString &jobId) override;
    QByteArray cancelJob(const QString &jobId) override;
    QByteArray createJob(const QString &jobName, const QByteArray &data, int jobTime) override;
    QByteArray listJobs(const QString &userName) override;
    // Connect, request, close. Never throws: any failure gives (empty, false)
    // after it was reported (main thread) or logged (other threads).
    QPair<QByteArray, bool> sendCommand(const QString &scheme, const QString &path,
                                        const QByteArray &params) override;

private:
    QByteArray pickup(const QString &path, const QString &jobId);
    void reportFailure(const QByteArray &reply);
};
