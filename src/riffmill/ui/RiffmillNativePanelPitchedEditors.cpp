/*
 * Runs the pattern editor windows for guitar, bass, piano and melody. A window is made and its
 * callbacks wired on first opening, reused while it exists, and destroyed on a later message-loop
 * turn after closing. Saving or deleting changes the user library in memory, writes it to disk,
 * updates the lane's pattern reference, and then lets afterPitchedLibraryChange refresh the lane,
 * any running playback and the editor's status line. Previews are turned into MIDI and played
 * through stopPreview. The library lists, lane references and window slots are panel state that
 * these callbacks share.
 */
#include "app/WindowFunctions.h"
#include "platform/CallSlot.h"
#include "riffmill/engine/PatternsByName.h"
#include "riffmill/engine/MelodyPatterns.h"
#include "riffmill/engine/PianoPatterns.h"
#include "riffmill/patterns/MelodyPhraseTools.h"
#include "riffmill/ui/HeaderRules.h"
#include "riffmill/patterns/LibraryFiles.h"
#include "riffmill/patterns/PitchedPatternMidi.h"
#include "riffmill/ui/PitchedPatternEditorWindows.h"
#include "riffmill/ui/RiffmillNativePanel.h"

namespace
{
// These numbers index the panel's lanes in lanePatternRef, refreshLanePatterns and
// selectLanePattern, so they must match the lane order used there. Lane 0 has no editor here.
constexpr int bassLane = 1, pianoLane = 2, guitarLane = 3, melodyLane = 4;

using List = juce::Array<int>;

/** Gives the pattern of that exact name these values, or appends it. */
template <typename Pattern>
void storePattern (juce::Array<Pattern>& patterns, List Pattern::*values, const juce::String& name, const List& steps,
                   const List& stored)
{
    // The pointer to member lets one template fill voices for guitar and degs for bass. Other
    // fields of a pattern that is found keep their values, and the search stops at the first
    // match.
    for (auto& pattern : patterns)
        if (pattern.name == name)
        {
            pattern.steps = steps;
            pattern.*values = stored;
            return;
        }

    Pattern added;
    added.name = name;
    added.steps = steps;
    added.*values = stored;
    patterns.add (added);
}

/** Replaces the first pattern of the same exact name, or appends it. */
template <typename Pattern>
void replaceOrAdd (juce::Array<Pattern>& patterns, const Pattern& pattern)
{
    // Unlike storePattern, this overwrites the whole pattern, so the caller must pass it complete,
    // name included.
    for (auto& old : patterns)
        if (old.name == pattern.name)
        {
            old = pattern;
            return;
        }

    patterns.add (pattern);
}

template <typename Pattern>
juce::StringArray patternNames (const juce::Array<Pattern>& patterns)
{
    juce::StringArray names;

    for (const auto& pattern : patterns)
        names.add (pattern.name);

    return names;
}

template <typename Pattern>
void removePatterns (juce::Array<Pattern>& patterns, const juce::String& name)
{
    // Removes each pattern of that exact name, duplicates included, whereas saving changes just
    // the first. An unknown name leaves the list as it was.
    patterns.removeIf ([&name] (const Pattern& pattern) { return pattern.name == name; });
}

/** Makes the window of a pitched editor on first use, owned by the panel's own window. */
template <typename Window>
Window& windowFor (std::unique_ptr<Window>& slot, juce::Component& owner, bool& made)
{
    // Set to true only when this call creates the window, so that the caller wires the callbacks
    // once per window and not on each opening.
    made = slot == nullptr;

    if (made)
    {
        slot = std::make_unique<Window>();

        // The owner can be set only when the panel sits in a window on the desktop; otherwise the
        // editor window is left without one.
        if (auto* top = owner.getTopLevelComponent(); top != nullptr && top->isOnDesktop())
            zell::setOwnerWindow (*slot, *top);
    }

    return *slot;
}
} // namespace

// Null before the first opening and again once the deferred close has run, so callers must test it
// each time.
GuitarPatternEditorWindow* RiffmillNativePanel::getGuitarEditorWindow() const noexcept
{
    return editorWindows.guitar.get();
}

BassPatternEditorWindow* RiffmillNativePanel::getBassEditorWindow() const noexcept
{
    return editorWindows.bass.get();
}

PianoPatternEditorWindow* RiffmillNativePanel::getPianoEditorWindow() const noexcept
{
    return editorWindows.piano.get();
}

// Shows the window, creating it if needed. The panel is started blank on each call, also when the
// window is already open, and then given the song's present meter.
void RiffmillNativePanel::openGuitarPatternEditor()
{
    bool made = false;
    auto& window = windowFor (editorWindows.guitar, *this, made);

    if (made)
    {
        // The callbacks go in before the panel is first used or shown. Both the panel's onClose
        // and the window's onClose lead to the same deferred close.
        wireGuitarEditor (window.getPanel());
        window.onClose = [this] { closeGuitarEditorDeferred(); };
    }

    window.getPanel().startBlank();
    window.getPanel().setMeter (state.song.beatsPerBar, state.song.compound);
    window.setVisible (true);
    window.toFront (true);
}

void RiffmillNativePanel::openBassPatternEditor()
{
    bool made = false;
    auto& window = windowFor (editorWindows.bass, *this, made);

    if (made)
    {
        wireBassEditor (window.getPanel());
        window.onClose = [this] { closeBassEditorDeferred(); };
    }

    window.getPanel().startBlank();
    window.getPanel().setMeter (state.song.beatsPerBar, state.song.compound);
    window.setVisible (true);
    window.toFront (true);
}

void RiffmillNativePanel::openPianoPatternEditor()
{
    bool made = false;
    auto& window = windowFor (editorWindows.piano, *this, made);

    if (made)
    {
        wirePianoEditor (window.getPanel());
        window.onClose = [this] { closePianoEditorDeferred(); };
    }

    window.getPanel().startBlank();
    window.getPanel().setMeter (state.song.beatsPerBar, state.song.compound);
    window.setVisible (true);
    window.toFront (true);
}

// Playback stops at once, while the window itself is destroyed later. The slot stays filled in
// between, so getGuitarEditorWindow still returns the window until the queued call has run.
void RiffmillNativePanel::closeGuitarEditorDeferred()
{
    zell::callSlot (onStopAllPlayback);

    // The close button's callback is still running in the window: it goes on a later turn.
    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<RiffmillNativePanel> (this)]
        {
            // The panel may have been deleted before this turn, in which case the SafePointer is
            // null. Moving the pointer out empties the slot first, and the window is then
            // destroyed with the local variable. A second queued close finds an empty slot and
            // does nothing.
            if (safe != nullptr)
                auto closing = std::move (safe->editorWindows.guitar);
        });
}

void RiffmillNativePanel::closeBassEditorDeferred()
{
    zell::callSlot (onStopAllPlayback);

    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<RiffmillNativePanel> (this)]
        {
            if (safe != nullptr)
                auto closing = std::move (safe->editorWindows.bass);
        });
}

void RiffmillNativePanel::closePianoEditorDeferred()
{
    zell::callSlot (onStopAllPlayback);

    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<RiffmillNativePanel> (this)]
        {
            if (safe != nullptr)
                auto closing = std::move (safe->editorWindows.piano);
        });
}

// Passes a changed meter on to the editors that are open. Closed ones need nothing, because
// opening sets the meter afresh.
void RiffmillNativePanel::tellPitchedEditorsMeter()
{
    if (auto* window = getPianoEditorWindow())
        window->getPanel().setMeter (state.song.beatsPerBar, state.song.compound);

    // The melody grid has no meter of its own, only its layout.
    if (auto* window = getMelodyEditorWindow())
    {
        auto& grid = window->getPanel().getGrid();
        // The bar count and steps per beat are handed back unchanged; only the beats follow the
        // song's meter.
        grid.setLayout (grid.bars, grid.stepsPerBeat,
                        riffmill::melodyGridBeats (state.song.beatsPerBar, state.song.compound));
    }

    if (auto* window = getGuitarEditorWindow())
        window->getPanel().setMeter (state.song.beatsPerBar, state.song.compound);

    if (auto* window = getBassEditorWindow())
        window->getPanel().setMeter (state.song.beatsPerBar, state.song.compound);
}

// Common ending of a save or delete in the pitched editors. The caller must already have changed
// the library and the lane's reference, because the lane's list is refilled and its selection set
// from them here.
void RiffmillNativePanel::afterPitchedLibraryChange (int lane, const juce::Result& written,
                                                     PitchedPatternEditorPanel* editor, const juce::String& name,
                                                     const juce::String& doneText)
{
    refreshLanePatterns (lane);
    selectLanePattern (lane);

    // A new render is asked for only while the preview or Song Mode is playing; otherwise the next
    // Play picks up the change.
    if (previewState.playing || zell::askSlot (isSongModePlaying, false))
        scheduleRePreview();

    // The editor is null when its window has gone; the library and lane work above is still done.
    if (editor != nullptr)
    {
        editor->refreshStartFrom();
        // A successful save of "Riff" reads: Saved "Riff". A failed write shows the could-not-save
        // text instead, for deletions as well.
        editor->setStatus (written.wasOk() ? doneText + " \"" + name + "\"." : riffmill::couldNotSaveText (name, written));
    }
}

// The callbacks capture this panel, which owns the window through editorWindows, so the editor
// does not outlive what they refer to.
void RiffmillNativePanel::wireGuitarEditor (GuitarPatternEditorPanel& editor)
{
    // Looks the window up at the moment of use instead of holding on to the editor reference, so a
    // window that has been closed gives null.
    const auto openEditor = [this]() -> PitchedPatternEditorPanel*
    {
        auto* window = getGuitarEditorWindow();
        return window != nullptr ? &window->getPanel() : nullptr;
    };

    editor.onListNames = [this] { return patternNames (libraryState.user.guitars); };
    // Loading asks the engine by name and does not read the panel's list, so it needs no captured
    // panel.
    editor.onLoad = [] (const juce::String& name, List& steps, List& voices)
    { return riffmill::guitarPatternByName (name, steps, voices); };
    editor.onSave = [this, openEditor] (const juce::String& name, const List& steps, const List& voices)
    {
        // The list changes before the file is written. If the write fails, the pattern stays
        // usable in memory and the result carries the failure to the status line.
        storePattern (libraryState.user.guitars, &riffmill::UserGuitarPattern::voices, name, steps, voices);
        const auto written = saveUserGuitarPatterns();
        // Set before afterPitchedLibraryChange, so that the lane's refreshed chooser selects the
        // pattern just saved.
        lanePatternRef (guitarLane) = name;
        afterPitchedLibraryChange (guitarLane, written, openEditor(), name, "Saved");
    };
    editor.onDelete = [this, openEditor] (const juce::String& name)
    {
        removePatterns (libraryState.user.guitars, name);

        // The lane lets go of its pattern only if it was the deleted one; a lane that uses another
        // name keeps it.
        if (lanePatternRef (guitarLane) == name)
            lanePatternRef (guitarLane) = {};

        const auto written = saveUserGuitarPatterns();
        afterPitchedLibraryChange (guitarLane, written, openEditor(), name, "Deleted");
        // The automatic lane labels are renewed after a deletion, once the library and the lane
        // reference have both settled.
        refreshAutoLaneLabels();
    };
    editor.onPreview = [this] (const List& steps, const List& voices)
    {
        // Despite its name, stopPreview plays the MIDI it is given, after ending the song preview.
        // The steps come straight from the editor, so a pattern can be heard without being saved.
        stopPreview (riffmill::guitarPatternToMidi (steps, voices, state.song.bpm, state.song.beatsPerBar,
                                                    state.song.compound));
    };
    editor.onStop = [this]
    {
        zell::callSlot (onStopAllPlayback);
        // Undoes the looping that stopPreview switched on for the pattern.
        zell::callSlot (onSetBandLooping, false);
    };
    editor.onClose = [this] { closeGuitarEditorDeferred(); };
}

void RiffmillNativePanel::wireBassEditor (BassPatternEditorPanel& editor)
{
    const auto openEditor = [this]() -> PitchedPatternEditorPanel*
    {
        auto* window = getBassEditorWindow();
        return window != nullptr ? &window->getPanel() : nullptr;
    };

    editor.onListNames = [this] { return patternNames (libraryState.user.basses); };
    editor.onLoad = [] (const juce::String& name, List& steps, List& degs)
    { return riffmill::bassPatternByName (name, steps, degs); };
    editor.onSave = [this, openEditor] (const juce::String& name, const List& steps, const List& degs)
    {
        storePattern (libraryState.user.basses, &riffmill::UserBassPattern::degs, name, steps, degs);
        const auto written = saveUserBassPatterns();
        lanePatternRef (bassLane) = name;
        afterPitchedLibraryChange (bassLane, written, openEditor(), name, "Saved");
    };
    editor.onDelete = [this, openEditor] (const juce::String& name)
    {
        removePatterns (libraryState.user.basses, name);

        if (lanePatternRef (bassLane) == name)
            lanePatternRef (bassLane) = {};

        const auto written = saveUserBassPatterns();
        afterPitchedLibraryChange (bassLane, written, openEditor(), name, "Deleted");
        refreshAutoLaneLabels();
    };
    // Bass MIDI is built from tempo and beats per bar alone, while the guitar's also takes the
    // compound flag.
    editor.onPreview = [this] (const List& steps, const List& degs)
    { stopPreview (riffmill::bassPatternToMidi (steps, degs, state.song.bpm, state.song.beatsPerBar)); };
    editor.onStop = [this]
    {
        zell::callSlot (onStopAllPlayback);
        zell::callSlot (onSetBandLooping, false);
    };
    editor.onClose = [this] { closeBassEditorDeferred(); };
}

void RiffmillNativePanel::wirePianoEditor (PianoPatternEditorPanel& editor)
{
    const auto openEditor = [this]() -> PitchedPatternEditorPanel*
    {
        auto* window = getPianoEditorWindow();
        return window != nullptr ? &window->getPanel() : nullptr;
    };

    editor.onListNames = [this] { return patternNames (libraryState.user.pianos); };
    editor.onLoad = [] (const juce::String& name, riffmill::UserPianoPattern& pattern)
    { return riffmill::pianoPatternByName (name, pattern); };
    editor.onSave = [this, openEditor] (const juce::String& name, const riffmill::UserPianoPattern& pattern)
    {
        // The two-hand lists replace the older one-hand steps for good.
        auto stored = pattern;
        // The name chosen in the editor goes into the copy first, because replaceOrAdd finds the
        // pattern to overwrite by the name inside it.
        stored.name = name;
        stored.steps.clear();
        replaceOrAdd (libraryState.user.pianos, stored);

        const auto written = saveUserPianoPatterns();
        lanePatternRef (pianoLane) = name;
        afterPitchedLibraryChange (pianoLane, written, openEditor(), name, "Saved");
    };
    editor.onDelete = [this, openEditor] (const juce::String& name)
    {
        removePatterns (libraryState.user.pianos, name);

        // Compared after the library has changed but before the save and refresh, so the lane is
        // not refreshed while it still names a deleted pattern.
        if (lanePatternRef (pianoLane) == name)
            lanePatternRef (pianoLane) = {};

        const auto written = saveUserPianoPatterns();
        afterPitchedLibraryChange (pianoLane, written, openEditor(), name, "Deleted");
        refreshAutoLaneLabels();
    };
    editor.onPreview = [this] (const riffmill::UserPianoPattern& pattern)
    { stopPreview (riffmill::pianoPatternToMidi (pattern, state.song.bpm, state.song.beatsPerBar)); };
    editor.onStop = [this]
    {
        zell::callSlot (onStopAllPlayback);
        zell::callSlot (onSetBandLooping, false);
    };
    editor.onClose = [this] { closePianoEditorDeferred(); };
}

void RiffmillNativePanel::openMelodyPatternEditor()
{
    bool made = false;
    auto& window = windowFor (editorWindows.melody, *this, made);

    if (made)
    {
        wireMelodyEditor (window.getPanel());
        window.onClose = [this] { closeMelodyEditorDeferred(); };
    }

    auto& grid = window.getPanel().getGrid();
    // The grid's own bar count and steps per beat are passed back, so reopening an existing window
    // keeps them and only the beats are taken from the song.
    grid.setLayout (grid.bars, grid.stepsPerBeat, riffmill::melodyGridBeats (state.song.beatsPerBar, state.song.compound));
    window.getPanel().startBlank();
    window.setVisible (true);
    window.toFront (true);
}

void RiffmillNativePanel::closeMelodyEditorDeferred()
{
    zell::callSlot (onStopAllPlayback);

    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<RiffmillNativePanel> (this)]
        {
            // The slot is emptied before the window is destroyed, so getMelodyEditorWindow gives
            // null from then on.
            if (safe != nullptr)
                auto closing = std::move (safe->editorWindows.melody);
        });
}

MelodyPatternEditorWindow* RiffmillNativePanel::getMelodyEditorWindow() const noexcept
{
    return editorWindows.melody.get();
}

void RiffmillNativePanel::wireMelodyEditor (MelodyPatternEditorPanel& editor)
{
    const auto openEditor = [this]() -> PitchedPatternEditorPanel*
    {
        auto* window = getMelodyEditorWindow();
        return window != nullptr ? &window->getPanel() : nullptr;
    };

    editor.onListNames = [this] { return patternNames (libraryState.user.melodies); };
    editor.onLoad = [] (const juce::String& name, riffmill::UserMelodyPattern& phrase)
    { return riffmill::melodyPatternByName (name, phrase); };
    editor.onSave = [this, openEditor] (const juce::String& name, const riffmill::UserMelodyPattern& phrase)
    {
        // The phrase arrives as const, so a copy takes the chosen name before it replaces or joins
        // the library's patterns.
        auto stored = phrase;
        stored.name = name;
        replaceOrAdd (libraryState.user.melodies, stored);
        const auto written = saveUserMelodies();
        lanePatternRef (melodyLane) = name;
        afterPitchedLibraryChange (melodyLane, written, openEditor(), name, "Saved");
    };
    editor.onDelete = [this, openEditor] (const juce::String& name)
    {
        removePatterns (libraryState.user.melodies, name);

        if (lanePatternRef (melodyLane) == name)
            lanePatternRef (melodyLane) = {};

        const auto written = saveUserMelodies();
        afterPitchedLibraryChange (melodyLane, written, openEditor(), name, "Deleted");
        refreshAutoLaneLabels();
    };
    // The phrase is rendered with the current song and the user's melodies, so it is heard in that
    // song's setting before it is saved.
    editor.onPreview = [this] (const riffmill::UserMelodyPattern& phrase)
    { stopPreview (riffmill::renderMelodyPreview (state.song, libraryState.user.melodies, phrase)); };
    // The suggestion is written to out, and the result of suggestMelodyPhrase goes back to the
    // editor unchanged.
    editor.onSuggest = [this] (int bars, int stepsPerBeat, riffmill::UserMelodyPattern& out)
    { return riffmill::suggestMelodyPhrase (currentSong(), bars, stepsPerBeat, out); };
    editor.onStop = [this]
    {
        zell::callSlot (onStopAllPlayback);
        zell::callSlot (onSetBandLooping, false);
    };
    editor.onClose = [this] { closeMelodyEditorDeferred(); };
}
