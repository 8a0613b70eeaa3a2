#pragma once

#include <juce_core/juce_core.h>

#include <functional>

class SongPreviewPlayer;

/** Reads a number from the settings: the key and the default for a missing key. */
using SettingsNumberReader = std::function<double (const juce::String& key, double defaultValue)>;

/** Gives a player its master gain ("rmMasterGain", default 0.75, 0..1) and its sixteen master effects from the
    settings (the "arranger..." keys, each with its default and range; a switch is on above 0.5). Message thread. */
void applyBandPlayerSettings (SongPreviewPlayer&, const SettingsNumberReader&);
