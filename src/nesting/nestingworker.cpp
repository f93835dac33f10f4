#include "nesting/nestingworker.h"

#include "common/corvane/src/service/onlinenester.h"

#include <QMutexLocker>

QBasicMutex nesterMutex;

Worker::Worker(OnlineNester *service, QObject *parent)
    : QThread(parent)
    , m_service(service)
{
}

Worker::~Worker()
{
    wait();
}

QByteArray Worker::lastReply() const
{
    QMutexLocker lock(&nesterMutex);
    return m_lastReply;
}

QList<OnlineNesterJob> Worker::lastJobs() const
{
    QMutexLocker lock(&nesterMutex);
    return m_lastJobs;
}

void Worker::run()
{
    QByteArray reply;
    {
        QMutexLocker lock(&nesterMutex);
        if (!m_service)
            return;
        reply = m_service->listJobs(m_userName);
        if (m_read && reply == m_lastReply)
            return;
    }
    // Read without the lock: the window may need the client meanwhile.
    QList<OnlineNesterJob> jobs = parseJobList(reply);
    QMutexLocker lock(&nesterMutex);
    m_lastReply = reply;
    m_lastJobs = std::move(jobs);
    m_read = true;
}
