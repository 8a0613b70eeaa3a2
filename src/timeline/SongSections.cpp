/*
 * Copies, moves and deletes runs of bars and inserts blank ones, across clips, markers,
 * automation, tempo, time signatures and keys. Clips and automation sit in seconds while the tempo
 * map sits in beats, so each edit first records the affected items in beats, then changes the
 * tempo map, and only then turns the beats back into seconds. That order is essential, because
 * every conversion reads the tempo sequence as it stands at that moment. A move is a copy followed
 * by a delete. Inserting bars differs: it shifts clips by a fixed number of seconds before the
 * tempo map changes. Edits go through the edit's undo manager, with the transactions for section
 * actions opened in runSectionAction.
 */
#include "timeline/SongSections.h"

#include "engine/model/AudioClipBase.h"
#include "engine/model/ClipTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/MarkerClip.h"
#include "engine/model/MarkerManager.h"
#include "engine/plugins/AutomatableParameter.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "tracks/TakeTracks.h"

#include <cmath>

namespace zell::section
{
namespace
{
constexpr double clipTolerance = 0.001;     // seconds: clip edges at a boundary
constexpr double pointWindow = 1.0e-6;      // seconds: edges of the windows that pick automation points
constexpr double justBefore = 5.0e-4;       // seconds: the value read, and a step written, before a join
constexpr double valueTolerance = 1.0e-4;   // a parameter value differs beyond this
constexpr double shortestClip = 0.001;      // seconds: shorter copies are dropped

using ParamPtr = juce::ReferenceCountedObjectPtr<engine::AutomatableParameter>;

double timeOf (const engine::Edit& edit, double beat)
{
    return edit.tempoSequence.toTime (std::max (0.0, beat));
}

double beatOf (const engine::Edit& edit, double seconds)
{
    return edit.tempoSequence.toBeats (seconds);
}

bool isMarkerTrack (const engine::ClipTrack& track)
{
    return dynamic_cast<const engine::MarkerTrack*> (&track) != nullptr;
}

// The clip must reach more than 1 ms past t on both sides, so an edge that merely rounds across
// the boundary doesn't get a sliver cut off.
bool straddles (const engine::Clip& clip, double t)
{
    return clip.getStart() < t - clipTolerance && clip.getEnd() > t + clipTolerance;
}

void splitStraddlingClips (engine::ClipTrack& track, double t)
{
    // The clips are collected first because splitting changes the track's clip list, which must
    // not happen while it is being walked.
    juce::Array<engine::Clip::Ptr> across;

    for (auto* clip : track.getClips())
        if (straddles (*clip, t))
            across.add (clip);

    for (auto& clip : across)
        splitClipKeepingBeatOffset (*clip, t);
}

int firstFreeMarkerNumber (engine::Edit& edit)
{
    juce::Array<int> used;

    for (auto* marker : edit.getMarkerManager().getMarkers())
        used.add (marker->getMarkerID());

    // With 1, 2 and 4 in use this gives 3.
    int number = 1;

    while (used.contains (number))
        ++number;

    return number;
}

bool differs (float a, float b)
{
    return std::abs (a - b) > valueTolerance;
}

/** Adds a step point where the curve would otherwise read more than the tolerance away from the value. */
void addJoin (engine::AutomationCurve& curve, double t, float value, juce::UndoManager* um)
{
    // The curve is read as it stands now, earlier joins included, so the order in which a caller
    // adds its joins affects which points are written.
    if (differs (curve.getValueAt (t), value))
        curve.addPoint (t, value, 0.0f, um);
}

/** Moves every point from the second on whose beat is at or after fromBeat by delta beats: the last first when
    moving later, the first first when moving earlier, so no point is held up by a neighbour that has not moved. */
template <typename BeatOf, typename Move>
void shiftPoints (int count, BeatOf&& beatOf, Move&& move, double fromBeat, double delta)
{
    const auto shiftOne = [&] (int i)
    {
        if (beatOf (i) >= fromBeat)
            move (i, delta);
    };

    // With points at beats 0, 8 and 16 and a delta of 8, the one at 16 goes to 24 before the one
    // at 8 goes to 16. Index 0 is left out of both loops, so the song's first point stays at the
    // start.
    if (delta > 0.0)
        for (int i = count; --i >= 1;)
            shiftOne (i);
    else
        for (int i = 1; i < count; ++i)
            shiftOne (i);
}

void moveKeyChanges (engine::Edit& edit, double fromBeat, double delta)
{
    auto& keys = edit.pitchSequence;
    auto* um = &edit.getUndoManager();
    shiftPoints (
        keys.getNumPitches(), [&] (int i) { return keys.getPitch (i)->getStartBeat(); },
        [&] (int i, double d) { keys.getPitch (i)->setStartBeat (keys.getPitch (i)->getStartBeat() + d, um); },
        fromBeat, delta);
}

void moveTimeSigs (engine::Edit& edit, double fromBeat, double delta)
{
    auto& tempo = edit.tempoSequence;
    auto* um = &edit.getUndoManager();
    shiftPoints (
        tempo.getNumTimeSigs(), [&] (int i) { return tempo.getTimeSig (i)->getStartBeat(); },
        [&] (int i, double d) { tempo.moveTimeSigStart (i, d, um); }, fromBeat, delta);
}

void moveTempoPoints (engine::Edit& edit, double fromBeat, double delta)
{
    auto& tempo = edit.tempoSequence;
    auto* um = &edit.getUndoManager();
    shiftPoints (
        tempo.getNumTempos(), [&] (int i) { return tempo.getTempo (i)->getStartBeat(); },
        [&] (int i, double d) { tempo.moveTempoStart (i, d, false, um); }, fromBeat, delta);
}

struct CopiedPoint
{
    float value = 0.0f, curve = 0.0f;
    // Counted from the section's start, so the point can be placed at the destination beat plus
    // this offset.
    double beatOffset = 0.0;
};

// One parameter's curve as it was before the gap opened: the values at the section's two edges and
// on both sides of the destination, plus the points within the section. The four values become the
// joins around the copy.
struct CopyAutomation
{
    ParamPtr parameter;
    float atStart = 0.0f, beforeEnd = 0.0f, beforeDest = 0.0f, atDest = 0.0f;
    std::vector<CopiedPoint> points;
};

// What deleteSection needs to close up one curve: the value just before the cut, the value at its
// end, and the beats of the points that follow and have to move earlier.
struct DeleteAutomation
{
    ParamPtr parameter;
    float before = 0.0f, atEnd = 0.0f;
    std::vector<double> beats;
};
} // namespace

//==============================================================================
GapPlan openGap (engine::Edit& edit, double gapBeat, double lengthBeats)
{
    // Only the tempo map is shifted here. Clips and automation are merely recorded, because their
    // new times depend on what the caller writes into the gap; moveRecordedItems has to be called
    // once that is done.
    GapPlan plan;
    const auto tP = timeOf (edit, gapBeat);
    const auto tracks = getSectionClipTracks (edit);

    // After this, each clip outside the marker tracks lies on one side of the gap, within the
    // tolerance. It comes before the recording so that the later halves are recorded too.
    for (auto* track : tracks)
        if (!isMarkerTrack (*track))
            splitStraddlingClips (*track, tP);

    for (auto* track : tracks)
        for (auto* clip : track->getClips())
            if (clip->getStart() >= tP - clipTolerance)
                plan.recordedClips.push_back ({clip, beatOf (edit, clip->getStart()), captureClipBeatOffset (*clip)});

    for (auto& param : getAutomatedParameters (edit))
    {
        GapPlan::RecordedAutomation entry{param, {}};

        // These points form the tail of the curve, and moveRecordedItems relies on that when it
        // pairs beats with points from the end.
        for (const auto& point : param->getCurve().getPoints())
            if (point.time >= tP - pointWindow)
                entry.beats.push_back (beatOf (edit, point.time));

        plan.recordedAutomation.push_back (std::move (entry));
    }

    auto& tempo = edit.tempoSequence;
    // Read before anything shifts: these are the values the song has to return to after the gap
    // when no point of its own stood there.
    plan.tempoAtGap = tempoPointAt (tempo, gapBeat);
    plan.timeSigAtGap = timeSigPointAt (tempo, gapBeat);
    plan.keyAtGap = keyPointAt (edit, gapBeat);

    // The song's first tempo, meter and key never move, so at the start nothing "was there" to move.
    const bool pastStart = gapBeat >= pointTolerance;
    plan.tempoPointWasThere = pastStart && hasTempoPointAt (tempo, gapBeat);
    plan.timeSigWasThere = pastStart && hasTimeSigAt (tempo, gapBeat);
    plan.keyChangeWasThere = pastStart && hasKeyChangeAt (edit, gapBeat);

    cutTempoRampBefore (edit, gapBeat);
    // Starting pointTolerance early makes a change that stands on the gap's beat move along, even
    // if rounding put it slightly before.
    moveKeyChanges (edit, gapBeat - pointTolerance, lengthBeats);
    moveTimeSigs (edit, gapBeat - pointTolerance, lengthBeats);
    moveTempoPoints (edit, gapBeat - pointTolerance, lengthBeats);

    plan.gapBeats = lengthBeats;
    return plan;
}

void moveRecordedItems (engine::Edit& edit, const GapPlan& plan)
{
    // The list is walked from its end, so what was recorded last moves first. timeOf uses the map
    // as it is now, with the gap already filled.
    for (auto it = plan.recordedClips.rbegin(); it != plan.recordedClips.rend(); ++it)
        moveClipKeepingBeatOffset (*it->clip, timeOf (edit, it->startBeat + plan.gapBeats), it->offset);

    auto* um = &edit.getUndoManager();

    for (const auto& entry : plan.recordedAutomation)
    {
        auto& curve = entry.parameter->getCurve();
        const auto m = curve.getNumPoints();
        // The recorded beats belong to the last n points. With 5 points and 2 beats, point 4 takes
        // beat 1 and point 3 takes beat 0. The min keeps the indexes valid if the curve holds
        // fewer points than were recorded.
        const auto n = std::min ((int)entry.beats.size(), m);

        for (int i = m - 1; i >= m - n; --i)
        {
            const auto beat = entry.beats[(size_t)(i - (m - n))];
            curve.movePoint (i, timeOf (edit, beat + plan.gapBeats), curve.getPoint (i).value, um);
        }
    }
}

//==============================================================================
bool copySection (engine::Edit& edit, double S, double E, double D)
{
    // S and E bound the source and D is the destination, all in beats. The copy fills D to G: with
    // S 16, E 32 and D 48, it runs from 48 to 64. D may equal S or E, but may not lie between
    // them.
    const auto len = E - S;

    if (len < pointTolerance || (D > S + pointTolerance && D < E - pointTolerance))
        return false;

    const auto G = D + len;
    auto& tempo = edit.tempoSequence;
    auto* um = &edit.getUndoManager();

    // What the source holds, before anything changes.
    const auto tS = tempoPointAt (tempo, S);
    // A glide that runs up to the section's end, through it or into a point standing there, ends the copy with
    // the tempo it reached; otherwise the copied glide would run on to whatever point follows the copy.
    const auto te0 = timeOf (edit, E);
    // Looking slightly before the end finds the tempo point that leads up to E rather than one
    // standing on E.
    auto* inForceAtEnd = tempo.getTempoAt (std::max (te0 - 1.0e-5, 0.0));
    const bool glideAtEnd = inForceAtEnd != nullptr && isGradualTempoChange (tempo, *inForceAtEnd)
                            && inForceAtEnd->getStartBeat() < E - pointTolerance;
    const auto bpmAtEnd = tempoAtTime (tempo, te0);
    const auto temposInside = tempoPointsBetween (tempo, S, E);
    const auto sigsInside = timeSigPointsBetween (tempo, S, E);
    const auto keysInside = keyPointsBetween (edit, S, E);
    const auto sigAtStart = timeSigPointAt (tempo, S);
    const auto keyAtStart = keyPointAt (edit, S);

    // Seconds under the old tempo map, good only for reading the curves below; once the gap is
    // open they are worked out again.
    const auto ts = timeOf (edit, S), te = timeOf (edit, E), tdBefore = timeOf (edit, D);

    std::vector<CopyAutomation> automation;

    for (auto& param : getAutomatedParameters (edit))
    {
        auto& curve = param->getCurve();
        CopyAutomation record{param,
                              curve.getValueAt (ts),
                              curve.getValueAt (std::max (te - justBefore, 0.0)),
                              curve.getValueAt (std::max (tdBefore - justBefore, 0.0)),
                              curve.getValueAt (tdBefore),
                              {}};

        // Points at or near the two edges are left out, because the joins written later set the
        // values there.
        for (const auto& point : curve.getPoints())
            if (point.time > ts + pointWindow && point.time < te - justBefore - pointWindow)
                record.points.push_back ({point.value, point.curve, beatOf (edit, point.time) - S});

        automation.push_back (std::move (record));
    }

    const auto plan = openGap (edit, D, len);
    // A gap at or before the section pushes the source itself later: with S 16, E 32 and D 0, the
    // source now stands at 32 to 48. Clips are copied from there.
    const auto S2 = S >= D - pointTolerance ? S + len : S;
    const auto E2 = S2 + len;

    // The copy opens with the tempo in force at S, even where no tempo point stood on S; the time
    // signature and key below are handled alike.
    applyTempoPoint (edit, {D, tS.bpm, tS.curve}, false);

    for (const auto& p : temposInside)
        applyTempoPoint (edit, {D + p.beat - S, p.bpm, p.curve}, true);

    if (glideAtEnd)
        applyTempoPoint (edit, {G - tempoCutBeats, bpmAtEnd, 1.0f}, true);

    applyTimeSigPoint (edit, {D, sigAtStart.numerator, sigAtStart.denominator, sigAtStart.triplets});

    for (const auto& s : sigsInside)
        applyTimeSigPoint (edit, {D + s.beat - S, s.numerator, s.denominator, s.triplets});

    applyKeyPoint (edit, {D, keyAtStart.pitch, keyAtStart.scale, keyAtStart.sharps});

    for (const auto& k : keysInside)
        applyKeyPoint (edit, {D + k.beat - S, k.pitch, k.scale, k.sharps});

    // If a point stood at D, it has already moved to G by itself. Otherwise the values that
    // applied at D are written at G, so the copy's tempo, meter and key don't run on into the rest
    // of the song. At the song start this branch is taken, because the first point stays put.
    if (!plan.tempoPointWasThere)
        applyTempoPoint (edit, {G, plan.tempoAtGap.bpm, plan.tempoAtGap.curve}, false);

    if (!plan.timeSigWasThere)
        applyTimeSigPoint (edit, {G, plan.timeSigAtGap.numerator, plan.timeSigAtGap.denominator,
                                  plan.timeSigAtGap.triplets});

    if (!plan.keyChangeWasThere)
        applyKeyPoint (edit, {G, plan.keyAtGap.pitch, plan.keyAtGap.scale, plan.keyAtGap.sharps});

    // Has to follow the last tempo change above, since the clips' and points' new times are read
    // from the finished map.
    moveRecordedItems (edit, plan);

    const auto ts2 = timeOf (edit, S2), te2 = timeOf (edit, E2);
    const auto td = timeOf (edit, D), tg = timeOf (edit, G);

    // The automation goes before the clips, so a copied clip's own plugins carry the copied curve with them.
    for (const auto& record : automation)
    {
        auto& curve = record.parameter->getCurve();

        for (const auto& point : record.points)
            curve.addPoint (timeOf (edit, D + point.beatOffset), point.value, point.curve, um);

        // Together with the next join this makes a step: if the curve read 0.2 before the
        // destination and 0.8 at the section's start, it holds 0.2 until 0.5 ms before td and is
        // 0.8 at td. At the song start there is no room for the first of the two.
        if (td > justBefore)
            addJoin (curve, td - justBefore, record.beforeDest, um);

        addJoin (curve, td, record.atStart, um);

        if (tg > justBefore)
            addJoin (curve, tg - justBefore, record.beforeEnd, um);

        // Brings the curve back to what it read at the destination, so the material after the copy
        // sounds as before.
        addJoin (curve, tg, record.atDest, um);
    }

    for (auto* track : getSectionClipTracks (edit))
    {
        const bool markers = isMarkerTrack (*track);
        // The sources are gathered before any copy is inserted, so a new copy can't be taken for a
        // source.
        juce::Array<engine::Clip::Ptr> sources;

        for (auto* clip : track->getClips())
        {
            // A marker is copied when it starts inside the section (a marker usually has no length).
            const bool inside = markers ? clip->getStart() >= ts2 - clipTolerance && clip->getStart() < te2 - clipTolerance
                                        : clip->getStart() < te2 - clipTolerance && clip->getEnd() > ts2 + clipTolerance;

            if (inside)
                sources.add (clip);
        }

        for (auto& source : sources)
        {
            // Brings the state tree up to date before it is copied. The remapping then gives the
            // copy IDs of its own, which must happen before it joins the track.
            source->flushStateToValueTree();
            auto tree = source->state.createCopy();
            engine::EditItemID::remapIDs (tree, edit);
            auto copy = track->insertClipWithState (tree);

            if (copy == nullptr)
                continue;

            // The copy would otherwise share its source's marker number. It is already on the
            // track, so that number counts as used.
            if (auto* marker = dynamic_cast<engine::MarkerClip*> (copy.get()))
                marker->setMarkerID (firstFreeMarkerNumber (edit));

            auto* audio = dynamic_cast<engine::AudioClipBase*> (copy.get());

            if (!markers)
            {
                // The copy still lies on top of its source here and is cut to the section in
                // place, which leaves the source whole. A fade goes when its edge is cut off,
                // since it belonged to the original edge.
                if (copy->getStart() < ts2)
                {
                    trimClipStartKeepingBeatOffset (*copy, ts2);

                    if (audio != nullptr)
                        audio->setFadeIn (0.0, um);
                }

                if (copy->getEnd() > te2)
                {
                    copy->setEnd (te2, true);

                    if (audio != nullptr)
                        audio->setFadeOut (0.0, um);
                }
            }

            // Start, end and content offset are all taken in beats before the move, while the copy
            // still stands at the source's tempo.
            const auto off = beatOf (edit, copy->getStart()) - S2;
            const auto endBeat = beatOf (edit, copy->getEnd());
            const auto offset = captureClipBeatOffset (*copy);
            moveClipKeepingBeatOffset (*copy, timeOf (edit, D + off), offset);

            if (markers)
                continue;

            // The copy spans the same beats as its source, whatever the tempo at the destination.
            if (const auto end = timeOf (edit, endBeat - S2 + D); std::abs (copy->getEnd() - end) > 1.0e-9)
                copy->setEnd (end, true);

            // Keeps a copy from reaching into the material after the gap. One left shorter than 1
            // ms by the trimming is removed below.
            if (copy->getEnd() > tg + clipTolerance)
                copy->setEnd (tg, true);

            if (copy->getLength() < shortestClip)
                copy->removeFromParent();
        }
    }

    return true;
}

//==============================================================================
bool deleteSection (engine::Edit& edit, double S, double E)
{
    const auto len = E - S;

    if (len < pointTolerance)
        return false;

    auto& tempo = edit.tempoSequence;
    auto* um = &edit.getUndoManager();
    // Seconds under the old map. All reading, splitting and removing below relies on them, and ts2
    // replaces ts after the map has shifted.
    const auto ts = timeOf (edit, S), te = timeOf (edit, E);

    std::vector<GapPlan::RecordedClip> clips;

    for (auto* track : getSectionClipTracks (edit))
    {
        if (!isMarkerTrack (*track))
        {
            // With both cuts made, a clip that spans the whole section is in three pieces, and
            // only the middle one is removed.
            splitStraddlingClips (*track, ts);
            splitStraddlingClips (*track, te);
        }

        juce::Array<engine::Clip::Ptr> removed;

        for (auto* clip : track->getClips())
        {
            const auto start = clip->getStart();

            // Sorting goes by the start alone, so a marker that starts before the section stays,
            // however long it is. A start within 1 ms before the end counts as after the section.
            if (start >= ts - clipTolerance && start < te - clipTolerance)
                removed.add (clip);
            else if (start >= te - clipTolerance)
                clips.push_back ({clip, beatOf (edit, start), captureClipBeatOffset (*clip)});
        }

        for (auto& clip : removed)
            clip->removeFromParent();
    }

    std::vector<DeleteAutomation> automation;

    for (auto& param : getAutomatedParameters (edit))
    {
        auto& curve = param->getCurve();
        // Both values must be read before the loop below removes points, because removal changes
        // what the curve reads.
        DeleteAutomation record{param, curve.getValueAt (std::max (ts - justBefore, 0.0)), curve.getValueAt (te), {}};

        // Runs backwards so that a removal doesn't shift the indexes still to be visited.
        for (int i = curve.getNumPoints(); --i >= 0;)
            if (const auto t = curve.getPoint (i).time; t >= ts - pointWindow && t < te - pointWindow)
                curve.removePoint (i, um);

        for (const auto& point : curve.getPoints())
            if (point.time >= te - pointWindow)
                record.beats.push_back (beatOf (edit, point.time));

        automation.push_back (std::move (record));
    }

    // The values in force at E, read while the points that set them still exist; they are written
    // at S after the gap closes.
    const auto tEnd = tempoPointAt (tempo, E);
    const auto sigEnd = timeSigPointAt (tempo, E);
    const auto keyEnd = keyPointAt (edit, E);

    cutTempoRampBefore (edit, S);

    // From the song start the window reaches past E: what stood at E comes back as the song's first values.
    const auto lo = S - pointTolerance;
    // With S 8 and E 16, a point at 16 stays and is shifted to 8. With S 0 it is removed instead,
    // since shifted to 0 it would meet the song's first point.
    const auto hi = S < pointTolerance ? E + pointTolerance : E - pointTolerance;
    const auto inWindow = [lo, hi] (double b) { return b >= lo && b < hi; };

    // Index 0 is spared in all three loops: the first key, meter and tempo stay and take new
    // values below.
    for (int i = edit.pitchSequence.getNumPitches(); --i >= 1;)
        if (auto* k = edit.pitchSequence.getPitch (i); inWindow (k->getStartBeat()))
            edit.pitchSequence.removePitch (*k, um);

    for (int i = tempo.getNumTimeSigs(); --i >= 1;)
        if (inWindow (tempo.getTimeSig (i)->getStartBeat()))
            tempo.removeTimeSig (i, um);

    for (int i = tempo.getNumTempos(); --i >= 1;)
        if (inWindow (tempo.getTempo (i)->getStartBeat()))
            tempo.removeTempo (i, false, um);

    // The window was emptied first, so the points moving earlier have no leftovers from the
    // section in their way.
    moveKeyChanges (edit, E - pointTolerance, -len);
    moveTimeSigs (edit, E - pointTolerance, -len);
    moveTempoPoints (edit, E - pointTolerance, -len);

    applyTempoPoint (edit, {S, tEnd.bpm, tEnd.curve}, S < pointTolerance);
    applyTimeSigPoint (edit, {S, sigEnd.numerator, sigEnd.denominator, sigEnd.triplets});
    applyKeyPoint (edit, {S, keyEnd.pitch, keyEnd.scale, keyEnd.sharps});

    // A clip recorded at beat 40 with 16 beats deleted goes to beat 24, converted by the closed-up
    // map.
    for (const auto& record : clips)
        moveClipKeepingBeatOffset (*record.clip, timeOf (edit, record.startBeat - len), record.offset);

    const auto ts2 = timeOf (edit, S);

    for (const auto& record : automation)
    {
        auto& curve = record.parameter->getCurve();
        const auto m = curve.getNumPoints();
        const auto n = std::min ((int)record.beats.size(), m);

        // The earliest point goes first, the reverse of moveRecordedItems, because these move
        // earlier and must not run into neighbours that haven't moved yet.
        for (int i = m - n; i < m; ++i)
            curve.movePoint (i, timeOf (edit, record.beats[(size_t)(i - (m - n))] - len), curve.getPoint (i).value,
                             um);

        if (ts2 > justBefore)
            addJoin (curve, ts2 - justBefore, record.before, um);

        addJoin (curve, ts2, record.atEnd, um);
    }

    return true;
}

//==============================================================================
bool insertBars (engine::Edit& edit, int bar, int numBars, const juce::Array<engine::Track*>& givenTracks)
{
    if (bar < 1 || numBars < 1)
        return false;

    auto& tempo = edit.tempoSequence;
    // BarsAndBeats counts bars from 0, so bar 1 is the start of the song.
    const auto T = tempo.toTime (engine::BarsAndBeats{bar - 1, 0.0});
    const auto bpm = tempoAtTime (tempo, T);
    const auto lenBeats = barsToBeats (tempo, bar, numBars);
    // The blank bars are taken to run at the tempo found at T: 8 beats at 120 BPM give 4 seconds.
    // Clips and automation are both shifted by this length.
    const auto lenSeconds = bpm > 0.0 ? lenBeats * 60.0 / bpm : 0.0;

    if (!(lenSeconds > 0.0))
        return false;

    // An empty list stands for the whole song. With given tracks, the tempo map, markers elsewhere
    // and master automation stay where they are.
    const bool wholeSong = givenTracks.isEmpty();
    const auto tracks = wholeSong ? edit.getAllTracks() : givenTracks;
    std::vector<std::pair<engine::Clip::Ptr, ClipBeatOffset>> remembered;

    for (auto* track : tracks)
    {
        auto* clipTrack = dynamic_cast<engine::ClipTrack*> (track);

        if (clipTrack == nullptr)
            continue;

        // Marker and arranger clips that span the insertion point are neither split nor moved.
        const bool keepsWhole =
            isMarkerTrack (*clipTrack) || dynamic_cast<engine::ArrangerTrack*> (clipTrack) != nullptr;

        if (!keepsWhole)
            splitStraddlingClips (*clipTrack, T);

        juce::Array<engine::Clip::Ptr> later;

        for (auto* clip : clipTrack->getClips())
            if (clip->getStart() >= T - clipTolerance)
                later.add (clip);

        // The list is walked backwards, so the clip listed last makes room first. The start is
        // held between 0 and 172800 seconds.
        for (int i = later.size(); --i >= 0;)
        {
            auto& clip = later.getReference (i);
            const auto offset = captureClipBeatOffset (*clip);
            const auto start = juce::jlimit (0.0, 172800.0, clip->getStart() + lenSeconds);
            clip->setPosition ({{start, start + clip->getLength()}, clip->getOffset()});

            // The shift above is in seconds. Where the content offset counts in beats it is kept
            // aside, to be applied again once the tempo map has changed.
            if (offset.kind != ClipBeatOffset::Kind::noOffset)
                remembered.emplace_back (clip, offset);
        }
    }

    if (wholeSong)
    {
        const auto t = tempo.toBeats (T);
        // Slightly early, so that a change standing exactly on the bar line moves along with the
        // bars after it.
        const auto u = t - 1.0e-6;
        auto* inForce = tempo.getTempoAt (std::max (T - 1.0e-5, 0.0));
        const bool glide = inForce != nullptr && isGradualTempoChange (tempo, *inForce);
        const auto curve = inForce != nullptr ? inForce->getCurve() : 1.0f;
        // True when the glide runs on past the insertion point. If its next point stands on t,
        // that point is shifted by itself and nothing has to be resumed.
        const bool resumes = glide && tempo.getTempo (inForce->getIndex() + 1)->getStartBeat() > t + 1.0e-6;
        const auto v = tempoAtTime (tempo, T);

        // The shift comes before the insertions below; otherwise the new point at t would be moved
        // as well.
        moveKeyChanges (edit, u, lenBeats);
        moveTimeSigs (edit, u, lenBeats);
        moveTempoPoints (edit, u, lenBeats);

        auto* um = &edit.getUndoManager();

        // The glide is stopped at the tempo it had reached, which is the one lenSeconds was worked
        // out with, and goes on from that tempo with its old curve after the blank bars. At the
        // song start the first point is rewritten, as one already stands there.
        if (glide)
        {
            if (t < 1.0e-6)
                tempo.getTempo (0)->set (0.0, v, 1.0f, false, um);
            else
                tempo.insertTempo (t, v, 1.0f, um);

            if (resumes)
                tempo.insertTempo (t + lenBeats, v, curve, um);
        }
    }

    // The clips are at their final starts already; this call only restores their content offsets
    // under the new tempo map.
    for (auto& [clip, offset] : remembered)
        moveClipKeepingBeatOffset (*clip, clip->getStart(), offset);

    juce::Array<engine::Plugin::Ptr> plugins;

    for (auto* track : tracks)
        addTrackPlugins (plugins, *track);

    // Master automation belongs to the whole song, so an insertion on chosen tracks leaves it
    // alone.
    if (wholeSong)
    {
        for (auto* p : edit.getMasterPluginList().getPlugins())
            addPluginWithRackContents (plugins, p);

        addPluginWithRackContents (plugins, edit.getMasterVolumePlugin());
    }

    for (auto& plugin : plugins)
        insertTimeIntoAutomation (*plugin, T, lenSeconds, &edit.getUndoManager());

    return true;
}

juce::Array<engine::Track*> insertTracksFor (const engine::Edit& edit, const juce::Array<engine::AudioTrack*>& selected)
{
    // Each selected track is followed by its take tracks, so the takes stay in line with it. An
    // empty selection gives an empty list, which insertBars reads as the whole song.
    juce::Array<engine::Track*> tracks;

    for (auto* track : selected)
    {
        tracks.addIfNotAlreadyThere (track);

        for (auto* take : getTakeTracks (edit, *track))
            tracks.addIfNotAlreadyThere (take);
    }

    return tracks;
}

//==============================================================================
SectionResult runSectionAction (engine::Edit& edit, SectionAction action, int first, int end, int dest)
{
    // end is the bar after the section, so an empty or reversed range is refused here, before a
    // transaction is opened.
    if (!(0 < first && first < end))
        return {};

    auto& tempo = edit.tempoSequence;
    const auto s = barStartBeat (tempo, first);
    const auto e = barStartBeat (tempo, end);
    const auto t = tempo.toBeats (engine::BarsAndBeats{std::max (dest, 1) - 1, 0.0});
    const auto count = end - first;
    auto& um = edit.getUndoManager();
    // Lives until the function returns, so it spans both the copy and the delete of a move.
    engine::Edit::ScopedTransactionHold hold (edit);

    switch (action)
    {
        case SectionAction::copyToPlace:
        case SectionAction::duplicateAfter:
            um.beginNewTransaction ("Copy section");
            return {copySection (edit, s, e, t), dest};

        case SectionAction::moveToPlace:
        {
            um.beginNewTransaction ("Move section");
            bool ok = false;

            // Stricter than copySection, which accepts a destination at either edge: a move there
            // would put the section back where it was.
            if (e - s >= pointTolerance && (t < s - pointTolerance || t > e + pointTolerance)
                && copySection (edit, s, e, t))
            {
                // In 4/4, moving bars 5 to 8 to bar 1 copies beats 16 to 32 to the start; the
                // source then stands at 32 to 48, and that is what gets deleted.
                const auto length = e - s;
                // A copy placed before the section pushed the section itself one length later.
                ok = s >= t ? deleteSection (edit, s + length, s + 2.0 * length) : deleteSection (edit, s, e);
            }

            // Closing the gap pulls a later destination back: bars 5 to 8 moved to bar 13 end up
            // at bar 9, which is 13 minus 4.
            return {ok, dest > end ? dest - count : dest};
        }

        case SectionAction::deleteAndCloseGap:
            um.beginNewTransaction ("Delete section");
            return {deleteSection (edit, s, e), first};
    }

    return {};
}

juce::String describeBarCount (int count)
{
    return juce::String (count) + (count == 1 ? " bar" : " bars");
}

juce::String sectionDoneMessage (SectionAction action, const juce::String& rangeText, int count, int reportBar)
{
    switch (action)
    {
        case SectionAction::deleteAndCloseGap:
            return "Deleted " + rangeText + " and closed the gap. Ctrl+Z puts it back.";
        case SectionAction::moveToPlace:
            return "Moved " + rangeText + " to bar " + juce::String (reportBar) + ". Ctrl+Z puts it back.";
        case SectionAction::copyToPlace:
        case SectionAction::duplicateAfter:
            // Both copy actions leave the switch and share the message below, the only one that
            // uses count.
            break;
    }

    return "Copied " + rangeText + " to bar " + juce::String (reportBar) + "; everything after it moved "
           + describeBarCount (count) + " later. Ctrl+Z puts it back.";
}

juce::String insertDoneMessage (int bar, int count, bool selectedTracksOnly)
{
    auto text = "Inserted " + describeBarCount (count) + " at bar " + juce::String (bar);
    return text + (selectedTracksOnly ? " on the selected tracks only; the chords, markers and tempo didn't move."
                                      : ".");
}
} // namespace zell::section

namespace zell
{
juce::String describeBarRange (const juce::String& name, int firstBar, int endBar)
{
    // endBar is exclusive: 5 and 9 give "bars 5-8", and 5 and 6 give "bar 5".
    auto text = endBar - firstBar == 1 ? "bar " + juce::String (firstBar)
                                       : "bars " + juce::String (firstBar) + "-" + juce::String (endBar - 1);

    if (name.isNotEmpty())
        text << " (" << name << ")";

    return text;
}

int nearestBarNumber (const engine::TempoSequence& tempo, double seconds)
{
    // Times before the song count as its start. Nearness is measured in seconds between the two
    // bar lines around the time: with bars of 2 seconds, 0.9 and exactly 1.0 give bar 1, and 1.1
    // gives bar 2.
    seconds = std::max (seconds, 0.0);
    const auto bar = tempo.toBarsAndBeats (seconds).bars + 1;
    const auto s = tempo.toTime (engine::BarsAndBeats{bar - 1, 0.0});
    const auto n = tempo.toTime (engine::BarsAndBeats{bar, 0.0});
    // A hair of slack, so a time computed as halfway still counts for the earlier bar after rounding.
    return seconds - s > n - seconds + 1.0e-9 ? bar + 1 : bar;
}
} // namespace zell
