#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace engine
{
class Engine;
}

/** The side panel of files and plugins. For now it holds the engine and paints its own fill; the tabs come with the
 * browser itself. Message thread only. */
class BrowserPanel : public juce::Component
{
public:
    explicit BrowserPanel (engine::Engine& engineToUse);
    ~BrowserPanel() override;

    void paint (juce::Graphics&) override;

private:
    engine::Engine& engine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserPanel)
};
