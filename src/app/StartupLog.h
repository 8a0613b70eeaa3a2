#pragma once

#include <juce_core/juce_core.h>

namespace zell
{
/** Appends one timing line for a named start-up step to "StartupLog.txt"; only when ZELLBOX_STARTUP_LOG is set. */
void startupLog (const juce::String& step);

/** One start-up log line: the milliseconds as a default-formatted floating-point number (six significant
    digits), padded on the left with blanks to 7 characters, then " ms  ", the step and "\n". */
juce::String formatStartupLogLine (double milliseconds, const juce::String& step);

/** Milliseconds since this process was created (from /proc/self/stat; since the program was loaded when that
    cannot be read). Any thread. */
double millisecondsSinceProcessStart();
} // namespace zell
