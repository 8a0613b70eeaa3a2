#pragma once

#include "timeline/TimelineSelection.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zell
{
/** The timeline's mouse gestures over clips, kept apart from the panel that draws them: a click's selection rule,
    the rubber band over the rows and the band on the chord lane, and which way a drag scrolls the view by itself.
    It changes the selection it is given; the panel forwards its mouse handling here and shows the result.
    Plain class, message thread only. */
class TimelineClipGestures
{
public:
    explicit TimelineClipGestures (TimelineSelection&);

    /** A click on a clip: Shift or Ctrl (Command) toggles it, a plain click on an unselected clip makes it the
        selection and a plain click on a selected one keeps the selection. True for a plain click, which the track
        selection follows. */
    bool clickClip (engine::EditItemID, juce::ModifierKeys);

    //==============================================================================
    /** A clip of the rows where the band looks for it: its id and its bounds in the panel. */
    struct ClipArea
    {
        engine::EditItemID id;
        juce::Rectangle<int> bounds;
    };

    /** The rubber band over the rows: begin remembers the clips selected before it, set moves it (panel
        coordinates; it begins when it has not) and selects what it touches, end takes it away leaving the
        selection. */
    void beginClipMarquee();
    void setClipMarquee (juce::Rectangle<int>, const juce::Array<ClipArea>&);
    void endClipMarquee();

    /** The selection becomes the clips selected before the band and those the band's area touches. */
    void updateMarqueeSelection (const juce::Array<ClipArea>&);

    bool isClipMarqueeActive() const noexcept { return clipMarqueeActive; }
    juce::Rectangle<int> getClipMarquee() const noexcept { return clipMarquee; }

    /** Whether a band touches a clip: both have an area and they overlap. */
    static bool marqueeTouches (juce::Rectangle<int> marquee, juce::Rectangle<int> clip);

    //==============================================================================
    /** The band drawn on the chord lane while chord clips are swept (panel coordinates). */
    void setChordMarquee (juce::Rectangle<int>);
    void endChordMarquee();
    bool isChordMarqueeActive() const noexcept { return chordMarqueeActive; }
    juce::Rectangle<int> getChordMarquee() const noexcept { return chordMarquee; }

    //==============================================================================
    /** Which way a drag scrolls the view by itself: -1 left, 0 not, +1 right (held to these). */
    void setAutoScrollDirection (int direction) noexcept { autoScrollDirection = juce::jlimit (-1, 1, direction); }
    int getAutoScrollDirection() const noexcept { return autoScrollDirection; }

private:
    TimelineSelection& selection;
    bool clipMarqueeActive = false;
    juce::Rectangle<int> clipMarquee;
    bool chordMarqueeActive = false;
    juce::Rectangle<int> chordMarquee;
    int autoScrollDirection = 0;

    JUCE_DECLARE_NON_COPYABLE (TimelineClipGestures)
};
} // namespace zell
