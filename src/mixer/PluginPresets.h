#pragma once

#include "engine/plugins/Plugin.h"
#include "mixer/FactoryPresets.h"

#include <optional>

/** The rules of plugin presets: where a plugin's own presets live, how a factory preset is applied and how a
    user preset is saved, listed, applied and deleted. A user preset is the plugin's whole state tree as XML
    without its "id". Message thread only. */
namespace zell
{
/** "Presets" in the data folder, then "VST - " + the name for an outside plugin or the type name for a built-in
    one, made a legal file name. */
juce::File pluginPresetFolder (engine::Plugin&);

/** The file a preset of that name is saved to: its legal file name + ".xml" in the plugin's preset folder. */
juce::File pluginPresetFile (engine::Plugin&, const juce::String& presetName);

/** The ".xml" files directly in the plugin's preset folder, sorted by name (without extension) ignoring case. */
juce::Array<juce::File> findUserPresets (engine::Plugin&);

/** A delay length in beats as whole milliseconds at a tempo (at least 20 BPM), limited to 1 to 2000 ms. */
int delayLengthMs (double beats, double bpm);

/** Sets the preset's values (parameters with notification, else state properties) as one undo step named
    "Preset: " + its name, then tells the plugin's listeners. */
void applyFactoryPreset (engine::Plugin&, const FactoryPreset&);

/** Gives the plugin the state saved in the file (without its "id"); false, leaving the plugin alone, when the file
    is gone or holds no valid state. */
bool applyUserPreset (engine::Plugin&, const juce::File&);

/** What a save gave: the file written, or why nothing was (an empty message when there was nothing to save). */
struct PresetSave
{
    std::optional<juce::File> file;
    juce::String problem;
};

/** Writes the plugin's current state under a typed name (trimmed) through the safe writer, replacing a preset of
    that name. A blank name writes nothing and says nothing; a name with nothing left of it as a file name, or a
    failed write, says why. */
PresetSave saveUserPreset (engine::Plugin&, const juce::String& typedName);
} // namespace zell
