#include "tracks/TakeTracks.h"

#include "engine/Identifiers.h"
#include "engine/model/Edit.h"
#include "engine/plugins/AutomatableParameter.h"
#include "plugins/MonoPlugin.h"
#include "tracks/TrackIdentifiers.h"

namespace zell
{
juce::String takeNamePrefix (const engine::AudioTrack& source)
{
    return source.getName() + " (take ";
}

juce::String getTakeOf (const engine::AudioTrack& track)
{
    return track.state[IDs::zellTakeOf].toString();
}

void setTakeOf (engine::AudioTrack& track, const engine::AudioTrack& source)
{
    track.state.setProperty (IDs::zellTakeOf, source.itemID.toString(), nullptr);
}

bool isTakeTrack (const engine::AudioTrack& track)
{
    return getTakeOf (track).isNotEmpty() || track.getName().contains (" (take ");
}

bool isTakeTrackOf (const engine::AudioTrack& candidate, const engine::AudioTrack& source)
{
    if (&candidate == &source)
        return false;

    if (const auto takeOf = getTakeOf (candidate); takeOf.isNotEmpty())
        return takeOf == source.itemID.toString();

    return candidate.getName().startsWith (takeNamePrefix (source));
}

juce::Array<engine::AudioTrack*> getTakeTracks (const engine::Edit& edit, const engine::AudioTrack& source)
{
    juce::Array<engine::AudioTrack*> takes;

    for (auto* track : edit.getAudioTracks())
        if (isTakeTrackOf (*track, source))
            takes.add (track);

    return takes;
}

void setTakeTracksMuted (const engine::Edit& edit, const engine::AudioTrack& source, bool mute)
{
    for (auto* take : getTakeTracks (edit, source))
    {
        if (mute)
        {
            if (!take->state.hasProperty (IDs::zellTakeOwnMute))
                take->state.setProperty (IDs::zellTakeOwnMute, take->isMuted (false), nullptr);

            take->setMute (true);
        }
        else if (take->state.hasProperty (IDs::zellTakeOwnMute))
        {
            const bool own = take->state[IDs::zellTakeOwnMute];
            take->state.removeProperty (IDs::zellTakeOwnMute, nullptr);
            take->setMute (own);
        }
    }
}

void setTakeTracksSoloed (const engine::Edit& edit, const engine::AudioTrack& source, bool solo)
{
    for (auto* take : getTakeTracks (edit, source))
    {
        if (solo)
        {
            if (!take->state.hasProperty (IDs::zellTakeOwnSolo))
                take->state.setProperty (IDs::zellTakeOwnSolo, take->isSolo (false), nullptr);

            take->setSolo (true);

            if (take->isMuted (false))
                take->setMute (false);
        }
        else if (take->state.hasProperty (IDs::zellTakeOwnSolo))
        {
            const bool own = take->state[IDs::zellTakeOwnSolo];
            take->state.removeProperty (IDs::zellTakeOwnSolo, nullptr);
            take->setSolo (own);
        }
    }
}

bool releaseOrphanTakeTracks (engine::Edit& edit)
{
    const auto tracks = edit.getAudioTracks();
    bool released = false;

    for (auto* take : tracks)
    {
        if (!isTakeTrack (*take))
            continue;

        const auto takeOf = getTakeOf (*take);
        const auto hasSource = std::any_of (tracks.begin(), tracks.end(),
                                            [&] (engine::AudioTrack* other)
                                            {
                                                if (other == take)
                                                    return false;

                                                return takeOf.isNotEmpty()
                                                           ? other->itemID.toString() == takeOf
                                                           : take->getName().startsWith (takeNamePrefix (*other));
                                            });

        if (hasSource)
            continue;

        take->state.removeProperty (IDs::zellTakeOf, nullptr);

        if (take->isHidden())
            take->setHidden (false);

        released = true;
    }

    return released;
}

void clearAutomationKeepValue (engine::AutomatableParameter& parameter, engine::Edit& edit)
{
    const auto value = parameter.getCurrentValue();
    parameter.getCurve().clear (&edit.getUndoManager());
    parameter.setParameter (value, juce::sendNotification);
    edit.restartPlayback();
}

bool hasMonoPlugin (const engine::AudioTrack& track)
{
    for (const auto& child : track.state)
        if (child.hasType (engine::IDs::PLUGIN) && child[engine::IDs::type].toString() == MonoPlugin::xmlTypeName)
            return true;

    return false;
}
} // namespace zell
