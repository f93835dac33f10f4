/*
 * One thread drains a queue that post() fills under m_mutex, running each request's work against
 * the client and then handing done to the receiver's event loop. finish() empties the queue and
 * lets run() return; later posts are ignored.
 */
#include "nesting/nestingworker.h"

#include "common/corvane/src/service/onlinenester.h"

#include <QMutexLocker>

#include <exception>
#include <memory>

QBasicMutex nesterMutex;

Worker::Worker(OnlineNester *service, QObject *parent)
    : QThread(parent)
    , m_service(service)
{
}

Worker::~Worker()
{
    // Must come before wait(): run() would otherwise sleep on an empty queue and wait() would
    // never return.
    finish();
    wait();
}

void Worker::post(std::function<void(OnlineNester &)> work, QObject *receiver,
                  std::function<void()> done)
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_finishing)
            return;
        m_queue.push_back({ std::move(work), receiver, std::move(done) });
        m_wake.wakeOne();
    }
    // The request is already queued, so a thread started here finds it without the wake.
    if (!isRunning())
        start();
}

void Worker::finish()
{
    QMutexLocker lock(&m_mutex);
    m_finishing = true;
    m_queue.clear();
    m_wake.wakeAll();
}

void Worker::run()
{
    for (;;) {
        Request request;
        {
            QMutexLocker lock(&m_mutex);
            while (m_queue.empty() && !m_finishing)
                m_wake.wait(&m_mutex);
            if (m_finishing)
                return;
            request = std::move(m_queue.front());
            m_queue.pop_front();
        }
        try {
            // m_mutex is released by now, so post() and finish() need not wait for a stalled
            // request.
            QMutexLocker lock(&nesterMutex);
            if (m_service && request.work)
                request.work(*m_service);
        } catch (const std::exception &) {
            // The client reports its own failures; the done step sees an empty reply.
        } catch (...) {
        }
        QObject *receiver = request.receiver.data();
        if (!receiver || !request.done)
            continue;
        QMetaObject::invokeMethod(receiver, std::move(request.done), Qt::QueuedConnection);
    }
}
