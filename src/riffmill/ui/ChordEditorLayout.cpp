/*
 * Turns the family sizes and a width into control rectangles, and maps chord values to combo-box
 * item ids. The layout is one pass downwards: the three families decide where the last button row
 * lies, and everything below hangs from it by fixed offsets. The item functions return ids from 1
 * up, since a JUCE combo box uses 0 for no selection.
 */
#include "riffmill/ui/ChordEditorLayout.h"

#include <cmath>

namespace riffmill
{
ChordEditorBounds layoutChordEditor (int width, const int familySizes[3])
{
    constexpr int margin = 12, buttonWidth = 58, buttonHeight = 28, pitch = 64, rowPitch = 34;
    ChordEditorBounds b;
    const auto fullWidth = width - 2 * margin;
    int headingY = 12, lastRowY = 0;

    for (int family = 0; family < 3; ++family)
    {
        b.familyHeadings[family] = {margin, headingY, fullWidth, 16};
        const auto count = juce::jmax (0, familySizes[family]);
        int x = margin, y = headingY + 18;

        for (int i = 0; i < count; ++i)
        {
            // The second test keeps a button in a row that is too narrow for it. At width 312
            // buttons start at 12, 76, 140 and 204; the next, at 268, would end at 326, past 300,
            // and wraps.
            if (x + buttonWidth > width - margin && x > margin)
            {
                x = margin;
                y += rowPitch;
            }

            b.familyButtons[family].emplace_back (x, y, buttonWidth, buttonHeight);
            x += pitch;
        }

        if (count > 0)
        {
            lastRowY = y;
            headingY = y + 38;
        }
        else
        {
            // Chosen so that t + 38 lands on the next heading position, as y + 38 does after a
            // real row: a heading at 12 gives 2 here and 40 below.
            lastRowY = headingY - 10;
            headingY += 28;
        }
    }

    const auto t = lastRowY;
    const auto half = (width - 30) / 2;
    const auto boxHeight = 28;

    b.customHeading = {margin, t + 38, fullWidth, 16};
    b.root = {margin, t + 56, 74, boxHeight};
    b.quality = {94, t + 56, width - 106, boxHeight};
    b.slashHeading = {margin, t + 92, fullWidth, 16};
    b.slash = {margin, t + 110, fullWidth, boxHeight};
    b.lengthHeading = {margin, t + 146, fullWidth, 16};
    b.length = {margin, t + 164, fullWidth, boxHeight};
    b.fillHeading = {margin, t + 200, fullWidth, 16};
    b.fill = {margin, t + 218, fullWidth, boxHeight};
    b.hitHeading = {margin, t + 254, fullWidth, 16};
    b.hit = {margin, t + 272, fullWidth, boxHeight};
    b.voicingHeading = {margin, t + 308, fullWidth, 16};
    b.voicing = {margin, t + 326, half, boxHeight};
    // Takes the odd pixel, so the right edge stays at width - 12: 312 gives 141 and 141, 313 gives
    // 141 and 142.
    b.inversion = {half + 18, t + 326, width - half - 30, boxHeight};
    b.patternsHeading = {margin, t + 362, fullWidth, 16};

    const auto column = (width - 36) / 3;

    for (int lane = 0; lane < 3; ++lane)
    {
        const auto x = margin + lane * (column + 6);
        b.laneLabels[lane] = {x, t + 380, column, 14};
        b.laneBoxes[lane] = {x, t + 395, column, boxHeight};
    }

    b.useToEnd = {margin, t + 429, fullWidth, 24};
    b.previous = {margin, t + 463, half, 30};
    b.next = {half + 18, t + 463, width - half - 30, 30};
    b.startSection = {margin, t + 501, fullWidth, 26};
    b.deleteChord = {margin, t + 535, fullWidth, 28};
    b.height = t + 575;
    return b;
}

const std::vector<ChordLengthItem>& chordLengthItems()
{
    static const std::vector<ChordLengthItem> items{{1, "Whole bar", 0.0},     {5, "3/4 bar", 0.75},
                                                    {6, "2/3 bar", 2.0 / 3.0}, {2, "1/2 bar", 0.5},
                                                    {3, "1/3 bar", 1.0 / 3.0}, {4, "1/4 bar", 0.25}};
    return items;
}

int chordLengthItemFor (const Chord& chord)
{
    const auto length = chord.lengthInBars();
    int best = 1;
    auto bestDistance = 1.0e9;

    for (const auto& item : chordLengthItems())
    {
        // "Whole bar" stores 0.0 but measures 1.0 here. A length of 0.7 is 0.05 from 3/4 and about
        // 0.033 from 2/3, so item 6 wins.
        const auto distance = std::abs ((item.bars > 0.0 ? item.bars : 1.0) - length);

        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = item.id;
        }
    }

    return best;
}

int chordFillItemFor (const Chord& chord, const juce::StringArray& fillIds)
{
    if (!chord.fill)
        return 1;

    const auto index = chord.fillName.isEmpty() ? -1 : fillIds.indexOf (chord.fillName);
    return index < 0 ? 2 : index + 3;
}

int chordHitItemFor (int punch)
{
    // Punch values of 0 and below share item 1; 3 and above share item 4.
    return punch < 0 ? 1 : juce::jmin (4, punch + 1);
}

int chordInversionItemFor (int inversion)
{
    return juce::jlimit (1, 5, inversion + 2);
}

int chordInversionForItem (int itemId)
{
    // Reverses chordInversionItemFor() for -1 to 3: item 5 gives 3, and 0, a box with no
    // selection, gives -1.
    return itemId <= 1 ? -1 : juce::jmin (3, itemId - 2);
}
} // namespace riffmill
