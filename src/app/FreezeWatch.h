#pragma once

#include <juce_core/juce_core.h>

namespace zell
{
/** Starts the freeze watch of the message thread (once, on the message thread, when the main window exists). */
void startFreezeWatch();

/** Stops and deletes the freeze watch; waits up to 3000 ms for its thread. Safe when it never started. */
void stopFreezeWatch();
} // namespace zell
