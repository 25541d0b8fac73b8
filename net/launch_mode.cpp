/*
 * Holds one process-wide mode number, without a lock, starting at 0.
 */
#include "net/launch_mode.h"

namespace {
unsigned g_launchMode = 0;
}

void SetLaunchMode(unsigned mode) {
    if (mode <= 2) g_launchMode = mode;
}

unsigned GetLaunchMode() { return g_launchMode; }
