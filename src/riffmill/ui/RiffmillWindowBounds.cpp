/*
 * Converts between the stored window-state text and a placement that can be seen on the present
 * displays. placementFromState splits the text into pieces, checks the rectangle and falls back to
 * a centred default; stateText writes the result in the form the framework reads.
 */
#include "riffmill/ui/RiffmillWindowBounds.h"

namespace riffmill
{
juce::String WindowPlacement::stateText() const
{
    return (fullScreen ? "fs " : "") + bounds.toString() + (frame.isNotEmpty() ? " " + frame : juce::String());
}

WindowPlacement placementFromState (const juce::String& state, juce::Rectangle<int> displaysBoundingBox,
                                    std::optional<juce::Point<int>> mainDisplayCentre)
{
    const auto centre = mainDisplayCentre.value_or (juce::Point<int> (700, 450));
    const auto centred = juce::Rectangle<int> (defaultWindowWidth, defaultWindowHeight).withCentre (centre);

    if (state.isEmpty())
        return {centred, false, {}};

    WindowPlacement placement;
    placement.fullScreen = state.startsWithIgnoreCase ("fs");

    juce::StringArray pieces;
    pieces.addTokens (state, " \n\r\t", {});
    pieces.removeEmptyStrings();

    // With the leading piece gone, x, y, width and height are at indexes 0 to 3 in both forms.
    // Fewer than four pieces leave the rectangle empty, which fails the size test below.
    if (placement.fullScreen)
        pieces.remove (0);

    if (pieces.size() >= 4)
        placement.bounds = {pieces[0].getIntValue(), pieces[1].getIntValue(), pieces[2].getIntValue(),
                            pieces[3].getIntValue()};

    const auto overlap = placement.bounds.getIntersection (displaysBoundingBox);
    const auto usable = placement.bounds.getWidth() >= 640 && placement.bounds.getHeight() >= 420 &&
                        overlap.getWidth() >= 200 && overlap.getHeight() >= 100;

    // Replacing the rectangle drops the frame but keeps the full-screen flag. A frame is taken
    // only from exactly nine pieces: the rectangle, the word "frame" at index 4 and its four
    // numbers.
    if (!usable)
        placement.bounds = centred;
    else if (pieces.size() == 9 && pieces[4] == "frame")
        placement.frame = pieces.joinIntoString (" ", 4, 5);

    return placement;
}
} // namespace riffmill
