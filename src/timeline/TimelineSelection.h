#pragma once

#include "engine/EditItemID.h"

namespace engine
{
class Clip;
class Edit;
} // namespace engine

namespace zell
{
/** What the timeline shows selected among the edit's clips: the clips of the rows, the row clips selected before
    a rubber band began (the band adds to those) and the chord clips of the chord lane. Clips are held by id and
    looked up in the edit when asked, so a clip that a rebuild, a deletion or an undo took away is never handed out,
    and one that an undo brought back is found again. Plain value, message thread only. */
class TimelineSelection
{
public:
    //==============================================================================
    /** The row clips, in the order they were selected. */
    const juce::Array<engine::EditItemID>& getClipIDs() const noexcept { return clips; }
    bool isClipSelected (engine::EditItemID) const;

    /** The row clips that are still in the edit, in selection order. */
    juce::Array<engine::Clip*> getClips (const engine::Edit&) const;

    /** The clip alone becomes the selection. */
    void selectOnly (engine::EditItemID);

    /** Adds the clip when it is not selected, takes it out when it is. */
    void toggle (engine::EditItemID);

    void add (engine::EditItemID);
    void clearClips();

    /** The clip leaves the selection and the clips remembered before a rubber band (it has left the edit). */
    void forget (engine::EditItemID);

    //==============================================================================
    /** The row clips selected when the rubber band began; kept by id like the selection itself. */
    const juce::Array<engine::EditItemID>& getClipIDsBeforeMarquee() const noexcept { return beforeMarquee; }
    juce::Array<engine::Clip*> getClipsBeforeMarquee (const engine::Edit&) const;

    /** Remembers the row clips selected now, as the rubber band begins. */
    void rememberClipsBeforeMarquee();

    /** The selection goes back to the clips remembered, before the band adds what it touches. */
    void restoreClipsBeforeMarquee();

    void forgetClipsBeforeMarquee();

    //==============================================================================
    /** The chord clips shown selected on the chord lane. */
    void setChordClips (const juce::Array<engine::Clip*>&);
    bool isChordClipSelected (const engine::Clip&) const;
    const juce::Array<engine::EditItemID>& getChordClipIDs() const noexcept { return chordClips; }

    /** The selected chord clips that are still in the edit, in selection order. */
    juce::Array<engine::Clip*> getChordClips (const engine::Edit&) const;

private:
    juce::Array<engine::EditItemID> clips, beforeMarquee, chordClips;
};
} // namespace zell
