#pragma once

#include "engine/plugins/ExternalPlugin.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The floating window of one plugin, its editor under the preset bar: the program's own editor for a built-in
    plugin, chosen by the plugin's class, a slider per parameter for the other built-in ones, and for an outside
    plugin its own editor, or a generic one of its parameters when it has none. An outside plugin that is not ready
    yet is tried again every 100 ms; after 50 failed attempts (unless the engine is still making it) the window
    explains why it cannot open, and it still shows the editor should the plugin turn up later. Every attempt to
    open an outside plugin is written to the plugin log. Keeps the plugin alive while it is open; Space plays and
    stops the plugin's edit. Message thread only. */
class PluginWindow : public juce::DocumentWindow, private juce::Timer
{
public:
    /** The window is put on the desktop by whoever opens it, once it has its editor (see BrowserPanel). */
    explicit PluginWindow (engine::Plugin&);
    ~PluginWindow() override;

    /** The program's editor for a built-in plugin, by the plugin's class; none for an outside plugin. */
    static std::unique_ptr<juce::Component> createEditorFor (engine::Plugin&);

    /** Puts the plugin's editor into the window, keeping the window's centre; false only while an outside plugin
        is not ready. */
    bool tryShowEditor();

    /** Starts trying again every 100 ms until the editor shows. */
    void keepTrying() { startTimer (retryMilliseconds); }

    /** Wraps the editor in a PresetHostComponent under the preset bar, makes that the window's content, titles the
        window with the plugin's name and fits it around. */
    void showEditor (std::unique_ptr<juce::Component> editor);

    /** Replaces the content with the text that says why the plugin could not be opened. */
    void showOpenFailure (const juce::String& loadError);

    /** What an attempt finds out about an outside plugin. */
    struct Readiness
    {
        bool ready = false;        ///< the engine has made its processor
        bool beingCreated = false; ///< the engine is still making it
    };

    /** Asked on each attempt for an outside plugin; reads the engine unless replaced (by tests). */
    std::function<Readiness()> readiness;

    engine::Plugin& getPlugin() const noexcept { return *plugin; }

    /** The editor inside the preset host, or null (none yet, or the failure text showing). */
    juce::Component* getEditor() const noexcept;

    /** The window's content: the preset host, the failure text, or null while waiting. */
    juce::Component* getContent() const noexcept { return content.get(); }

    int getAttempts() const noexcept { return attempts; }
    bool isFailureShown() const noexcept { return failureShown; }

    /** One tick of the retry timer: tries again, and stops trying once the editor shows. */
    void timerCallback() override;

    static constexpr int retryMilliseconds = 100;
    static constexpr int attemptsBeforeFailure = 50;

    /** Run by the close button with the window. */
    std::function<void (PluginWindow&)> onClose;

    bool keyPressed (const juce::KeyPress&) override;
    void closeButtonPressed() override;

private:
    engine::Plugin::Ptr plugin;
    std::unique_ptr<juce::Component> content;
    int attempts = 0;
    bool failureShown = false;

    bool tryShowExternalEditor (engine::ExternalPlugin&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginWindow)
};
