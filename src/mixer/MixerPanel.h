#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace engine
{
class Engine;
}

/** The mixer: one channel strip per track of the open edit. For now it holds the engine and paints its own fill; the
 * strips come with the mixer itself. Message thread only. */
class MixerPanel : public juce::Component
{
public:
    explicit MixerPanel (engine::Engine& engineToUse);
    ~MixerPanel() override;

    void paint (juce::Graphics&) override;

private:
    engine::Engine& engine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixerPanel)
};
