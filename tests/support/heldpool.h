#pragma once

#include <QSemaphore>
#include <QThreadPool>

namespace ZorbixTest {

// Holds the shared thread pool: work started on it meanwhile waits until
// letGo(), whatever the load of the machine, so that a test sees what the
// window's thread does before that work has run.
class HeldPool
{
public:
    HeldPool()
    {
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        QThreadPool::globalInstance()->start([this] { m_hold.acquire(); });
    }
    HeldPool(const HeldPool &) = delete;
    HeldPool &operator=(const HeldPool &) = delete;
    ~HeldPool() { letGo(); }

    void letGo()
    {
        if (!m_held)
            return;
        m_held = false;
        m_hold.release();
        QThreadPool::globalInstance()->setMaxThreadCount(m_threads);
    }

private:
    QSemaphore m_hold;
    const int m_threads = QThreadPool::globalInstance()->maxThreadCount();
    bool m_held = true;
};

} // namespace ZorbixTest
