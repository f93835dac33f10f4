#include "platform/backgroundqueue.h"

#include "platform/deferredprompt.h"

#include <QMetaObject>
#include <QRunnable>

#include <algorithm>

void BackgroundQueue::Control::progress(int percent)
{
    if (!m_onProgress || m_lastPercent.exchange(percent) == percent || isCancelled())
        return;
    // A call still queued when the queue goes is dropped with it.
    QMetaObject::invokeMethod(
        m_owner,
        [control = shared_from_this(), percent] {
            if (!control->isCancelled())
                control->m_onProgress(percent);
        },
        Qt::QueuedConnection);
}

BackgroundQueue::BackgroundQueue(QObject *parent)
    : QObject(parent)
{
    // One at a time, in the order posted.
    m_pool.setMaxThreadCount(1);
}

BackgroundQueue::~BackgroundQueue()
{
    cancelAll();
    m_pool.clear();
    m_pool.waitForDone();
}

void BackgroundQueue::cancelAll()
{
    for (const std::weak_ptr<Control> &item : m_items) {
        if (const Ticket control = item.lock())
            control->cancel();
    }
    m_items.clear();
}

void BackgroundQueue::waitForIdle()
{
    m_pool.waitForDone();
}

BackgroundQueue::Ticket BackgroundQueue::enqueue(std::function<void(Control &)> work,
                                                 std::function<void()> done,
                                                 std::function<void(int)> onProgress)
{
    auto control = std::make_shared<Control>();
    control->m_owner = this;
    control->m_onProgress = std::move(onProgress);
    m_items.erase(std::remove_if(m_items.begin(), m_items.end(),
                                 [](const std::weak_ptr<Control> &item) { return item.expired(); }),
                  m_items.end());
    m_items.push_back(control);
    ++m_pending;

    m_pool.start(QRunnable::create(
        [this, control, work = std::move(work), done = std::move(done)]() mutable {
            auto prompt = std::make_shared<DeferredPrompt>();
            if (!control->isCancelled()) {
                const UserPrompt::ThreadOverride deferred(*prompt);
                work(*control);
            }
            // Handled on the owner's thread; dropped there when the queue has
            // gone first (it waits for this runnable, so it is still alive here).
            QMetaObject::invokeMethod(
                this,
                [this, control, prompt, done = std::move(done)] {
                    --m_pending;
                    if (control->isCancelled())
                        return;
                    prompt->replay(UserPrompt::current());
                    // A message box runs its own loop: the item may be cancelled meanwhile.
                    if (!control->isCancelled())
                        done();
                },
                Qt::QueuedConnection);
        }));
    return control;
}
