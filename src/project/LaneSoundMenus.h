#pragma once

#include "riffmill/band/BandRig.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** The band lane's pop-up menus of VST3 instruments and of effects: what they hold and what a result does to the
    rig lane, as plain functions of the lane and the known plugins. Message thread. */
namespace lanemenus
{
/** The known plugins that are instruments (or, with instruments false, the effects), in list order, copied under
    the list's lock. */
juce::Array<juce::PluginDescription> knownPlugins (const juce::KnownPluginList&, bool instruments);

/** The only item, disabled, of the instrument menu when none is known. */
inline const juce::String noInstrumentsText ("No VST instruments found - scan plugins first");

/** One item per instrument, ids 1, 2, ... in list order, or the disabled noInstrumentsText. */
juce::PopupMenu instrumentMenu (const juce::Array<juce::PluginDescription>& instruments);

/** The lane plays the result's instrument: another instrument than the lane's starts from its defaults, the same
    one keeps its saved state and program. False, and the lane as it was, for a result outside the list. */
bool chooseInstrument (BandLane&, const juce::Array<juce::PluginDescription>& instruments, int result);

/** A built-in effect the menu offers: its id, the name a slot shows and the engine plugin type it stores. */
struct BuiltInEffect
{
    int id;
    const char* name;
    const char* pluginId;
};

inline constexpr BuiltInEffect builtInEffects[] = {{1, "Reverb", "reverb"},
                                                   {2, "Compressor", "compressor"},
                                                   {3, "Delay", "delay"},
                                                   {4, "EQ", "4bandEq"},
                                                   {5, "Chorus", "chorus"}};

// Ids of the effects menu; i is a slot's place in the chain from 0, j a VST3 effect's place in the list.
inline constexpr int clearAllId = 9, firstVstEffectId = 1000, removeId = 2000, moveUpId = 3000, moveDownId = 4000;

/** The lane's chain (a sub-menu per slot with Remove, Move up and Move down as they apply, then "Clear all
    effects"), the built-in effects and, when any is known, the VST3 effects. */
juce::PopupMenu effectsMenu (const BandLane&, const juce::Array<juce::PluginDescription>& effects);

/** Carries out a result of effectsMenu on the lane. True for any positive result, after which the rig is saved;
    ids that no longer match the chain or the list change nothing. */
bool applyEffectsChoice (BandLane&, const juce::Array<juce::PluginDescription>& effects, int result);
} // namespace lanemenus
