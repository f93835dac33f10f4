#pragma once

#include <optional>

class PlotCut;

// The film area covered by the pieces of a design, summed for the cut
// dialog while the operator chooses the cutter and the options: for every
// top-level piece of the cut, the subpaths of its outline, flattened, each
// with its absolute area (a hole subtracts, an island in it adds again;
// overlapping pieces count twice), in square millimetres, on several threads.
// Runs as a step of the dialog's own thread, which also paints the previews
// from the same cut: nothing else may use the cut meanwhile.
class ConsumptionArea
{
public:
    // The total; nothing when the work was cancelled (Cancellation) before
    // it was done.
    static std::optional<double> sum(const PlotCut &cut);

    // Threads of the parallel sum: all hardware threads when fewer than 3,
    // else two are left free; at least 1.
    static int workerCount(int hardwareThreads);
};
