/*
 * Opens, reuses and closes the floating piano roll windows, one for a clip, and carries out
 * adding, renaming and deleting chords. wirePianoRollEditor ties a roll's callbacks to the chord
 * methods of the panel. Adding and renaming go through the chord picker, whose answer may come
 * after the panel, its edit or the chord has changed, so the callbacks hold safe or counted
 * pointers and check again before they act.
 */
#include "timeline/TimelinePanel.h"

#include "app/WindowFunctions.h"
#include "engine/model/ChordTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/TempoSequence.h"
#include "platform/CallSlot.h"
#include "timeline/ChordPicker.h"
#include "timeline/ChordTrackEdits.h"

// The floating piano rolls and the chord answers every roll (floating or docked) and the chord lane share.

void TimelinePanel::prunePianoRollWindows()
{
    zell::callSlot (onCheckDockedPianoRoll);

    // Runs backwards because a removal shifts the later windows down by one.
    for (int i = pianoRollWindows.size(); --i >= 0;)
    {
        auto* clip = pianoRollWindows.getUnchecked (i)->getClip();

        // The null tests must stay in front, as the last test dereferences both the edit and the
        // clip.
        if (edit == nullptr || clip == nullptr || !zell::isClipOnAudioTrack (*edit, *clip))
            pianoRollWindows.remove (i);
    }
}

// A clip that already has a window gets that one brought to the front, and the position is then
// ignored. The position is a fraction of the clip's length, not a time.
void TimelinePanel::openPianoRollFor (engine::MidiClip& clip, double position)
{
    for (auto* window : pianoRollWindows)
    {
        if (window->getClip() == &clip)
        {
            window->toFront (true);
            return;
        }
    }

    auto* window = pianoRollWindows.add (std::make_unique<PianoRollWindow>());
    // The callbacks are set before showClip, so that an editor created while the clip is being
    // shown is wired as well.
    window->onEditorCreated = [this] (PianoRollComponent& editor) { wirePianoRollEditor (editor); };
    window->onDock = [this] (engine::MidiClip& clipToDock) { zell::callSlot (onDockPianoRoll, clipToDock); };
    // The array owns the window, so this destroys it during its own callback; nothing may use the
    // window after onClosed returns.
    window->onClosed = [this] (PianoRollWindow& closed) { pianoRollWindows.removeObject (&closed); };
    window->showClip (clip);

    // A panel without a parent is its own top-level component, and then there is no main window to
    // centre on or be owned by.
    if (auto* mainWindow = getTopLevelComponent(); mainWindow != this)
        window->centreAroundComponent (mainWindow, window->getWidth(), window->getHeight());

    window->setVisible (true);

    if (auto* mainWindow = getTopLevelComponent(); mainWindow != this)
        zell::setOwnerWindow (*window, *mainWindow);

    // The clicked place shows a quarter into the notes, at the roll's own zoom: at once when the roll has its
    // size, else at its first layout.
    if (auto* content = window->getContent(); content != nullptr && position > 0.0)
    {
        auto& editor = content->getPianoRollComponent();
        // A position of 0.5 in a clip of 16 beats asks for beat 8. At zero or below the roll's
        // scroll is left as it is.
        editor.setPendingScrollBeat (juce::jmax (0.0, position * editor.getClipLengthBeats()));
    }

    window->toFront (true);
}

void TimelinePanel::wirePianoRollEditor (PianoRollComponent& editor)
{
    // The editor may outlive the panel while its owner takes the windows down.
    const juce::Component::SafePointer<TimelinePanel> safeThis (this);
    const auto repaintClips = [safeThis]
    {
        if (safeThis != nullptr)
            for (auto* component : safeThis->clipComponents)
                component->repaint();
    };

    editor.onEdited = repaintClips;
    editor.onSelectionChanged = repaintClips;
    // Asked anew at each call, so a roll follows the panel's current edit and lane setting, and
    // gets false once the panel is gone.
    editor.chordLaneVisible = [safeThis]
    {
        return safeThis != nullptr && safeThis->showChordLane && safeThis->edit != nullptr &&
               safeThis->edit->getChordTrack() != nullptr;
    };
    editor.onAddChord = [safeThis] (double seconds, juce::Point<int> screen)
    {
        if (safeThis != nullptr)
            safeThis->addChordAt (seconds, screen);
    };
    editor.onEditChord = [safeThis] (engine::ChordClip& chord, juce::Point<int> screen)
    {
        if (safeThis != nullptr)
            safeThis->editChordName (chord, screen);
    };
    editor.onDeleteChord = [safeThis] (engine::ChordClip& chord)
    {
        if (safeThis != nullptr)
            safeThis->deleteChord (chord);
    };
}

//==============================================================================
void TimelinePanel::addChordAt (double seconds, juce::Point<int> screenPosition)
{
    if (edit == nullptr || edit->getChordTrack() == nullptr)
        return;

    const juce::Component::SafePointer<TimelinePanel> safeThis (this);
    // Kept only to be compared, never dereferenced. If the panel has another edit by the time a
    // name is picked, the answer is dropped, since the time belonged to the old one.
    auto* const askedEdit = edit;

    zell::showChordPicker (screenPosition,
                           [safeThis, askedEdit, seconds] (const juce::String& name)
                           {
                               if (safeThis != nullptr && safeThis->edit == askedEdit)
                                   safeThis->addChordNamed (seconds, name);
                           });
}

void TimelinePanel::addChordNamed (double seconds, const juce::String& name)
{
    auto* track = edit != nullptr ? edit->getChordTrack() : nullptr;

    if (track == nullptr || name.isEmpty())
        return;

    const auto& tempo = edit->tempoSequence;
    // The chord lasts two beats, measured in beats so that the length holds across tempo changes.
    // At a steady 120 beats a minute, 3 s is beat 6, the end is beat 8, and that is 4 s.
    const auto end = tempo.toTime (tempo.toBeats (seconds) + 2.0);
    const auto clip = track->insertNewClip (engine::ClipType::chord, name, {seconds, end});

    // A failed insertion gives a null clip, which the cast passes on as null, so nothing is named.
    if (auto* chord = dynamic_cast<engine::ChordClip*> (clip.get()))
        zell::setChordClipName (*chord, name);

    refreshAsync();
    repaint();
}

void TimelinePanel::editChordName (engine::ChordClip& clip, juce::Point<int> screenPosition)
{
    const juce::Component::SafePointer<TimelinePanel> safeThis (this);
    // Keeps the clip object alive while the picker is open, even if the edit lets go of it;
    // isPartOfEdit can then still be asked.
    const engine::ChordClip::Ptr held (&clip);

    zell::showChordPicker (screenPosition,
                           [safeThis, held] (const juce::String& name)
                           {
                               // An undo may have taken the chord away while the picker was open.
                               if (safeThis == nullptr || !held->isPartOfEdit())
                                   return;

                               zell::setChordClipName (*held, name);
                               safeThis->repaint();
                           });
}

void TimelinePanel::deleteChord (engine::ChordClip& clip)
{
    // Refuses a chord from another edit or one already taken out, for example by an undo.
    if (edit == nullptr || &clip.edit != edit || !clip.isPartOfEdit())
        return;

    // Starts its own undo step, so one undo brings back this chord and nothing done before it.
    edit->getUndoManager().beginNewTransaction ("Delete chord");
    setChordSelection ({});
    clip.removeFromParent();
    refreshAsync();
    repaint();
}

void TimelinePanel::deleteSelectedChords()
{
    const auto chords = getSelectedChordClips();

    if (edit == nullptr || edit->getChordTrack() == nullptr || chords.isEmpty())
        return;

    // No transaction of its own: the edit's idle undo boundary makes it one step.
    juce::ReferenceCountedArray<engine::Clip> held;

    // Counted references keep each chord alive while the loop below takes them out of their track;
    // the array from the selection holds plain pointers.
    for (auto* chord : chords)
        held.add (chord);

    setChordSelection ({});

    for (auto* chord : held)
        chord->removeFromParent();

    refreshAsync();
    repaint();
    zell::callSlot (onTracksChanged);
}
