/*
 * Links alternative takes to their source track and keeps mute and solo in step between them. The
 * link and each take's own flags are properties in the track's state tree, so no separate list has
 * to be maintained: getTakeTracks() finds the takes afresh on each call through isTakeTrackOf().
 * The mute and solo functions then pass every take to carryOver(), which stores or gives back its
 * own flag. Automation clearing, the mono plugin test and level meter insertion work on single
 * tracks and do not use the link.
 */
#include "tracks/TakeTracks.h"

#include "engine/Identifiers.h"
#include "engine/model/Edit.h"
#include "engine/model/PluginList.h"
#include "engine/plugins/AutomatableParameter.h"
#include "engine/plugins/LevelMeterPlugin.h"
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

void markAsTakeOf (engine::AudioTrack& track, const engine::AudioTrack& source)
{
    track.state.setProperty (IDs::zellTakeOf, source.itemID.toString(), nullptr);
}

// Needs no source to compare with, unlike isTakeTrackOf(), so releaseOrphanTakeTracks() can still
// recognise a take after its source is gone.
bool isTakeTrack (const engine::AudioTrack& track)
{
    return getTakeOf (track).isNotEmpty() || track.getName().contains (" (take ");
}

bool isTakeTrackOf (const engine::AudioTrack& candidate, const engine::AudioTrack& source)
{
    if (&candidate == &source)
        return false;

    // A stored ID settles the question alone, so a marked take may be renamed freely and a
    // matching name cannot tie it to a second source. The name is the fallback: "Bass (take 2)"
    // belongs to "Bass", but "Bass 2 (take 1)" does not.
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

namespace
{
/** Carries a source's flag to a take, keeping the take's own value under ownKey (the first time only) to give back
    when the source's flag ends; without a kept value the take is left alone then. */
void carryOver (engine::AudioTrack& take, const juce::Identifier& ownKey, bool on, bool ownValue,
                const std::function<void (bool)>& set)
{
    if (on)
    {
        // On a repeated call the take already has the carried flag, so storing again would lose
        // its own value. A take that was off keeps false through two calls with on set, and gets
        // false back at the end.
        if (!take.state.hasProperty (ownKey))
            take.state.setProperty (ownKey, ownValue, nullptr);

        set (true);
    }
    else if (take.state.hasProperty (ownKey))
    {
        // Read before the property is removed; the removal also lets the next carry store a fresh
        // value.
        const bool kept = take.state[ownKey];
        take.state.removeProperty (ownKey, nullptr);
        set (kept);
    }
}
} // namespace

void setTakeTracksMuted (const engine::Edit& edit, const engine::AudioTrack& source, bool mute)
{
    for (auto* take : getTakeTracks (edit, source))
        carryOver (*take, IDs::zellTakeOwnMute, mute, take->isMuted (false), [take] (bool on) { take->setMute (on); });
}

void setTakeTracksSoloed (const engine::Edit& edit, const engine::AudioTrack& source, bool solo)
{
    for (auto* take : getTakeTracks (edit, source))
    {
        carryOver (*take, IDs::zellTakeOwnSolo, solo, take->isSolo (false), [take] (bool on) { take->setSolo (on); });

        // A soloed take is heard even when it was muted on its own; the un-solo does not mute it again.
        if (solo && take->isMuted (false))
            take->setMute (false);
    }
}

void setTrackMutedWithTakes (engine::AudioTrack& track, bool mute)
{
    track.setMute (mute);
    setTakeTracksMuted (track.edit, track, mute);
}

bool setTrackSoloedWithTakes (engine::AudioTrack& track, bool solo)
{
    track.setSolo (solo);
    // Noted before setMute() clears it, because the caller needs to know whether the track had
    // been muted.
    const auto unmuted = solo && track.isMuted (false);

    if (unmuted)
        track.setMute (false);

    setTakeTracksSoloed (track.edit, track, solo);
    return unmuted;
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
        // Follows the same precedence as isTakeTrackOf(): a marked take looks for its source's ID,
        // an unmarked one for a track whose name starts its own. The search covers all audio
        // tracks, so a source that is itself a take still counts.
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

void clearAutomationKeepValue (engine::AutomatableParameter& parameter, engine::Edit& edit, bool undoable)
{
    // Read before the curve is cleared, since this is the value both branches write back.
    const auto value = parameter.getCurrentValue();

    if (undoable)
    {
        parameter.getCurve().clear (&edit.getUndoManager());
        parameter.setParameter (value, juce::sendNotification);
    }
    else
    {
        // The parameter follows its backing property, so writing that without undo sets it.
        parameter.getCurve().clear (nullptr);
        parameter.plugin.state.setProperty (parameter.getBackingProperty(),
                                            parameter.valueRange.snapToLegalValue (value), nullptr);
    }

    edit.restartPlayback();
}

bool hasMonoPlugin (const engine::AudioTrack& track)
{
    // Looks at the saved plugin entries directly, so the plugin's enabled state plays no part in
    // the answer.
    for (const auto& child : track.state)
        if (child.hasType (engine::IDs::PLUGIN) && child[engine::IDs::type].toString() == MonoPlugin::xmlTypeName)
            return true;

    return false;
}

void addMissingLevelMeter (engine::AudioTrack& track)
{
    auto* list = track.getPluginList();

    if (track.getLevelMeterPlugin() != nullptr || list == nullptr || !list->canInsertPlugin())
        return;

    juce::ValueTree state (engine::IDs::PLUGIN);
    state.setProperty (engine::IDs::type, engine::LevelMeterPlugin::xmlTypeName, nullptr);
    // The new entry gets its ID before it joins the tree, so it is never in the edit without one.
    track.edit.assignIDsForInsertion (state);

    auto parent = list->getParentState();
    int lastPlugin = -1;

    // The track's tree can hold children other than plugins, so the place is found by type: with
    // plugins at 1 and 2 the meter goes in at 3. With no plugin, lastPlugin stays -1 and the meter
    // goes in at 0.
    for (int i = 0; i < parent.getNumChildren(); ++i)
        if (parent.getChild (i).hasType (engine::IDs::PLUGIN))
            lastPlugin = i;

    parent.addChild (state, lastPlugin + 1, nullptr);
}
} // namespace zell
