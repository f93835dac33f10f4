#pragma once

// Lowers the scheduling priority of the calling thread for the rest of its
// life, so that work in the background leaves the processor to the user
// interface whenever both want it. Only for threads that do nothing else.
void lowerCurrentThreadPriority();
