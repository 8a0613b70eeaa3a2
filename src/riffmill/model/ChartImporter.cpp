/*
 * Turns pasted chart or chord text into changes to the panel's song and builds the status text
 * that reports them. Each import first reads the text into local data and returns early with a
 * message when nothing usable came out, so a failed import leaves the song alone. Otherwise it
 * records an undo step, brings state.song up to date with the new content, and then calls the
 * panel's hooks to refresh what is shown and heard. Key detection reads and writes state.song, so
 * it runs between the edit and that refresh.
 */
#include "riffmill/model/ChartImporter.h"

#include "platform/CallSlot.h"
#include "riffmill/model/ChordNames.h"
#include "riffmill/model/ChordText.h"

namespace riffmill
{
namespace
{
bool songHasChords (const Song& song)
{
    for (const auto& section : song.sections)
        if (!section.chords.isEmpty())
            return true;

    return false;
}

// An index of 0 counts only for the name "C" itself, so a name that merely yields 0 is not taken
// for a note.
bool isNoteName (const juce::String& name)
{
    return noteIndex (name) != 0 || name == "C";
}
} // namespace

ChartImporter::ChartImporter (PanelState& stateToUse, PanelHooks& hooksToUse)
    : state (stateToUse)
    , hooks (hooksToUse)
{
}

juce::String ChartImporter::importChart (const juce::String& text)
{
    auto read = readChart (text);

    if (read.sections.isEmpty())
        return importText::nothingInChart;

    if (countChords (read.sections) == 0 && songHasChords (hooks.takeCurrentSong (state)))
    {
        // The answer can arrive after the importer is gone, hence the weak reference. The sections
        // are copied into the callback because read ends with this call.
        juce::WeakReference<ChartImporter> self (this);
        zell::callSlot (askLyricsWithoutChords,
                        [self, sections = read.sections] (int answer)
                        {
                            if (auto* importer = self.get())
                                importer->answerLyricsQuestion (answer, sections);
                        });

        return importText::lyricsWithoutChordsWaiting;
    }

    return applyChartImport (read.sections, read.log);
}

// Runs after importChart has already returned its waiting text, so the outcome goes out through
// showChartStatus. An answer other than 1 or 2 changes neither the song nor the status.
void ChartImporter::answerLyricsQuestion (int answer, const juce::Array<Section>& sections)
{
    juce::String status;

    if (answer == 1)
        status = applyLyricsToSections (sections);
    else if (answer == 2)
        status = applyChartImport (sections, {});
    else
        return;

    zell::callSlot (showChartStatus, status);
}

juce::String ChartImporter::applyChartImport (const juce::Array<Section>& sections, const juce::StringArray& log)
{
    const int chordCount = countChords (sections);

    // The undo step comes before the first change to state.song, so that it can hold the song as
    // it was.
    zell::callSlot (hooks.recordUndoStep);
    state.song = hooks.takeCurrentSong (state);
    state.song.chart = {};
    state.song.sections = sections;

    // Needs the song taken above, since it may overwrite that song's key and mode, and must
    // precede rebuildFromSong, which would otherwise work with the old key.
    const auto key = detectKeyForChart (allChords (sections));

    zell::callSlot (hooks.rebuildFromSong);
    hooks.rePreviewIfPlaying();
    zell::callSlot (hooks.saveSketch);

    juce::String status;
    status << "Imported " << sections.size() << " section" << pluralS (sections.size()) << ", " << chordCount
           << " chords, with lyrics. Key: " << key << "." << simplifiedChordsNote (log) << " Turn on Chart in Perform.";
    return status;
}

juce::String ChartImporter::applyLyricsToSections (const juce::Array<Section>& sections)
{
    zell::callSlot (hooks.recordUndoStep);
    state.song = hooks.takeCurrentSong (state);

    juce::Array<bool> matched;
    // One flag per song section, so a section takes lyrics at most once. Two imported "Chorus"
    // sections fill two song choruses in order; if the song has just one section, "Chorus", the
    // second import finds -1 and is listed as missing.
    matched.insertMultiple (0, false, state.song.sections.size());
    juce::StringArray missing;
    int count = 0;

    for (const auto& imported : sections)
    {
        const int index = findSectionForImport (state.song.sections, imported.id, matched);

        if (index >= 0)
        {
            state.song.sections.getReference (index).lyrics = imported.lyrics;
            matched.set (index, true);
            ++count;
        }
        else
        {
            missing.addIfNotAlreadyThere (imported.id);
        }
    }

    state.song.chart = {};

    zell::callSlot (hooks.rebuildFromSong);
    hooks.rePreviewIfPlaying();
    zell::callSlot (hooks.saveSketch);

    juce::String status;
    status << "Added lyrics to " << count << " section" << pluralS (count) << "; your chords are unchanged.";

    if (!missing.isEmpty())
        status << " No section called: " << missing.joinIntoString (", ")
               << " - rename one to match, or add it, then import again.";

    return status;
}

juce::String ChartImporter::importChordsWholeSong (const juce::String& text)
{
    const auto read = readChordBlocks (text);

    // Nothing has been changed yet at this point. The heading count tells text with headings but
    // no chords from text with neither.
    if (read.sections.isEmpty())
        return read.headings > 0 ? importText::headingsButNoChords : importText::noSectionsFound;

    zell::callSlot (hooks.recordUndoStep);
    state.song = hooks.takeCurrentSong (state);
    state.song.sections = read.sections;

    const auto key = detectKeyForChart (allChords (read.sections));

    zell::callSlot (hooks.rebuildFromSong);
    hooks.rePreviewIfPlaying();

    const int chordCount = countChords (read.sections);
    juce::String status;
    status << "Imported " << read.sections.size() << " section" << pluralS (read.sections.size()) << ", " << chordCount
           << " chords. Key: " << key << "." << simplifiedChordsNote (read.log);
    return status;
}

juce::String ChartImporter::importChordsIntoSection (const juce::String& text, int index)
{
    // Checked against the panel's rows through rowCount, the same rows that setRowChords and
    // rowName address below.
    if (index < 0 || index >= rowCount())
        return importText::pickASection;

    juce::StringArray log;
    const auto chords = parseChordText (text, &log);

    if (chords.isEmpty())
        return importText::noChordsRecognised;

    // Like the other imports, the replaced chords can be brought back with Undo.
    zell::callSlot (hooks.recordUndoStep);
    // The row is filled before the song is taken, because the key below is detected from the
    // chords in state.song.
    setRowChords (index, chords);
    state.song = hooks.takeCurrentSong (state);

    // Uses the chords of all sections, not just the imported ones, since the key belongs to the
    // whole song.
    const auto key = detectKeyForChart (allChords (state.song.sections));

    zell::callSlot (hooks.syncControlsFromSong);
    zell::callSlot (hooks.refreshPartChooser);
    zell::callSlot (hooks.layoutSections);
    hooks.rePreviewIfPlaying();

    juce::String status;
    status << "Imported " << chords.size() << " chord" << pluralS (chords.size()) << " into " << rowName (index)
           << ". Key: " << key << "." << simplifiedChordsNote (log);
    return status;
}

juce::String ChartImporter::detectKeyForChart (const juce::Array<Chord>& chords)
{
    auto& song = state.song;
    const bool currentMinor = song.mode == "minor";
    // A key the user picked in the key box counts as known as well as one that came with a sketch.
    const bool keyKnown = (state.songKeyKnown || state.keyChosen) && isNoteName (song.key);

    // An empty list leaves key and mode as they are. The fit is tested only for a known key with a
    // valid note name, so noteIndex is not asked about other text here; an unknown key is replaced
    // by the best match even if it would have fitted.
    if (!chords.isEmpty() && !(keyKnown && keyFitsWellEnough (chords, noteIndex (song.key), currentMinor)))
    {
        if (const auto best = bestKeyForChords (chords))
        {
            song.key = noteNames[best->root];
            song.mode = best->minor ? "minor" : "major";
        }
    }

    return song.key + (song.mode == "minor" ? " minor" : " major");
}

int ChartImporter::startBarOfSection (const juce::String& name) const
{
    // The qualifier is needed: inside the class the plain name finds this member, not the free
    // function.
    return riffmill::startBarOfSection (hooks.takeCurrentSong (state), name);
}

//==============================================================================
int ChartImporter::rowCount() const
{
    return zell::askSlot (hooks.sectionRowCount, state.song.sections.size());
}

juce::String ChartImporter::rowName (int row) const
{
    // The fallback name is worked out before askSlot is called, whether or not the hook is set, so
    // the row has to be range-checked here.
    return zell::askSlot (hooks.sectionRowName,
                          juce::isPositiveAndBelow (row, state.song.sections.size())
                              ? state.song.sections.getReference (row).id
                              : juce::String(),
                          row);
}

// With the hook set, the panel's row takes the chords and state.song is not touched here; without
// it they go straight into the song, and a row out of range is ignored.
void ChartImporter::setRowChords (int row, const juce::Array<Chord>& chords)
{
    if (hooks.setSectionRowChords)
        hooks.setSectionRowChords (row, chords);
    else if (juce::isPositiveAndBelow (row, state.song.sections.size()))
        state.song.sections.getReference (row).chords = chords;
}
} // namespace riffmill
