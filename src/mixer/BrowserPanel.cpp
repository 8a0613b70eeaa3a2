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

    // Not deleted inside its own close button's handler: the list lets go of it at once and the message loop
    // deletes it.
    window->onClose = [this] (PluginWindow& closing)
    {
        if (!pluginWindows.contains (&closing))
            return;

        zell::activateOwnerWindow (closing);
        closing.setVisible (false);
        pluginWindows.removeObject (&closing, false);
        std::shared_ptr<PluginWindow> last (&closing);
        juce::MessageManager::callAsync ([last] {});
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
