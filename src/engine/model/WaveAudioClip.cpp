/*
 * Builds and edits the state tree of a clip that plays one audio file and may hold several takes.
 * A take is a child of TAKES with a source string of its own, and the current take is not stored:
 * it is worked out by comparing the clip's source with the takes' sources. Switching takes
 * therefore just replaces the source, and unpacking copies the clip's state once per take onto
 * separate tracks.
 */
#include "engine/model/WaveAudioClip.h"

#include "engine/Identifiers.h"
#include "engine/model/Edit.h"

namespace engine
{

WaveAudioClip::WaveAudioClip (Edit& e, const juce::ValueTree& v)
    : AudioClipBase (e, v)
{
}

WaveAudioClip::~WaveAudioClip()
{
    // Called in this destructor's body, so it runs while the object is still a WaveAudioClip and
    // its base parts are intact.
    notifyListenersOfDeletion();
}

juce::ValueTree WaveAudioClip::createState (const Edit& edit, const juce::String& name, const juce::String& source,
                                            TimeRange time, double offset)
{
    // Both ends are clamped before the length is taken, so start and length describe the same
    // clamped range.
    const auto range = TimeRange::between (clampTime (time.start), clampTime (time.end));
    juce::ValueTree clip (IDs::AUDIOCLIP);
    edit.createNewItemID().writeID (clip, nullptr);
    clip.setProperty (IDs::name, name, nullptr);
    clip.setProperty (IDs::source, source, nullptr);
    clip.setProperty (IDs::start, range.start, nullptr);
    // A range that collapses, for instance when both ends clamp to the same limit, is still stored
    // with 0.001 s.
    clip.setProperty (IDs::length, std::max (0.001, range.getLength()), nullptr);

    // A zero, negative, infinite or NaN offset leaves the property out.
    if (std::isfinite (offset) && offset > 0.0)
        clip.setProperty (IDs::offset, clampTime (offset), nullptr);

    return clip;
}

juce::ValueTree WaveAudioClip::createTakesState (const Edit& edit, const juce::StringArray& sources)
{
    juce::ValueTree takes (IDs::TAKES);

    for (const auto& source : sources)
    {
        juce::ValueTree take (IDs::TAKE);
        edit.createNewItemID().writeID (take, nullptr);
        take.setProperty (IDs::source, source, nullptr);
        takes.appendChild (take, nullptr);
    }

    return takes;
}

juce::Array<juce::ValueTree> WaveAudioClip::getTakeTrees() const
{
    juce::Array<juce::ValueTree> takes;

    for (const auto& t : state.getChildWithName (IDs::TAKES))
        if (t.hasType (IDs::TAKE))
            takes.add (t);

    return takes;
}

bool WaveAudioClip::hasAnyTakes() const
{
    return !getTakeTrees().isEmpty();
}

juce::StringArray WaveAudioClip::getTakeDescriptions() const
{
    juce::StringArray descriptions;

    for (int i = 0; i < getTakeTrees().size(); ++i)
        descriptions.add ("Take " + juce::String (i + 1));

    return descriptions;
}

int WaveAudioClip::getCurrentTake() const
{
    const auto takes = getTakeTrees();
    const auto current = getSource();

    // The first match wins, so two takes with the same source both report the lower index.
    for (int i = 0; i < takes.size(); ++i)
        if (takes[i][IDs::source].toString() == current)
            return i;

    return -1;
}

void WaveAudioClip::setCurrentTake (int index)
{
    const auto takes = getTakeTrees();

    // An index out of range, such as the -1 from getCurrentTake, changes nothing.
    if (juce::isPositiveAndBelow (index, takes.size()))
        setSource (takes[index][IDs::source].toString());
}

juce::Array<AudioTrack*> WaveAudioClip::unpackTakes (bool toNewTracks)
{
    juce::Array<AudioTrack*> result;
    auto* track = dynamic_cast<AudioTrack*> (getClipTrack());

    if (track == nullptr || !hasAnyTakes())
        return result;

    Track* preceding = track;

    for (const auto& take : getTakeTrees())
    {
        AudioTrack* destination = nullptr;

        if (!toNewTracks)
        {
            // The next audio track in the same parent, when there is one.
            auto parent = track->state.getParent();
            // The search starts just after the last track used, so two takes don't land on the
            // same one. Children that aren't audio tracks give null and are passed over: after A
            // in [A, folder, B], index 1 fails and index 2 gives B.
            auto index = parent.indexOf (preceding->state) + 1;

            for (; index < parent.getNumChildren() && destination == nullptr; ++index)
                destination = dynamic_cast<AudioTrack*> (edit.findTrackForState (parent.getChild (index)));
        }

        if (destination == nullptr)
            destination = edit.insertNewAudioTrack ({track->getParentTrack(), preceding}).get();

        if (destination == nullptr)
            break; // the track limit

        auto copy = state.createCopy();
        // Without its TAKES child the copy plays one take and has none to unpack.
        copy.removeChild (copy.getChildWithName (IDs::TAKES), nullptr);
        copy.setProperty (IDs::source, take[IDs::source], nullptr);
        // The copy still carries this clip's ids, so they are replaced before it enters the edit.
        EditItemID::remapIDs (copy, edit);

        if (destination->insertClipWithState (copy) == nullptr)
            break;

        result.add (destination);
        preceding = destination;
    }

    return result;
}

} // namespace engine
