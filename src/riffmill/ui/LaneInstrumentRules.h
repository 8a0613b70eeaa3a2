#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

/** The rules of the lane instrument window, apart from the window. */
namespace riffmill::laneinstrument
{
constexpr int minimumWidth = 520;
constexpr int stripHeight = 110; ///< the hint and the keyboard below the editor
constexpr int lowestNote = 24, highestNote = 108, lowestVisibleNote = 36;
constexpr float keyWidth = 14.0f;

/** "NAME - LANE lane". */
juce::String title (const juce::String& instrumentName, const juce::String& laneName);

/** The hint below the editor; for an instrument that did not open, "Could not open " with its name and the error
    when there is one. */
juce::String hint (bool opened, const juce::String& instrumentName, const juce::String& error);

/** The content's size for an editor of that size (none without an editor): at least minimumWidth wide, the editor's
    height plus the strip high. */
juce::Rectangle<int> contentBounds (std::optional<juce::Rectangle<int>> editor);

struct Layout
{
    juce::Rectangle<int> hint, keyboard;
};

/** The hint and the keyboard in the bottom strip of content of that size (the whole of it when it is smaller). */
Layout layout (juce::Rectangle<int> content);
} // namespace riffmill::laneinstrument
