#pragma once

#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>

class DeferredPrompt;

// Runs work one item after another on a thread of its own and hands each
// item's end back to the owner's thread, so that long work never holds the
// window. An item sees whether it was cancelled and reports progress through
// its Control; message boxes it asks for are kept and shown on the owner's
// thread before its end is handled. A cancelled item's end is never handled:
// whoever cancels has already put things back.
class BackgroundQueue : public QObject
{
    Q_OBJECT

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
        std::atomic<bool> m_cancelled { false };
        std::atomic<int> m_lastPercent { -1 };
        QObject *m_owner = nullptr;
        std::function<void(int)> m_onProgress;
    };
    using Ticket = std::shared_ptr<Control>;

    explicit BackgroundQueue(QObject *parent = nullptr);
    // Cancels every item and waits for the running one to return.
    ~BackgroundQueue() override;

    // Queues work; done runs on the owner's thread with its result after
    // work has returned, unless the item was cancelled or the queue has gone.
    template<class Result>
    Ticket post(std::function<Result(Control &)> work, std::function<void(Result)> done,
                std::function<void(int)> onProgress = {})
    {
        auto result = std::make_shared<Result>();
        return enqueue([work, result](Control &control) { *result = work(control); },
                       [done, result] {
                           if (done)
                               done(std::move(*result));
                       },
                       std::move(onProgress));
    }

    // Cancels every queued and running item.
    void cancelAll();
    // Whether an item is queued or running.
    bool isBusy() const { return m_pending.load() > 0; }
    // Blocks until every item has returned (for the end of a test or a benchmark).
    void waitForIdle();

private:
    Ticket enqueue(std::function<void(Control &)> work, std::function<void()> done,
                   std::function<void(int)> onProgress);

    QThreadPool m_pool;
    std::atomic<int> m_pending { 0 };
    // Every item not yet handled, for cancelAll().
    std::vector<std::weak_ptr<Control>> m_items;
};
