#pragma once

#include "mixer/PluginPresetBar.h"

#include <optional>

/** A plugin window's content: the preset bar over the plugin's editor. The host takes the editor's size (within the
    limits of presetHostSize) and follows it when the editor resizes itself; the window around it follows the host.
    Message thread only. */
class PresetHostComponent : public juce::Component, private juce::ComponentListener
{
public:
    /** Owns the editor; without one the host shows the bar over an empty area. */
    PresetHostComponent (engine::Plugin&, std::unique_ptr<juce::Component> editor);
    ~PresetHostComponent() override;

    static constexpr int barHeight = 30;

    /** The host's size for an editor of a size (none: no editor) when the main display's user area is given (none:
        no display): the editor's width at least 360 and its height at least 120 (420 x 260 without an editor), held
        to the user area's width and its height minus 70, and 30 more in height for the bar. */
    static juce::Point<int> sizeFor (std::optional<juce::Point<int>> editorSize,
                                     std::optional<juce::Rectangle<int>> userArea);

    /** Takes the size sizeFor gives for the editor on the main display, keeping the host's position. */
    void fitToEditor();

    void resized() override;

    PluginPresetBar& getPresetBar() noexcept { return *bar; }
    juce::Component* getEditor() const noexcept { return editor.get(); }

private:
    std::unique_ptr<PluginPresetBar> bar;
    std::unique_ptr<juce::Component> editor;

    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetHostComponent)
};
