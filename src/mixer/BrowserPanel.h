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

    /** Closes every plugin window the browser opened; run before the project is replaced. */
    void closeAllPluginWindows() { pluginWindows.clear(); }

    /** The plugin windows the browser keeps open. */
    juce::OwnedArray<juce::DocumentWindow> pluginWindows;

private:
    engine::Engine& engine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserPanel)
};
