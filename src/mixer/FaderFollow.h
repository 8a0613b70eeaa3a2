#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace engine
{
class VolumeAndPanPlugin;
}

/** How a fader and a pan slider follow their volume plugin when it changes elsewhere (undo, automation, another
    window). Message thread only. */
namespace zell::mixer
{
/** Whether a mouse button holds the component or one of its children. */
bool isHeldByMouse (juce::Component&);

/** Sets the fader from the plugin's level when they differ by more than 0.01 dB, and the pan slider (when given)
    from its pan when they differ by more than 0.005, neither while held and both without notification. True when
    the fader moved. */
bool followVolumePlugin (const engine::VolumeAndPanPlugin&, juce::Slider& fader, juce::Slider* pan);
} // namespace zell::mixer
