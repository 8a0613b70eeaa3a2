/*
 * Stores an audio track's destination as two properties of the owner's node, a track id and a
 * device name, where setting one clears the other. The destination track is looked up by id on
 * each call, so no pointer to it can go stale. setOutputToTrack() uses feedsInto() to refuse a
 * link that would close a loop.
 */
#include "engine/model/TrackOutput.h"

#include "engine/Identifiers.h"
#include "engine/ValueTreeUtilities.h"
#include "engine/model/Edit.h"

#include <unordered_set>

namespace engine
{

TrackOutput::TrackOutput (AudioTrack& t)
    : owner (t)
{
}

AudioTrack* TrackOutput::getDestinationTrack() const
{
    const auto id = EditItemID::fromProperty (owner.state, IDs::outputTrack);

    // A stored id naming the owner itself counts as no destination.
    if (!id.isValid() || id == owner.itemID)
        return nullptr;

    // The cast gives null for an id that belongs to another kind of track, such as a folder.
    return dynamic_cast<AudioTrack*> (owner.edit.findTrackForID (id));
}

juce::String TrackOutput::getDestinationName() const
{
    if (auto* destination = getDestinationTrack())
        return destination->getName();

    return "(default audio output)";
}

void TrackOutput::setOutputToDefaultDevice()
{
    if (!owner.isPartOfEdit())
        return;

    removePropertyKeepingOrder (owner.state, IDs::outputTrack, &owner.edit.getUndoManager());
    removePropertyKeepingOrder (owner.state, IDs::outputDevice, &owner.edit.getUndoManager());
}

void TrackOutput::setOutputToDevice (const juce::String& deviceName)
{
    if (!owner.isPartOfEdit())
        return;

    removePropertyKeepingOrder (owner.state, IDs::outputTrack, &owner.edit.getUndoManager());
    owner.state.setProperty (IDs::outputDevice, deviceName, &owner.edit.getUndoManager());
}

juce::String TrackOutput::getDestinationDeviceName() const
{
    return owner.state[IDs::outputDevice].toString();
}

bool TrackOutput::setOutputToTrack (AudioTrack* destination)
{
    if (destination == nullptr)
    {
        setOutputToDefaultDevice();
        return true;
    }

    // The question is put to the destination: if A already outputs to B, setting B to output to A
    // is refused, because A leads back to B.
    if (!owner.isPartOfEdit() || destination == &owner || &destination->edit != &owner.edit ||
        !destination->isPartOfEdit() || destination->getOutput().feedsInto (owner))
        return false;

    removePropertyKeepingOrder (owner.state, IDs::outputDevice, &owner.edit.getUndoManager());
    owner.state.setProperty (IDs::outputTrack, destination->itemID.toString(), &owner.edit.getUndoManager());
    return true;
}

bool TrackOutput::outputsToTrack (const AudioTrack& t) const
{
    return getDestinationTrack() == &t;
}

bool TrackOutput::feedsInto (const AudioTrack& t) const
{
    std::unordered_set<const AudioTrack*> visited{&owner};

    for (auto* next = getDestinationTrack(); next != nullptr; next = next->getOutput().getDestinationTrack())
    {
        // Compared before the visited test, so that asking about the owner itself gives true when
        // the chain leads back to it.
        if (next == &t)
            return true;

        if (!visited.insert (next).second)
            break; // a cycle in a loaded file
    }

    return false;
}

} // namespace engine
