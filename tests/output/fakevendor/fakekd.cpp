// Stands in for the controller card library: records every call with its
// arguments; FAKE_KD_FAIL names a call that returns 1, FAKE_KD_BUSY_RESULT
// is what IsBusy returns.
#include "fakelog.h"
#include "platform/cuttervendorabi.h"

#include <sstream>

// No call reads this object, so the log is the only record of what was done with it.
struct KDController
{
    int id = 0;
};

namespace {

// Takes the name without its KDController_ prefix: with FAKE_KD_FAIL=OpenCard, OpenCard returns 1
// and the others 0. Callers log first, so a failing call is recorded too.
short answer(const char *call)
{
    const char *failing = std::getenv("FAKE_KD_FAIL");
    return failing && std::string(failing) == call ? 1 : 0;
}

std::string flag(bool value)
{
    return value ? "true" : "false";
}

} // namespace

extern "C" {

// The caller owns the card and must hand it to KDController_Destroy().
KDController *KDController_Create(void)
{
    fakeLog("create");
    return new KDController;
}

void KDController_Destroy(KDController *card)
{
    fakeLog("destroy");
    delete card;
}

short KDController_OpenCard(KDController *, uint16_t a, uint16_t b, const char *name)
{
    fakeLog("OpenCard " + std::to_string(a) + " " + std::to_string(b) + " "
            + (name ? name : "null"));
    return answer("OpenCard");
}

// Logs the value the caller passed in before overwriting it, so busy must point to a set bool.
// With FAKE_KD_BUSY_RESULT=0 it returns false while *busy is still true.
bool KDController_IsBusy(KDController *, bool *busy)
{
    fakeLog("IsBusy " + flag(*busy));
    *busy = true;
    return fakeEnvInt("FAKE_KD_BUSY_RESULT", 1) != 0;
}

short KDController_CloseCard(KDController *)
{
    fakeLog("CloseCard");
    return answer("CloseCard");
}

void KDController_SetWorkStartPosition(KDController *, int position)
{
    fakeLog("SetWorkStartPosition " + std::to_string(position));
}

short KDController_SetFeedParam(KDController *, uint32_t mode, bool enable, double length)
{
    // A stream prints 12.5 as "12.5", where std::to_string would give "12.500000".
    std::ostringstream line;
    line << "SetFeedParam " << mode << " " << flag(enable) << " " << length;
    fakeLog(line.str());
    return answer("SetFeedParam");
}

short KDController_SetSegmentitionParam(KDController *, bool enable, double frame, double overlap)
{
    std::ostringstream line;
    line << "SetSegmentitionParam " << flag(enable) << " " << frame << " " << overlap;
    fakeLog(line.str());
    return answer("SetSegmentitionParam");
}

short KDController_GetLineData(KDController *, const char *data, uint32_t length)
{
    // Copies exactly length bytes, so data needs no terminating zero.
    fakeLog("GetLineData " + std::string(data, length));
    return answer("GetLineData");
}

short KDController_StartProcess(KDController *)
{
    fakeLog("StartProcess");
    return answer("StartProcess");
}
}
