#include "mixer/BrowserPanel.h"

#include "app/WindowFunctions.h"

BrowserPanel::BrowserPanel (engine::Engine& engineToUse)
    : engine (engineToUse)
{
}

BrowserPanel::~BrowserPanel() = default;

void BrowserPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1f3038));
}

void BrowserPanel::openPluginWindow (engine::Plugin& plugin)
{
    for (auto* window : pluginWindows)
    {
        if (&window->getPlugin() == &plugin)
        {
            window->toFront (true);
            return;
        }
    }

    auto window = std::make_unique<PluginWindow> (plugin);

    if (!window->tryShowEditor())
        window->keepTrying();

    // The native window is made at the editor's size and owned before it shows: a window manager may give a
    // window the size it was made with again when it changes soon after appearing.
    window->addToDesktop();

    if (auto* owner = getTopLevelComponent(); owner != nullptr && owner != this)
        zell::setOwnerWindow (*window, *owner);

    window->setVisible (true);

    window->onClose = [this] (PluginWindow& closing)
    {
        zell::activateOwnerWindow (closing);
        pluginWindows.removeObject (&closing);
    };

    pluginWindows.add (window.release())->toFront (true);
}

void BrowserPanel::closePluginWindow (engine::Plugin& plugin)
{
    for (auto* window : pluginWindows)
    {
        if (&window->getPlugin() == &plugin)
        {
            zell::activateOwnerWindow (*window);
            pluginWindows.removeObject (window);
            return;
        }
    }
}
