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

void Worker::run()
{
    QMutexLocker lock(&nesterMutex);
    if (!m_service)
        return;
    const QByteArray reply = m_service->listJobs(m_userName);
    if (reply != m_lastReply)
        m_lastReply = reply;
}
