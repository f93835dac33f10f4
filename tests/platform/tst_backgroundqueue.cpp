#include "platform/backgroundqueue.h"
#include "platform/cancellation.h"
#include "support/queueends.h"
#include "support/scriptedprompt.h"
#include "support/testenvironment.h"

#include <QSemaphore>
#include <QThread>

#include <utility>

using ZorbixTest::ScriptedPrompt;

class tst_BackgroundQueue : public QObject
{
    Q_OBJECT

private slots:
    void itemsRunInOrderOffTheOwnerThread();
    void cancelledItemsAreNeverHandled();
    void boxesAskedByAnItemAreShownBeforeItsEnd();
    void boxesOfAnItemCancelledBeforeItsEndAreDropped();
    void goingAwayNeverWaits();
    void whatTheWorkMadeGoesOnItsThread();
};

void tst_BackgroundQueue::itemsRunInOrderOffTheOwnerThread()
{
    BackgroundQueue queue;
    QVector<QThread *> threads;
    QStringList ran;
    QStringList ended;
    QList<int> percents;
    for (int i = 0; i < 3; ++i) {
        queue.post<int>(
            [i, &threads, &ran](BackgroundQueue::Control &control) {
                threads.append(QThread::currentThread());
                ran << QString::number(i);
                for (int percent : { 10, 10, 50 })
                    control.progress(percent);
                return i * i;
            },
            [&ended](int square) {
                QCOMPARE(QThread::currentThread(), qApp->thread());
                ended << QString::number(square);
            },
            [&percents](int percent) { percents << percent; });
    }
    QVERIFY(ZorbixTest::waitForQueuedEnds(queue));
    // One after another, in the order posted.
    QCOMPARE(ran, QStringList({ "0", "1", "2" }));
    QCOMPARE(ended, QStringList({ "0", "1", "4" }));
    // One change, one report.
    QCOMPARE(percents, QList<int>({ 10, 50, 10, 50, 10, 50 }));
    QCOMPARE(threads.size(), 3);
    QVERIFY(!threads.contains(qApp->thread()));
}

void tst_BackgroundQueue::cancelledItemsAreNeverHandled()
{
    BackgroundQueue queue;
    QSemaphore started;
    QSemaphore release;
    QStringList ran;
    QStringList ended;
    const auto item = [&](const QString &name, bool hold) {
        return queue.post<QString>(
            [&, name, hold](BackgroundQueue::Control &) {
                ran << name;
                if (hold) {
                    started.release();
                    release.acquire();
                }
                return name;
            },
            [&ended](QString name) { ended << name; });
    };
    const BackgroundQueue::Ticket running = item(QStringLiteral("running"), true);
    const BackgroundQueue::Ticket waiting = item(QStringLiteral("waiting"), false);
    item(QStringLiteral("after"), false);
    started.acquire();
    running->cancel();
    waiting->cancel();
    release.release();
    QVERIFY(ZorbixTest::waitForQueuedEnds(queue));
    // A waiting item never starts; a running one ends unseen.
    QCOMPARE(ran, QStringList({ "running", "after" }));
    QCOMPARE(ended, QStringList({ "after" }));
}

void tst_BackgroundQueue::boxesAskedByAnItemAreShownBeforeItsEnd()
{
    ScriptedPrompt prompt;
    prompt.answers << QMessageBox::Yes;
    BackgroundQueue queue;
    int shownAtTheEnd = -1;
    queue.post<bool>(
        [](BackgroundQueue::Control &) {
            UserPrompt::current().warning(QStringLiteral("Warning"), QStringLiteral("first"));
            UserPrompt::current().critical(QString(), QStringLiteral("second"));
            return true;
        },
        [&](bool) { shownAtTheEnd = prompt.messages.size(); });
    QVERIFY(ZorbixTest::waitForQueuedEnds(queue));
    QCOMPARE(shownAtTheEnd, 2);
    QCOMPARE(prompt.messages.at(0).kind, ScriptedPrompt::Kind::Warning);
    QCOMPARE(prompt.messages.at(0).text, QStringLiteral("first"));
    QCOMPARE(prompt.messages.at(1).kind, ScriptedPrompt::Kind::Critical);
    QCOMPARE(prompt.messages.at(1).text, QStringLiteral("second"));
    // The owner's thread still asks its own prompt.
    QCOMPARE(UserPrompt::current().question(QStringLiteral("Q"), QStringLiteral("?"),
                                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No),
             QMessageBox::Yes);
}

void tst_BackgroundQueue::boxesOfAnItemCancelledBeforeItsEndAreDropped()
{
    ScriptedPrompt prompt;
    BackgroundQueue queue;
    bool ended = false;
    const BackgroundQueue::Ticket item = queue.post<bool>(
        [](BackgroundQueue::Control &) {
            UserPrompt::current().warning(QStringLiteral("Warning"), QStringLiteral("kept"));
            return true;
        },
        [&ended](bool) { ended = true; });
    // The item has returned and its end waits for the owner's thread; whoever
    // cancels it now has put things back, and its boxes would only mislead.
    queue.waitForIdle();
    item->cancel();
    QVERIFY(ZorbixTest::waitForQueuedEnds(queue));
    QVERIFY(prompt.messages.isEmpty());
    QVERIFY(!ended);
}

// The queue going away (the cut dialog closed) cancels its work and returns
// at once: the item under way sees the cancel, deep in its work too, and
// ends on its own thread; its end is never handled.
void tst_BackgroundQueue::goingAwayNeverWaits()
{
    QSemaphore started;
    QSemaphore release;
    std::atomic<bool> sawCancel { false };
    std::atomic<bool> finished { false };
    bool ended = false;
    bool laterRan = false;
    {
        BackgroundQueue queue;
        queue.post<int>(
            [&](BackgroundQueue::Control &control) {
                started.release();
                // Held until the queue has gone: the test is not racing it.
                release.acquire();
                sawCancel = control.isCancelled() && Cancellation::requested();
                finished = true;
                return 0;
            },
            [&ended](int) { ended = true; });
        queue.post<int>(
            [&laterRan](BackgroundQueue::Control &) {
                laterRan = true;
                return 0;
            },
            {});
        started.acquire();
    }
    QVERIFY(!finished);
    release.release();
    QTRY_VERIFY(finished);
    QVERIFY(sawCancel);
    BackgroundQueue::waitForAllWork();
    QCoreApplication::processEvents();
    QVERIFY(!ended);
    QVERIFY(!laterRan);
    QVERIFY(!Cancellation::requested());
}

namespace {
// Notes the thread it is destroyed on.
struct Witness
{
    explicit Witness(std::atomic<QThread *> *where)
        : where(where)
    {
    }
    Witness(Witness &&other) noexcept
        : where(std::exchange(other.where, nullptr))
    {
    }
    ~Witness()
    {
        if (where)
            *where = QThread::currentThread();
    }
    std::atomic<QThread *> *where;
};
} // namespace

// A large drawing freed on the window's thread would hold it as long as a
// step of the work: what the work captured, results nobody took, and what
// the owner lets go all go on the queue's thread, also after it has gone.
void tst_BackgroundQueue::whatTheWorkMadeGoesOnItsThread()
{
    std::atomic<QThread *> captured { nullptr };
    std::atomic<QThread *> released { nullptr };
    std::atomic<QThread *> result { nullptr };
    QSemaphore started;
    QSemaphore release;
    {
        BackgroundQueue queue;
        auto witness = std::make_shared<Witness>(&captured);
        queue.post<std::shared_ptr<Witness>>(
            [witness, &started, &release, &result](BackgroundQueue::Control &) {
                started.release();
                release.acquire();
                return std::make_shared<Witness>(&result);
            },
            [](std::shared_ptr<Witness>) { QFAIL("the queue has gone"); });
        witness.reset();
        queue.release(Witness(&released));
        started.acquire();
    }
    release.release();
    // A result whose end is on its way to the owner when the queue goes.
    std::atomic<QThread *> inFlight { nullptr };
    {
        BackgroundQueue queue;
        queue.post<std::shared_ptr<Witness>>(
            [&inFlight](BackgroundQueue::Control &) {
                return std::make_shared<Witness>(&inFlight);
            },
            [](std::shared_ptr<Witness>) { QFAIL("the queue has gone"); });
        queue.waitForIdle();
    }
    BackgroundQueue::waitForAllWork();
    QCoreApplication::processEvents();
    for (QThread *thread : { captured.load(), released.load(), result.load(), inFlight.load() }) {
        QVERIFY(thread);
        QVERIFY(thread != qApp->thread());
    }
}

ZORBIX_TEST_MAIN(tst_BackgroundQueue)
#include "tst_backgroundqueue.moc"
