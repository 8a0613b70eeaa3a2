#pragma once

#include "engine/plugins/ExternalPlugin.h"

#include <vector>

namespace engine
{
class Edit;
}

namespace zell
{
/** A plugin of the edit that stays off because its file is on the failed list (it crashed or stopped the program),
    with the track it is on and why. */
struct TurnedOffPlugin
{
    juce::ReferenceCountedObjectPtr<engine::ExternalPlugin> plugin;
    juce::String trackName, file, reason;
};

/** The edit's external plugins that are off because their file is on the failed list, in the plugin cache's order.
    Message thread. */
std::vector<TurnedOffPlugin> findTurnedOffPlugins (engine::Edit&);

/** What the alert says of them: each plugin with its track and why, that its settings and place are kept and the
    sound passes, and how to turn it on again. */
juce::String turnedOffPluginsMessage (const std::vector<TurnedOffPlugin>&);

/** Turns the plugins on again as one step of the edit's undo history ("Turn plugins on again"): their files leave
    the failed list and each instance loads; undo puts the files back with their reasons and turns the instances
    off again (they keep what they loaded, so redo needs no second load). Message thread. */
void turnPluginsOnAgain (engine::Edit&, const std::vector<TurnedOffPlugin>&);
} // namespace zell
