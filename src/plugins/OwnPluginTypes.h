#pragma once

#include <juce_core/juce_core.h>

namespace engine
{
class Engine;
}

namespace zell
{

/** The program's own plugin type names in the order they are registered: "soundFont", "zellLimiter", "zellGate",
    "zellStripMeter", "zellMono". */
juce::StringArray getOwnPluginTypeNames();

/** Hands the program's own plugin types to the engine's plugin manager, in the order above, so edits create, save,
    load and copy them like the engine's own. Called once at start-up while the engine is built; false when any
    type was refused (already registered). Message thread. */
bool registerOwnPluginTypes (engine::Engine&);

} // namespace zell
