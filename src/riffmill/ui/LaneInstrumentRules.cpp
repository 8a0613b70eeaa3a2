/*
 * Works out the lane instrument window's texts, its size around an editor and the places of the
 * hint and keyboard below it.
 */
#include "riffmill/ui/LaneInstrumentRules.h"

namespace riffmill::laneinstrument
{
juce::String title (const juce::String& instrumentName, const juce::String& laneName)
{
    return instrumentName + " - " + laneName + " lane";
}

juce::String hint (bool opened, const juce::String& instrumentName, const juce::String& error)
{
    if (opened)
        return "Choose a sound in the instrument, then close this window - your band lane keeps it and Send to "
               "Zellbox uses it. Try it on your MIDI keyboard, the keys below, or the computer keys.";

    return "Could not open " + instrumentName + (error.isNotEmpty() ? ": " + error : juce::String());
}

juce::Rectangle<int> contentBounds (std::optional<juce::Rectangle<int>> editor)
{
    if (!editor.has_value())
        return {minimumWidth, stripHeight};

    // An 800 x 600 editor gives 800 x 710; a 300 x 200 one gives 520 x 310.
    return {juce::jmax (minimumWidth, editor->getWidth()), editor->getHeight() + stripHeight};
}

Layout layout (juce::Rectangle<int> content)
{
    // The strip is cut from the bottom but never starts above the content, so content 60 high is
    // all strip.
    const auto strip = content.withTop (juce::jmax (content.getY(), content.getBottom() - stripHeight));
    const auto hintRow = juce::jmin (34, strip.getHeight());
    Layout placed;
    placed.hint = {content.getX() + 8, strip.getY() + 2, content.getWidth() - 16, hintRow - 4};
    // A full strip leaves 110 - 34 - 2 - 4 = 70 for the keys; a very low one gives 0, not a
    // negative height.
    placed.keyboard = {content.getX() + 4, strip.getY() + hintRow + 2, content.getWidth() - 8,
                       juce::jmax (0, strip.getHeight() - hintRow - 2 - 4)};
    return placed;
}
} // namespace riffmill::laneinstrument
