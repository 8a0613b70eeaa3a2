/*
 * Answers the editor's questions about notes, meters, hit times and names from its arguments and
 * constant tables alone, so calls may come in any order. Notes become grid cells, groove ids are
 * filtered and spelled out for a menu, and hit times become steps. The naming functions build on
 * one another: an imported file's name is first cut to its base, then given a fallback when
 * nothing is left.
 */
#include "riffmill/ui/DrumPatternEditorRules.h"

#include "riffmill/engine/GeneralMidiTables.h"
#include "riffmill/engine/PatternCatalogue.h"

#include <cmath>

namespace riffmill
{
std::optional<DrumCellForNote> drumCellForNote (int note)
{
    // Row numbers follow the main grid's order: Kick 0, Snare 1, Hi-hat 2, Ride 3. Several notes
    // may share a cell, so 42 and 44 both give row 2, state 1, while 46 gives state 2 there.
    static const struct
    {
        int note, row, state;
    } mainNotes[]{{35, 0, 1}, {36, 0, 1}, {37, 1, 2}, {38, 1, 1}, {40, 1, 1}, {42, 2, 1},
                  {44, 2, 1}, {46, 2, 2}, {51, 3, 1}, {59, 3, 1}, {53, 3, 2}};

    for (const auto& entry : mainNotes)
        if (entry.note == note)
            return DrumCellForNote{false, entry.row, entry.state};

    const auto& table = percussionInstruments();

    for (size_t i = 0; i < table.size(); ++i)
    {
        // The table index becomes the row, so the percussion grid must list its rows in table
        // order.
        if (table[i].note == note)
            return DrumCellForNote{true, (int)i, 1};

        // An altNote of 0 or less counts as none; without the first test, note 0 could match such
        // an entry.
        if (table[i].altNote > 0 && table[i].altNote == note)
            return DrumCellForNote{true, (int)i, 2};
    }

    return std::nullopt;
}

bool grooveSuitsMeter (const juce::String& id, int beatsPerBar, bool compound)
{
    if (compound)
        return beatsPerBar == 6 ? id.startsWith ("twelveEight") : id.startsWith ("sixEight");

    // Needed for the last return, which doesn't exclude these ids itself.
    if (id.startsWith ("twelveEight"))
        return false;

    if (beatsPerBar == 3)
        return id.startsWith ("waltz");

    if (beatsPerBar == 2)
        return id.startsWith ("march");

    return !id.startsWith ("march") && !id.startsWith ("sixEight") && !id.startsWith ("waltz");
}

juce::String grooveDisplayName (const juce::String& id)
{
    juce::String shown;

    for (int i = 0; i < id.length(); ++i)
    {
        const auto c = id[i];

        if (i == 0)
            shown << juce::CharacterFunctions::toUpperCase (c);
        else
        {
            if (juce::CharacterFunctions::isUpperCase (c))
                shown << ' ';

            shown << c;
        }
    }

    return shown;
}

int recordedHitStep (double hitMs, double loopStartMs, double bpm, int n)
{
    n = juce::jmax (1, n);
    // Adding 0.5 before the floor picks the nearest sixteenth. At 120 BPM, a hit 1940 ms after the
    // start gives 15.52, so step 16, which folds to step 0 of a 16-step bar.
    const auto step = (long long)std::floor ((hitMs - loopStartMs) / 1000.0 * bpm / 60.0 * 4.0 + 0.5);
    // The remainder of a negative number is negative in C++, so n is added and the remainder taken
    // again: step -1 of 16 becomes 15.
    return (int)(((step % n) + n) % n);
}

juce::String freeNameFrom (const juce::String& name, const juce::StringArray& taken)
{
    if (!taken.contains (name))
        return name;

    // Ends because the taken list is finite. The comparison is case-sensitive, so names differing
    // in case count as different.
    for (int n = 2;; ++n)
        if (const auto candidate = name + " " + juce::String (n); !taken.contains (candidate))
            return candidate;
}

bool isReservedDrumPatternName (const juce::String& name)
{
    return name == "off" || drumGrooveIds().contains (name);
}

juce::String importedPatternBaseName (const juce::File& file)
{
    auto name = file.getFileName();

    // "a.b.mid" gives "a.b"; ".mid" stays whole, and so does a name without a dot.
    if (const auto dot = name.lastIndexOfChar ('.'); dot > 0)
        name = name.substring (0, dot);

    return name.trim();
}

juce::String importedDrumPatternName (const juce::File& file)
{
    const auto name = importedPatternBaseName (file);
    return name.isEmpty() ? juce::String ("Imported beat") : name;
}
} // namespace riffmill
