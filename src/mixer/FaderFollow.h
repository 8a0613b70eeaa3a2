#pragma once

#include "engine/playback/LevelMeasurer.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace engine
{
class Edit;
class VolumeAndPanPlugin;
} // namespace engine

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

/** A meter's client on the master measurer of an edit's current playback context, moved to each new context. */
class MasterLevelSource
{
public:
    MasterLevelSource() = default;
    ~MasterLevelSource() { detach(); }

    /** Moves the client to the edit's master measurer; false when there is none (no edit or no context). */
    bool follow (engine::Edit*);

    /** The channel's peak in dB since the last read, -100 when nothing was measured. */
    float read (int channel) noexcept { return client.getAndClearAudioLevel (channel); }

    void detach();

private:
    engine::LevelMeasurer::Client client;
    juce::WeakReference<engine::LevelMeasurer> measurer;

    JUCE_DECLARE_NON_COPYABLE (MasterLevelSource)
};
} // namespace zell::mixer
