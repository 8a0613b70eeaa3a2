#include "app/AudioDeviceLog.h"

#include "app/DataFolder.h"
#include "app/DiagnosticLog.h"
#include "platform/WholeFileWriter.h"

namespace zell
{
void writeAudioDeviceLog (const juce::String& message)
{
    writeAudioDeviceLog (dataFolder().getChildFile ("AudioDeviceLog.txt"), message);
}

void writeAudioDeviceLog (const juce::File& log, const juce::String& message)
{
    if (log.existsAsFile() && log.getSize() > audioDeviceLogLimitBytes)
    {
        // The older half goes; the cut falls on a line break, so no entry is kept in part.
        const auto text = log.loadFileAsString();
        const auto lineBreak = text.indexOf (text.length() / 2, "\n");
        const auto kept =
            lineBreak < 0 ? std::string() : DiagnosticLog::withCrLf (text.substring (lineBreak + 1)).toStdString();

        if (!platform::writeWholeFile (log, kept.data(), kept.size()))
            return;
    }

    DiagnosticLog::append (log, "[" + juce::Time::getCurrentTime().toString (true, true) + "] " + message + "\n");
}
} // namespace zell
