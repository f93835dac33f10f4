#pragma once

#include "common/corvane/src/service/onlinenesterjob.h"

#include <QBasicMutex>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QThread>

class OnlineNester;

// Serialises every use of a nesting client between the GUI thread and the
// job-list worker (constant-initialised, so it exists before any static
// constructor runs).
extern QBasicMutex nesterMutex;

// Fetches the user's job list on its own thread and reads it there, so that a long list
// holds no window; the dialog takes the jobs after finished().
class Worker : public QThread
{
    Q_OBJECT
public:
    Worker(OnlineNester *service, QObject *parent = nullptr);
    ~Worker() override;

    // Call with nesterMutex held, or while the worker is not running.
    void setService(OnlineNester *service) { m_service = service; }
    void setUserName(const QString &name) { m_userName = name; }
    // The last job-list reply and its jobs; read them after finished().
    QByteArray lastReply() const;
    QList<OnlineNesterJob> lastJobs() const;

protected:
    void run() override;

private:
    OnlineNester *m_service; // not owned
    QString m_userName;
    QByteArray m_lastReply;
    QList<OnlineNesterJob> m_lastJobs;
    bool m_read = false; // m_lastJobs holds the jobs of m_lastReply
};
