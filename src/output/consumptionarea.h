#pragma once

#include <optional>

class CSVGDocument;

// The film area covered by the pieces of a design, summed for the cut
// dialog while the operator chooses the cutter and the options: for every
// shape directly under the root, the subpaths of its outline, flattened, each
// with its absolute area (a hole subtracts, an island in it adds again;
// overlapping pieces count twice), in square millimetres, on several threads.
// Runs as a step of the dialog's own thread, which also paints the previews
// from the same drawing: outlines fill caches as they are read, so nothing
// else may read or change the document meanwhile.
class ConsumptionArea
{
public:
    // The total; nothing when the work was cancelled (Cancellation) before
    // it was done.
    static std::optional<double> sum(CSVGDocument &document);

    // Threads of the parallel sum: all hardware threads when fewer than 3,
    // else two are left free; at least 1.
    static int workerCount(int hardwareThreads);
};
