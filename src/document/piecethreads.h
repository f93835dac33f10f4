#pragma once

// The threads of a loop over independent pieces (OpenMP) that the window's
// thread waits for inside one command: all but two of the machine's, so that
// the rest of the machine's work keeps a core. The loop's threads touch no
// element: what they need is read from the elements before the loop.
namespace PieceThreads {
int count();
}
