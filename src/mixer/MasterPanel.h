#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace engine
{
class Engine;
}

/** The narrow column beside the mixer for the edit's master output. For now it holds the engine and paints its own
 * fill; the master strip comes with the master panel itself. Message thread only. */
class MasterPanel : public juce::Component
{
public:
    explicit MasterPanel (engine::Engine& engineToUse);
    ~MasterPanel() override;

    void paint (juce::Graphics&) override;

private:
    engine::Engine& engine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterPanel)
};
