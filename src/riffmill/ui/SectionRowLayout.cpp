/*
 * Computes where a section row's controls and chord buttons go, and converts between what the row
 * shows and what a Section stores. The functions keep no state between calls, so each result
 * depends on the arguments alone. Meter ids go into a section through applySectionMeter and come
 * back through sectionMeterId, and the two must stay inverses of each other. A drag takes two
 * steps: rowDropIndexFor turns the mouse height into a gap between rows, and rowMoveTarget turns
 * that gap into the row's final index.
 */
#include "riffmill/ui/SectionRowLayout.h"

#include "riffmill/model/ChartImport.h"

#include <cmath>

namespace riffmill
{
namespace
{
constexpr int margin = 10;
// The pitch of 84 is the chord width of 78 plus a gap of 6, and the line step of 36 is the chord
// height of 30 plus the same gap.
constexpr int chordWidth = 78, chordHeight = 30, chordPitch = 84, lineStep = 36, addChordWidth = 88;

/** The next place of a flowing button, starting a new line when it would pass the right margin. */
juce::Rectangle<int> flow (juce::Point<int>& at, int buttonWidth, int rowWidth)
{
    // The test uses the button's own width, so the wider add button can wrap where a chord would
    // still fit. In a row 640 wide the limit is 630: the seventh chord starts at 514 and ends at
    // 592, while an eighth would end at 676 and moves to the next line.
    if (at.x + buttonWidth > rowWidth - margin)
        at = {margin, at.y + lineStep};

    const juce::Rectangle<int> place{at.x, at.y, buttonWidth, chordHeight};
    // The step is the chord pitch whatever the button's width, which suits the 88 wide add button
    // because nothing is placed after it.
    at.x += chordPitch;
    return place;
}
} // namespace

SectionRowBounds layoutSectionRow (int width, int chordCount)
{
    SectionRowBounds bounds;
    // The width is held at 0 or more, so a row narrower than its two margins gives empty places
    // instead of negative ones.
    juce::Rectangle<int> strip{margin, margin, juce::jmax (0, width - 2 * margin), 28};

    // Each control with the gap after it, from the left.
    const std::pair<juce::Rectangle<int>*, int> fromLeft[] = {{&bounds.handle, 18},   {nullptr, 4},
                                                              {&bounds.barLabel, 84}, {nullptr, 4},
                                                              {&bounds.name, 112},    {nullptr, 10},
                                                              {&bounds.times, 16},    {&bounds.repeats, 48},
                                                              {nullptr, 10},          {&bounds.tempoLabel, 42},
                                                              {nullptr, 2},           {&bounds.tempo, 46},
                                                              {nullptr, 8},           {&bounds.meter, 80},
                                                              {nullptr, 10},          {&bounds.mute, 60},
                                                              {nullptr, 8},           {&bounds.patterns, 88}};

    // The table's order is the order on screen, since each entry cuts its piece off the strip's
    // left end, and a null entry only uses up a gap. These entries take 650 pixels and the right
    // pair 164, so with both margins a row needs 834 for full widths. The width named here is the
    // entry's, not the row's.
    for (const auto& [place, width] : fromLeft)
    {
        const auto taken = strip.removeFromLeft (width);

        if (place != nullptr)
            *place = taken;
    }

    // Remove is cut before Duplicate, so it keeps its size longer in a narrow row. With 80 pixels
    // left, Remove gets 72, the gap 6 and Duplicate 2.
    bounds.remove = strip.removeFromRight (72);
    strip.removeFromRight (6);
    bounds.duplicate = strip.removeFromRight (86);

    // The first chord line starts 6 below the strip, which ends at 10 + 28 = 38.
    juce::Point<int> at{margin, 44};

    for (int i = 0; i < chordCount; ++i)
        bounds.chords.push_back (flow (at, chordWidth, width));

    bounds.addChord = flow (at, addChordWidth, width);
    // The 40 is the button height of 30 plus a bottom margin of 10, so a row with one chord line
    // is 84 high.
    bounds.height = bounds.addChord.getY() + 40;
    return bounds;
}

void applySectionMeter (Section& section, int meterId)
{
    struct Fields
    {
        int id, beats, compound, cutTime;
    };

    // Beats are counted in quarter notes: 6/8 is stored as 3 and 12/8 as 6, both marked compound,
    // and 2/2 as 4 with the cut time mark.
    static constexpr Fields table[] = {{meterFourFour, 4, 0, 0}, {meterThreeFour, 3, 0, 0},   {meterTwoFour, 2, 0, 0},
                                       {meterSixEight, 3, 1, 0}, {meterTwelveEight, 6, 1, 0}, {meterTwoTwo, 4, 0, 1}};

    // Clearing to -1 first means meterFollowSong, or an id not in the table, leaves the section
    // following the song.
    section.beatsPerBar = section.compound = section.cutTime = -1;

    for (const auto& fields : table)
        if (fields.id == meterId)
        {
            section.beatsPerBar = fields.beats;
            section.compound = fields.compound;
            section.cutTime = fields.cutTime;
        }
}

// Beats alone are ambiguous, so the flags decide: 3 is 6/8 or 3/4, and 4 is 2/2 or 4/4. A positive
// count that has no entry, such as 5, shows as 4/4, while 0 or less shows as Follow song.
int sectionMeterId (const Section& section)
{
    switch (section.beatsPerBar)
    {
    case 2:
        return meterTwoFour;
    case 3:
        return section.compound == 1 ? meterSixEight : meterThreeFour;
    case 4:
        return section.cutTime == 1 ? meterTwoTwo : meterFourFour;
    case 6:
        return section.compound == 1 ? meterTwelveEight : meterFourFour;
    default:
        return section.beatsPerBar <= 0 ? meterFollowSong : meterFourFour;
    }
}

// Text without a leading number reads as 0 and so becomes 20, and "400" becomes 300.
int sectionTempoFromText (const juce::String& typed)
{
    const auto text = typed.trim();
    return text.isEmpty() ? -1 : juce::jlimit (20, 300, text.getIntValue());
}

juce::String barInfoText (int startBar, int bars)
{
    return "bar " + juce::String (startBar) + "  (" + juce::String (bars) + (bars == 1 ? " bar)" : " bars)");
}

std::vector<SectionBarInfo> sectionBarInfos (const juce::Array<Section>& sections)
{
    std::vector<SectionBarInfo> infos;
    // The position keeps its fractions and only the shown start is rounded, so rounding errors do
    // not add up. If the first section is 2.5 bars long, it shows 3 bars, the position becomes 3.5
    // and the next section shows bar 4.
    double position = 1.0;

    for (const auto& section : sections)
    {
        double pass = 0.0;

        for (const auto& chord : section.chords)
            pass += chord.lengthInBars();

        infos.push_back ({(int)std::floor (position + 0.5), juce::jmax (1, (int)std::ceil (pass))});
        position += sectionLengthBars (section);
    }

    return infos;
}

bool hasOwnPatterns (const LanePatterns& p)
{
    // A lane added to the Patterns pop-up needs its field in this list too, or a choice made only
    // there goes unnoticed.
    for (const auto* choice : {&p.pad, &p.bass, &p.piano, &p.guitar, &p.drums, &p.fill, &p.fillIn, &p.padPatch,
                               &p.bassPatch, &p.pianoPatch, &p.guitarPatch})
        if (choice->isNotEmpty())
            return true;

    return false;
}

int rowDropIndexFor (const std::vector<juce::Range<int>>& rows, int mouseY)
{
    // A mouse exactly on a row's middle counts as past it. For a row from 0 to 84 the middle is
    // 42, so y 41 drops before the row and y 42 after it.
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].getStart() + rows[i].getLength() / 2 > mouseY)
            return (int)i;

    return (int)rows.size();
}

int rowMoveTarget (int from, int dropIndex, int count)
{
    auto target = dropIndex;

    // Taking the row out moves the later ones up by one place. Row 1 dropped at index 3 ends at 2,
    // and dropping it at 1 or 2 leaves it where it is.
    if (from < target)
        --target;

    return juce::jlimit (0, juce::jmax (0, count - 1), target);
}
} // namespace riffmill
