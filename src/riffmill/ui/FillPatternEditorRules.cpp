/*
 * Works out the fill editor's answers from plain values: the first step a length keeps, whether a
 * fill may be saved, a name for an import and its status sentence. The panel shows the returned
 * texts as they are. Only logFillDrop writes anything, one line to the drag-and-drop log.
 */
#include "riffmill/ui/FillPatternEditorRules.h"

#include "app/FallbackDropTarget.h"
#include "riffmill/engine/PatternCatalogue.h"
#include "riffmill/ui/DrumPatternEditorRules.h"

namespace riffmill
{
int fillLengthFirstStep (int lengthId, int stepCount)
{
    // A beat is four steps: id 3 keeps two beats, so 16 steps give 16 - 8 = 8. An id other than 2
    // to 4 gives 0, the whole bar, and jmax stops a short grid from going negative.
    const auto beatsKept = lengthId == 2 ? 3 : (lengthId == 3 ? 2 : (lengthId == 4 ? 1 : 0));
    return beatsKept == 0 ? 0 : juce::jmax (0, stepCount - 4 * beatsKept);
}

bool isReservedFillName (const juce::String& name)
{
    return name == "off" || name == "none" || fillNames().contains (name);
}

std::optional<juce::String> fillSaveRefusal (const juce::String& name, const std::array<StepList, fillRowCount>& rows)
{
    if (name.isEmpty())
        return juce::String ("Enter a name.");

    if (isReservedFillName (name))
        return juce::String ("That name is reserved - pick another.");

    // One hit in any row is enough.
    for (const auto& row : rows)
        if (!row.isEmpty())
            return std::nullopt;

    return juce::String ("Add some hits first.");
}

juce::String importedFillName (const juce::File& file, const juce::StringArray& userFills)
{
    auto name = importedPatternBaseName (file);

    if (name.isEmpty())
        name = "Imported fill";

    if (!userFills.contains (name) && !fillNames().contains (name))
        return name;

    // Ends because the user's list is finite: with "Toms" and "Toms 2" taken, the result is "Toms
    // 3".
    for (int n = 2;; ++n)
        if (const auto candidate = name + " " + juce::String (n); !userFills.contains (candidate))
            return candidate;
}

juce::String fillImportStatus (const FillBar& fill, const juce::String& fileName)
{
    juce::String text ("Imported " + juce::String (fill.hits) + " hits");

    if (fill.bars > 1)
        text << " from bar " << (fill.bar + 1) << " of " << fill.bars;

    text << " of " << fileName;

    if (fill.firstFillStep > 0)
    {
        // Step 6 gives 6 % 4 = 2 and 6 / 4 + 1 = 2, so "beat 2 and"; step 5 gives "beat 2 (16th)".
        const auto offBeat = fill.firstFillStep % 4;
        text << " - the fill starts on beat " << (fill.firstFillStep / 4 + 1)
             << (offBeat == 2 ? " and" : (offBeat == 0 ? "" : " (16th)")) << "; the groove before it is left to the band";
    }
    else
    {
        // Looks at the snare and toms only, so a bar holding nothing but crash hits gets no hint
        // about its length.
        for (int row = 0; row < 4; ++row)
            if (!fill.rows[(size_t)row].isEmpty())
            {
                text << " - a whole bar of fill; pick a shorter Length to keep just the end";
                break;
            }
    }

    return text + ". Review and Save.";
}

juce::String fillDropLogLine (const juce::String& text, juce::Time when)
{
    return "[" + when.toString (true, true, true, false) + "] fill editor: " + text + "\n";
}

void logFillDrop (const juce::String& text)
{
    zell::appendToDragDropLog (fillDropLogLine (text, juce::Time::getCurrentTime()));
}
} // namespace riffmill
