#pragma once

#include <functional>

// Loops over independent pieces (OpenMP) that the window's thread waits for
// inside one command. The loop's threads touch no element: what they need is
// read from the elements before the loop.
namespace PieceThreads {
// All but two of the machine's threads, so that the rest of the machine's
// work keeps a core.
int count();
// Runs body(i) for every i below count on count() threads, the calling one
// among them, and returns when all are done.
void forEach(int count, const std::function<void(int)> &body);
} // namespace PieceThreads
