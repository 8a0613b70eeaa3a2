#pragma once

#include "platform/CallSlot.h"
#include "riffmill/model/Song.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace riffmill
{
/** What the Riffmill panel shows and remembers about its sketch. The panel owns one; the sketch files, the chart and
    chord-list import and the lyric tools read and write it. Message thread only. */
struct PanelState
{
    /** The song shown; its sections are mirrored by the panel's section rows. */
    Song song;

    /** The name of the shown sketch; empty for the unnamed scratch sketch. */
    juce::String sketchName;

    /** The scratch sketch holds edits worth keeping, so leaving it asks first. */
    bool scratchHasWork = false;

    /** The lyric prompt's fields, stored with the sketch. */
    juce::String lyricTitle, lyricTheme, lyricMood;


    /** The key box was changed, or the song came from a project or the song starter. */
    bool keyChosen = false;

    /** The song's key is known (a sketch was loaded or the song starter filled the song), so an import keeps a
        fitting key. */
    bool songKeyKnown = false;
};

/** The services of the Riffmill panel that the sketch files and the imports call. The panel fills them; every hook
    is called only when it is set, so an unset hook is a step the panel does not have. Message thread only. */
struct PanelHooks
{
    /** Rebuilds the song's section list from the section rows and returns a copy of the song. When unset, the
        state's song is taken as it is. */
    std::function<Song()> currentSong;

    /** Pushes an undo snapshot of the current song (and marks the scratch sketch as holding work). */
    std::function<void()> recordUndoStep;

    /** Rebuilds the section rows, the header controls and the part chooser from the state's song. */
    std::function<void()> rebuildFromSong;

    /** Sets every header control from the state's song without rebuilding the rows. */
    std::function<void()> syncControlsFromSong;

    /** Refills the part chooser and keeps the current part selected. */
    std::function<void()> refreshPartChooser;

    /** Lays the section rows out again by their bar counts. */
    std::function<void()> layoutSections;

    /** Empties the undo and redo lists and disables the Undo and Redo buttons. */
    std::function<void()> clearUndoHistory;

    /** Shows or hides the scratch sketch hint. */
    std::function<void()> updateUnsavedHint;

    /** Puts a text into the panel's title line. */
    std::function<void (const juce::String&)> setTitleLine;

    /** Puts a text into the panel's status line and shows it as a toast over the panel for holdMs. */
    std::function<void (const juce::String&, int holdMs)> showNotice;

    /** Whether the band preview is playing. */
    std::function<bool()> isPreviewPlaying;

    /** Schedules a re-render of the band preview. */
    std::function<void()> scheduleRePreview;

    /** Writes the shown sketch to its file (the panel's saveSketch). */
    std::function<void()> saveSketch;

    /** The number of section rows. */
    std::function<int()> sectionRowCount;

    /** The section name shown on a row. */
    std::function<juce::String (int row)> sectionRowName;

    /** Makes a row's chord list the given chords and rebuilds its chord buttons. */
    std::function<void (int row, const juce::Array<Chord>&)> setSectionRowChords;

    /** Called just before a new, opened, project or song-starter song replaces the shown one. */
    std::function<void()> onBeforeSongReplaced;

    /** Called after every edit and after save as, open and the song starter. */
    std::function<void()> onSketchChanged;

    //==============================================================================
    /** currentSong when set, else a copy of the state's song. */
    Song takeCurrentSong (const PanelState& state) const { return zell::askSlot (currentSong, state.song); }

    /** Re-renders the preview when it is playing. */
    void rePreviewIfPlaying() const
    {
        if (zell::askSlot (isPreviewPlaying, false))
            zell::callSlot (scheduleRePreview);
    }
};
} // namespace riffmill
