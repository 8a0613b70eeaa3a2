/*
 * Brings whole blocks of song material into the panel: chords read from the project replace the
 * sketch, while a song form or a progression adds sections. The import first goes through the
 * session's question about the scratch sketch and does its work only in the continuation.
 * Replacing saves the old sketch, swaps state.song and rebuilds the rows from it; a form makes its
 * rows directly, with chords in the song's present key and mode. The setters at the end write
 * single song or panel values, and those that affect the arrangement ask for a new preview.
 */
#include "app/Settings.h"
#include "platform/CallSlot.h"
#include "riffmill/engine/Progressions.h"
#include "riffmill/ui/RiffmillNativePanel.h"
#include "riffmill/ui/SectionRow.h"
#include "riffmill/ui/SongFormRules.h"

//==============================================================================
void RiffmillNativePanel::importChordsFromDaw (const juce::StringArray& sectionNames,
                                               const juce::StringArray& chordLines, int bpm, int beatsPerBar,
                                               bool compound, int numerator, int denominator, int laterChanges)
{
    // The continuation may run after the panel is gone, so it reaches the panel only through this
    // pointer. Its [=] also copies the two string arrays, whose references need not outlive this
    // call.
    const juce::Component::SafePointer<RiffmillNativePanel> safe (this);

    session.maybeKeepScratchThen (
        [=]
        {
            if (auto* panel = safe.getComponent())
                panel->putProjectChords (sectionNames, chordLines, bpm, beatsPerBar, compound, numerator, denominator,
                                         laterChanges);
        },
        riffmill::keepBeforeProjectChordsMessage);
}

void RiffmillNativePanel::putProjectChords (const juce::StringArray& sectionNames, const juce::StringArray& chordLines,
                                            int bpm, int beatsPerBar, bool compound, int numerator, int denominator,
                                            int laterChanges)
{
    // The meter notice below tells about the project's meter; the guard's own toast would say it twice.
    const auto mutedBefore = songState.meterNoticeMuted;
    songState.meterNoticeMuted = true;

    const auto sections = riffmill::sectionsFromChordLines (sectionNames, chordLines);

    // Without a chord the shown sketch stays as it is and is not tied to the project.
    if (!sections.isEmpty())
    {
        zell::callSlot (onStopAllPlayback);
        // Called while state still holds the outgoing song and its name; after the assignments
        // below it would no longer see them.
        saveSketch();

        state.song = riffmill::songFromProjectSections (sections, bpm, beatsPerBar, compound);
        state.lyricTitle = state.lyricTheme = state.lyricMood = {};
        // The empty name makes the import an unnamed scratch sketch. Marked as holding work, it no
        // longer passes offersSongStarter.
        state.sketchName = {};
        state.scratchHasWork = true;
        state.keyChosen = true;
        state.songKeyKnown = true;

        rebuildFromSong();
        clearUndoHistory();
        session.updateWindowTitle();
        saveSketch();

        // A 2/2 project that arrives as four simple quarter beats is marked as cut time, so
        // meterItemForSong gives item 6; a 4/4 project has the same four beats and keeps item 1.
        if (numerator == 2 && denominator == 2 && state.song.beatsPerBar == 4 && !state.song.compound)
        {
            state.song.cutTime = true;
            syncControlsFromSong();
            saveSketch();
        }
    }

    // Stands outside the block above, so the meter notice can appear even when no chord was found.
    if (const auto notice = riffmill::projectMeterNotice (numerator, denominator, laterChanges); notice.isNotEmpty())
        zell::callSlot (showWarningAlert, riffmill::projectMeterNoticeTitle, notice);

    if (!sections.isEmpty())
        zell::callSlot (onSketchJoinsProject);

    // Puts back the value found on entry rather than false, so a mute that was already set stays
    // set.
    songState.meterNoticeMuted = mutedBefore;
}

//==============================================================================
void RiffmillNativePanel::addSongStructure (const juce::String& formId)
{
    const auto entries = riffmill::songStructureTemplate (formId);

    // An empty template leaves before the undo step is recorded, so Undo gains no step that
    // changes nothing.
    if (entries.empty())
        return;

    // Recorded once before the loop, so a single Undo takes away the whole form and not just its
    // last row.
    recordUndoStep();

    for (const auto& [name, preset] : entries)
    {
        riffmill::Section section;
        section.id = uniqueSectionName (name);
        section.chords = riffmill::presetProgression (preset, state.song.key, state.song.mode);

        // A preset that yields no chords still gets one default chord, so the new row does not
        // start out empty.
        if (section.chords.isEmpty())
            section.chords.add (riffmill::Chord());

        // A form goes after the last row, wherever the current part is.
        auto* row = sectionRows.add (new SectionRow (*this, section));
        sectionsContent.addAndMakeVisible (row);
    }

    refreshPartChooser();
    layoutSections();
    rePreviewIfPlaying();
}

void RiffmillNativePanel::addProgression (const juce::String& presetId)
{
    addSection ("Section", riffmill::presetProgression (presetId, state.song.key, state.song.mode));
}

void RiffmillNativePanel::cmdAddSection()
{
    addSection ("Section");
}

// The song options record no undo step and leave the scratch sketch's mark alone.
void RiffmillNativePanel::setFullVoicings (bool on)
{
    state.song.arranger = on;
    fullVoicingsToggle.setToggleState (on, juce::dontSendNotification);
    rePreviewIfPlaying();
}

void RiffmillNativePanel::setEndingStyle (const juce::String& style, bool userChoice)
{
    riffmill::applyEndingStyle (state.song, style, userChoice);
    rePreviewIfPlaying();
}

void RiffmillNativePanel::setIntroStyle (const juce::String& style)
{
    songState.introStyle = style;
    songState.introChosen = true;
    rePreviewIfPlaying();
}

void RiffmillNativePanel::setCountInLevel (int level)
{
    // Clamped before it is kept and saved: 130 becomes 100 and -5 becomes 0. Unlike the setters
    // above, this one asks for no new preview.
    songState.countInLevel = juce::jlimit (0, 100, level);
    zell::settings::setDouble ("rmCountInLevel", songState.countInLevel);
}
