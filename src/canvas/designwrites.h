#pragma once

#include <functional>

// The threads that write the canvases' design files: saves on one, the
// autosaves of every view on another of low priority. A write runs after
// every write of its kind handed over before it, never on the window's
// thread, and is never cancelled or waited for while the program runs: a
// view may go while its write runs, and the write still ends. What a write
// reports back, it posts to the window's thread itself.
namespace DesignWrites {

enum class Kind { Save, Autosave };

void run(Kind kind, std::function<void()> write);

// Blocks until every write handed over so far has ended. For the end of the
// program, once its windows are gone (a design handed over is then on disk
// before the process ends), and for tests and benchmarks.
void waitForAll();

// Runs the call on the window's thread once its event loop comes to it,
// from any thread; dropped when the program has no event loop left.
void postToWindowThread(std::function<void()> call);

} // namespace DesignWrites
