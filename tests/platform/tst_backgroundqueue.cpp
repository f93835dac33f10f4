#include "platform/backgroundqueue.h"
#include "support/scriptedprompt.h"
#include "support/testenvironment.h"

#include <QSemaphore>
#include <QThread>

using ZorbixTest::ScriptedPrompt;

class tst_BackgroundQueue : public QObject
{
    Q_OBJECT

private slots:
    void itemsRunInOrderOffTheOwnerThread();
    void cancelledItemsAreNeverHandled();
    void boxesAskedByAnItemAreShownBeforeItsEnd();
    void boxesOfAnItemCancelledBeforeItsEndAreDropped();
    void goingAwayWaitsForTheRunningItem();
};

void tst_BackgroundQueue::itemsRunInOrderOffTheOwnerThread()
{
    BackgroundQueue queue;
    QVector<QThread *> threads;
    QStringList ended;
    QList<int> percents;
    for (int i = 0; i < 3; ++i) {
        queue.post<int>(
            [i, &threads](BackgroundQueue::Control &control) {
                threads.append(QThread::currentThread());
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
    QVERIFY(queue.isBusy());
    QTRY_VERIFY(!queue.isBusy());
    QCOMPARE(ended, QStringList({ "0", "1", "4" }));
    // One change, one report.
    QCOMPARE(percents, QList<int>({ 10, 50, 10, 50, 10, 50 }));
    QCOMPARE(threads.size(), 3);
    QVERIFY(threads.at(0) != qApp->thread());
    QCOMPARE(threads.count(threads.at(0)), 3);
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
    QTRY_VERIFY(!queue.isBusy());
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
    QTRY_VERIFY(!queue.isBusy());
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
    QTRY_VERIFY(!queue.isBusy());
    QVERIFY(prompt.messages.isEmpty());
    QVERIFY(!ended);
}

void tst_BackgroundQueue::goingAwayWaitsForTheRunningItem()
{
    QSemaphore started;
    std::atomic<bool> sawCancel { false };
    bool ended = false;
    {
        BackgroundQueue queue;
        queue.post<int>(
            [&](BackgroundQueue::Control &control) {
                started.release();
                while (!control.isCancelled())
                    QThread::msleep(1);
                sawCancel = true;
                return 0;
            },
            [&ended](int) { ended = true; });
        started.acquire();
    }
    QVERIFY(sawCancel);
    QCoreApplication::processEvents();
    QVERIFY(!ended);
}

ZORBIX_TEST_MAIN(tst_BackgroundQueue)
#include "tst_backgroundqueue.moc"
