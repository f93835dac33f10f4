#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

// Runs work one item after another on a thread of its own and hands each
// item's end back to the owner's thread, so that long work never holds the
// window. An item sees whether it was cancelled and reports progress through
// its Control; long work deep in the program sees the same cancel through
// Cancellation::requested(). Message boxes an item asks for are kept and
// shown on the owner's thread before its end is handled. A cancelled item's
// end is never handled: whoever cancels has already put things back.
//
// Nothing ever waits for the work: the queue going away cancels every item
// and returns at once. An item under way then ends on its own thread, and
// what the queue's work made and nobody took (an item's captures, a result
// not handled) is freed there, as is whatever the owner hands to release().
// Once the queue runs dry the memory freed is given back to the system.
//
// The queues' threads are their own, never the program's shared pool
// (QThreadPool::globalInstance), so that the work of a queue never waits
// behind pictures decoded, drops prepared or photos traced there.
class BackgroundQueue : public QObject
{
    Q_OBJECT

    // What the queue shares with its work (backgroundqueue.cpp).
    struct Strand;

public:
    // Shared by an item and whoever may cancel it.
    class Control : public std::enable_shared_from_this<Control>
    {
    public:
        bool isCancelled() const { return m_cancelled.load(); }
        void cancel() { m_cancelled = true; }
        // From the working thread: the item's progress callback runs with
        // percent on the owner's thread, once per change.
        void progress(int percent);

    private:
        friend class BackgroundQueue;
        friend struct Strand;
        std::atomic<bool> m_cancelled { false };
        std::atomic<int> m_lastPercent { -1 };
        std::shared_ptr<Strand> m_strand;
        std::function<void(int)> m_onProgress;
    };
    using Ticket = std::shared_ptr<Control>;

    explicit BackgroundQueue(QObject *parent = nullptr);
    // Cancels every item and returns without waiting for any.
    ~BackgroundQueue() override;

    // Queues work; done runs on the owner's thread with its result after
    // work has returned, unless the item was cancelled or the queue has gone.
    template<class Result>
    Ticket post(std::function<Result(Control &)> work, std::function<void(Result)> done,
                std::function<void(int)> onProgress = {})
    {
        auto result = std::make_shared<Result>();
        return enqueue(
            [work = std::move(work), result](Control &control) { *result = work(control); },
            [done = std::move(done), result] {
                if (done)
                    done(std::move(*result));
            },
            result, std::move(onProgress));
    }

    // Destroys value on the queue's thread once the items queued before it
    // are over: large things the owner lets go cost the window nothing.
    template<class T> void release(T value)
    {
        enqueue({}, {}, std::make_shared<T>(std::move(value)), {});
    }

    // Cancels every queued and running item.
    void cancelAll();
    // Blocks until every item has returned (for the end of a test or a benchmark).
    void waitForIdle();
    // Blocks until the work of every queue, also of queues gone, has ended
    // and freed what it held (for the end of a test or a benchmark).
    static void waitForAllWork();
    // Whether the work of some queue, also of one gone, is still under way.
    static bool isAnyWorkRunning();

private:
    Ticket enqueue(std::function<void(Control &)> work, std::function<void()> done,
                   std::shared_ptr<void> held, std::function<void(int)> onProgress);

    const std::shared_ptr<Strand> m_strand;
};
