#include "support/queueends.h"

#include "platform/backgroundqueue.h"

#include <QTest>

#include <memory>

bool ZorbixTest::waitForQueuedEnds(BackgroundQueue &queue, int timeoutMs)
{
    // Items run in the order posted, and their ends reach the owner's thread
    // in that order too.
    auto handled = std::make_shared<bool>(false);
    queue.post<bool>([](BackgroundQueue::Control &) { return true; },
                     [handled](bool) { *handled = true; });
    return QTest::qWaitFor([&handled] { return *handled; }, timeoutMs);
}
