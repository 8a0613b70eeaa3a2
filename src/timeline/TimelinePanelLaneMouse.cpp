/*
 * Turns presses, drags and releases on the lanes into edits by way of one shared laneDrag. A press
 * records what was grabbed and returns true if it used the event; dragOnLanes then applies the
 * pointer to that item, and releaseOnLanes drops it. Moves of tempo, signature and key changes
 * begin their undo transaction at the press, and the drag adds to it. A tempo drag also records
 * the clips' beats at the press and puts them back on release.
 */
#include "timeline/TimelinePanel.h"

#include "app/NotAvailable.h"
#include "engine/model/ChordClip.h"
#include "engine/model/ChordTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTimeRemapper.h"
#include "engine/model/PitchSequence.h"
#include "engine/model/TempoSequence.h"
#include "timeline/TimeRangeOps.h"

// The mouse on the lanes above the rows: tempo changes and time signatures added and dragged on the tempo lane,
// key changes dragged on the key lane (their presses are TimelinePanelKeys.cpp's), and chord clips moved, resized
// and swept with a rubber band on the chord lane.

namespace
{
constexpr int tempoLaneTop = zell::TimelineGeometry::rulerHeight;
// Exclusive: a press at this y is no longer on the tempo lane.
constexpr int tempoLaneBottom = tempoLaneTop + zell::TimelineGeometry::tempoLaneHeight; // just below
constexpr int tempoHalf = tempoLaneTop + zell::TimelineGeometry::tempoLaneHeight / 2;  // the lower half's top
constexpr int pointBoxWidth = 34;
// Compared with a strict less-than, so the grab reaches 6 whole pixels to either side of a clip's
// end.
constexpr int chordEdgeGrab = 7;
} // namespace

/** What a press on a lane holds until the release. Only one is set at a time. */
struct TimelinePanel::LaneDrag
{
    // Counted pointers, so a setting removed during the drag still exists as an object;
    // isPartOfSequence tells dragOnLanes to leave it alone.
    engine::TempoSetting::Ptr tempo;
    engine::TimeSigSetting::Ptr timeSig;
    engine::PitchSetting::Ptr key;
    std::optional<engine::EditTimeRemapper::Snapshot> beatsAtPress; // the clips' beats, for a tempo drag

    engine::Clip::Ptr chord;
    bool resizing = false;
    // Seconds from the clip's start to the pointer at the press, so a moved clip does not jump to
    // put its start under the pointer.
    double grabOffset = 0.0;

    bool banding = false;
    juce::Point<int> bandAnchor;
    // What the band adds to. Each drag starts again from this, so a clip the band no longer
    // reaches is deselected.
    juce::Array<engine::Clip*> selectionAtPress;
};

// A span includes its start and excludes its end, so of two clips meeting at 2.0 seconds, a press
// exactly there finds the second.
engine::ChordClip* TimelinePanel::chordClipAtX (int x) const
{
    auto* chords = edit != nullptr ? edit->getChordTrack() : nullptr;

    if (chords == nullptr)
        return nullptr;

    const auto t = getGeometry().xToTime (x);

    for (auto* clip : chords->getClips())
        if (auto* chord = dynamic_cast<engine::ChordClip*> (clip))
            if (const auto span = chord->getPosition().time; span.start <= t && t < span.end)
                return chord;

    return nullptr;
}

// The distance is measured in pixels, so the grab area is equally wide at every zoom. The first
// match in the track's order is returned.
engine::Clip* TimelinePanel::chordClipEndingNear (int x) const
{
    if (auto* chords = edit != nullptr ? edit->getChordTrack() : nullptr)
    {
        const auto geometry = getGeometry();

        for (auto* clip : chords->getClips())
            if (std::abs (x - geometry.timeToX (clip->getPosition().time.end)) < chordEdgeGrab)
                return clip;
    }

    return nullptr;
}

bool TimelinePanel::pressOnTempoLane (const juce::MouseEvent& event)
{
    // The lane's menu is for the right click; this is the left button's.
    if (!showTempoLane || event.y < tempoLaneTop || event.y >= tempoLaneBottom || event.mods.isPopupMenu())
        return false;

    auto& tempo = edit->tempoSequence;
    auto& undo = edit->getUndoManager();
    const auto geometry = getGeometry();
    // A box begins at its change's x and reaches to the right: one at x 200 takes presses from 200
    // to 234.
    const auto boxHolds = [&] (double seconds)
    {
        const auto x = geometry.timeToX (seconds);
        return x <= event.x && event.x <= x + pointBoxWidth;
    };

    engine::TempoSetting* tempoHit = nullptr;
    engine::TimeSigSetting* timeSigHit = nullptr;

    // Tempo changes are hit in the upper half and signatures in the lower, so at most one of the
    // two pointers gets set. Both searches run backwards, which lets the later change win where
    // boxes overlap.
    if (event.y < tempoHalf)
        for (int i = tempo.getNumTempos(); --i >= 0 && tempoHit == nullptr;)
            if (auto* setting = tempo.getTempo (i); setting != nullptr && boxHolds (setting->getStartTime()))
                tempoHit = setting;

    if (event.y >= tempoHalf)
        for (int i = tempo.getNumTimeSigs(); --i >= 0 && timeSigHit == nullptr;)
            if (auto* sig = tempo.getTimeSig (i); sig != nullptr && boxHolds (sig->getStartTime()))
                timeSigHit = sig;

    // Without a hit the second press of a double click is used up and adds nothing; the first
    // press has already been handled.
    if (event.getNumberOfClicks() > 1)
    {
        if (tempoHit != nullptr)
            editTempoValue (*tempoHit, false);
        else if (timeSigHit != nullptr)
            editTimeSigValue (*timeSigHit, false);

        return true;
    }

    // Set even for an empty spot, so the drag and release that follow are taken by the lanes
    // although there is nothing to move.
    laneDrag = std::make_shared<LaneDrag>();

    if (tempoHit != nullptr)
    {
        undo.beginNewTransaction ("Move tempo change");
        // Must be captured before the first drag alters the tempo, as releaseOnLanes gives the
        // clips these beats back.
        laneDrag->beatsAtPress = engine::EditTimeRemapper::capture (*edit);
        laneDrag->tempo = tempoHit;
        return true;
    }

    if (timeSigHit != nullptr)
    {
        undo.beginNewTransaction ("Move time signature change");
        laneDrag->timeSig = timeSigHit;
        return true;
    }

    // An empty spot adds a change there; it and its dialog's answer are one step.
    const auto t = snapToGrid (juce::jmax (0.0, geometry.xToTime (event.x)));
    // Passed to tempoPointHold only if a change was really added; otherwise it ends when this
    // function returns.
    auto hold = std::make_shared<engine::Edit::ScopedTransactionHold> (*edit);

    if (event.y >= tempoHalf)
    {
        undo.beginNewTransaction ("Add time signature change");
        // If the count does not rise, insertTimeSig returned a signature that already stood there,
        // and the editor is told it is not new.
        const auto before = tempo.getNumTimeSigs();
        const auto sig = tempo.insertTimeSig (t, &undo);
        repaint();

        if (sig != nullptr)
        {
            const auto isNew = tempo.getNumTimeSigs() > before;
            tempoPointHold = isNew ? std::move (hold) : nullptr;
            editTimeSigValue (*sig, isNew);
        }
    }
    else
    {
        undo.beginNewTransaction ("Add tempo change");
        const auto before = tempo.getNumTempos();
        // A tempo is inserted at a beat, while the signature above takes the time in seconds. It
        // starts from the tempo found at t, and the editor then asks for another value.
        const auto setting = tempo.insertTempo (tempo.toBeats (t), zell::tempoAtTime (tempo, t), 1.0f, &undo);
        repaint();

        if (setting != nullptr)
        {
            const auto isNew = tempo.getNumTempos() > before;
            tempoPointHold = isNew ? std::move (hold) : nullptr;
            editTempoValue (*setting, isNew);
        }
    }

    return true;
}

void TimelinePanel::holdKeyChangeForDrag (engine::PitchSetting& key)
{
    // The song's key stands at the start and is never moved.
    if (key.getIndex() == 0)
        return;

    // Begun once at the press; dragOnLanes opens no transaction for its repeated setStartBeat
    // calls.
    edit->getUndoManager().beginNewTransaction ("Move key change");
    laneDrag = std::make_shared<LaneDrag>();
    laneDrag->key = &key;
}

bool TimelinePanel::pressOnChordLane (const juce::MouseEvent& event)
{
    if (!isInChordLane (event.y) || event.mods.isPopupMenu())
        return false;

    auto* chords = edit->getChordTrack();
    const auto geometry = getGeometry();
    laneDrag = std::make_shared<LaneDrag>();

    // The end of a clip is tested before its body, so a press close to where two clips meet
    // resizes the earlier one instead of moving the next. The selection is left as it is.
    if (auto* ending = chordClipEndingNear (event.x))
    {
        laneDrag->chord = ending;
        laneDrag->resizing = true;
        return true;
    }

    const auto adding = event.mods.isShiftDown() || event.mods.isCtrlDown() || event.mods.isCommandDown();
    auto selected = getSelectedChordClips();

    if (auto* chord = chordClipAtX (event.x))
    {
        // With a modifier the press toggles the clip and leaves laneDrag->chord null, so dragging
        // on from there moves nothing.
        if (adding)
        {
            if (selected.contains (chord))
                selected.removeFirstMatchingValue (chord);
            else
                selected.add (chord);

            setChordSelection (selected);
        }
        else
        {
            // Pressing a clip that is already selected keeps the whole selection, though only the
            // pressed clip is dragged.
            if (!selected.contains (chord))
                setChordSelection ({chord});

            laneDrag->chord = chord;
            // With a clip starting at 4.0 and a press at 4.5 the offset is 0.5; a pointer at 6.5
            // then asks for a start of 6.0, before snapping.
            laneDrag->grabOffset = geometry.xToTime (event.x) - chord->getPosition().time.start;
        }
    }
    else if (chords != nullptr)
    {
        // Has to come before the selection is stored below: a plain band starts from nothing, one
        // with a modifier from what was selected.
        if (!adding)
            setChordSelection ({});

        laneDrag->banding = true;
        laneDrag->bandAnchor = event.getPosition();
        laneDrag->selectionAtPress = getSelectedChordClips();
    }

    repaint();
    return true;
}

// Returns true for as long as a press is held, even when the rules below let nothing move.
bool TimelinePanel::dragOnLanes (const juce::MouseEvent& event)
{
    if (laneDrag == nullptr || edit == nullptr)
        return false;

    auto& drag = *laneDrag;
    auto& undo = edit->getUndoManager();
    auto& tempo = edit->tempoSequence;
    const auto geometry = getGeometry();
    const auto time = geometry.xToTime (event.x);

    if (drag.banding)
    {
        // Built from two corners in either order, so dragging to the left works too. Only the
        // horizontal extent is compared, and a clip that merely touches the band's edge is not
        // selected.
        const auto band = juce::Rectangle<int> (drag.bandAnchor, event.getPosition());
        auto selected = drag.selectionAtPress;

        if (auto* chords = edit->getChordTrack())
            for (auto* clip : chords->getClips())
                if (const auto span = clip->getPosition().time;
                    geometry.timeToX (span.start) < band.getRight() && geometry.timeToX (span.end) > band.getX())
                    selected.addIfNotAlreadyThere (clip);

        setChordSelection (selected);
    }
    else if (drag.key != nullptr)
    {
        const auto beat = tempo.toBeats (snapToNearestBar (time));

        // The song's key at index 0 stays put, and no other key may be dragged onto the start.
        if (drag.key->isPartOfSequence() && drag.key->getIndex() > 0 && beat > 0.001)
            drag.key->setStartBeat (beat, &undo);
    }
    else if (drag.tempo != nullptr || drag.timeSig != nullptr)
    {
        // Converted with the tempo map as it is now, which earlier drags of the same gesture may
        // have changed.
        const auto beat = tempo.toBeats (snapToGrid (juce::jmax (0.0, time)));

        // The song's first tempo and first signature stay at the start.
        if (drag.tempo != nullptr && drag.tempo->isPartOfSequence() && drag.tempo->getIndex() > 0)
            drag.tempo->set (beat, drag.tempo->getBpm(), drag.tempo->getCurve(), false, &undo);

        if (drag.timeSig != nullptr && drag.timeSig->isPartOfSequence() && drag.timeSig->getIndex() > 0)
            drag.timeSig->setStartBeat (beat, &undo);
    }
    else if (drag.chord != nullptr && drag.chord->getClipTrack() != nullptr)
    {
        auto& clip = *drag.chord;

        // A resized clip keeps at least 0.05 seconds: with a start of 2.0 and a pointer snapped to
        // 1.5, the end becomes 2.05. A moved clip cannot start before zero.
        if (drag.resizing)
            clip.setEnd (juce::jmax (snapClipTime (time, &clip), clip.getPosition().time.start + 0.05), false);
        else
            clip.setStart (juce::jmax (0.0, snapClipTime (time - drag.grabOffset, &clip)), false, true);
    }

    repaint();
    return true;
}

bool TimelinePanel::releaseOnLanes()
{
    if (laneDrag == nullptr)
        return false;

    // Emptied first, so the panel holds no drag while the rest runs; the local pointer keeps the
    // data until the end.
    const auto drag = std::exchange (laneDrag, nullptr);

    // The clips keep the beats they had under the tempo before the drag.
    if (drag->tempo != nullptr && drag->beatsAtPress && edit != nullptr)
    {
        // Done once per gesture, not on each drag, and through the undo manager. A tempo press
        // without any movement passes through here as well.
        drag->beatsAtPress->apply (*edit, &edit->getUndoManager());
        refreshAsync();
    }

    repaint();
    return true;
}
