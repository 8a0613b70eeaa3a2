/*
 * Formats plugin descriptions and appends messages to a size-limited log in the data folder.
 * describePlugin only builds text; nothing is recorded until a caller hands a message to
 * pluginLog.
 */
#include "mixer/PluginLog.h"

#include "app/DataFolder.h"
#include "app/DiagnosticLog.h"

namespace zell
{
juce::String describePlugin (const juce::PluginDescription& d)
{
    return d.name + " " + d.version + " by " + d.manufacturerName + " (" + d.pluginFormatName +
           (d.isInstrument ? ", instrument" : ", effect") + ", " + juce::String (d.numInputChannels) + " in / " +
           juce::String (d.numOutputChannels) + " out) " + d.fileOrIdentifier;
}

juce::File pluginLogFile()
{
    return dataFolder().getChildFile ("PluginLog.txt");
}

void pluginLog (const juce::String& message)
{
    DiagnosticLog::appendEntry (pluginLogFile(), message, pluginLogLimitBytes);
}
} // namespace zell
