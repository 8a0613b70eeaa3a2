#pragma once

#include "mixer/PluginWindow.h"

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

    /** Shows the plugin's window, brought to the front when it is open already, otherwise made, centred at
        420 x 300 and owned by the browser's top-level window; an outside plugin that is not ready yet is tried
        again every 100 ms. */
    void openPluginWindow (engine::Plugin&);

    /** Closes the plugin's window, when one is open: the focus goes back to the window that owns it (unless that is
        minimised) and the window is deleted. */
    void closePluginWindow (engine::Plugin&);

    /** Closes every plugin window the browser opened, without their close callbacks; run before the project is
        replaced. */
    void closeAllPluginWindows() { pluginWindows.clear(); }

    /** The plugin windows the browser keeps open, in the order they were opened. */
    juce::OwnedArray<PluginWindow> pluginWindows;

private:
    engine::Engine& engine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserPanel)
};
