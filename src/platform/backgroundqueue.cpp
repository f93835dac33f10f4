#include "platform/backgroundqueue.h"

#include "platform/cancellation.h"
#include "platform/deferredprompt.h"
#include "platform/freedmemory.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutex>
#include <QRunnable>
#include <QThreadPool>
#include <QWaitCondition>

#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

namespace {
// How long a strand that ran dry waits for more work before it gives the
// memory freed back.
constexpr unsigned long kSettleMs = 50;
// Strands at work at once. Each takes a thread of its own while it runs; a
// queue gone leaves its strand running until its item notices the cancel,
// so there is room for many more than the queues alive at one time.
constexpr int kMostStrands = 64;

// The threads of the queues, apart from the program's shared pool: a queue's
// work never waits behind the pictures, drops and tracing that pool runs.
struct StrandThreads : QThreadPool
{
    StrandThreads()
    {
        setMaxThreadCount(kMostStrands);
        // As the shared pool: the application waits for the work that is left
        // as it goes, while what that work may still use is there.
        qAddPostRoutine([] { waitForStrands(); });
    }
    static void waitForStrands();
};
Q_GLOBAL_STATIC(StrandThreads, strandThreads)

void StrandThreads::waitForStrands()
{
    if (QThreadPool *threads = strandThreads())
        threads->waitForDone();
}
} // namespace

// What the queue shares with the work it started: the items not begun, and
// the owner while it lives. The work keeps it alive after the queue has gone.
struct BackgroundQueue::Strand
{
    struct Item
    {
        Ticket control;
        std::function<void(Control &)> work;
        std::function<void()> done;
        // The item's result (or what release() hands over), freed here unless
        // the owner takes it.
        std::shared_ptr<void> held;
    };

    // Runs the items one after another on a thread of the queues' own
    // until none is left.
    void drain();
    // Hands an item's end to the owner's thread, unless the owner has gone.
    void deliver(Item &item, std::shared_ptr<DeferredPrompt> prompt);

    mutable QMutex mutex;
    QWaitCondition idle;
    // Wakes a strand that waits for more work before it gives memory back.
    QWaitCondition more;
    std::deque<Item> items;
    bool running = false;
    // Null once the queue has gone.
    BackgroundQueue *owner = nullptr;
    // Results handed to the owner's thread and not yet handled there.
    std::vector<std::weak_ptr<void>> delivered;
    // Every item not yet handled, for cancelAll().
    std::vector<std::weak_ptr<Control>> live;
};

void BackgroundQueue::Strand::drain()
{
    bool freed = false;
    for (;;) {
        Item item;
        {
            QMutexLocker lock(&mutex);
            if (items.empty() && freed) {
                // Memory goes back once the work has settled: not while the
                // owner still takes results or lets things go, which the
                // allocator's locks would make wait.
                more.wait(&mutex, kSettleMs);
                if (items.empty()) {
                    lock.unlock();
                    returnFreedMemory();
                    lock.relock();
                    freed = false;
                }
            }
            if (items.empty()) {
                running = false;
                idle.wakeAll();
                break;
            }
            item = std::move(items.front());
            items.pop_front();
        }
        auto prompt = std::make_shared<DeferredPrompt>();
        if (item.work && !item.control->isCancelled()) {
            const UserPrompt::ThreadOverride deferred(*prompt);
            const Cancellation::Scope cancellation(item.control->m_cancelled);
            item.work(*item.control);
        }
        // What the work captured goes here, on this thread.
        item.work = nullptr;
        if (item.done && !item.control->isCancelled())
            deliver(item, prompt);
        // A result nobody takes, or what was released, goes here too.
        item = Item();
        freed = true;
    }
}

void BackgroundQueue::Strand::deliver(Item &item, std::shared_ptr<DeferredPrompt> prompt)
{
    QMutexLocker lock(&mutex);
    if (!owner)
        return;
    delivered.erase(std::remove_if(delivered.begin(), delivered.end(),
                                   [](const std::weak_ptr<void> &held) { return held.expired(); }),
                    delivered.end());
    if (item.held)
        delivered.push_back(item.held);
    QMetaObject::invokeMethod(
        owner,
        [control = std::move(item.control), prompt = std::move(prompt),
         done = std::move(item.done)] {
            // The owner is alive: it runs this on its own thread.
            if (control->isCancelled())
                return;
            prompt->replay(UserPrompt::current());
            // A message box runs its own loop: the item may be cancelled meanwhile.
            if (!control->isCancelled())
                done();
        },
        Qt::QueuedConnection);
}

void BackgroundQueue::Control::progress(int percent)
{
    if (!m_onProgress || m_lastPercent.exchange(percent) == percent || isCancelled())
        return;
    QMutexLocker lock(&m_strand->mutex);
    if (!m_strand->owner)
        return;
    // A call still queued when the queue goes is dropped with it.
    QMetaObject::invokeMethod(
        m_strand->owner,
        [control = shared_from_this(), percent] {
            if (!control->isCancelled())
                control->m_onProgress(percent);
        },
        Qt::QueuedConnection);
}

BackgroundQueue::BackgroundQueue(QObject *parent)
    : QObject(parent)
    , m_strand(std::make_shared<Strand>())
{
    m_strand->owner = this;
}

BackgroundQueue::~BackgroundQueue()
{
    cancelAll();
    std::vector<std::shared_ptr<void>> undelivered;
    {
        QMutexLocker lock(&m_strand->mutex);
        m_strand->owner = nullptr;
        for (const std::weak_ptr<void> &held : m_strand->delivered) {
            if (std::shared_ptr<void> result = held.lock())
                undelivered.push_back(std::move(result));
        }
        m_strand->delivered.clear();
    }
    // Ends on their way here are dropped now, on this thread: the results
    // they carry are held above and go on the queue's thread with the rest.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    if (!undelivered.empty())
        release(std::move(undelivered));
}

void BackgroundQueue::cancelAll()
{
    QMutexLocker lock(&m_strand->mutex);
    for (const std::weak_ptr<Control> &item : m_strand->live) {
        if (const Ticket control = item.lock())
            control->cancel();
    }
    m_strand->live.clear();
}

void BackgroundQueue::waitForIdle()
{
    QMutexLocker lock(&m_strand->mutex);
    while (m_strand->running)
        m_strand->idle.wait(&m_strand->mutex);
}

void BackgroundQueue::waitForAllWork()
{
    StrandThreads::waitForStrands();
}

bool BackgroundQueue::isAnyWorkRunning()
{
    QThreadPool *threads = strandThreads();
    return threads && threads->activeThreadCount() > 0;
}

BackgroundQueue::Ticket BackgroundQueue::enqueue(std::function<void(Control &)> work,
                                                 std::function<void()> done,
                                                 std::shared_ptr<void> held,
                                                 std::function<void(int)> onProgress)
{
    auto control = std::make_shared<Control>();
    control->m_strand = m_strand;
    control->m_onProgress = std::move(onProgress);
    bool start = false;
    {
        QMutexLocker lock(&m_strand->mutex);
        std::vector<std::weak_ptr<Control>> &live = m_strand->live;
        live.erase(
            std::remove_if(live.begin(), live.end(),
                           [](const std::weak_ptr<Control> &item) { return item.expired(); }),
            live.end());
        live.push_back(control);
        m_strand->items.push_back({ control, std::move(work), std::move(done), std::move(held) });
        start = !m_strand->running;
        m_strand->running = true;
        m_strand->more.wakeOne();
    }
    if (start) {
        // The strand, not the queue: the work may outlive the queue.
        strandThreads()->start(QRunnable::create([strand = m_strand] { strand->drain(); }));
    }
    return control;
}
