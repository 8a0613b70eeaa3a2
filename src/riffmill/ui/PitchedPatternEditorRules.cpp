/*
 * Supplies the texts, sizes and preset lists that set the pitched editors apart, places their
 * controls, and converts stored pattern numbers to grid values and back. The piano and melody
 * layouts start from pitchedEditorLayout's result and overwrite only what differs, so a change to
 * the shared rows reaches them too. The layouts are plain arithmetic on a panel size, while the
 * conversions must agree with the value order the step grids use.
 */
#include "riffmill/ui/PitchedPatternEditorRules.h"

#include "riffmill/engine/MelodyPatterns.h"
#include "riffmill/engine/PatternCatalogue.h"

namespace riffmill
{
const PitchedEditorKind& guitarEditorKind()
{
    // Built on the first call and kept from then on, so the returned reference stays valid. The
    // values fill PitchedEditorKind by position, window size before panel size; the three fields
    // left out keep their header defaults.
    static const PitchedEditorKind kind{
        "Guitar Pattern", 600, 280, 580, 260, "pat-guitar", "My strum",
        "Click a step: R (bass root), 5 (bass 5th), T1/T2/T3 (treble strings), ||| (strum), PM (palm-muted power "
        "chord). Right-click steps back. Save under a new name to keep several - choose one per section.",
        guitarPatternIds};
    return kind;
}

const PitchedEditorKind& bassEditorKind()
{
    static const PitchedEditorKind kind{
        "Bass Pattern", 600, 280, 580, 260, "pat-bass", "My bass",
        "Click a step to cycle Root, 3rd, 5th, octave; right-click for more notes (2, 4, 6, b7, 7) for runs. Each "
        "square is a 16th note. Save under a new name to keep several - choose one per section.",
        bassPatternIds};
    return kind;
}

const PitchedEditorKind& pianoEditorKind()
{
    static const PitchedEditorKind kind{
        "Piano Pattern", 620, 360, 600, 330, "pat-piano", "My piano",
        "R.H. plays the line (R/3/5/7/8), L.H. holds the chord (R / R5 / |||). Right-click steps back. Save under a "
        "new name to keep several - choose one per section.",
        pianoPatternIds};
    return kind;
}

const PitchedEditorKind& melodyEditorKind()
{
    static const PitchedEditorKind kind{
        "Melody Phrase", 740, 450, 720, 420, "melody-lane", "My melody",
        "Click a cell to place a note, drag it right to hold it longer, click it again to remove. Numbers are scale "
        "degrees - 1 is the key's home note.",
        melodyMotifIds, "Starting shapes", "Your melodies", false};
    return kind;
}

PitchedEditorLayout pitchedEditorLayout (int width, int height)
{
    PitchedEditorLayout out;
    auto area = juce::Rectangle<int> (width, height).reduced (14);

    // Under 29 pixels either way the margins leave nothing, so both dimensions become 0 together
    // and every control comes out empty.
    if (width < 29 || height < 29)
        area = {14, 14, 0, 0};

    auto top = area.removeFromTop (30);
    out.nameLabel = top.removeFromLeft (46);
    out.nameField = top.removeFromLeft (168);
    top.removeFromLeft (16);
    out.startFromLabel = top.removeFromLeft (72);
    out.startFrom = top.removeFromLeft (176);
    area.removeFromTop (10);

    // Taken before the hint and the grid, which share what is left: a 580 by 260 panel has 552 by
    // 232 inside its margins, and 30 + 10 + 38 + 34 come off the height, leaving the grid 120.
    auto bottom = area.removeFromBottom (38);
    const auto button = [] (juce::Rectangle<int> slot) { return slot.reduced (2, 0).withTrimmedTop (2).withHeight (
                                                             juce::jmax (0, slot.getHeight() - 4)); };
    out.deleteButton = button (bottom.removeFromLeft (86));
    out.playButton = button (bottom.removeFromLeft (80));
    out.saveButton = button (bottom.removeFromRight (128));
    out.closeButton = button (bottom.removeFromRight (92));
    out.help = bottom.removeFromRight (36).reduced (4);
    out.status = bottom.reduced (6, 0);

    out.hint = area.removeFromBottom (34);
    out.grid = area;
    return out;
}

PianoEditorLayout pianoEditorLayout (int width, int height)
{
    PianoEditorLayout out;
    static_cast<PitchedEditorLayout&> (out) = pitchedEditorLayout (width, height);
    auto area = juce::Rectangle<int> (width, height).reduced (14);

    if (width < 29 || height < 29)
        area = {14, 14, 0, 0};

    auto first = area.removeFromTop (30);
    out.nameLabel = first.removeFromLeft (46);
    out.nameField = first.removeFromLeft (200);
    area.removeFromTop (8);

    auto second = area.removeFromTop (30);
    out.startFromLabel = second.removeFromLeft (72);
    out.startFrom = second.removeFromLeft (150);
    second.removeFromLeft (14);
    out.handLabel = second.removeFromLeft (34);
    out.voicing = second.removeFromLeft (150);
    second.removeFromLeft (10);
    out.roll = second.removeFromLeft (120);
    area.removeFromTop (10);

    // The hint keeps its shared place, so the grid stops at its top: from 92 to 244 in a 600 by
    // 330 panel. The jmax stops the bottom from rising above the top in a low panel.
    out.grid = area.withBottom (juce::jmax (area.getY(), out.hint.getY()));
    return out;
}

MelodyEditorLayout melodyEditorLayout (int width, int height)
{
    MelodyEditorLayout out;
    static_cast<PitchedEditorLayout&> (out) = pitchedEditorLayout (width, height);
    const auto content = juce::Rectangle<int> (width, height).reduced (14);
    constexpr int extrasWidth = 48 + 4 + 86 + 6 + 74 + 6 + 84, gap = 8;
    // At 720 wide the content spans 14 to 706, so the extras start at 706 - 308 = 398 rather than
    // 504. Start from ends at 492, which with the gap makes an overlap of 102: the name field
    // gives 48 (168 to 120) and Start from the other 54 (176 to 122).
    const auto start = juce::jmax (content.getX(), juce::jmin (content.getX() + juce::jmin (content.getWidth(), 490),
                                                                 content.getRight() - extrasWidth));

    // What the row lacks comes first out of the name field, then out of the Start from box.
    auto overlap = out.startFrom.getRight() + gap - start;

    if (const auto fromName = juce::jlimit (0, juce::jmax (0, out.nameField.getWidth() - 120), overlap); fromName > 0)
    {
        out.nameField.setWidth (out.nameField.getWidth() - fromName);
        out.startFromLabel.translate (-fromName, 0);
        out.startFrom.translate (-fromName, 0);
        overlap -= fromName;
    }

    if (overlap > 0)
        out.startFrom.setWidth (juce::jmax (0, out.startFrom.getWidth() - overlap));

    auto row = juce::Rectangle<int> (start, out.nameLabel.getY(), juce::jmax (0, content.getRight() - start),
                                     out.nameLabel.getHeight());
    out.lengthLabel = row.removeFromLeft (48);
    row.removeFromLeft (4);
    out.lengthBox = row.removeFromLeft (86);
    row.removeFromLeft (6);
    out.resolutionBox = row.removeFromLeft (74);
    row.removeFromLeft (6);
    out.suggest = row.removeFromLeft (84);
    return out;
}

bool isReservedPitchedName (const PitchedEditorKind& kind, const juce::String& name)
{
    return name == "off" || kind.presetIds().contains (name);
}

int guitarGridValue (const juce::Array<int>& voices, int index)
{
    // Never 0, so a stored step cannot load as a rest: a stored 0 becomes 1 and a 9 becomes 7.
    return index < voices.size() ? juce::jlimit (1, 7, voices[index]) : 6;
}

int bassGridValueForDegs (int degs)
{
    switch (degs)
    {
        case 2: return 5;
        // Both thirds share one grid value, which bassDegsForGridValue turns back into 4, so a
        // stored 3 comes out of the grid as 4.
        case 3:
        case 4: return 2;
        case 5: return 6;
        case 7: return 3;
        case 9: return 7;
        case 10: return 8;
        case 11: return 9;
        case 12: return 4;
        default: return 1;
    }
}

int bassDegsForGridValue (int value)
{
    // Indexed by grid value: 1 to 4 are the chord tones in click order, 5 to 9 the run notes.
    // Empty and root both give 0, so a caller must drop empty steps before converting.
    static constexpr int degs[]{0, 0, 4, 7, 12, 2, 5, 9, 10, 11};
    return juce::isPositiveAndBelow (value, 10) ? degs[value] : 0;
}
} // namespace riffmill
