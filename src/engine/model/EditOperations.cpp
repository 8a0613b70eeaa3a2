/*
 * Cuts a clip in two, takes a time range out of a clip or out of many tracks, and joins MIDI clips
 * into one. deleteRegionOfTracks calls deleteRegionOfClip for the clips it has collected, and that
 * calls split when the range lies inside a clip. New clips are prepared as detached trees without
 * an undo manager and become part of the edit through insertClipWithState.
 */
#include "engine/model/EditOperations.h"

#include "engine/EngineAssert.h"
#include "engine/Identifiers.h"
#include "engine/ValueTreeUtilities.h"
#include "engine/model/Edit.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

namespace engine
{

Clip::Ptr split (Clip& clip, double time)
{
    ENGINE_ASSERT_MESSAGE_THREAD;

    // Both comparisons are strict, so neither half can have zero length; a NaN time is refused as
    // well.
    if (!clip.isPartOfEdit() || !std::isfinite (time) || !(clip.getStart() < time && time < clip.getEnd()))
        return {};

    auto* track = clip.getClipTrack();

    if (track == nullptr || !track->canAddClip())
        return {};

    auto& edit = clip.edit;
    auto* um = &edit.getUndoManager();
    const auto oldStart = clip.getStart();
    const auto oldEnd = clip.getEnd();

    auto right = clip.state.createCopy();
    EditItemID::remapIDs (right, edit);
    right.setProperty (IDs::start, time, nullptr);
    right.setProperty (IDs::length, oldEnd - time, nullptr);
    // The right half must go on in the content where the left one stops. For a clip from 2 to 10
    // cut at 5, start is 5, length is 5, and the offset grows by the content time that passes
    // between 2 and 5, which need not be 3.
    right.setProperty (IDs::offset, clip.getOffset() + clip.getContentTimeBetween (oldStart, time), nullptr);

    // The left half keeps the fade-in, the right half the fade-out.
    if (right.hasType (IDs::AUDIOCLIP) && right.hasProperty (IDs::fadeIn))
        right.removeProperty (IDs::fadeIn, nullptr);

    if (clip.state.hasType (IDs::AUDIOCLIP) && clip.state.hasProperty (IDs::fadeOut))
        removePropertyKeepingOrder (clip.state, IDs::fadeOut, um);

    auto newClip = track->insertClipWithState (right);

    if (newClip != nullptr)
        clip.setEnd (time, false);

    return newClip;
}

// For a clip from 2 to 10, the range 0 to 12 removes it, 0 to 4 moves its start to 4, 8 to 12
// moves its end to 8, and 4 to 6 leaves 2 to 4 and 6 to 10.
void deleteRegionOfClip (Clip& clip, TimeRange range)
{
    ENGINE_ASSERT_MESSAGE_THREAD;

    range = TimeRange::between (range.start, range.end);
    const auto position = clip.getPosition().time;

    if (!clip.isPartOfEdit() || !position.overlaps (range))
        return;

    // Removal from the parent may drop the last other reference; this one keeps the object until
    // the function returns.
    Clip::Ptr keepAlive (&clip);

    if (range.start <= position.start && range.end >= position.end)
    {
        clip.removeFromParent();
    }
    else if (range.start <= position.start)
    {
        clip.setStart (range.end, true, false);
    }
    else if (range.end >= position.end)
    {
        clip.setEnd (range.start, false);
    }
    else if (split (clip, range.end) != nullptr)
    {
        clip.setEnd (range.start, false);
    }
}

namespace
{
void removeAutomationRegion (Plugin& plugin, TimeRange range, bool closeGap)
{
    for (auto* p : plugin.getAutomatableParameters())
        if (p->isAutomationActive())
            p->getCurve().removeRegion (range, closeGap, plugin.getUndoManager());
}

void removeAutomationRegion (PluginList* list, TimeRange range, bool closeGap)
{
    if (list != nullptr)
        for (auto* p : list->getPlugins())
            removeAutomationRegion (*p, range, closeGap);
}
} // namespace

void deleteRegionOfTracks (Edit& edit, TimeRange range, bool onlySelectedTracks, bool closeGap,
                           const juce::Array<Track*>* selected)
{
    ENGINE_ASSERT_MESSAGE_THREAD;

    range = TimeRange::between (Clip::clampTime (range.start), Clip::clampTime (range.end));

    if (range.getLength() <= 0.0)
        return;

    juce::Array<Track*> tracks;

    if (onlySelectedTracks)
    {
        if (selected != nullptr)
            for (auto* t : *selected)
                if (t != nullptr && &t->edit == &edit && t->isPartOfEdit())
                    tracks.add (t);
    }
    else
    {
        tracks = edit.getAllTracks();
    }

    // Collected first because deleting and splitting alter the clip lists; the references also
    // keep removed clips alive until the end.
    juce::ReferenceCountedArray<Clip> affected;

    for (auto* t : tracks)
        if (auto* clipTrack = dynamic_cast<ClipTrack*> (t); clipTrack != nullptr && !t->isArrangerTrack())
            for (auto* c : clipTrack->getClips())
                affected.add (c);

    for (auto* c : affected)
        deleteRegionOfClip (*c, range);

    if (!closeGap)
        return;

    for (auto* t : tracks)
    {
        auto* clipTrack = dynamic_cast<ClipTrack*> (t);

        if (clipTrack != nullptr && !t->isArrangerTrack())
            for (auto* c : clipTrack->getClips())
            {
                // With the range 4 to 6, a clip from 6 to 10 moves to 4 to 8. Right halves made by
                // split start at range.end, so they move too.
                if (c->getStart() >= range.end)
                    c->setStart (c->getStart() - range.getLength(), false, true);

                removeAutomationRegion (c->getPluginList(), range, true);
            }

        removeAutomationRegion (t->getPluginList(), range, true);
    }

    // Master automation belongs to the whole edit, so it is shortened only when all the tracks
    // are.
    if (!onlySelectedTracks)
    {
        removeAutomationRegion (&edit.getMasterPluginList(), range, true);

        if (auto* master = edit.getMasterVolumePlugin())
            removeAutomationRegion (*master, range, true);
    }
}

MidiClip::Ptr mergeMidiClips (juce::Array<MidiClip*> clips)
{
    ENGINE_ASSERT_MESSAGE_THREAD;

    juce::ReferenceCountedArray<MidiClip> sources;

    for (auto* c : clips)
        if (c != nullptr && c->isPartOfEdit() && !sources.contains (c) &&
            (sources.isEmpty() || &sources.getObjectPointer (0)->edit == &c->edit))
            sources.add (c);

    if (sources.isEmpty())
        return {};

    // Ties keep the order of the caller's list. The first clip after sorting supplies the track,
    // the copied properties and the MIDI channel.
    std::stable_sort (sources.begin(), sources.end(),
                      [] (MidiClip* a, MidiClip* b) { return a->getStart() < b->getStart(); });

    auto* first = sources.getObjectPointer (0);
    auto& edit = first->edit;
    auto* track = first->getClipTrack();

    if (track == nullptr)
        return {};

    double start = first->getStart(), end = first->getEnd();

    // The latest end need not belong to the last clip: 0 to 8 and 2 to 4 merge into 0 to 8.
    for (auto* c : sources)
    {
        start = std::min (start, c->getStart());
        end = std::max (end, c->getEnd());
    }

    juce::ValueTree merged (IDs::MIDICLIP);

    for (const auto& property : {IDs::name, IDs::colour, IDs::quantisation, IDs::groove})
        if (first->state.hasProperty (property))
            merged.setProperty (property, first->state[property], nullptr);

    merged.setProperty (IDs::start, start, nullptr);
    merged.setProperty (IDs::length, end - start, nullptr);

    auto sequence = MidiClip::createSequenceState (std::max (1, first->getSequence().getMidiChannel()));
    const auto mergedContentStart = edit.tempoSequence.toBeats (start);

    for (auto* c : sources)
    {
        const auto looped = c->createSequenceLooped();
        const auto contentStart = c->getContentStartBeat();
        const auto clipStart = c->getStartBeat();
        const auto clipEnd = c->getEndBeat();

        for (auto* n : looped->getNotes())
        {
            // Positions go from beats in the content to beats in the edit, then to beats from the
            // merged start. With contentStart 8, a note at 3 has noteStart 11, and if
            // mergedContentStart is 4 it is stored at 7. If clipEnd is 12, its length of 2 is cut
            // to 1.
            const auto noteStart = contentStart + n->getStartBeat();

            if (noteStart < clipStart || noteStart >= clipEnd)
                continue; // never sounded

            const auto noteEnd = std::min (noteStart + n->getLengthBeats(), clipEnd);
            auto note = n->state.createCopy();
            note.setProperty (IDs::b, noteStart - mergedContentStart, nullptr);
            note.setProperty (IDs::l, MidiNote::sanitiseLength (noteEnd - noteStart), nullptr);
            sequence.appendChild (note, nullptr);
        }

        for (auto* e : looped->getControllerEvents())
        {
            const auto beat = contentStart + e->getBeatPosition();

            if (beat < clipStart || beat >= clipEnd)
                continue;

            auto event = e->state.createCopy();
            event.setProperty (IDs::b, beat - mergedContentStart, nullptr);
            sequence.appendChild (event, nullptr);
        }
    }

    merged.appendChild (sequence, nullptr);
    edit.createNewItemID().writeID (merged, nullptr);

    // track was fetched before this point, since a removed clip can't be relied on to name its
    // track; sources still holds references to the clips.
    for (auto* c : sources)
        c->removeFromParent();

    return dynamic_cast<MidiClip*> (track->insertClipWithState (merged).get());
}

} // namespace engine
