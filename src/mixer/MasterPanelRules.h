#pragma once

#include "mixer/StripAddMenu.h"

namespace engine
{
class PluginList;
}

/** The master panel's rules over the edit's master plugin list, testable without a window. Message thread only. */
namespace zell::mixer
{
/** The toast for an effect that the full master list refuses. */
juce::String masterFullText();

/** The toast for a master strip that would not fit. */
juce::String masterTooFullForStripText();

/** The master add menu's own item; built-in effects and known plugins keep the strip menu's ids. */
constexpr int masterStripId = 1;

/** The master's add menu with the known-plugin descriptions as they were when it was built. */
struct MasterAddMenu
{
    std::vector<MenuEntry> entries;
    std::map<int, juce::PluginDescription> knownPlugins;
};

/** The strip item while the list has no strip, the built-in effects and the known effects (instruments are
    counted in the ids but never offered). */
MasterAddMenu buildMasterAddMenu (const engine::PluginList& master, const juce::KnownPluginList&);

/** What adding to the master did. */
enum class MasterAddResult
{
    added,
    full,
    nothing
};

/** Puts a whole strip at the front of the list when five more plugins fit; full otherwise. */
MasterAddResult addMasterStrip (engine::PluginList&);

/** Appends a created plugin when the list has room; nothing for no plugin. */
MasterAddResult addMasterPlugin (engine::PluginList&, const engine::Plugin::Ptr&);

/** Moves a plugin of the list in front of target, or to the end for no target. The list gets the same instance
    back, so settings not yet written to its state stay. False when nothing moved. */
bool moveMasterPlugin (engine::PluginList&, engine::Plugin&, engine::Plugin* target);

/** The peak button's text: "Peak  --" at -60 dB and below, else the level with one decimal and a "+" above 0. */
juce::String peakText (float peakDb);

/** The peak button's text colour: red from 0 dB on. */
juce::Colour peakTextColour (float peakDb);

/** The rack's height for this many slots in a column of this height (the rack and all below it). */
int masterRackHeight (int numSlots, int columnHeight);
} // namespace zell::mixer
