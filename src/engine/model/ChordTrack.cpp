/*
 * Passes CHORDCLIP to ClipTrack as the accepted element and announces deletion while the object is
 * whole.
 */
#include "engine/model/ChordTrack.h"

#include "engine/Identifiers.h"

namespace engine
{

ChordTrack::ChordTrack (Edit& e, const juce::ValueTree& v)
    : ClipTrack (e, v, {IDs::CHORDCLIP})
{
}

ChordTrack::~ChordTrack()
{
    notifyListenersOfDeletion();
}

} // namespace engine
