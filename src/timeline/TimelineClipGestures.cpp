/*
 * Turns clicks and rubber bands over clips into changes of the selection it was given. Each move
 * of the band first restores the selection remembered at its start and then adds the clips touched
 * now, so a clip the band has left drops out again unless it was selected before. The chord lane's
 * band is only stored here and does not change the selection.
 */
#include "timeline/TimelineClipGestures.h"

namespace zell
{
TimelineClipGestures::TimelineClipGestures (TimelineSelection& selectionToChange)
    : selection (selectionToChange)
{
}

bool TimelineClipGestures::clickClip (engine::EditItemID id, juce::ModifierKeys modifiers)
{
    const auto toggles = modifiers.isShiftDown() || modifiers.isCtrlDown() || modifiers.isCommandDown();

    if (toggles)
        selection.toggle (id);
    else if (!selection.isClipSelected (id))
        selection.selectOnly (id);

    return !toggles;
}

void TimelineClipGestures::beginClipMarquee()
{
    selection.rememberClipsBeforeMarquee();
    clipMarqueeActive = true;
    clipMarquee = {};
}

void TimelineClipGestures::setClipMarquee (juce::Rectangle<int> area, const juce::Array<ClipArea>& clips)
{
    if (!clipMarqueeActive)
        beginClipMarquee();

    // Stored before the update, which reads the band from this member.
    clipMarquee = area;
    updateMarqueeSelection (clips);
}

void TimelineClipGestures::endClipMarquee()
{
    clipMarqueeActive = false;
    selection.forgetClipsBeforeMarquee();
}

void TimelineClipGestures::updateMarqueeSelection (const juce::Array<ClipArea>& clips)
{
    selection.restoreClipsBeforeMarquee();

    for (const auto& clip : clips)
        if (marqueeTouches (clipMarquee, clip.bounds))
            selection.add (clip.id);
}

bool TimelineClipGestures::marqueeTouches (juce::Rectangle<int> marquee, juce::Rectangle<int> clip)
{
    // The comparisons are strict, so sharing an edge is not touching: a band ending at x 10 misses
    // a clip starting at 10.
    return !marquee.isEmpty() && !clip.isEmpty() && clip.getX() < marquee.getRight() &&
           marquee.getX() < clip.getRight() && clip.getY() < marquee.getBottom() && marquee.getY() < clip.getBottom();
}

void TimelineClipGestures::setChordMarquee (juce::Rectangle<int> area)
{
    chordMarqueeActive = true;
    chordMarquee = area;
}

void TimelineClipGestures::endChordMarquee()
{
    chordMarqueeActive = false;
    chordMarquee = {};
}
} // namespace zell
