/*
 * Keeps the view of one MIDI clip's notes: its extent in beats, the zoom, the scroll, the pitch
 * rows and the selection. geometry() packs the current state into a value from which limits and
 * conversions are computed, so it has to be taken again once the state changes. A timer refreshes
 * the extent from the clip, then scrolls for drags, drops vanished notes from the selection,
 * reports changes and follows playback. Wheel, layout and timer announce a new view through
 * onViewChanged, while setScroll and setPitchRange only repaint.
 */
#include "tracks/PianoRollComponent.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/ChordTrack.h"
#include "platform/CallSlot.h"
#include "engine/playback/TransportControl.h"

#include <algorithm>
#include <cmath>

namespace
{
// In beats; smaller differences count as rounding in the tempo conversion, not as an edited clip.
constexpr double extentTolerance = 1.0e-6;
constexpr int autoScrollEdge = 16;
constexpr int timerMilliseconds = 33;
} // namespace

PianoRollComponent::PianoRollComponent (engine::MidiClip& clipToShow)
    : clip (&clipToShow)
    , auditionSource (engine::MidiMessageArray::createUniqueMPESourceID())
    , millisecondClock ([] { return juce::Time::getMillisecondCounterHiRes(); })
{
    updateClipExtent();

    juce::Array<int> pitches;

    for (auto* note : sequence().getNotes())
        pitches.add (note->getNoteNumber());

    std::tie (lowestNote, highestNote) = zell::initialPitchRows (pitches, lowestNote, highestNote);
    setWantsKeyboardFocus (true);
    drumTestPassed = zell::looksLikeDrumPart (pitches);

    // Has to be set before the first layout, since resized() waits for a width above keyboardWidth
    // + 40, here 144 pixels.
    if (isDrumView())
        keyboardWidth = 104;

    setUpLaneChooser();
    startTimer (timerMilliseconds);
}

PianoRollComponent::~PianoRollComponent()
{
    stopTimer();
    stopAudition();
}

bool PianoRollComponent::isClipGone() const
{
    // Either condition is enough. Timer and wheel ask this before they use the clip's position or
    // tempo.
    return !clip->isPartOfEdit() || clip->getClipTrack() == nullptr;
}

bool PianoRollComponent::isDrumView() const
{
    return sequence().getMidiChannel() == 10 || drumTestPassed;
}

bool PianoRollComponent::isChordLaneShown() const
{
    const auto* chords = clip->edit.getChordTrack();
    // False both when the edit has no chord track and when that track is empty.
    const auto hasChords = chords != nullptr && !chords->getClips().isEmpty();
    return zell::askSlot (chordLaneVisible, hasChords);
}

zell::PianoRollGeometry PianoRollComponent::geometry() const
{
    // A snapshot: a member changed afterwards does not reach it, so code that goes on using it
    // must update both.
    zell::PianoRollGeometry g;
    g.width = getWidth();
    g.height = getHeight();
    g.keyboardWidth = keyboardWidth;
    g.laneHeight = laneHeight;
    g.chordLaneShown = isChordLaneShown();
    g.clipOffset = clipOffset;
    g.clipLength = clipLength;
    g.zoom = zoom;
    g.scroll = scroll;
    g.lowestNote = lowestNote;
    g.highestNote = highestNote;
    return g;
}

engine::AudioTrack* PianoRollComponent::audioTrack() const
{
    return dynamic_cast<engine::AudioTrack*> (clip->getClipTrack());
}

bool PianoRollComponent::isInSequence (const engine::MidiNote* note) const
{
    // Only the address is looked up, so the pointer may belong to a note that has since been
    // deleted.
    return note != nullptr && sequence().getNotes().contains (const_cast<engine::MidiNote*> (note));
}

void PianoRollComponent::pruneSelection()
{
    if (selection.isEmpty())
        return;

    // Sorted once, so that a large selection of a large clip is checked in a few milliseconds at most.
    const auto& notes = sequence().getNotes();
    std::vector<const engine::MidiNote*> present (notes.begin(), notes.end());
    std::sort (present.begin(), present.end());
    selection.removeIf ([&present] (engine::MidiNote* note)
                        { return !std::binary_search (present.begin(), present.end(), note); });
}

bool PianoRollComponent::anyDragInProgress() const noexcept
{
    return pressInProgress || noteDragInProgress() || marqueeActive || rangeDragging || playheadDragging ||
           loopDragging || keyboardDragging || dividerDragging || laneDragInProgress();
}

double PianoRollComponent::editBeatOfSequenceBeat (double sequenceBeat) const noexcept
{
    // Sequence beats count from the start of the note data, of which the clip skips clipOffset.
    // With a clip at beat 16 and an offset of 4, sequence beat 6 is edit beat 18.
    return clipStartBeat + sequenceBeat - clipOffset;
}

double PianoRollComponent::playheadBeat() const
{
    const auto& tempo = clip->edit.tempoSequence;
    // The inverse of editBeatOfSequenceBeat: edit beat 18 with the same clip gives 18 - 16 + 4 =
    // 6.
    return tempo.toBeats (clip->edit.getTransport().getPosition()) - clipStartBeat + clipOffset;
}

std::optional<std::pair<double, double>> PianoRollComponent::getTimeRange() const
{
    if (!rangeActive)
        return std::nullopt;

    // A range may be stored with its end before its start; callers get it in ascending order.
    return std::pair{juce::jmin (rangeStart, rangeEnd), juce::jmax (rangeStart, rangeEnd)};
}

void PianoRollComponent::setMillisecondClock (std::function<double()> clock)
{
    // Must not be empty, because the timer calls it while a nudge hold exists.
    millisecondClock = std::move (clock);
}

//======================================================================================================================
void PianoRollComponent::updateClipExtent()
{
    const auto& tempo = clip->edit.tempoSequence;
    clipStartBeat = tempo.toBeats (clip->getStart());
    clipEndBeat = tempo.toBeats (clip->getEnd());
    // At least one beat, so that a very short clip still gives a usable length to zoom and scroll
    // by. clipEndBeat keeps the true end.
    clipLength = juce::jmax (clipEndBeat - clipStartBeat, 1.0);
    // The offset is in seconds and is converted at the tempo of the clip's start: 2 s at 120 bpm
    // are 4 beats.
    clipOffset = clip->getOffset() * tempo.getBpmAt (clip->getStart()) / 60.0;
}

void PianoRollComponent::setGrid (double beats)
{
    grid = juce::jmax (beats, 1.0 / 64.0);
    repaint();
}

void PianoRollComponent::setFollowSong (bool on) noexcept
{
    followSong = on;
    // The playhead has to be seen inside the clip again before leaving it counts.
    playheadWasInside = false;
}

void PianoRollComponent::setScroll (double beats)
{
    scroll = geometry().clampScroll (beats);
    repaint();
}

void PianoRollComponent::setPitchRange (int lowest, int highest)
{
    // Takes the bounds in either order: (130, 60) becomes 60..127.
    lowestNote = juce::jlimit (0, 127, juce::jmin (lowest, highest));
    highestNote = juce::jlimit (0, 127, juce::jmax (lowest, highest));
    repaint();
}

void PianoRollComponent::setPendingScrollBeat (double beat)
{
    pendingScrollBeat = beat;

    // Before the first layout the zoom is not settled, so the beat waits for resized().
    if (laidOut)
        applyPendingScroll();
}

void PianoRollComponent::applyPendingScroll()
{
    // A negative value means that nothing is pending.
    if (pendingScrollBeat < 0.0)
        return;

    // Puts the beat a quarter of the way into the view: with 16 visible beats, beat 20 asks for
    // scroll 16.
    scroll = geometry().clampScroll (juce::jmax (pendingScrollBeat - geometry().visibleBeats() * 0.25, 0.0));
    // Cleared before the callback, so a layout triggered from there does not apply it again.
    pendingScrollBeat = -1.0;
    zell::callSlot (onViewChanged);
    repaint();
}

void PianoRollComponent::resized()
{
    if (!laidOut && getWidth() > keyboardWidth + 40)
    {
        laidOut = true;
        // Fits the clip to the width beside the keys, but never below 44 pixels per beat: over 800
        // pixels, 16 beats get 50 each, while 32 beats would get 25 and are raised to 44.
        zoom = juce::jmax ((getWidth() - keyboardWidth) / juce::jmax (clipLength, 1.0), 44.0);
        zell::callSlot (onViewChanged);
    }

    // Comes after the zoom, which decides how many beats are visible.
    if (laidOut)
        applyPendingScroll();

    scroll = geometry().clampScroll (scroll);
    laneChooser.setBounds (4, getHeight() - laneHeight + 3, 150, 22);
}

//======================================================================================================================
void PianoRollComponent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (isClipGone())
        return;

    auto g = geometry();

    if (e.mods.isCtrlDown())
    {
        // Must be read before the zoom changes.
        const auto beatUnderMouse = g.xToBeat (e.position.x);
        g.zoom = zoom = zell::wheelZoom (g.pixelsPerBeat(), wheel.deltaY, g.fitPixelsPerBeat());
        // The remembered beat stays under the mouse.
        g.scroll = 0.0;
        // With the scroll at 0, the difference is exactly the scroll needed: if beat 10 was under
        // the mouse and beat 7 is there now, it is 3. Clamping can shift the beat near the clip's
        // ends.
        scroll = g.clampScroll (beatUnderMouse - g.xToBeat (e.position.x));
    }
    else if (e.mods.isShiftDown())
    {
        const auto d = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? wheel.deltaX : wheel.deltaY;
        scroll = g.clampScroll (scroll - g.visibleBeats() * d * 0.25);
    }
    else if (std::abs (wheel.deltaX) > std::abs (wheel.deltaY))
    {
        scroll = g.clampScroll (scroll - g.visibleBeats() * wheel.deltaX * 0.5);
    }
    else
    {
        const auto span = highestNote - lowestNote;
        const auto step = wheel.deltaY > 0.0f ? 2 : -2;
        // The upper limit leaves room for the whole span, so the number of rows stays the same:
        // with a span of 24 the lowest row stops at 103 and the highest at 127.
        lowestNote = juce::jlimit (0, 127 - span, lowestNote + step);
        highestNote = lowestNote + span;
    }

    zell::callSlot (onViewChanged);
    repaint();
}

void PianoRollComponent::mouseMove (const juce::MouseEvent& e)
{
    const auto g = geometry();
    const auto inNotes = e.position.x >= keyboardWidth && e.position.y >= g.noteTop() && e.position.y < g.noteBottom();
    hoverNote = inNotes && !isClipGone() ? g.clampedPitchAt (e.position.y) : -1;
    hoverPosition = e.position;

    const auto laneTop = (float)(getHeight() - laneHeight);
    auto cursor = juce::MouseCursor::NormalCursor;

    // The lane's border can be grabbed 4 pixels to either side and takes precedence over note
    // edges.
    if (std::abs (e.position.y - laneTop) <= 4.0f)
        cursor = juce::MouseCursor::UpDownResizeCursor;
    else if (const auto hit = hitTestNote (e.position); hit.note != nullptr && hit.part != NotePart::body)
        cursor = juce::MouseCursor::LeftRightResizeCursor;

    setMouseCursor (cursor);
    repaint();
}

void PianoRollComponent::mouseExit (const juce::MouseEvent&)
{
    hoverNote = -1;
    repaint();
}

//======================================================================================================================
void PianoRollComponent::timerCallback()
{
    if (isClipGone())
    {
        // Nothing it held can be reached any longer.
        selection.clear();
        endNoteGesture();
        lastDragEvent.reset();
        releaseNudgeHold();
        stopAudition();
        return;
    }

    // Kept because updateClipExtent() overwrites both.
    const auto oldLength = clipLength, oldOffset = clipOffset;
    updateClipExtent();

    if (std::abs (clipLength - oldLength) > extentTolerance || std::abs (clipOffset - oldOffset) > extentTolerance)
    {
        scroll = geometry().clampScroll (scroll);
        zell::callSlot (onViewChanged);
    }

    autoScrollDuringDrag();

    // While notes or a marquee are being dragged the selection is left alone; pruning resumes on
    // the first tick afterwards.
    if (!noteDragInProgress() && !marqueeActive)
        pruneSelection();

    reportSelectionIfChanged();
    checkLaneMenu();
    pageWithPlayback();
    runFollowTest();

    // Each tick compares the time since the last nudge, so the hold ends only after a full pause
    // of that length.
    if (nudgeHold != nullptr && millisecondClock() - nudgeMemory.lastMilliseconds >= zell::nudgeJoinMilliseconds)
        releaseNudgeHold();

    repaint();
}

void PianoRollComponent::autoScrollDuringDrag()
{
    if (!lastDragEvent.has_value())
        return;

    // The button can go up without the stored event being cleared; a stale event would keep the
    // view scrolling.
    if (!juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
    {
        lastDragEvent.reset();
        return;
    }

    if (!(noteDragInProgress() || marqueeActive || rangeDragging || playheadDragging || loopDragging))
        return;

    const auto x = lastDragEvent->position.x;
    const auto g = geometry();
    // Per tick, 3 % of the view but at least an eighth of a beat: 16 visible beats move by 0.48, 2
    // beats by 0.125.
    const auto step = juce::jmax (g.visibleBeats() * 0.03, 0.125);
    double wanted = scroll;

    if (x < keyboardWidth + autoScrollEdge)
        wanted = scroll - step;
    else if (x > getWidth() - autoScrollEdge)
        wanted = scroll + step;
    else
        return;

    const auto clamped = g.clampScroll (wanted);

    // At either end the clamp returns the old scroll, and the drag is not replayed.
    if (clamped != scroll)
    {
        scroll = clamped;
        zell::callSlot (onViewChanged);
        // A copy: the handler stores the event again.
        const auto event = *lastDragEvent;
        // The mouse has not moved but the beat under it has, so the drag is run again at the same
        // position.
        mouseDrag (event);
    }
}

void PianoRollComponent::reportSelectionIfChanged()
{
    juce::Array<const void*> addresses;

    for (auto* note : selection)
        addresses.add (note);

    if (const auto hash = zell::selectionHash (addresses); hash != reportedSelectionHash)
    {
        // Stored before the callback, so the same selection is not reported twice.
        reportedSelectionHash = hash;
        zell::callSlot (onSelectionChanged);
    }
}

void PianoRollComponent::pageWithPlayback()
{
    auto& transport = clip->edit.getTransport();

    // The view must not jump away under a drag.
    if (!transport.isPlaying() || noteDragInProgress() || playheadDragging || marqueeActive)
        return;

    const auto beat = playheadBeat();
    const auto g = geometry();

    if (!g.inVisibleRange (beat))
        return;

    const auto viewStart = clipOffset + scroll;
    const auto visible = g.visibleBeats();

    // Turns the page shortly before the right edge: at offset 0 and scroll 0 with 16 visible
    // beats, beat 15.4 is past 15.36, and the new scroll of 14.12 puts the playhead 8 % into the
    // view.
    if (beat > viewStart + 0.96 * visible || beat < viewStart)
    {
        scroll = g.clampScroll (beat - clipOffset - 0.08 * visible);
        zell::callSlot (onViewChanged);
    }
}

void PianoRollComponent::runFollowTest()
{
    if (!followSong || !clip->edit.getTransport().isPlaying())
    {
        followRequested = false;
        return;
    }

    const auto beat = playheadBeat();
    const auto inside = beat >= clipOffset && beat <= clipOffset + clipLength;

    // Needs the previous tick inside and this one past the end, so playback started beyond the
    // clip asks for nothing. With offset 4 and length 8, going from 11.98 to 12.01 counts.
    if (playheadWasInside && beat > clipOffset + clipLength)
        followRequested = true;

    // A playhead that came back, for instance by looping, cancels a request still waiting.
    if (inside)
        followRequested = false;

    playheadWasInside = inside;

    // During a drag the request stays pending and is delivered on the first tick after it.
    if (followRequested && !noteDragInProgress() && !playheadDragging && !marqueeActive)
    {
        followRequested = false;
        zell::callSlot (onPlayheadPassedClip);
    }
}

void PianoRollComponent::releaseNudgeHold()
{
    // Does nothing when no hold exists, so the timer may call it on every tick after the clip is
    // gone.
    nudgeHold.reset();
}
