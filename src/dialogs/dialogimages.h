#pragma once

// Registers the pictures of this library (":/images/..."). A resource file in
// a static library is dropped by the linker unless someone asks for it, so
// every widget that loads one of them calls this first; calls after the first
// do nothing.
void initDialogImages();
