/*
 * Remembers selected clips by id instead of by pointer, so a deleted clip leaves no dangling
 * pointer behind. Ids become clips only on request, looked up in the edit passed in. Ordinary
 * clips, chord clips and the copy from before a marquee are separate lists.
 */
#include "timeline/TimelineSelection.h"

#include "engine/model/Edit.h"

namespace zell
{
namespace
{
juce::Array<engine::Clip*> clipsInEdit (const engine::Edit& edit, const juce::Array<engine::EditItemID>& ids)
{
    juce::Array<engine::Clip*> found;

    // Ids that no longer have a clip are skipped, so the result can be shorter than the list.
    for (const auto id : ids)
        if (auto* clip = edit.findClipForID (id))
            found.add (clip);

    return found;
}
} // namespace

bool TimelineSelection::isClipSelected (engine::EditItemID id) const
{
    return clips.contains (id);
}

juce::Array<engine::Clip*> TimelineSelection::getClips (const engine::Edit& edit) const
{
    return clipsInEdit (edit, clips);
}

void TimelineSelection::selectOnly (engine::EditItemID id)
{
    clips.clearQuick();
    clips.add (id);
}

void TimelineSelection::toggle (engine::EditItemID id)
{
    if (clips.contains (id))
        clips.removeAllInstancesOf (id);
    else
        clips.add (id);
}

void TimelineSelection::add (engine::EditItemID id)
{
    clips.addIfNotAlreadyThere (id);
}

void TimelineSelection::clearClips()
{
    clips.clear();
}

juce::Array<engine::Clip*> TimelineSelection::getClipsBeforeMarquee (const engine::Edit& edit) const
{
    return clipsInEdit (edit, beforeMarquee);
}

void TimelineSelection::rememberClipsBeforeMarquee()
{
    beforeMarquee = clips;
}

void TimelineSelection::restoreClipsBeforeMarquee()
{
    // The copy is kept, so one marquee can restore it repeatedly.
    clips = beforeMarquee;
}

void TimelineSelection::forgetClipsBeforeMarquee()
{
    beforeMarquee.clear();
}

void TimelineSelection::setChordClips (const juce::Array<engine::Clip*>& chords)
{
    chordClips.clearQuick();

    // Null entries are skipped and duplicates stored once.
    for (auto* clip : chords)
        if (clip != nullptr)
            chordClips.addIfNotAlreadyThere (clip->itemID);
}

bool TimelineSelection::isChordClipSelected (const engine::Clip& clip) const
{
    return chordClips.contains (clip.itemID);
}

juce::Array<engine::Clip*> TimelineSelection::getChordClips (const engine::Edit& edit) const
{
    return clipsInEdit (edit, chordClips);
}

void TimelineSelection::forget (engine::EditItemID id)
{
    clips.removeAllInstancesOf (id);
    // Without this, restoring after a marquee would bring the id back.
    beforeMarquee.removeAllInstancesOf (id);
}
} // namespace zell
