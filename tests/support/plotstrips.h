#pragma once

#include <QStringList>

class CSVGDocument;

namespace ZorbixTest {

// The strip texts of a design that stays as it was: its root written and
// read back into a copy on the design's canvas, which CSVGDocument::
// takePlotStrips takes apart. The program cuts strips from its plot drawing
// instead; tests compare the two, and benchmarks and the fuzzer run the
// strips on any design this way.
QStringList plotStripsOfCopy(CSVGDocument &design, double stripLength, bool endMarks);

} // namespace ZorbixTest
