#pragma once

class QAbstractScrollArea;

namespace ZorbixTest {

// Whether the canvas shows its busy cursor, as it does while something the
// operator asked for (an inserted or dropped picture) is made ready off the
// window's thread and is not in the design yet.
bool canvasIsBusy(const QAbstractScrollArea &canvas);

} // namespace ZorbixTest
