#pragma once

#include "riffmill/band/MasterFx.h"

#include <juce_core/juce_core.h>

#include <array>
#include <functional>

class SongPreviewPlayer;

/** Reads a number from the settings: the key and the default for a missing key. */
using SettingsNumberReader = std::function<double (const juce::String& key, double defaultValue)>;

namespace band
{
/** One of the master effects' four switches: its settings key (stored as 1 or 0, on above 0.5) and where the
    player keeps it. */
struct MasterFxSwitch
{
    const char* key;
    bool MasterFx::Values::*field;
    void (MasterFx::*set) (bool) noexcept;
};

/** One of the master effects' twelve values: its settings key, default and range, and where the player keeps it. */
struct MasterFxValue
{
    const char* key;
    double defaultValue, minimum, maximum;
    float MasterFx::Values::*field;
    void (MasterFx::*set) (float) noexcept;
};

/** The switches of the equaliser, compressor, delay and reverb, in that order. */
const std::array<MasterFxSwitch, 4>& masterFxSwitches();

/** The values, three per effect in the order of the switches: equaliser low, mid, high; compressor threshold,
    ratio, make-up; delay time, feedback, mix; reverb size, damping, mix. */
const std::array<MasterFxValue, 12>& masterFxValues();
} // namespace band

/** Gives a player its master gain ("rmMasterGain", default 0.75, 0..1) and its sixteen master effects from the
    settings (the "arranger..." keys, each with its default and range; a switch is on above 0.5). Message thread. */
void applyBandPlayerSettings (SongPreviewPlayer&, const SettingsNumberReader&);
