#pragma once

#include <juce_core/juce_core.h>

namespace zell
{
/** Appends one timing line for a named start-up step to "StartupLog.txt"; only when ZELLBOX_STARTUP_LOG is set. */
void startupLog (const juce::String& step);
} // namespace zell
