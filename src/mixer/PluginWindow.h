#pragma once

#include "engine/plugins/Plugin.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The floating window of one plugin: the program's own editor for a built-in plugin, chosen by the plugin's
    class, or a slider per parameter for the rest. Keeps the plugin alive while it is open; Space plays and stops
    the plugin's edit. Message thread only. */
class PluginWindow : public juce::DocumentWindow
{
public:
    /** The window is put on the desktop by whoever opens it, once it has its editor (see BrowserPanel). */
    explicit PluginWindow (engine::Plugin&);
    ~PluginWindow() override;

    /** The editor the window shows for a plugin, by the plugin's class. */
    static std::unique_ptr<juce::Component> createEditorFor (engine::Plugin&);

    /** Puts the plugin's editor into the window, keeping the window's centre. Built-in plugins always have one, so
        this is true. */
    bool tryShowEditor();

    /** Makes the editor the window's content, titles the window with the plugin's name and fits it around. */
    void showEditor (std::unique_ptr<juce::Component> editor);

    engine::Plugin& getPlugin() const noexcept { return *plugin; }
    juce::Component* getEditor() const noexcept { return content.get(); }

    /** Run by the close button with the window. */
    std::function<void (PluginWindow&)> onClose;

    bool keyPressed (const juce::KeyPress&) override;
    void closeButtonPressed() override;

private:
    engine::Plugin::Ptr plugin;
    std::unique_ptr<juce::Component> content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginWindow)
};
