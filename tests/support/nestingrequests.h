#pragma once

// For tests of the online nesting dialog (header only: the support library
// does not link the nesting library).

#include "nesting/nestingworker.h"
#include "nesting/onlinenesterdialog.h"

#include <QDeadlineTimer>
#include <QTest>

#include <functional>
#include <memory>

namespace ZorbixTest {

// Waits, running the events of this thread, until every request the dialog
// has made has been answered and its answer handled, the requests those
// answers made in turn included. callsSoFar counts the calls that reached the
// dialog's client; it runs on the worker's thread while the client is held.
// False when that takes longer than the limit.
//
// The worker answers in the order asked: an empty request of the test's own,
// asked last, is answered after every request before it. Rounds of such
// requests go on until one finds that no call reached the client since the
// last, so that no answer handled meanwhile asked for more.
inline bool waitForNestingRequests(OnlineNesterDialog &dialog,
                                   const std::function<int()> &callsSoFar,
                                   int timeoutMs = 20000)
{
    Worker *const worker = dialog.findChild<Worker *>();
    if (!worker)
        return true;
    const QDeadlineTimer deadline(timeoutMs);
    int before = -1;
    for (;;) {
        auto calls = std::make_shared<int>(-1);
        auto handled = std::make_shared<bool>(false);
        worker->post([calls, callsSoFar](OnlineNester &) { *calls = callsSoFar(); }, &dialog,
                     [handled] { *handled = true; });
        if (!QTest::qWaitFor([&handled] { return *handled; }, int(deadline.remainingTime())))
            return false;
        if (*calls == before)
            return true;
        before = *calls;
    }
}

} // namespace ZorbixTest
