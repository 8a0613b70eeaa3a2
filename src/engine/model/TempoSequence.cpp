/*
 * Edits are written to the ValueTree, and the tree's listener callbacks bring the rest up to date:
 * they keep the sorted setting lists in step, mark the map dirty and have a new TempoMap compiled
 * and published. Mutators first work out a beat or child index, then write inside
 * performTempoChange, whose batch holds the rebuild back until the change is complete. Queries go
 * through getTempoMap, which compiles first if a change is pending, so they reflect the tree. Undo
 * and redo arrive through the same callbacks and need no code of their own.
 */
#include "engine/model/TempoSequence.h"

#include "engine/Identifiers.h"
#include "engine/model/EditTimeRemapper.h"
#include "platform/CallSlot.h"

#include <cmath>
#include <limits>

namespace engine
{

namespace
{
// Two points closer than this stand at the same beat.
constexpr double sameBeatTolerance = 1.0e-9;
// Bar starts come out of floating-point maths; an existing signature this close counts as standing there.
constexpr double sameBarTolerance = 1.0e-6;
} // namespace

// Defers the map rebuild to the end of a compound change, so the audio thread never sees its half-done states.
struct TempoSequence::ScopedBatch
{
    explicit ScopedBatch (TempoSequence& s)
        : sequence (s)
    {
        // Batches may nest; only the outermost, which brings the depth back to 0, rebuilds. Code
        // running inside a batch must not call getTempoMap, because that compiles and publishes at
        // once whatever the depth.
        ++sequence.batchDepth;
    }

    ~ScopedBatch()
    {
        // Three property writes in one batch set the dirty flag three times but compile one map
        // here. A batch that changed nothing leaves the flag clear and compiles nothing.
        if (--sequence.batchDepth == 0)
            sequence.rebuildMapIfNeeded();
    }

    TempoSequence& sequence;

    JUCE_DECLARE_NON_COPYABLE (ScopedBatch)
};

//======================================================================================================================
TempoSequence::TempoSequence (juce::ValueTree tempoSequenceState, juce::UndoManager* um)
    : state (tempoSequenceState.isValid() ? tempoSequenceState : createDefaultState())
    , undoManager (um)
    , tempos (IDs::TEMPO, [this] (const juce::ValueTree& v) { return TempoSetting::Ptr (new TempoSetting (*this, v)); })
    , timeSigs (IDs::TIMESIG,
                [this] (const juce::ValueTree& v) { return TimeSigSetting::Ptr (new TimeSigSetting (*this, v)); })
{
    jassert (state.hasType (IDs::TEMPOSEQUENCE));
    // The listener is added last, so filling in defaults triggers no callbacks. rebuildAll then
    // builds both lists and publishes the first map before the constructor returns.
    addMissingDefaults();
    rebuildAll();
    state.addListener (this);
}

TempoSequence::~TempoSequence()
{
    state.removeListener (this);

    if (fallbackTimeSig != nullptr)
        fallbackTimeSig->detachFromSequence();
}

juce::ValueTree TempoSequence::createDefaultState()
{
    juce::ValueTree sequence (IDs::TEMPOSEQUENCE);
    juce::ValueTree tempo (IDs::TEMPO);
    tempo.setProperty (IDs::startBeat, 0.0, nullptr);
    // No curve is written: TempoSetting::getCurve reads a missing one as 1, which holds the tempo.
    tempo.setProperty (IDs::bpm, TempoMap::defaultBpm, nullptr);
    sequence.appendChild (tempo, nullptr);

    juce::ValueTree timeSig (IDs::TIMESIG);
    timeSig.setProperty (IDs::startBeat, 0.0, nullptr);
    timeSig.setProperty (IDs::numerator, 4, nullptr);
    timeSig.setProperty (IDs::denominator, 4, nullptr);
    sequence.appendChild (timeSig, nullptr);
    return sequence;
}

void TempoSequence::addMissingDefaults()
{
    const auto defaults = createDefaultState();

    // The default child still belongs to its temporary parent, and a ValueTree node can have only
    // one parent, so a copy is appended.
    for (const auto& type : {IDs::TEMPO, IDs::TIMESIG})
        if (!state.getChildWithName (type).isValid())
            state.appendChild (defaults.getChildWithName (type).createCopy(), nullptr);
}

void TempoSequence::rebuildAll()
{
    tempos.rebuild (state);
    timeSigs.rebuild (state);
    changed();
}

// Outside a batch the map is compiled immediately; inside one this only leaves a mark for the
// batch's end.
void TempoSequence::changed()
{
    mapDirty = true;

    if (batchDepth == 0)
        rebuildMapIfNeeded();
}

void TempoSequence::rebuildMapIfNeeded() const
{
    if (!mapDirty)
        return;

    std::vector<TempoMap::TempoPoint> tempoPoints;
    tempoPoints.reserve ((size_t)tempos.size());

    // The lists are read in sorted order so that an index into the map's tempo points or signature
    // sections is also an index into the list. getTempoAt, getTimeSigAtBeat and
    // TempoSetting::getStartTime depend on that match.
    for (auto* t : tempos.getSorted())
        tempoPoints.push_back ({t->getStoredStartBeat(), t->getBpm(), t->getCurve()});

    std::vector<TempoMap::TimeSigPoint> timeSigPoints;
    timeSigPoints.reserve ((size_t)timeSigs.size());

    for (auto* t : timeSigs.getSorted())
        timeSigPoints.push_back ({t->getStoredStartBeat(), t->getNumerator(), t->getDenominator()});

    auto map = std::make_shared<const TempoMap> (std::move (tempoPoints), std::move (timeSigPoints));
    // The message thread and the audio thread share one map object. The dirty flag is cleared
    // last, so an exception while building leaves the rebuild pending.
    currentMap = map;
    published.publish (std::move (map));
    mapDirty = false;
}

std::shared_ptr<const TempoMap> TempoSequence::getTempoMap() const
{
    rebuildMapIfNeeded();
    return currentMap;
}

//======================================================================================================================
int TempoSequence::getNumTempos() const
{
    return tempos.size();
}
TempoSetting* TempoSequence::getTempo (int index) const
{
    return tempos.get (index);
}

TempoSetting* TempoSequence::getTempoAt (double seconds) const
{
    return tempos.get (getTempoMap()->getTempoPointIndexAt (seconds));
}

TempoSetting* TempoSequence::getTempoAtBeat (double beats) const
{
    return tempos.get (getTempoMap()->getTempoPointIndexAtBeat (beats));
}

// The index counts children of every type, not just tempos: with TEMPO, TIMESIG, TEMPO and the
// last as predecessor, the result is 3. A predecessor that is not a child gives -1, which makes
// addChild append.
int TempoSequence::getInsertIndexAfter (const juce::ValueTree& predecessor) const
{
    const int index = state.indexOf (predecessor);
    return index < 0 ? -1 : index + 1;
}

TempoSetting::Ptr TempoSequence::insertTempo (double beat, double bpm, float curve)
{
    return insertTempo (beat, bpm, curve, undoManager);
}

TempoSetting::Ptr TempoSequence::insertTempo (double beat, double bpm, float curve, juce::UndoManager* um)
{
    assertModelThread();

    if (!std::isfinite (beat) || beat < 0.0)
        return {};

    // A match keeps the existing beat, so inserting at 4.0000000001 updates the point at 4 instead
    // of putting a second one beside it. getStartBeat is compared, not the stored beat, because
    // the first point counts as beat 0 whatever its node says.
    for (auto* t : tempos.getSorted())
    {
        if (std::abs (t->getStartBeat() - beat) < sameBeatTolerance)
        {
            t->set (t->getStartBeat(), bpm, curve, false, um);
            return t;
        }
    }

    juce::ValueTree node (IDs::TEMPO);
    // The node is not in the tree yet, so its properties need no undo; adding it below is the one
    // undoable step.
    node.setProperty (IDs::startBeat, beat, nullptr);
    node.setProperty (IDs::bpm, TempoMap::sanitiseBpm (bpm), nullptr);
    node.setProperty (IDs::curve, TempoSetting::curveToVar (TempoMap::sanitiseCurve (curve)), nullptr);

    auto* predecessor = getTempoAtBeat (beat);
    const int index = predecessor != nullptr ? getInsertIndexAfter (predecessor->state) : -1;

    performTempoChange (false, um, [&] { state.addChild (node, index, um); });
    // addChild has already called valueTreeChildAdded by now, so the list has seen the node before
    // it is looked up.
    return tempos.findFor (node);
}

void TempoSequence::removeTempo (int index, bool remapEdit)
{
    removeTempo (index, remapEdit, undoManager);
}

void TempoSequence::removeTempo (int index, bool remapEdit, juce::UndoManager* um)
{
    assertModelThread();

    // Without the first point the next one would be taken to start at beat 0, changing the tempo
    // from there on.
    if (index <= 0 || index >= tempos.size())
        return;

    // The node handle is taken before the change, so the removal does not depend on the setting
    // object, which the list may release during the callback.
    const auto node = tempos.get (index)->state;
    performTempoChange (remapEdit, um, [&] { state.removeChild (node, um); });
}

void TempoSequence::moveTempoStart (int index, double deltaBeats, bool snapToBeat)
{
    moveTempoStart (index, deltaBeats, snapToBeat, undoManager);
}

void TempoSequence::moveTempoStart (int index, double deltaBeats, bool snapToBeat, juce::UndoManager* um)
{
    assertModelThread();

    // NaN would pass through the clamp in moveStart, and an infinite delta would send the last
    // point, which has no upper neighbour, to infinity.
    if (index <= 0 || index >= tempos.size() || !std::isfinite (deltaBeats))
        return;

    auto* t = tempos.get (index);
    double newBeat = t->getStartBeat() + deltaBeats;

    // Rounding comes before the clamp, so the neighbours win over the grid: a point at 3.5 moved
    // by 0.7 snaps to 4, but with a neighbour at 4 it ends at 3.999999.
    if (snapToBeat)
        newBeat = std::round (newBeat);

    const double lower = tempos.get (index - 1)->getStartBeat();
    const double upper =
        index + 1 < tempos.size() ? tempos.get (index + 1)->getStartBeat() : std::numeric_limits<double>::infinity();
    moveStart (t->state, newBeat, lower, upper, um);
}

void TempoSequence::moveStart (juce::ValueTree node, double newBeat, double lowerBeat, double upperBeat,
                               juce::UndoManager* um)
{
    const double lowest = lowerBeat + minimumGapBeats;
    const double highest = upperBeat - minimumGapBeats;

    // Neighbours at 4 and 4.000001 leave no room, so the point stays where it is. std::clamp also
    // requires its lower bound not to exceed the upper.
    if (lowest > highest)
        return;

    newBeat = std::clamp (newBeat, lowest, highest);
    performTempoChange (false, um, [&] { setNumberIfDifferent (node, IDs::startBeat, newBeat, 0.0, um); });
}

//======================================================================================================================
int TempoSequence::getNumTimeSigs() const
{
    return timeSigs.size();
}
TimeSigSetting* TempoSequence::getTimeSig (int index) const
{
    return timeSigs.get (index);
}

TimeSigSetting& TempoSequence::getTimeSigAtBeat (double beats) const
{
    if (auto* t = timeSigs.get (getTempoMap()->getTimeSigSectionIndexAtBeat (beats)))
        return *t;

    // Only reachable when someone removed every TIMESIG from the tree behind our back.
    if (fallbackTimeSig == nullptr)
    {
        auto defaults = createDefaultState().getChildWithName (IDs::TIMESIG);
        // Kept in a member so that the returned reference stays valid after the call.
        fallbackTimeSig = new TimeSigSetting (const_cast<TempoSequence&> (*this), defaults);
        fallbackTimeSig->detachFromSequence();
    }

    return *fallbackTimeSig;
}

TimeSigSetting& TempoSequence::getTimeSigAt (double seconds) const
{
    return getTimeSigAtBeat (getTempoMap()->toBeats (seconds));
}

TimeSigSetting::Ptr TempoSequence::insertTimeSig (double seconds)
{
    return insertTimeSig (seconds, undoManager);
}

TimeSigSetting::Ptr TempoSequence::insertTimeSig (double seconds, juce::UndoManager* um)
{
    assertModelThread();

    if (!std::isfinite (seconds))
        return {};

    const auto map = getTempoMap();
    // Negative times count as bar 0. At 120 BPM in 4/4, 5.3 seconds is beat 10.6, which lies in
    // bar 2, so the signature goes to beat 8.
    const int bar = map->toBarsAndBeats (std::max (0.0, seconds)).bars;
    const double beat = std::max (0.0, map->getBarStartBeat (bar));

    for (auto* t : timeSigs.getSorted())
        if (std::abs (t->getStartBeat() - beat) < sameBarTolerance)
            return t;

    auto& inForce = getTimeSigAtBeat (beat);
    juce::ValueTree node (IDs::TIMESIG);
    node.setProperty (IDs::startBeat, beat, nullptr);
    node.setProperty (IDs::numerator, inForce.getNumerator(), nullptr);
    node.setProperty (IDs::denominator, inForce.getDenominator(), nullptr);

    if (inForce.hasTriplets())
        node.setProperty (IDs::triplets, true, nullptr);

    // The fallback signature's node is not a child of this sequence and cannot give a position, so
    // the new node is then appended.
    const int index = inForce.isPartOfSequence() ? getInsertIndexAfter (inForce.state) : -1;
    performTempoChange (false, um, [&] { state.addChild (node, index, um); });
    return timeSigs.findFor (node);
}

void TempoSequence::removeTimeSig (int index)
{
    removeTimeSig (index, undoManager);
}

void TempoSequence::removeTimeSig (int index, juce::UndoManager* um)
{
    assertModelThread();

    if (index <= 0 || index >= timeSigs.size())
        return;

    const auto node = timeSigs.get (index)->state;
    // No remap is needed: signatures only group beats into bars, while the relation of beats to
    // seconds comes from the tempos alone.
    performTempoChange (false, um, [&] { state.removeChild (node, um); });
}

void TempoSequence::moveTimeSigStart (int index, double deltaBeats)
{
    moveTimeSigStart (index, deltaBeats, undoManager);
}

void TempoSequence::moveTimeSigStart (int index, double deltaBeats, juce::UndoManager* um)
{
    assertModelThread();

    if (index <= 0 || index >= timeSigs.size() || !std::isfinite (deltaBeats))
        return;

    auto* t = timeSigs.get (index);
    const double lower = timeSigs.get (index - 1)->getStartBeat();
    const double upper = index + 1 < timeSigs.size() ? timeSigs.get (index + 1)->getStartBeat()
                                                     : std::numeric_limits<double>::infinity();
    // The target is not snapped to a bar start; only the neighbours limit it.
    moveStart (t->state, t->getStartBeat() + deltaBeats, lower, upper, um);
}

//======================================================================================================================
double TempoSequence::toBeats (double seconds) const
{
    // Each of these queries fetches the current map anew. Code that needs several answers from one
    // state can hold a single getTempoMap result.
    return getTempoMap()->toBeats (seconds);
}
double TempoSequence::toTime (double beats) const
{
    return getTempoMap()->toTime (beats);
}
BarsAndBeats TempoSequence::toBarsAndBeats (double seconds) const
{
    return getTempoMap()->toBarsAndBeats (seconds);
}
double TempoSequence::toTime (BarsAndBeats position) const
{
    return getTempoMap()->toTime (position);
}
double TempoSequence::toBeats (BarsAndBeats position) const
{
    return getTempoMap()->toBeats (position);
}
double TempoSequence::getBarStartTime (int barIndex) const
{
    return getTempoMap()->getBarStartTime (barIndex);
}
double TempoSequence::getBpmAt (double seconds) const
{
    return getTempoMap()->getBpmAt (seconds);
}
double TempoSequence::getBpmAtBeat (double beats) const
{
    return getTempoMap()->getBpmAtBeat (beats);
}
double TempoSequence::getBeatsPerSecondAt (double seconds) const
{
    return getTempoMap()->getBeatsPerSecondAt (seconds);
}

//======================================================================================================================
void TempoSequence::setEditRemapper (EditRemapper remapper)
{
    editRemapper = std::move (remapper);
}

std::function<void (juce::UndoManager*)> TempoSequence::captureForRemap()
{
    if (editRemapper)
        return editRemapper();

    const auto edit = state.getParent();

    // A sequence without an EDIT parent, such as the detached default, has no content to move and
    // gets an empty function.
    if (!edit.hasType (IDs::EDIT))
        return {};

    // The capture uses the map from before the change; the returned step asks for the map again
    // when it runs and so gets the new one. The shared pointer lets copies of the std::function
    // share one snapshot.
    auto snapshot = std::make_shared<EditTimeRemapper::Snapshot> (EditTimeRemapper::capture (edit, *getTempoMap()));
    return [this, snapshot] (juce::UndoManager* um) { snapshot->apply (*getTempoMap(), um); };
}

void TempoSequence::performTempoChange (bool remapEdit, juce::UndoManager* um, const std::function<void()>& change)
{
    assertModelThread();
    // The capture must precede the change, since afterwards the old positions in beats could no
    // longer be worked out. Content at 4 seconds under 120 BPM sits at beat 8; after a change to
    // 60 BPM it belongs at 8 seconds.
    auto putContentBack = remapEdit ? captureForRemap() : std::function<void (juce::UndoManager*)>();

    {
        // The inner scope ends the batch, and so rebuilds the map, before the content is put back
        // through it.
        const ScopedBatch batch (*this);
        change();
    }

    zell::callSlot (putContentBack, um);
}

//======================================================================================================================
void TempoSequence::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Only direct children matter; properties of the sequence node itself or of deeper nodes are
    // ignored.
    if (tree.getParent() != state)
        return;

    if (tree.hasType (IDs::TEMPO))
    {
        // Sorting comes before changed(), which may compile the map from the sorted list straight
        // away.
        if (property == IDs::startBeat)
            tempos.sort();

        if (property == IDs::startBeat || property == IDs::bpm || property == IDs::curve)
            changed();
    }
    else if (tree.hasType (IDs::TIMESIG))
    {
        if (property == IDs::startBeat)
            timeSigs.sort();

        // Other properties, such as triplets, are not part of the map and cause no rebuild.
        if (property == IDs::startBeat || property == IDs::numerator || property == IDs::denominator)
            changed();
    }
}

void TempoSequence::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    // The second list is asked only if the first did not take the child. Children that neither
    // list takes leave the map alone.
    if (parent == state && (tempos.childAdded (parent, child) || timeSigs.childAdded (parent, child)))
        changed();
}

void TempoSequence::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (parent == state && (tempos.childRemoved (child) || timeSigs.childRemoved (child)))
        changed();
}

void TempoSequence::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    if (parent != state)
        return;

    // TempoMap keeps the given order for points at equal beats, so reordering children can change
    // the tempo although no property did.
    tempos.childOrderChanged (parent);
    timeSigs.childOrderChanged (parent);
    changed();
}

void TempoSequence::valueTreeRedirected (juce::ValueTree&)
{
    // The handle now refers to another node, so both lists are built again from its children.
    rebuildAll();
}

} // namespace engine
