#pragma once

#include "platform/commport.h"

#include <QList>

#include <functional>

namespace ZorbixTest {

// CTS answers from a script, one per question, then `fallback`; every question
// is counted and may run a hook first. Install with CtsSource::Override.
class ScriptedCts : public CtsSource
{
public:
    bool ctsRaised(int) const override
    {
        ++questions;
        if (beforeAnswer)
            beforeAnswer();
        return script.isEmpty() ? fallback : script.takeFirst();
    }

    mutable QList<bool> script;
    bool fallback = true;
    mutable int questions = 0;
    std::function<void()> beforeAnswer;
};

} // namespace ZorbixTest
