#pragma once

#include <juce_core/juce_core.h>

namespace engine
{
class Plugin;

/** Whether a plugin may run only once in an edit: an external plugin whose name holds "Band-in-a-Box" (with case),
    as the band program's plugin and the test plugin named after it do. Reads the plugin's state, so call it where
    that may be read. */
bool isOneCopyPlugin (const Plugin&);

/** The same rule on a plugin's name, for a plugin not made yet. [any] */
bool isOneCopyPluginName (const juce::String&);

} // namespace engine
