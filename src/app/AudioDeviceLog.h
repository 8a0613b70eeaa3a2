#pragma once

#include <juce_core/juce_core.h>

namespace zell
{
/** Appends one entry to "AudioDeviceLog.txt" in the data folder: "[" + the local time (day, short month, year,
    12-hour time with seconds) + "] " + the message, CR LF. A log above 102,400 bytes is first cut to what follows
    the first line break past its middle. A log that cannot be written is left alone. Message thread. */
void writeAudioDeviceLog (const juce::String& message);

/** writeAudioDeviceLog() into a given file. */
void writeAudioDeviceLog (const juce::File& log, const juce::String& message);

/** Beyond this size the log is cut before the next entry. */
constexpr juce::int64 audioDeviceLogLimitBytes = 102400;
} // namespace zell
