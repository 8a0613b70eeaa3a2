/*
 * Passes messages about the audio device to one size-limited text file, leaving the stamping,
 * cutting and appending to DiagnosticLog.
 */
#include "app/AudioDeviceLog.h"

#include "app/DataFolder.h"
#include "app/DiagnosticLog.h"

namespace zell
{
void writeAudioDeviceLog (const juce::String& message)
{
    writeAudioDeviceLog (dataFolder().getChildFile ("AudioDeviceLog.txt"), message);
}

void writeAudioDeviceLog (const juce::File& log, const juce::String& message)
{
    DiagnosticLog::appendEntry (log, message, audioDeviceLogLimitBytes);
}
} // namespace zell
