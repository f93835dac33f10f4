#pragma once

// Hands memory the process has freed back to the system. The allocator keeps
// freed blocks for reuse, and after a design's worth of small blocks (a few
// hundred megabytes) the process would hold them for good. Costs a walk over
// the free lists: call it on a worker thread once large work has ended.
void returnFreedMemory();
