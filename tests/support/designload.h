#pragma once

// Waiting for a design a view reads off the window's thread.

#include "canvas/svgview.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace ZorbixTest {

// Runs start, which begins a reading for the view, and turns the event loop
// until the design has landed: true when it is shown, false when it was
// refused or never came (within a limit only a hang reaches).
inline bool loadLanded(CSVGView &view, const std::function<void()> &start)
{
    QSignalSpy ended(&view, &CSVGView::loadEnded);
    start();
    if (!QTest::qWaitFor([&] { return !ended.isEmpty(); }, 120000))
        return false;
    return ended.first().first().toBool();
}

inline bool openAndWait(CSVGView &view, const QString &path)
{
    return loadLanded(view, [&] { view.openFile(path); });
}

// Turns the event loop until no view below top is reading a design, and
// what each landing does is done.
inline bool waitForLoads(const QObject &top)
{
    return QTest::qWaitFor(
        [&] {
            for (const CSVGView *view : top.findChildren<CSVGView *>()) {
                if (view->isLoading())
                    return false;
            }
            return true;
        },
        120000);
}

} // namespace ZorbixTest
