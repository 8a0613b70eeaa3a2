/*
 * Handles the piano roll's keys: transport, nudging, deleting, selecting, copying, pasting and
 * undo. keyPressed returns true when it used a key, so other keys can go on to the parent. Methods
 * that act on the selection prune it first, since its notes may have left the sequence; those that
 * change notes then do so through the edit's undo manager and call edited(). Duplicating is a copy
 * followed by a paste, so it replaces the clipboard. Nudges can share one undo step, tracked by
 * nudgeMemory and nudgeHold.
 */
#include "tracks/PianoRollComponent.h"

#include "engine/model/TimeSigSetting.h"
#include "platform/CallSlot.h"
#include "engine/playback/TransportControl.h"
#include "riffmill/band/ControllerValues.h"

#include <cmath>

namespace
{
constexpr int nudgeAuditionMilliseconds = 220;

// Leaves Shift alone, so the caller tells Ctrl+Z from Ctrl+Shift+Z itself; upper-casing lets
// either case of the key code match.
bool isCtrlLetter (const juce::KeyPress& key, char letter)
{
    return key.getModifiers().isCtrlDown() &&
           juce::CharacterFunctions::toUpperCase ((juce::juce_wchar)key.getKeyCode()) == (juce::juce_wchar)letter;
}
} // namespace

bool PianoRollComponent::keyPressed (const juce::KeyPress& key)
{
    if (isClipGone())
        return false;

    const auto mods = key.getModifiers();
    const auto plain = !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown();
    const auto code = key.getKeyCode();
    const auto isDelete = plain && (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey);
    const auto isUndo = isCtrlLetter (key, 'Z') && !mods.isShiftDown();
    const auto isRedo = isCtrlLetter (key, 'Y') || (isCtrlLetter (key, 'Z') && mods.isShiftDown());

    // These remove or bring back notes that a drag holds; they wait until the drag is over.
    if (anyDragInProgress() && (isDelete || isUndo || isRedo || isCtrlLetter (key, 'V') || isCtrlLetter (key, 'D')))
        return false;

    auto& transport = clip->edit.getTransport();

    if (isDelete)
    {
        deleteRangeOrSelection();
        return true;
    }

    if (plain && code == juce::KeyPress::escapeKey)
    {
        selection.clear();
        rangeActive = rangeDragging = false;
        repaint();
        return true;
    }

    if (plain && code == juce::KeyPress::spaceKey)
    {
        if (transport.isPlaying())
            transport.stop (false);
        else
            transport.play();

        return true;
    }

    if (plain && code == juce::KeyPress::homeKey)
    {
        transport.setPosition (0.0);
        controllerValuesAt (clip->edit, 0.0);
        repaint();
        return true;
    }

    if (plain && code == juce::KeyPress::endKey)
    {
        transport.setPosition (clip->edit.getLength());
        repaint();
        return true;
    }

    // The arrow keys below must not count notes that are gone; with nothing left selected they
    // fall through and go unused.
    pruneSelection();

    if (!selection.isEmpty() && !mods.isCtrlDown())
    {
        if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
        {
            const auto step = nudgeStep (key);
            nudgeSelected (code == juce::KeyPress::leftKey ? -step : step, 0);
            return true;
        }

        if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
        {
            const auto step = mods.isShiftDown() ? 12 : 1;
            nudgeSelected (0.0, code == juce::KeyPress::upKey ? step : -step);
            return true;
        }
    }

    if (isCtrlLetter (key, 'A'))
    {
        selection.clear();

        // Notes on pitch rows out of view stay unselected; their position in time makes no
        // difference.
        for (auto* note : sequence().getNotes())
            if (note->getNoteNumber() >= lowestNote && note->getNoteNumber() <= highestNote)
                selection.add (note);

        repaint();
        return true;
    }

    if (isCtrlLetter (key, 'C'))
    {
        copySelection();
        return true;
    }

    if (isCtrlLetter (key, 'D'))
    {
        duplicateSelection();
        return true;
    }

    if (isCtrlLetter (key, 'V'))
    {
        const auto playhead = playheadBeat();
        pasteAt (geometry().inVisibleRange (playhead) ? playhead : clipOffset);
        return true;
    }

    if (isUndo || isRedo)
    {
        undoOrRedo (isRedo);
        return true;
    }

    return false;
}

double PianoRollComponent::nudgeStep (const juce::KeyPress& key) const
{
    const auto mods = key.getModifiers();

    if (mods.isShiftDown())
    {
        const auto& sig = clip->edit.tempoSequence.getTimeSigAt (clip->getStart());
        // One bar in quarter-note beats: 4/4 gives 4 and 6/8 gives 6 * 4 / 8 = 3. The denominator
        // is held at 1 or more to avoid dividing by 0.
        return juce::jmax (sig.getNumerator() * 4.0 / juce::jmax (sig.getDenominator(), 1), 0.25);
    }

    return mods.isAltDown() ? 0.0625 : grid;
}

void PianoRollComponent::deleteRangeOrSelection()
{
    auto& um = clip->edit.getUndoManager();

    if (rangeActive && std::abs (rangeEnd - rangeStart) >= 1.0e-4)
    {
        // Both bounds shift down by the same small amount, so tiny rounding errors do not matter
        // at the edges: a range from 1 to 2 takes a note at 0.9999999 or 1 and leaves one at 2.
        const auto low = juce::jmin (rangeStart, rangeEnd) - 1.0e-6;
        const auto high = juce::jmax (rangeStart, rangeEnd) - 1.0e-6;
        juce::Array<engine::MidiNote*> inRange;

        // Collects first and removes afterwards, because removing would change the list being
        // walked. A note counts by its start alone, however far it reaches.
        for (auto* note : sequence().getNotes())
            if (note->getStartBeat() >= low && note->getStartBeat() < high)
                inRange.add (note);

        if (!inRange.isEmpty())
        {
            beginGesture ("Delete range");

            for (auto* note : inRange)
                sequence().removeNote (*note, &um);

            selection.clear();
            edited();
        }

        rangeActive = rangeDragging = false;
        repaint();
        return;
    }

    pruneSelection();

    if (selection.isEmpty())
        return;

    beginGesture ("Delete notes");

    for (auto* note : juce::Array<engine::MidiNote*> (selection))
        sequence().removeNote (*note, &um);

    selection.clear();
    edited();
}

void PianoRollComponent::duplicateSelection()
{
    pruneSelection();

    if (selection.isEmpty())
        return;

    auto earliest = std::numeric_limits<double>::max(), latest = std::numeric_limits<double>::lowest();

    for (auto* note : selection)
    {
        earliest = juce::jmin (earliest, note->getStartBeat());
        latest = juce::jmax (latest, note->getEndBeat());
    }

    // Snapping the span keeps the copy in step with the grid: notes from 1 to 3 give a span of 2
    // and a paste at 3. A span below one grid step becomes one step, so the copy does not land on
    // the original.
    const auto span = juce::jmax (zell::snapToGrid (latest - earliest, grid), grid);
    copySelection();
    pasteAt (earliest + span);
}

void PianoRollComponent::undoOrRedo (bool redo)
{
    releaseNudgeHold();
    auto& um = clip->edit.getUndoManager();

    if (redo)
        um.redo();
    else
        um.undo();

    // Undo can take away notes that are still selected, for instance pasted ones.
    pruneSelection();
    edited();
}

//======================================================================================================================
void PianoRollComponent::nudgeSelected (double beats, int semitones)
{
    if (isClipGone())
        return;

    pruneSelection();

    if (selection.isEmpty())
        return;

    auto earliest = std::numeric_limits<double>::max(), latest = std::numeric_limits<double>::lowest();
    int lowest = 127, highest = 0;

    for (auto* note : selection)
    {
        earliest = juce::jmin (earliest, note->getStartBeat());
        latest = juce::jmax (latest, note->getEndBeat());
        lowest = juce::jmin (lowest, note->getNoteNumber());
        highest = juce::jmax (highest, note->getNoteNumber());
    }

    // The step shrinks to the room left: in a clip from 0 to 4, notes ending at 3.75 move 0.25 for
    // a step of 1. The comparisons with 0 keep the limits in order when notes already reach past
    // the clip.
    beats = juce::jlimit (juce::jmin (clipOffset - earliest, 0.0), juce::jmax (clipOffset + clipLength - latest, 0.0),
                          beats);
    semitones = juce::jlimit (-lowest, 127 - highest, semitones);

    // At a limit nothing would change, so no undo step is opened.
    if (beats == 0.0 && semitones == 0)
        return;

    auto& um = clip->edit.getUndoManager();
    const auto now = millisecondClock();
    juce::Array<const void*> addresses;

    for (auto* note : selection)
        addresses.add (note);

    const auto hash = zell::selectionHash (addresses);

    if (!zell::nudgeJoinsLastStep (nudgeMemory, now, hash, um.getCurrentTransactionName(),
                                   um.getNumActionsInCurrentTransaction() > 0, um.canRedo()))
    {
        beginGesture (zell::nudgeStepName);
    }

    // Set after beginGesture, which ends the previous nudge series through releaseNudgeHold; the
    // hold below is taken after it for the same reason.
    nudgeMemory = {now, hash};

    // The edit's idle boundary would split nudges that belong together; hold it while the next may still join.
    if (nudgeHold == nullptr)
        nudgeHold = std::make_unique<engine::Edit::ScopedTransactionHold> (clip->edit);

    int highestResult = -1;

    for (auto* note : selection)
    {
        note->setStartAndLength (note->getStartBeat() + beats, note->getLengthBeats(), &um);

        if (semitones != 0)
            note->setNoteNumber (note->getNoteNumber() + semitones, &um);

        highestResult = juce::jmax (highestResult, note->getNoteNumber());
    }

    if (semitones != 0)
    {
        auditionNote (highestResult, 100);
        // The delayed call may come after the component is deleted, hence the SafePointer.
        // Comparing pitches leaves a newer audition of another pitch sounding.
        juce::Timer::callAfterDelay (nudgeAuditionMilliseconds,
                                     [safeThis = juce::Component::SafePointer<PianoRollComponent> (this), highestResult]
                                     {
                                         if (safeThis != nullptr && safeThis->soundingPitch == highestResult)
                                             safeThis->stopAudition();
                                     });
    }

    edited();
}

void PianoRollComponent::copySelection()
{
    // Cleared before the check, so copying with nothing selected empties the clipboard.
    clipboard.clear();
    pruneSelection();

    if (selection.isEmpty())
        return;

    auto earliest = std::numeric_limits<double>::max();

    for (auto* note : selection)
        earliest = juce::jmin (earliest, note->getStartBeat());

    // Starts are stored from the earliest note: 2 and 2.5 become 0 and 0.5, so a paste can place
    // the group at another beat.
    for (auto* note : selection)
        clipboard.push_back (
            {note->getStartBeat() - earliest, note->getLengthBeats(), note->getNoteNumber(), note->getVelocity()});
}

void PianoRollComponent::pasteAt (double beat)
{
    if (clipboard.empty() || isClipGone())
        return;

    auto& um = clip->edit.getUndoManager();
    beginGesture ("Paste notes");
    // Snaps the group's base alone; the offsets stay as copied, so the rhythm inside it is kept.
    const auto base = zell::snapToGrid (beat, grid);
    const auto g = geometry();
    selection.clear();

    for (const auto& entry : clipboard)
    {
        const auto start = base + entry.offset;

        if (!g.inVisibleRange (start))
            continue;

        // Cuts a note at the clip's end: one of length 1 pasted at 3.5 in a clip ending at 4 gets
        // 0.5.
        const auto length = juce::jmin (entry.length, clipOffset + clipLength - start);

        if (auto* note = sequence().addNote (entry.pitch, start, length, entry.velocity, 0, &um))
            selection.add (note);
    }

    edited();
}
