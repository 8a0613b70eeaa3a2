/*
 * Turns a project's chords and time signature into a song, and holds the rules for song templates,
 * endings and the count-in menu. The sections made by sectionsFromChordLines have the form that
 * songFromProjectSections takes, and projectMeterNotice relies on isPlayableProjectMeter to decide
 * what to report. Endings are stored in two fields, written by applyEndingStyle and read back as
 * one name by effectiveEnding. Nothing is kept between calls.
 */
#include "riffmill/ui/SongFormRules.h"

#include "riffmill/model/ChordText.h"

#include <cmath>

namespace riffmill
{
bool isPlayableProjectMeter (int numerator, int denominator)
{
    if (numerator <= 0 || denominator <= 0)
        return false;

    // The 4.0 makes this a division of doubles, so fractions survive: 6/8 gives 3, while 7/8 gives
    // 3.5 and is refused below.
    const auto quarters = numerator * 4.0 / denominator;
    const auto whole = std::round (quarters);

    if (std::abs (quarters - whole) > 1.0e-6)
        return false;

    // With a multiple of three eighths, 6/8 gives 3 and 12/8 gives 6, both accepted. 9/8 gives 4.5
    // and has already been refused, and 24/8 gives 12 and is refused here. Six quarters are
    // accepted only in this branch, so 6/4 is not playable.
    if (denominator == 8 && numerator % 3 == 0)
        return whole == 3.0 || whole == 6.0;

    return whole == 2.0 || whole == 3.0 || whole == 4.0;
}

juce::String projectMeterNotice (int numerator, int denominator, int laterChanges)
{
    if (numerator <= 0 || denominator <= 0)
        return {};

    const auto meter = juce::String (numerator) + "/" + juce::String (denominator);
    juce::String notice;

    if (!isPlayableProjectMeter (numerator, denominator))
        notice << "Your project is in " << meter
               << ". Riffmill's band plays 4/4, 3/4, 2/4, 2/2, 6/8 and 12/8, so this song has been set to 4/4 - its "
                  "bars won't line up with your project's.\n\nPick the nearest meter in Riffmill's Time signature "
                  "box, or keep the project in a meter Riffmill can play while you use the band.";

    // This part stands on its own: a playable first meter with later changes gives this text
    // alone, and an unplayable one gives both, with a blank line between.
    if (laterChanges > 0)
    {
        if (notice.isNotEmpty())
            notice << "\n\n";

        notice << "Your project also changes meter " << laterChanges << (laterChanges == 1 ? " time" : " times")
               << " - Riffmill follows only the first one (" << meter << ").";
    }

    return notice;
}

juce::Array<Section> sectionsFromChordLines (const juce::StringArray& names, const juce::StringArray& lines)
{
    juce::Array<Section> sections;

    for (int i = 0; i < lines.size(); ++i)
    {
        auto chords = parseChordText (lines[i]);

        if (chords.isEmpty())
            continue;

        Section section;
        // A StringArray gives an empty string for an index past its end, so names may be shorter
        // than lines. The fallback number counts sections made, not lines: after one named section
        // and one skipped line, the next unnamed section is "Section 2".
        const auto name = names[i].trim();
        section.id = name.isNotEmpty() ? name : "Section " + juce::String (sections.size() + 1);
        section.chords = std::move (chords);
        sections.add (std::move (section));
    }

    return sections;
}

Song songFromProjectSections (const juce::Array<Section>& sections, int bpm, int beatsPerBar, bool compound)
{
    Song song;
    song.player = 1;

    // A tempo or beat count of 0 or less means unknown, and the new song keeps its default.
    if (bpm > 0)
        song.bpm = bpm;

    if (beatsPerBar > 0)
        song.beatsPerBar = beatsPerBar;

    song.compound = compound;

    // Only the very first chord is looked at. Without one, the song keeps its default key and
    // mode.
    if (!sections.isEmpty() && !sections.getFirst().chords.isEmpty())
    {
        const auto& first = sections.getFirst().chords.getFirst();
        song.key = first.note;
        song.mode = first.quality.startsWith ("min") || first.quality == "dim" || first.quality == "halfdim" ? "minor"
                                                                                                             : "major";
    }

    song.sections.addArray (sections);
    return song;
}

// Repeated parts are separate entries with the same name, so "aaba" gives four entries, three of
// them named "A".
std::vector<std::pair<juce::String, juce::String>> songStructureTemplate (const juce::String& formId)
{
    const juce::String pop ("I-V-vi-IV"), turn ("vi-IV-I-V");

    if (formId == "verse-chorus")
        return {{"Verse", pop}, {"Chorus", pop}};

    if (formId == "vcvcb")
        return {{"Verse", pop}, {"Chorus", pop}, {"Verse", pop}, {"Chorus", pop}, {"Bridge", turn}};

    if (formId == "aaba")
        return {{"A", pop}, {"A", pop}, {"B", turn}, {"A", pop}};

    return {};
}

void applyEndingStyle (Song& song, const juce::String& style, bool userChoice)
{
    // "none" is stored as an empty style. Clearing addEnding with it is what makes effectiveEnding
    // answer "none", since an empty style with addEnding set reads as "hold".
    song.endingStyle = style == "none" ? juce::String() : style;
    song.addEnding = false;

    // The mark is only set here, never cleared, so a later call without userChoice leaves an
    // earlier choice marked.
    if (userChoice)
        song.endingChosen = true;
}

juce::String effectiveEnding (const Song& song)
{
    if (song.endingStyle.isNotEmpty())
        return song.endingStyle;

    return song.addEnding ? "hold" : "none";
}

// Each level in countInMenuLevels must map back to its own place: 100 gives 0, 70 gives 1, 45
// gives 2 and 20 gives 3. Changed levels need these limits checked again.
int countInMenuIndex (int level)
{
    if (level > 85)
        return 0;
    if (level > 55)
        return 1;
    if (level > 20)
        return 2;
    return 3;
}
} // namespace riffmill
