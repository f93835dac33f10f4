#pragma once

#include "shell/applicationshell.h"

// The whole life of the process: the application object, the shell and its
// window, the event loop, and the teardown in order. Returns the event loop's
// exit code, or 0 when the start is refused. SIGTERM and SIGINT close the
// window as the user would.
int runApplication(int &argc, char **argv, const StartupLayers &layers = StartupLayers());
