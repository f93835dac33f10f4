#pragma once

class BackgroundQueue;

namespace ZorbixTest {

// Waits, running the events of this thread, until every end the queue had
// to hand its owner when called has been handled there: an item of its own,
// posted last, ends after them all. False when that takes longer than the
// limit.
bool waitForQueuedEnds(BackgroundQueue &queue, int timeoutMs = 20000);

} // namespace ZorbixTest
