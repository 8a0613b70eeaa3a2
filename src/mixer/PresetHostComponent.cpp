/*
 * Stacks the preset bar over the plugin's editor and ties its own size to the editor's. The
 * constructor, and later each resize that the editor reports to the listener, calls fitToEditor,
 * which gets its size from sizeFor. Setting that size triggers resized, which places the editor
 * but never resizes it, so the chain ends there.
 */
#include "mixer/PresetHostComponent.h"

PresetHostComponent::PresetHostComponent (engine::Plugin& plugin, std::unique_ptr<juce::Component> editorToShow)
    : bar (std::make_unique<PluginPresetBar> (plugin))
    , editor (std::move (editorToShow))
{
    addAndMakeVisible (*bar);

    if (editor != nullptr)
    {
        addAndMakeVisible (*editor);
        editor->addComponentListener (this);
    }

    fitToEditor();
}

PresetHostComponent::~PresetHostComponent()
{
    // Must come before the editor is destroyed, as it holds a pointer to this listener.
    if (editor != nullptr)
        editor->removeComponentListener (this);

    editor.reset();
    bar.reset();
}

juce::Point<int> PresetHostComponent::sizeFor (std::optional<juce::Point<int>> editorSize,
                                               std::optional<juce::Rectangle<int>> userArea)
{
    auto size = editorSize.has_value() ? juce::Point<int> (std::max (360, editorSize->x), std::max (120, editorSize->y))
                                       : juce::Point<int> (420, 260);

    // Applied after the minimums, so a small display wins over them. An editor of 1600 x 1000 on a
    // 1366 x 728 area becomes 1366 x 658, and 688 high with the bar.
    if (userArea.has_value())
        size = {std::min (size.x, userArea->getWidth()), std::min (size.y, userArea->getHeight() - 70)};

    return size + juce::Point<int> (0, barHeight);
}

void PresetHostComponent::fitToEditor()
{
    std::optional<juce::Point<int>> editorSize;
    std::optional<juce::Rectangle<int>> userArea;

    if (editor != nullptr)
        editorSize = juce::Point<int> (editor->getWidth(), editor->getHeight());

    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        userArea = display->userArea;

    const auto size = sizeFor (editorSize, userArea);
    setSize (size.x, size.y);
}

void PresetHostComponent::resized()
{
    const auto top = std::min (barHeight, getHeight());
    bar->setBounds (0, 0, getWidth(), top);

    if (editor != nullptr)
        editor->setTopLeftPosition (0, top);
}

void PresetHostComponent::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    // Plain moves are ignored, since resized itself moves the editor.
    if (&component == editor.get() && wasResized)
        fitToEditor();
}
