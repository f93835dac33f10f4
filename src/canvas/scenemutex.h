#pragma once

class QMutex;

// One process-wide, non-recursive mutex: a scene holds it while it rebuilds
// its items and a canvas while it paints, so a paint never meets a half
// rebuilt item set. Nothing run under it may make a document emit changed().
QMutex &sceneMutex();
