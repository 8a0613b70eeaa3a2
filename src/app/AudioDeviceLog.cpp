#include "app/AudioDeviceLog.h"

#include "app/DataFolder.h"
#include "app/DiagnosticLog.h"
#include "platform/WholeFileReader.h"
#include "platform/WholeFileWriter.h"

namespace zell
{
void writeAudioDeviceLog (const juce::String& message)
{
    writeAudioDeviceLog (dataFolder().getChildFile ("AudioDeviceLog.txt"), message);
}

void writeAudioDeviceLog (const juce::File& log, const juce::String& message)
{
    // A log grown far past its limit, or something else in its place, is left as it is rather than read whole.
    if (juce::String text; log.existsAsFile() && log.getSize() > audioDeviceLogLimitBytes &&
                           platform::readWholeTextFile (log, 64 * audioDeviceLogLimitBytes, text).wasOk())
    {
        // The older half goes; the cut falls on a line break, so no entry is kept in part.
        const auto lineBreak = text.indexOf (text.length() / 2, "\n");
        const auto kept =
            lineBreak < 0 ? std::string() : DiagnosticLog::withCrLf (text.substring (lineBreak + 1)).toStdString();

        if (!platform::writeWholeFile (log, kept.data(), kept.size()))
            return;
    }

    DiagnosticLog::append (log, "[" + juce::Time::getCurrentTime().toString (true, true) + "] " + message + "\n");
}
} // namespace zell
