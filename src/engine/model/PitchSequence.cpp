/*
 * Mirrors the PITCH children of a node as sorted settings and derives a key map from them.
 * Mutators write only to the tree; the listener callbacks then update the sorted list and rebuild
 * the map, so an undo takes the same path as an edit. The list must be in order before the map is
 * built, since the map copies that order. The message thread reads currentKeyMap, while the audio
 * thread reads the published snapshot of the same map.
 */
#include "engine/model/PitchSequence.h"

#include "engine/Identifiers.h"
#include "engine/model/TempoMap.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine
{

namespace
{
constexpr double sameBeatTolerance = 1.0e-9;
} // namespace

const PitchSequence::KeyChange& PitchSequence::KeyMap::getKeyAtBeat (double beat) const noexcept
{
    // upper_bound finds the first change after the beat, so the one before it is in force. With
    // changes at 0, 8 and 16, beat 8 finds index 2 and gives 1; beat -1 finds 0 and is held at 0.
    // The vector must be sorted and not empty.
    const auto it = std::upper_bound (changes.begin(), changes.end(), beat,
                                      [] (double b, const KeyChange& k) { return b < k.startBeat; });
    return changes[(size_t)std::max (0, (int)(it - changes.begin()) - 1)];
}

//======================================================================================================================
PitchSequence::PitchSequence (juce::ValueTree pitchSequenceState, juce::UndoManager* um)
    : state (pitchSequenceState.isValid() ? pitchSequenceState : createDefaultState())
    , undoManager (um)
    , pitches (IDs::PITCH,
               [this] (const juce::ValueTree& v) { return PitchSetting::Ptr (new PitchSetting (*this, v)); })
{
    jassert (state.hasType (IDs::PITCHSEQUENCE));

    // Added without undo, so that undo cannot take it away, and before the listener is attached,
    // as rebuildAll reads the whole node anyway. The copy is needed because the default's PITCH
    // already has a parent.
    if (!state.getChildWithName (IDs::PITCH).isValid())
        state.appendChild (createDefaultState().getChildWithName (IDs::PITCH).createCopy(), nullptr);

    rebuildAll();
    state.addListener (this);
}

PitchSequence::~PitchSequence()
{
    state.removeListener (this);

    if (fallbackPitch != nullptr)
        fallbackPitch->detachFromSequence();
}

juce::ValueTree PitchSequence::createDefaultState()
{
    juce::ValueTree sequence (IDs::PITCHSEQUENCE);
    juce::ValueTree pitch (IDs::PITCH);
    pitch.setProperty (IDs::startBeat, 0.0, nullptr);
    pitch.setProperty (IDs::pitch, 60, nullptr);
    pitch.setProperty (IDs::scale, (int)ScaleType::major, nullptr);
    sequence.appendChild (pitch, nullptr);
    return sequence;
}

void PitchSequence::rebuildAll()
{
    pitches.rebuild (state);
    rebuildKeyMap();
}

void PitchSequence::rebuildKeyMap()
{
    // Builds a new map each time, because the audio thread may still be reading the last one.
    auto map = std::make_shared<KeyMap>();
    map->changes.reserve ((size_t)std::max (1, pitches.size()));

    for (auto* p : pitches.getSorted())
        map->changes.push_back ({p->getStartBeat(), p->getPitch(), p->getScale(), p->isSharp()});

    // getKeyAtBeat indexes without a check, so one default change stands in when no PITCH is left.
    if (map->changes.empty())
        map->changes.push_back ({});

    // Must come before the move below, which leaves map empty.
    currentKeyMap = map;
    published.publish (std::move (map));
}

//======================================================================================================================
int PitchSequence::getNumPitches() const
{
    return pitches.size();
}
PitchSetting* PitchSequence::getPitch (int index) const
{
    return pitches.get (index);
}

int PitchSequence::indexOf (const PitchSetting& p) const
{
    return p.sequence == this ? p.sortedIndex : -1;
}

PitchSetting& PitchSequence::getPitchAtBeat (double beat) const
{
    const auto& sorted = pitches.getSorted();
    const auto it = std::upper_bound (sorted.begin(), sorted.end(), beat,
                                      [] (double b, const PitchSetting* p) { return b < p->getStartBeat(); });

    if (auto* p = pitches.get (std::max (0, (int)(it - sorted.begin()) - 1)))
        return *p;

    // Only reachable when someone removed every PITCH from the tree behind our back.
    if (fallbackPitch == nullptr)
    {
        fallbackPitch =
            new PitchSetting (const_cast<PitchSequence&> (*this), createDefaultState().getChildWithName (IDs::PITCH));
        fallbackPitch->detachFromSequence();
    }

    return *fallbackPitch;
}

PitchSetting::Ptr PitchSequence::insertPitch (double beat)
{
    return insertPitch (beat, undoManager);
}

PitchSetting::Ptr PitchSequence::insertPitch (double beat, juce::UndoManager* um)
{
    const auto& inForce = getPitchAtBeat (beat);
    return insertPitch (beat, inForce.getPitch(), inForce.getScale(), inForce.isSharp(), um);
}

PitchSetting::Ptr PitchSequence::insertPitch (double beat, int pitch, int scale, bool sharps)
{
    return insertPitch (beat, pitch, scale, sharps, undoManager);
}

PitchSetting::Ptr PitchSequence::insertPitch (double beat, int pitch, int scale, bool sharps, juce::UndoManager* um)
{
    assertModelThread();

    if (!std::isfinite (beat) || beat < 0.0)
        return {};

    pitch = PitchSetting::sanitisePitch (pitch);
    scale = PitchSetting::sanitiseScale (scale);

    // Compares with the reported starts, so beat 0 matches the first change whatever start its
    // node stores.
    for (auto* p : pitches.getSorted())
    {
        if (std::abs (p->getStartBeat() - beat) < sameBeatTolerance)
        {
            p->setPitch (pitch, um);
            p->setScale (scale, um);
            p->setSharp (sharps, um);
            return p;
        }
    }

    juce::ValueTree node (IDs::PITCH);
    node.setProperty (IDs::startBeat, beat, nullptr);
    node.setProperty (IDs::pitch, pitch, nullptr);
    node.setProperty (IDs::scale, scale, nullptr);
    node.setProperty (IDs::accidentalsSharp, sharps, nullptr);

    // The new node goes right after its predecessor, so stored order follows beat order: with
    // child 0 at beat 0 and child 1 at beat 8, beat 4 is added at index 1. The fallback setting
    // has no place in the tree; in that case the node is appended.
    auto& predecessor = getPitchAtBeat (beat);
    const int predecessorIndex = predecessor.isPartOfSequence() ? state.indexOf (predecessor.state) : -1;
    state.addChild (node, predecessorIndex < 0 ? -1 : predecessorIndex + 1, um);
    // The child-added callback has already run inside addChild, so the list knows the node.
    return pitches.findFor (node);
}

bool PitchSequence::removePitch (PitchSetting& p)
{
    return removePitch (p, undoManager);
}

bool PitchSequence::removePitch (PitchSetting& p, juce::UndoManager* um)
{
    assertModelThread();

    if (p.sequence != this || p.sortedIndex <= 0 || pitches.size() <= 1)
        return false;

    state.removeChild (p.state, um);
    return true;
}

void PitchSequence::moveStart (PitchSetting& p, double newBeat, juce::UndoManager* um)
{
    assertModelThread();
    const int index = p.sortedIndex;

    if (index <= 0 || !std::isfinite (newBeat))
        return;

    // Held between its neighbours, so a move cannot reorder the list: with neighbours at 4 and 8,
    // 9 becomes 7.999999 and 3 becomes 4.000001. The last change has no upper neighbour to stop
    // it.
    const double lowest = pitches.get (index - 1)->getStartBeat() + minimumGapBeats;
    const double highest = index + 1 < pitches.size() ? pitches.get (index + 1)->getStartBeat() - minimumGapBeats
                                                      : std::numeric_limits<double>::max();

    // Neighbours less than two gaps apart leave no room, and std::clamp must not get a low bound
    // above the high one.
    if (lowest > highest)
        return;

    setNumberIfDifferent (p.state, IDs::startBeat, std::clamp (newBeat, lowest, highest), 0.0, um);
}

//======================================================================================================================
void PitchSequence::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Callbacks also come from deeper nodes, so only direct PITCH children count.
    if (tree.getParent() != state || !tree.hasType (IDs::PITCH))
        return;

    // Sorted first, as the map takes its order from the list and a setting's reported start
    // depends on its index.
    if (property == IDs::startBeat)
        pitches.sort();

    if (property == IDs::startBeat || property == IDs::pitch || property == IDs::scale ||
        property == IDs::accidentalsSharp)
        rebuildKeyMap();
}

void PitchSequence::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (parent == state && pitches.childAdded (parent, child))
        rebuildKeyMap();
}

void PitchSequence::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (parent == state && pitches.childRemoved (child))
        rebuildKeyMap();
}

void PitchSequence::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    if (parent != state)
        return;

    pitches.childOrderChanged (parent);
    rebuildKeyMap();
}

void PitchSequence::valueTreeRedirected (juce::ValueTree&)
{
    // state now refers to another node, so the list and the map are built again from scratch.
    rebuildAll();
}

} // namespace engine
