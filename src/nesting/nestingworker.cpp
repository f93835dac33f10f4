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
        ++m_pending;
        m_wake.wakeOne();
    }
    if (!isRunning())
        start();
}

void Worker::finish()
{
    QMutexLocker lock(&m_mutex);
    m_finishing = true;
    m_pending -= int(m_queue.size());
    m_queue.clear();
    m_wake.wakeAll();
}

int Worker::pending() const
{
    QMutexLocker lock(&m_mutex);
    return m_pending;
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
            QMutexLocker lock(&nesterMutex);
            if (m_service && request.work)
                request.work(*m_service);
        } catch (const std::exception &) {
            // The client reports its own failures; the done step sees an empty reply.
        } catch (...) {
        }
        const auto finished = [this] {
            QMutexLocker lock(&m_mutex);
            --m_pending;
        };
        QObject *receiver = request.receiver.data();
        if (!receiver || !request.done) {
            finished();
            continue;
        }
        // Counted as done once the step has run on the receiver's thread.
        auto done = std::make_shared<std::function<void()>>(std::move(request.done));
        QMetaObject::invokeMethod(
            receiver,
            [done, finished] {
                (*done)();
                finished();
            },
            Qt::QueuedConnection);
    }
}
