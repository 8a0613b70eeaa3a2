#pragma once

#include "riffmill/model/ChartImport.h"
#include "riffmill/model/SketchPanelLink.h"

#include <functional>

namespace riffmill
{
/** The Riffmill panel's chart and chord-list imports: a pasted whole-song chart becomes the song's sections, chords
    and lyrics; a chord list goes into one section, or headed chord blocks become the whole song; the key is detected
    from the imported chords. Each operation returns the status text the import window shows.

    The importer works on the panel's state through the panel's hooks; the panel owns it. Message thread only.
*/
class ChartImporter
{
public:
    ChartImporter (PanelState& state, PanelHooks& hooks);

    /** A whole-song chart (the Song Chart window's Import). Asks first, through askLyricsWithoutChords, when the chart
        has lyrics but no chords while the song has chords. */
    juce::String importChart (const juce::String& text);

    /** Headed chord blocks replace all sections (the Paste Chords window with "Whole song" on). */
    juce::String importChordsWholeSong (const juce::String& text);

    /** A chord list replaces the chords of the section row at index (the Paste Chords window's per-section import).
        An undo step is recorded before the chords are replaced. */
    juce::String importChordsIntoSection (const juce::String& text, int index);

    /** Replaces all sections by imported chart sections and empties the song's chart text. */
    juce::String applyChartImport (const juce::Array<Section>& sections, const juce::StringArray& log);

    /** Puts the lyrics of imported sections into the song sections of the same name; chords stay. */
    juce::String applyLyricsToSections (const juce::Array<Section>& sections);

    /** Sets the song's key and mode from a chord list unless the known key fits well enough; returns the key as
        text, e.g. "A minor". */
    juce::String detectKeyForChart (const juce::Array<Chord>& chords);

    /** The start bar of the first section whose name matches (see riffmill::startBarOfSection); 0 when none. */
    int startBarOfSection (const juce::String& name) const;

    //==============================================================================
    /** Asks the "Lyrics without chords" question without blocking; the answer is 1 (add the lyrics to the
        sections), 2 (replace the song) or 0 (cancel). The panel sets it to showLyricsWithoutChordsQuestion over
        the Song Chart window; while it is unset the question cannot be asked and the import does nothing more. */
    std::function<void (std::function<void (int answer)>)> askLyricsWithoutChords;

    /** Shows an import's outcome in the Song Chart window's status label when that window is open. */
    std::function<void (const juce::String&)> showChartStatus;

private:
    int rowCount() const;
    juce::String rowName (int row) const;
    void setRowChords (int row, const juce::Array<Chord>& chords);
    void answerLyricsQuestion (int answer, const juce::Array<Section>& sections);

    PanelState& state;
    PanelHooks& hooks;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ChartImporter)
    JUCE_DECLARE_NON_COPYABLE (ChartImporter)
};
} // namespace riffmill
