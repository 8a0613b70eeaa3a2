#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zell
{
/** The one-line description of a plugin in the plugin log: name, version, maker, format, kind, channels and file,
    as "Name 1.0 by Maker (VST3, effect, 2 in / 2 out) /path/Name.vst3". */
juce::String describePlugin (const juce::PluginDescription&);

/** "PluginLog.txt" in the data folder, where every attempt to open an outside plugin's window is recorded. */
juce::File pluginLogFile();

/** Beyond this size the plugin log loses its older half before the next line. */
constexpr juce::int64 pluginLogLimitBytes = 204800;

/** Appends one line "[<local time>] <message>" with CR LF to the plugin log, trimming it first when it has grown
    past pluginLogLimitBytes. A log that cannot be written is left alone. Message thread. */
void pluginLog (const juce::String& message);
} // namespace zell
