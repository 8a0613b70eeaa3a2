/*
 * Shows one clip on the timeline and turns mouse gestures and menu choices into edits or into
 * callbacks to its owner. mouseDown picks a drag mode, mouseDrag follows it and mouseUp reports
 * the result and resets the gesture. Fades, gain and warp markers are written to the clip during
 * the drag, while a move or trim shifts only this component until the owner's callback acts on it.
 * Painting draws on paintCache, whose notes, markers and badges are dropped when the clip's state
 * tree changes. The context menu opens a short delay after the release, and its result goes to a
 * callback or to one of the methods here.
 */
#include "tracks/ClipComponent.h"

#include "app/Settings.h"
#include "engine/Engine.h"
#include "engine/Identifiers.h"
#include "engine/audio/AudioFileManager.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/MidiClip.h"
#include "engine/model/WaveAudioClip.h"
#include "mixer/TrackColour.h"
#include "platform/CallSlot.h"
#include "tracks/AudioRecorder.h"
#include "tracks/ClipMenu.h"
#include "tracks/TakeTracks.h"
#include "timeline/BuiltInEffectMenu.h"
#include "platform/WholeFileReader.h"
#include "tracks/WaveformCache.h"

#include <algorithm>
#include <cmath>

namespace
{
const juce::Colour noTrackColour (0xff2f8a8f);
const juce::Colour outlineColour (0xff121317);
const juce::Colour selectedColour (0xff1abc9c);
const juce::Colour badgeTextColour (0xffffd27a);
const juce::Colour warpColour (0xffffb347);
const juce::Colour fadeColour (0xffffff00);
const juce::Colour gainColour (0xffffcf33);

juce::Colour blackAt (int alpha)
{
    return juce::Colours::black.withAlpha ((juce::uint8)alpha);
}

// Measures the laid-out glyphs, where -1 means to the end of the line and true counts white space,
// then cuts the width to whole pixels.
int textWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    return (int)glyphs.getBoundingBox (0, -1, true).getWidth();
}

/** The warp banner's text width in its font: the same for every clip, so measured once. */
int warpBannerTextWidth()
{
    static const auto width = textWidth (juce::Font (11.0f), ClipComponent::warpBannerText);
    return width;
}
} // namespace

ClipComponent::ClipComponent (engine::Clip& clipToShow, WaveformCache& cacheToUse)
    : clip (&clipToShow)
    , cache (cacheToUse)
{
    if (auto* wave = dynamic_cast<engine::WaveAudioClip*> (clip.get()))
    {
        // Reverse wins over warp, so at most one of the two views is on and paintWaveform need not
        // combine them.
        reversedView = wave->getIsReversed();
        warpedView = !reversedView && wave->getWarpTime();

        // The reversed and warped views draw the unprocessed file and turn it themselves.
        const auto file = reversedView || warpedView ? wave->getOriginalFile() : wave->getAudioFile().getFile();

        // The engine's rule: what is no regular file is a missing source, named once in the log, and is not read.
        if (wave->edit.engine.getAudioFileManager().mayOpen (file))
            thumbnail = cache.getThumbnail (file);
    }

    // The waveform shows as it is read; edits of the clip show at once.
    if (thumbnail != nullptr)
        thumbnail->addChangeListener (this);

    // JUCE ties listeners to a ValueTree object, not to the data it shares, so this copy has to be
    // a member that lives as long as the component.
    watchedState = clip->state;
    watchedState.addListener (this);
}

ClipComponent::~ClipComponent()
{
    // Both registrations must be undone: the clip's state and the cached thumbnail may live on and
    // would call a deleted component.
    watchedState.removeListener (this);

    if (thumbnail != nullptr)
        thumbnail->removeChangeListener (this);
}

// Marks the parts as stale, and the next paint that needs one rebuilds it. The colours are left
// out because updateColours compares them with the track itself.
void ClipComponent::dropPaintCache()
{
    paintCache.notesValid = paintCache.markersValid = paintCache.badgesValid = paintCache.takesValid = false;
}

// JUCE also reports changes in nested children to a listener of the parent tree, so this runs for
// more than the clip's own properties.
void ClipComponent::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    dropPaintCache();
    repaint();
}

void ClipComponent::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&)
{
    dropPaintCache();
    repaint();
}

void ClipComponent::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)
{
    dropPaintCache();
    repaint();
}

void ClipComponent::valueTreeChildOrderChanged (juce::ValueTree&, int, int)
{
    dropPaintCache();
    repaint();
}

// The thumbnail has read more of its file. Nothing in the paint cache depends on the waveform, so
// a repaint is enough.
void ClipComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint();
}

// Null for a clip that is not audio; callers use that as their test for audio features.
engine::AudioClipBase* ClipComponent::getAudioClip() const
{
    return dynamic_cast<engine::AudioClipBase*> (clip.get());
}

// The component can still be on screen after its clip has left the edit or its track, so the
// paint, mouse and menu code asks this before touching the clip.
bool ClipComponent::isClipGone() const
{
    return !clip->isPartOfEdit() || clip->getClipTrack() == nullptr;
}

// std::exchange stores the new value and returns the old one, so a repaint happens only on a real
// change.
void ClipComponent::setSelected (bool on)
{
    if (std::exchange (selected, on) != on)
        repaint();
}

void ClipComponent::setWarpEditMode (bool on)
{
    if (std::exchange (warpEditMode, on) != on)
    {
        paintCache.badgesValid = false; // "WARP" shows only outside warp editing
        repaint();
    }
}

// The strip above this height is neither painted nor open to the mouse; paint and hitTest both
// read it.
void ClipComponent::setHiddenTop (int pixels)
{
    if (std::exchange (hiddenTop, pixels) != pixels)
        repaint();
}

// The positions are in the parent's pixels and take effect with the next drag event. If the
// visible width or the rows' height is not above zero, a move is not limited vertically.
void ClipComponent::setLayoutLimits (int newLeftLimit, int newRowsTop, int newRowsHeight, int newVisibleWidth)
{
    leftLimit = newLeftLimit;
    rowsTop = newRowsTop;
    rowsHeight = newRowsHeight;
    visibleWidth = newVisibleWidth;
}

// Meant to be called when the timeline scrolls under a trim; in other gestures it does nothing.
// The sum is kept in fractions and rounded in updateTrimPreview, so small steps add up.
void ClipComponent::addTrimScrollOffset (double pixels)
{
    if (!gesture.dragging || (gesture.dragMode != dragTrimStart && gesture.dragMode != dragTrimEnd))
        return;

    gesture.trimScrollOffset += pixels;
    updateTrimPreview();
}

// Works from the bounds at the press, not the current ones, so rounding does not build up. The
// still edge moves with the scrolling while the dragged edge stays with the pointer. Trimming the
// start of a clip from 100 to 200, dragged by 30 with 20 scrolled, gives right = 180, x = 130 and
// a width of 50. The width stops at 6 pixels.
void ClipComponent::updateTrimPreview()
{
    const auto scrolled = juce::roundToInt (gesture.trimScrollOffset);

    if (gesture.dragMode == dragTrimStart)
    {
        const auto right = gesture.startRight - scrolled;
        const auto x = juce::jmax (leftLimit, juce::jmin (gesture.startX + gesture.lastDragDistance, right - 6));
        setBounds (x, getY(), right - x, getHeight());
    }
    else if (gesture.dragMode == dragTrimEnd)
    {
        const auto x = gesture.startX - scrolled;
        setBounds (x, getY(), juce::jmax (6, gesture.lastDragDistance + gesture.startRight - x), getHeight());
    }
}

//==============================================================================
double ClipComponent::xToContentTime (double x) const
{
    // Maps the width onto the visible part of the content: with an offset of 2, a length of 4 and
    // a width of 200, x = 50 gives 3. The lower bounds keep width and length from being zero.
    const auto width = getWidth() < 2 ? 1.0 : (double)getWidth();
    return clip->getOffset() + x * juce::jmax (clip->getLength(), 0.001) / width;
}

// The inverse of xToContentTime: with the same numbers, time 3 gives x = 50. Times outside the
// clip give an x outside the component.
double ClipComponent::contentTimeToX (double contentTime) const
{
    return (contentTime - clip->getOffset()) * getWidth() / juce::jmax (clip->getLength(), 0.001);
}

// Spreads -18 to +18 dB over the height, so 0 dB lies in the middle and +9 dB a quarter down from
// the top. Gains beyond that range rest on the edge.
double ClipComponent::gainLineY() const
{
    const auto* audio = getAudioClip();
    const auto db = audio != nullptr ? (double)audio->getGainDB() : 0.0;
    return getHeight() * (1.0 - juce::jlimit (0.0, 1.0, (db + 18.0) / 36.0));
}

// Where the fade-in ends: a fade of 1 in a clip of length 4 and width 200 ends at x = 50. Without
// a fade the handle sits at the left edge.
double ClipComponent::fadeInX() const
{
    const auto* audio = getAudioClip();
    const auto length = clip->getLength();

    if (audio == nullptr || length <= 0.0)
        return 0.0;

    return getWidth() * juce::jlimit (0.0, 1.0, audio->getFadeIn() / length);
}

// Where the fade-out begins, measured back from the right edge; with no fade, or a clip that is
// not audio, that is the edge itself.
double ClipComponent::fadeOutX() const
{
    const auto* audio = getAudioClip();
    const auto length = clip->getLength();

    if (audio == nullptr || length <= 0.0)
        return getWidth();

    return getWidth() - getWidth() * juce::jlimit (0.0, 1.0, audio->getFadeOut() / length);
}

// Returns 0 for the left edge, 1 for the middle and 2 for the right edge. The margin shrinks to a
// third on narrow clips so that a middle remains: at a width of 12 it is 4, which leaves x = 5 to
// 7.
int ClipComponent::edgeZoneAt (int x) const
{
    const auto margin = juce::jmin (getWidth() / 3, 6);

    if (x <= margin)
        return 0;

    return x < getWidth() - margin ? 1 : 2;
}

// The handle answers in the top 11 pixels and within 8 pixels sideways. It is limited to the left
// half and the fade-out to the right, so the two tests cannot both be true when the handles meet.
bool ClipComponent::isOnFadeInHandle (juce::Point<int> p) const
{
    return getAudioClip() != nullptr && p.y < 11 && p.x <= getWidth() / 2 && std::abs (p.x - fadeInX()) <= 8.0;
}

bool ClipComponent::isOnFadeOutHandle (juce::Point<int> p) const
{
    return getAudioClip() != nullptr && p.y < 11 && p.x > getWidth() / 2 && std::abs (p.x - fadeOutX()) <= 8.0;
}

// The fade handles come first where the line runs beneath them, as it does near the top at high
// gain.
bool ClipComponent::isOnGainLine (juce::Point<int> p) const
{
    return getAudioClip() != nullptr && !isOnFadeInHandle (p) && !isOnFadeOutHandle (p) &&
           std::abs (p.y - gainLineY()) <= 5.0;
}

// Finds the nearest marker less than 6 pixels away, or returns -1. The first and last markers are
// skipped, so a hit is at least 1; at equal distance the lower index wins.
int ClipComponent::warpMarkerIndexAt (int x) const
{
    auto* audio = getAudioClip();

    if (audio == nullptr || !audio->getWarpTime())
        return -1;

    const auto markers = audio->getWarpTimeManager().getMarkers();
    int nearest = -1;
    double nearestDistance = 6.0;

    for (int i = 1; i < markers.size() - 1; ++i)
    {
        const auto distance = std::abs (contentTimeToX (markers.getReference (i).warpTime) - x);

        if (distance < nearestDistance)
        {
            nearest = i;
            nearestDistance = distance;
        }
    }

    return nearest;
}

juce::Colour ClipComponent::getClipColour() const
{
    if (auto* track = clip->getClipTrack())
        return zell::trackColour (*track);

    return noTrackColour;
}

//==============================================================================
bool ClipComponent::hitTest (int, int y)
{
    // A false result lets the press through to whatever lies behind the clip.
    return !mouseDisabled && y >= hiddenTop;
}

// Must cover the same rectangle that paintTakesBadge draws: 26 by 14 pixels, 30 in from the right
// and 3 down.
bool ClipComponent::isOnTakesBadge (juce::Point<int> p) const
{
    const auto* wave = dynamic_cast<const engine::WaveAudioClip*> (clip.get());
    const auto w = getWidth();
    return wave != nullptr && wave->hasAnyTakes() && p.x >= w - 30 && p.x < w - 4 && p.y >= 3 && p.y < 17;
}

// Changes made from here to the next transaction undo as one step, so calling it at the press
// makes a whole drag a single undo.
void ClipComponent::beginTransaction (const juce::String& name)
{
    clip->edit.getUndoManager().beginNewTransaction (name);
}

// Drawn once and shared. The dark pass, grown by 1.3 pixels, shows around the white one as an
// outline, and the hot spot is the centre of the 23-pixel image.
const juce::MouseCursor& ClipComponent::getTrimCursor()
{
    static const juce::MouseCursor cursor = []
    {
        juce::Image image (juce::Image::ARGB, 23, 23, true);
        juce::Graphics g (image);
        g.setColour (juce::Colours::black.withAlpha (217.0f / 255.0f));
        drawTrimCursorShape (g, 1.3f);
        g.setColour (juce::Colours::white);
        drawTrimCursorShape (g, 0.0f);
        return juce::MouseCursor (juce::ScaledImage (image, 1.0), {11, 11});
    }();
    return cursor;
}

void ClipComponent::drawTrimCursorShape (juce::Graphics& g, float m)
{
    g.fillRect (2.0f - m, 4.0f - m, 2.0f + 2.0f * m, 15.0f + 2.0f * m);
    g.fillRect (19.0f - m, 4.0f - m, 2.0f + 2.0f * m, 15.0f + 2.0f * m);
    g.fillRect (4.0f, 10.0f - m, 15.0f, 2.0f + 2.0f * m);

    juce::Path arrows;
    arrows.addTriangle (2.5f - m, 11.0f, 8.0f, 6.5f - m, 8.0f, 15.5f + m);
    arrows.addTriangle (20.5f + m, 11.0f, 15.0f, 6.5f - m, 15.0f, 15.5f + m);
    g.fillPath (arrows);
}

// The tests must agree with what a plain press does in mouseDown: fade handles first, then the
// gain line, then trimming at the edges and in the lower half. Change both together.
void ClipComponent::mouseMove (const juce::MouseEvent& e)
{
    if (isClipGone())
        return;

    const auto p = e.getPosition();

    if (isOnFadeInHandle (p) || isOnFadeOutHandle (p))
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
    else if (isOnGainLine (p))
        setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    else if (edgeZoneAt (p.x) != 1 || p.y > getHeight() / 2)
        setMouseCursor (getTrimCursor());
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);
}

void ClipComponent::mouseDown (const juce::MouseEvent& e)
{
    if (isClipGone())
        return;

    const auto p = e.getPosition();
    const auto w = getWidth(), h = getHeight();
    auto* audio = getAudioClip();
    gesture.dragMode = dragNone;
    gesture.dragging = false;

    // The menu opens from mouseUp, so the marker and the position across the clip are stored now,
    // while the pointer is still there. Raising the counter cancels a menu still waiting from an
    // earlier press.
    if (e.mods.isPopupMenu() || isOnTakesBadge (p))
    {
        zell::callSlot (onSelect, e.mods);
        ++gesture.clickCounter;
        gesture.menuPending = true;
        gesture.menuMarker = warpEditMode ? warpMarkerIndexAt (p.x) : -1;
        gesture.menuClickFraction = juce::jlimit (0.0, 1.0, (double)e.position.x / juce::jmax (w, 1));
        return;
    }

    if (warpEditMode)
    {
        zell::callSlot (onSelect, e.mods);
        gesture.draggedMarker = warpMarkerIndexAt (p.x);

        // The test above keeps a press beside the markers from starting an undo step.
        if (gesture.draggedMarker > 0)
            beginTransaction ("Move warp marker");

        repaint();
        return;
    }

    if (e.mods.isAltDown())
    {
        // Hands the whole gesture to the parent: mouseDrag and mouseUp read this flag and forward
        // their events as well.
        gesture.forwardingToParent = true;

        if (auto* parent = getParentComponent())
            parent->mouseDown (e.getEventRelativeTo (parent));

        return;
    }

    gesture.forwardingToParent = false;

    // Ctrl drags the gain from anywhere on an audio clip, relative to where it was; a press on the
    // line sets it by height instead. dragGainTo tells the two apart by gainDragOnLine.
    if (audio != nullptr && (e.mods.isCtrlDown() || isOnGainLine (p)))
    {
        gesture.dragMode = dragGain;
        gesture.gainDragOnLine = !e.mods.isCtrlDown();
        gesture.gainDragStartY = p.y;
        gesture.gainDragStartDb = audio->getGainDB();
        beginTransaction ("Clip gain");
        zell::callSlot (onSelect, e.mods);
        return;
    }

    if (isOnFadeInHandle (p) || isOnFadeOutHandle (p))
    {
        // Its own step, so one undo takes back the fade alone.
        gesture.dragMode = isOnFadeInHandle (p) ? dragFadeIn : dragFadeOut;
        beginTransaction ("Clip fade");
        zell::callSlot (onSelect, e.mods);
        return;
    }

    // The margin is the one from edgeZoneAt. Between the edges the upper half moves the clip and
    // the lower half trims the nearer end: in a clip of 100 by 60, a press at (20, 10) moves it,
    // (20, 50) trims the start and (70, 50) trims the end.
    const auto margin = juce::jmin (w / 3, 6);
    gesture.startX = getX();
    gesture.startY = getY();
    gesture.startWidth = w;
    gesture.startRight = getRight();
    // These must start from zero, or what an earlier trim left would shift the first preview of
    // this one.
    gesture.dragStarted = false;
    gesture.trimScrollOffset = 0.0;
    gesture.lastDragDistance = 0;

    if (p.x <= margin)
        gesture.dragMode = dragTrimStart;
    else if (p.x >= w - margin)
        gesture.dragMode = dragTrimEnd;
    else if (p.y <= h / 2)
        gesture.dragMode = dragMove;
    else
        gesture.dragMode = p.x >= w / 2 ? dragTrimEnd : dragTrimStart;

    // Shift or Ctrl on a selected clip toggles it only if the press turns out to be a click.
    if (selected && (e.mods.isShiftDown() || e.mods.isCtrlDown()))
    {
        // mouseUp reports the selection with these modifiers if no drag follows. In practice Ctrl
        // gets here on clips that are not audio, since on audio it has already started a gain
        // drag.
        gesture.deferredSelection = true;
        gesture.pressModifiers = e.mods;
    }
    else
    {
        zell::callSlot (onSelect, e.mods);
    }

    // Stored at the press because the release may be a few pixels off; the click is reported at
    // this place, in the parent's coordinates.
    gesture.pressXInParent = getX() + p.x;
}

// The distance from the fade's own end sets its length: with a width of 200 and a length of 4, x =
// 50 gives a fade-in of 1 and x = 150 a fade-out of 1. Within 4 pixels of that end, or beyond it,
// the fade becomes 0, which makes it easy to remove.
void ClipComponent::dragFadeTo (bool fadeIn, int x)
{
    auto* audio = getAudioClip();

    if (audio == nullptr)
        return;

    const auto w = getWidth();
    const auto length = clip->getEnd() - clip->getStart();
    const auto fromEnd = fadeIn ? x : w - x;
    const auto v = (double)fromEnd / juce::jmax (w, 1) * length;
    const auto seconds = v < 0.0 || fromEnd <= 4 ? 0.0 : juce::jmin (v, length);

    if (fadeIn)
        audio->setFadeIn (seconds);
    else
        audio->setFadeOut (seconds);

    repaint();
}

void ClipComponent::dragGainTo (int y)
{
    auto* audio = getAudioClip();

    if (audio == nullptr)
        return;

    // On the line, the height maps to -18 to +18 dB as in gainLineY: y = 25 of 100 gives +9 dB.
    // With Ctrl, a pixel is worth 0.12 dB from the starting gain, so 50 pixels up add 6 dB.
    auto db = gesture.gainDragOnLine
                  ? juce::jlimit (0.0, 1.0, 1.0 - (double)y / juce::jmax (getHeight(), 1)) * 36.0 - 18.0
                  : (gesture.gainDragStartY - y) * 0.12 + gesture.gainDragStartDb;
    // Holds for both ways of dragging, so the line pulled to the very top gives 12 dB and not 18.
    db = db < -40.0 ? -40.0 : juce::jmin (db, 12.0);
    audio->setGainDB ((float)db);
    repaint();
}

void ClipComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (isClipGone())
        return;

    if (gesture.menuPending)
    {
        // Moving more than 3 pixels turns the press into something other than a menu click, and
        // the later release opens nothing.
        if (juce::roundToInt (e.position.getDistanceFrom (e.mouseDownPosition)) > 3)
        {
            ++gesture.clickCounter;
            gesture.menuPending = false;
        }

        return;
    }

    const auto p = e.getPosition();

    if (warpEditMode)
    {
        if (auto* audio = getAudioClip(); audio != nullptr && gesture.draggedMarker >= 1)
        {
            // Snapping works in edit time, so the content time is converted there and back: with
            // offset 2 and start 10, content time 3 is edit time 11, and if that snaps to 11.2 the
            // marker goes to 3.2. Without a snapTime callback t stays as it is.
            auto t = xToContentTime (p.x) - clip->getOffset() + clip->getStart();
            t = zell::askSlot (snapTime, t, t);
            audio->getWarpTimeManager().moveMarker (gesture.draggedMarker, t - clip->getStart() + clip->getOffset());
            repaint();
        }

        return;
    }

    auto* parent = getParentComponent();

    if (gesture.forwardingToParent)
    {
        if (parent != nullptr)
            parent->mouseDrag (e.getEventRelativeTo (parent));

        return;
    }

    // mouseUp uses this to tell a drag from a click.
    gesture.dragging = true;
    // JUCE gives both positions relative to where the component is now, so the difference stays
    // the full travel although the clip moves with the pointer.
    const auto dx = juce::roundToInt (e.position.x - e.mouseDownPosition.x);

    switch (gesture.dragMode)
    {
        case dragMove:
        {
            // Announced on the first drag event and not at the press, so a plain click does not
            // start a drag for the owner.
            if (!gesture.dragStarted)
            {
                gesture.dragStarted = true;
                zell::callSlot (onDragStart);
            }

            const auto newX = juce::jmax (leftLimit, gesture.startX + dx);
            auto newY = gesture.startY + juce::roundToInt (e.position.y - e.mouseDownPosition.y);

            // Keeps the clip inside the rows: with rows from 20, 300 high, and a clip height of
            // 60, y runs from 20 to 260. A clip taller than the rows stays at their top.
            if (visibleWidth > 0 && rowsHeight > 0)
            {
                const auto lo = rowsTop, hi = juce::jmax (lo, rowsTop + rowsHeight - getHeight());
                newY = newY < lo ? lo : juce::jmin (newY, hi);
            }

            setBounds (newX, newY, getWidth(), getHeight());
            // Sent after the limits are applied, so the receiver gets the distance the clip really
            // moved.
            zell::callSlot (onDragMoved, newX - gesture.startX, newY - gesture.startY);

            if (parent != nullptr)
                zell::callSlot (onDragAutoScroll, e.getEventRelativeTo (parent).x);

            break;
        }
        case dragTrimStart:
        case dragTrimEnd:
            // Stored because addTrimScrollOffset redraws the preview from it when the view scrolls
            // without a mouse event.
            gesture.lastDragDistance = dx;
            updateTrimPreview();

            if (parent != nullptr)
                zell::callSlot (onDragAutoScroll, e.getEventRelativeTo (parent).x);

            break;
        case dragFadeIn:
        case dragFadeOut:
            dragFadeTo (gesture.dragMode == dragFadeIn, p.x);
            break;
        case dragGain:
            dragGainTo (p.y);
            break;
        default:
            break;
    }
}

// Goes through the special cases in the order mouseDown set them up: menu, warp editing,
// forwarding, then the ordinary drag or click.
void ClipComponent::mouseUp (const juce::MouseEvent& e)
{
    if (isClipGone())
        return;

    if (gesture.menuPending)
    {
        gesture.menuPending = false;
        // The delayed call compares this copy with the counter, so another menu press in the
        // meantime cancels this menu. The safe pointer covers a component deleted during the wait.
        const auto counter = gesture.clickCounter;
        juce::Component::SafePointer<ClipComponent> safe (this);
        juce::Timer::callAfterDelay (menuDelayMs,
                                     [safe, counter]
                                     {
                                         if (safe != nullptr && safe->gesture.clickCounter == counter)
                                             safe->showContextMenu();
                                     });
        return;
    }

    if (warpEditMode)
    {
        gesture.draggedMarker = -1;
        repaint();
        return;
    }

    if (gesture.forwardingToParent)
    {
        gesture.forwardingToParent = false;

        if (auto* parent = getParentComponent())
            parent->mouseUp (e.getEventRelativeTo (parent));

        return;
    }

    const auto mode = gesture.dragMode;

    if (gesture.dragging)
    {
        const auto startBounds = juce::Rectangle<int> (gesture.startX, gesture.startY, gesture.startWidth, getHeight());

        // The owner gets the left edge and the vertical middle of the clip, so a target row can be
        // found from its centre and not its top.
        if (mode == dragMove)
            zell::callSlot (onMoved, getX(), getY() + getHeight() / 2);
        else if (mode == dragTrimStart)
            zell::callSlot (onTrimStart, getX());
        else if (mode == dragTrimEnd)
            zell::callSlot (onTrimEnd, getRight());

        // Without a receiver nothing moved: the clip goes back to where it is.
        if ((mode == dragMove && !onMoved) || (mode == dragTrimStart && !onTrimStart) ||
            (mode == dragTrimEnd && !onTrimEnd))
            setBounds (startBounds);
    }
    else
    {
        // The press did not become a drag, so the selection held back in mouseDown is reported
        // now.
        if (gesture.deferredSelection)
            zell::callSlot (onSelect, gesture.pressModifiers);

        // Only a click on the body places the playhead; one on a fade handle or the gain line does not.
        const auto bodyPress = mode == dragMove || mode == dragTrimStart || mode == dragTrimEnd;

        if (bodyPress && !e.mods.isRightButtonDown() && !gesture.pressModifiers.isRightButtonDown())
            zell::callSlot (onClickAt, gesture.pressXInParent);
    }

    gesture.deferredSelection = false;
    gesture.pressModifiers = {};
    gesture.dragging = false;
    gesture.dragMode = dragNone;
}

void ClipComponent::showContextMenu()
{
    if (isClipGone())
        return;

    ++gesture.menusOpened;
    // Kept in the gesture because a chosen fill comes back as an index into this list, and
    // handleMenuResult must read the same one the menu was built from.
    gesture.fillNames = onInsertDrumFill ? zell::askSlot (getDrumFillNames, juce::StringArray()) : juce::StringArray();

    // The framework gives the pointer in the desktop's scaled units, the ones the menu's target area is in:
    // dividing it by the desktop scale again would open the menu away from the pointer.
    const auto at = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
    // The menu is asynchronous, so the component may be deleted while it is open.
    juce::Component::SafePointer<ClipComponent> safe (this);
    zell::toPopupMenu (zell::buildClipMenu (*this))
        .showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({at.x, at.y, 1, 1}),
                        [safe] (int result)
                        {
                            if (safe != nullptr)
                                safe->handleMenuResult (result);
                        });
}

// Resolves an id in three steps: the table of plain callbacks, the switch for ids with fixed
// arguments or a method here, and last the id ranges whose offset is the argument. JUCE returns 0
// when the menu is dismissed.
void ClipComponent::handleMenuResult (int result)
{
    using namespace zell;

    if (result == 0 || isClipGone())
        return;

    // The items that only call their callback.
    static const std::pair<int, std::function<void()> ClipComponent::*> commands[] = {
        {clipUndoId, &ClipComponent::onUndo},
        {clipRedoId, &ClipComponent::onRedo},
        {clipSplitAtPlayheadId, &ClipComponent::onSplitAtPlayhead},
        {clipSplitLeftEdgeId, &ClipComponent::onSplitAtLeftEdge},
        {clipSplitRightEdgeId, &ClipComponent::onSplitAtRightEdge},
        {clipSplitBothEdgesId, &ClipComponent::onSplitAtBothEdges},
        {clipGlueSelectedId, &ClipComponent::onGlueSelected},
        {clipGlueLeftId, &ClipComponent::onGlueWithLeft},
        {clipGlueRightId, &ClipComponent::onGlueWithRight},
        {clipBounceId, &ClipComponent::onBounceSelected},
        {clipChordsToRiffmillId, &ClipComponent::onDetectChordsToRiffmill},
        {clipDetectKeyId, &ClipComponent::onDetectKey},
        {clipConformId, &ClipComponent::onConformToChords},
        {clipExplodeNotesId, &ClipComponent::onExplodeNotes},
        {clipMergeMidiId, &ClipComponent::onMergeMidiClips},
        {clipSaveMidiId, &ClipComponent::onSaveMidiFile},
        {clipSendToCompId, &ClipComponent::onSendRegionToComp},
        {clipSaveAudioId, &ClipComponent::onSaveAudioFile},
        {clipFitToTempoId, &ClipComponent::onFitToSongTempo},
        {clipSetSongTempoId, &ClipComponent::onSetSongTempoFromClip},
        {clipEditInMelodyneId, &ClipComponent::onEditInMelodyne},
        {clipMelodyneEditId, &ClipComponent::onEditInMelodyne},
        {clipMelodyneToMidiId, &ClipComponent::onMelodyneToMidi},
        {clipRemoveMelodyneId, &ClipComponent::onRemoveMelodyne},
        {clipCopyId, &ClipComponent::onCopy},
        {clipCutId, &ClipComponent::onCut},
        {clipPasteId, &ClipComponent::onPaste},
        {clipPasteToNewTrackId, &ClipComponent::onPasteToNewTrack},
        {clipDuplicateId, &ClipComponent::onDuplicate},
        {clipDeleteId, &ClipComponent::onDelete},
        {clipCloseGapId, &ClipComponent::onCloseGap},
    };

    // The table holds member pointers, so one static copy serves every clip component and the slot
    // is taken from this one.
    for (const auto& [id, slot] : commands)
        if (id == result)
            return callSlot (this->*slot);

    switch (result)
    {
    case clipChordsPerBarId:
        callSlot (onDetectChords, 4.0);
        return;
    case clipChordsHalfBarId:
        callSlot (onDetectChords, 2.0);
        return;
    case clipChordsPerBeatId:
        callSlot (onDetectChords, 1.0);
        return;
    case clipSlashChordsId:
        settings::setBool ("detectSlashChords", !settings::getBool ("detectSlashChords", true));
        return;
    case clipTransposeSongUpId:
        callSlot (onTranspose, 1, true);
        return;
    case clipTransposeSongDownId:
        callSlot (onTranspose, -1, true);
        return;
    case clipRandomFillId:
        callSlot (onInsertDrumFill, juce::String());
        return;
    case clipFollowTempoId:
        if (auto* audio = getAudioClip())
            callSlot (onFollowTempo, !audio->getAutoTempo());
        return;
    case clipEvenOutId:
        callSlot (onEvenOut, gesture.menuClickFraction);
        return;
    case clipChordFollowOffId:
        // -1 stands for no following; the ranges further down pass 0 to 11 through the same
        // callback.
        callSlot (onFollowChordTrack, -1);
        return;
    case clipKeyFollowOffId:
        callSlot (onFollowSongKey, -1);
        return;
    case clipNormaliseId:
        normalise();
        return;
    case clipGainResetId:
        setGainLinear (1.0);
        return;
    case clipGain80Id:
        setGainLinear (0.8);
        return;
    case clipGain60Id:
        setGainLinear (0.6);
        return;
    case clipReverseId:
        // The first number picks the action and the second carries its detail, or 0. The numbers
        // used here and in the ranges below have to match what the receiver of onAudioAction
        // expects.
        callSlot (onAudioAction, 1, 0);
        return;
    case clipTapeStopId:
        callSlot (onAudioAction, 3, 0);
        return;
    case clipTapeStartId:
        callSlot (onAudioAction, 4, 0);
        return;
    case clipRemoveFadesId:
        callSlot (onAudioAction, 5, 0);
        return;
    case clipDeleteMarkerId:
        deleteMenuMarker();
        return;
    case clipUnpackTakesId:
        unpackTakes();
        return;
    default:
        break;
    }

    // The end is exclusive: a range of 12 accepts offsets 0 to 11.
    const auto inRange = [result] (int first, int count) { return result >= first && result < first + count; };

    // An offset becomes the argument: the first transpose-up id gives +1 and the twelfth
    // transpose-down id gives -12. The pitch range is centred on its zero id, so its 25 ids cover
    // -12 to +12.
    if (inRange (clipDuplicateFirstId, 5))
        callSlot (onDuplicateMultiple, clipDuplicateCounts[result - clipDuplicateFirstId]);
    else if (inRange (clipTransposeUpFirstId, 12))
        callSlot (onTranspose, result - clipTransposeUpFirstId + 1, false);
    else if (inRange (clipTransposeDownFirstId, 12))
        callSlot (onTranspose, -(result - clipTransposeDownFirstId + 1), false);
    else if (inRange (clipFillFirstId, gesture.fillNames.size()))
        callSlot (onInsertDrumFill, gesture.fillNames[result - clipFillFirstId]);
    else if (inRange (clipChordLoopFirstId, 12))
        callSlot (onFollowChordTrack, result - clipChordLoopFirstId);
    else if (inRange (clipKeyLoopFirstId, 12))
        callSlot (onFollowSongKey, result - clipKeyLoopFirstId);
    else if (inRange (clipPitchZeroId - 12, 25))
        callSlot (onAudioAction, 2, result - clipPitchZeroId);
    else if (inRange (clipAddEffectFirstId, (int)zell::builtInEffectMenu().size()))
        callSlot (onAudioAction, 6, result - clipAddEffectFirstId);
    else if (inRange (clipOpenEffectFirstId, 100))
        callSlot (onAudioAction, 7, result - clipOpenEffectFirstId);
    else if (inRange (clipRemoveEffectFirstId, 100))
        callSlot (onAudioAction, 8, result - clipRemoveEffectFirstId);
    else if (inRange (clipWarpActionFirstId, 4))
        callSlot (onWarpMarkerAction, result - clipWarpActionFirstId + 1);
    else if (inRange (clipTakeFirstId, 1000))
        chooseTake (result - clipTakeFirstId);
}

void ClipComponent::normalise()
{
    auto* audio = getAudioClip();

    if (audio == nullptr || audio->getSource().isEmpty())
        return;

    // The whole file, not only the clip's span: what the clip may later show must not clip either.
    const auto peakDb = zell::peakLevelDbOfFiles ({audio->getOriginalFile()});

    if (!peakDb || *peakDb <= -80.0f) // missing, unreadable, or a peak of at most 0.0001
        return;

    const auto gain = juce::jlimit (engine::AudioClipBase::minGainDb, engine::AudioClipBase::maxGainDb,
                                    -0.3f - juce::jmax (*peakDb, -100.0f));
    beginTransaction ("Normalise clip");
    audio->setGainDB (gain);
    repaint();
    zell::callSlot (onNeedsRebuild);
}

void ClipComponent::setGainLinear (double factor)
{
    auto* audio = getAudioClip();

    if (audio == nullptr)
        return;

    // Converts a factor to decibels: 1.0 gives 0 dB, 0.8 about -1.9 and 0.6 about -4.4. Factors
    // near zero go straight to the minimum, as their logarithm runs off to minus infinity.
    const auto db = factor <= 0.0001 ? engine::AudioClipBase::minGainDb
                                     : juce::jlimit (engine::AudioClipBase::minGainDb, engine::AudioClipBase::maxGainDb,
                                                     (float)(20.0 * std::log10 (factor)));
    beginTransaction ("Clip gain");
    audio->setGainDB (db);
    repaint();
    zell::callSlot (onNeedsRebuild);
}

void ClipComponent::deleteMenuMarker()
{
    auto* audio = getAudioClip();

    if (audio == nullptr)
        return;

    auto& warp = audio->getWarpTimeManager();
    // The marker under the press that opened the menu, since the pointer has moved to the menu by
    // now. It is -1 if there was none, which the test below turns away.
    const auto marker = gesture.menuMarker;

    // The first and the last marker hold the clip's ends.
    if (marker < 1 || marker >= warp.getMarkers().size() - 1)
        return;

    beginTransaction ("Delete warp marker");
    warp.removeMarker (marker);
    repaint();
}

void ClipComponent::chooseTake (int index)
{
    auto* audio = getAudioClip();

    if (audio == nullptr)
        return;

    // JUCE returns an invalid tree for an index out of range or a missing child, so the one check
    // below covers both.
    const auto take = audio->state.getChildWithName (engine::IDs::TAKES).getChild (index);

    if (!take.isValid())
        return;

    const auto source = take[engine::IDs::source].toString();
    const auto file = clip->edit.resolveSource (source);

    // The source changes only when its file is there, so choosing a take whose file is missing
    // keeps the current one. The rebuild is requested either way.
    if (source.isNotEmpty() && zell::platform::isRegularFile (file))
    {
        beginTransaction ("Choose take");
        audio->setSource (source);
    }

    zell::callSlot (onNeedsRebuild);
}

void ClipComponent::unpackTakes()
{
    auto* wave = dynamic_cast<engine::WaveAudioClip*> (clip.get());
    auto* parent = wave != nullptr ? dynamic_cast<engine::AudioTrack*> (wave->getClipTrack()) : nullptr;

    if (parent == nullptr)
        return;

    auto& edit = clip->edit;
    // Listed before unpacking, so that tracks added by it can be told apart afterwards and marked
    // as takes of this clip's track.
    const auto before = edit.getAudioTracks();
    // Unpacking may rebuild the timeline's components, this one with them.
    const auto rebuild = onNeedsRebuild;

    // From here on only local variables are used, because this component may be gone when the call
    // returns.
    wave->unpackTakes (true);

    for (auto* track : edit.getAudioTracks())
        if (!before.contains (track) && !zell::isTakeTrack (*track))
            zell::markAsTakeOf (*track, *parent);

    zell::callSlot (rebuild);
}

void ClipComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (isClipGone() || !e.mods.isLeftButtonDown())
        return;

    if (!warpEditMode)
    {
        // The owner gets the place as a fraction from 0 to 1 across the clip, independent of the
        // zoom.
        const auto width = getWidth() < 2 ? 1.0 : (double)getWidth();
        zell::callSlot (onDoubleClick, juce::jlimit (0.0, 1.0, e.position.x / width));
        return;
    }

    if (auto* audio = getAudioClip())
    {
        const auto t = xToContentTime (e.getPosition().x);
        auto& warp = audio->getWarpTimeManager();
        beginTransaction ("Add warp marker");
        // The new marker pins the source time that already plays at t, so the timing does not
        // change until the marker is dragged.
        warp.insertMarker ({warp.warpTimeToSourceTime (t), t});
        repaint();
    }
}

// The check of startWidth also protects paintWaveform, which divides by it while this is true.
bool ClipComponent::isEdgeDragging() const
{
    return gesture.dragging && gesture.startWidth > 0 &&
           (gesture.dragMode == dragTrimStart || gesture.dragMode == dragTrimEnd);
}

//==============================================================================
void ClipComponent::paint (juce::Graphics& g)
{
    if (isClipGone())
        return;

    const auto w = getWidth(), h = getHeight();

    if (hiddenTop >= h)
        return;

    if (hiddenTop > 0)
        g.reduceClipRegion (0, hiddenTop, w, h - hiddenTop);

    // Has to run before the cached shades are read. After the body the layers go on in order,
    // notes or waveform, name, badges, markers, fades, gain line and takes badge, so later ones
    // cover earlier ones.
    updateColours();
    const auto base = paintCache.base;
    const auto innerW = (float)juce::jmax (w - 1, 0), innerH = (float)juce::jmax (h - 1, 0);
    g.setGradientFill (
        juce::ColourGradient (paintCache.bodyTop, 0.5f, 0.5f, paintCache.bodyBottom, 0.5f, innerH + 0.5f, false));
    g.fillRoundedRectangle (0.5f, 0.5f, innerW, innerH, 4.0f);

    g.setColour (base.withAlpha ((juce::uint8)242));
    g.fillRoundedRectangle (2.0f, 2.0f, innerW - 3.0f, 2.5f, 1.0f);

    g.setColour (selected ? selectedColour : outlineColour);
    g.drawRoundedRectangle (0.5f, 0.5f, innerW, innerH, 4.0f, selected ? 2.0f : 1.0f);

    auto* audio = getAudioClip();

    if (auto* midi = dynamic_cast<engine::MidiClip*> (clip.get()))
        paintNotes (g, *midi);

    // A missing source has no thumbnail, and one with no length yet has nothing to draw; the clip
    // then shows its body and name, and the thumbnail's change message brings a repaint.
    if (audio != nullptr && thumbnail != nullptr && thumbnail->getTotalLength() > 0.0)
        paintWaveform (g, *audio);

    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (11.0f));
    g.drawText (clip->getName(), juce::Rectangle<int> (5, 7, juce::jmax (w - 10, 0), juce::jmax (h - 14, 0)),
                juce::Justification::topLeft, true);

    // What follows is for audio clips; a MIDI clip is finished here.
    if (audio == nullptr)
        return;

    paintBadges (g, *audio);

    if (warpEditMode || audio->getWarpTime())
        paintWarpMarkers (g, *audio);

    paintFades (g);
    paintGainLine (g, *audio);

    if (auto* wave = dynamic_cast<engine::WaveAudioClip*> (audio))
        paintTakesBadge (g, *wave);
}

void ClipComponent::updateColours()
{
    auto* track = clip->getClipTrack();
    const auto setting = track != nullptr ? track->state.getProperty (engine::IDs::colour) : juce::var();

    // Kept against the track and its colour setting: the shades are worked out again only when either changes.
    if (paintCache.colourValid && paintCache.colourTrack == track && paintCache.colourSetting == setting)
        return;

    paintCache.colourValid = true;
    paintCache.colourTrack = track;
    paintCache.colourSetting = setting;
    const auto base = getClipColour();
    // Lowers the saturation a little and fixes the brightness at 0.55, so pale and dark track
    // colours give bodies of similar brightness. The strip at the top keeps the track's own
    // colour.
    const auto shaded = juce::Colour::fromHSV (base.getHue(), juce::jmin (base.getSaturation() * 0.85f, 1.0f),
                                               base.getBrightness(), base.getFloatAlpha())
                            .withBrightness (0.55f);
    paintCache.base = base;
    paintCache.bodyTop = shaded.brighter (0.14f);
    paintCache.bodyBottom = shaded.darker (0.3f);
}

void ClipComponent::updateNotes (engine::MidiClip& midi)
{
    if (paintCache.notesValid)
        return;

    auto& cached = paintCache;
    cached.notesValid = true;
    cached.notesByStart.clear();
    cached.longestNoteBeats = 0.0;
    // Starts crossed over, so the first note sets both. With no notes they stay 127 and 0, and
    // paintNotes widens that to 57 to 69 like any narrow range.
    cached.lowestPitch = 127;
    cached.highestPitch = 0;

    const auto& notes = midi.getSequence().getNotes();
    cached.notesByStart.reserve ((size_t)notes.size());

    for (int i = 0; i < notes.size(); ++i)
    {
        auto* note = notes.getUnchecked (i);
        // Keeps the note's pointer and its place in the sequence. The pointer is good only while
        // the note exists, which is why a removed child of the clip's state drops the cache.
        const NoteBox box{note->getStartBeat(), note->getLengthBeats(), note->getNoteNumber(), i, note};
        cached.lowestPitch = juce::jmin (cached.lowestPitch, box.pitch);
        cached.highestPitch = juce::jmax (cached.highestPitch, box.pitch);
        cached.longestNoteBeats = juce::jmax (cached.longestNoteBeats, box.lengthBeats);
        cached.notesByStart.push_back (box);
    }

    std::stable_sort (cached.notesByStart.begin(), cached.notesByStart.end(),
                      [] (const NoteBox& a, const NoteBox& b) { return a.startBeat < b.startBeat; });
}

void ClipComponent::paintNotes (juce::Graphics& g, engine::MidiClip& midi)
{
    updateNotes (midi);
    const auto& cached = paintCache;
    const auto lengthBeats = juce::jmax (midi.getEndBeat() - midi.getStartBeat(), 1.0);
    // The beats of content hidden before the clip's start: with content from beat 8 and the clip
    // from beat 10 it is 2, so a note at content beat 3 appears 1 beat into the clip.
    const auto offsetBeats = midi.getStartBeat() - midi.getContentStartBeat();
    int lo = cached.lowestPitch, hi = cached.highestPitch;

    // Always at least an octave, centred on the notes, so one note is not a bar the clip's height.
    if (hi - lo < 12)
    {
        // A single note of pitch 60 gives the range 54 to 66.
        const auto middle = (lo + hi) / 2;
        lo = middle - 6;
        hi = middle + 6;
    }

    const auto range = juce::jmax (hi - lo, 1);
    const auto innerW = (double)juce::jmax (getWidth() - 4, 0), innerH = (double)juce::jmax (getHeight() - 4, 0);
    auto pixelsPerBeat = innerW / lengthBeats;
    auto x0 = 2.0;

    // While an edge is dragged the notes keep their size and place; the moving edge cuts them.
    if (isEdgeDragging())
    {
        // The clip's length does not change until the release, so the scale comes from the width
        // at the press. In a start trim the notes hang from the right edge: a clip of 204 pixels
        // cut to 154 gives x0 = 152 - 200 = -48, which cancels the 50 pixels the left edge has
        // moved.
        pixelsPerBeat = (gesture.startWidth - 4) / lengthBeats;
        x0 = gesture.dragMode == dragTrimStart ? (innerW + 2.0) - pixelsPerBeat * lengthBeats : 2.0;
    }

    // Only the notes that reach into the area being painted: a note is at least a pixel wide, so two pixels of
    // slack on each side keep every note that could touch it.
    auto firstBeat = 0.0, lastBeat = lengthBeats;

    if (pixelsPerBeat > 0.0)
    {
        const auto area = g.getClipBounds();
        firstBeat = juce::jmax (0.0, (area.getX() - x0 - 2.0) / pixelsPerBeat);
        lastBeat = juce::jmin (lengthBeats, (area.getRight() - x0 + 2.0) / pixelsPerBeat);
    }

    const auto& byStart = cached.notesByStart;
    // The list is sorted by start, so a long note that begins earlier could still reach in.
    // Searching from the longest note's length before the first beat finds it: with first beat 8,
    // offset 0 and longest note 4, the search begins at 4. The loop below drops those that end too
    // soon.
    const auto from =
        std::lower_bound (byStart.begin(), byStart.end(), firstBeat + offsetBeats - cached.longestNoteBeats,
                          [] (const NoteBox& box, double beat) { return box.startBeat < beat; });
    const auto to = std::upper_bound (from, byStart.end(), lastBeat + offsetBeats,
                                      [] (double beat, const NoteBox& box) { return beat < box.startBeat; });

    // Drawn in the clip's own order, as overlapping notes have always been drawn.
    std::vector<const NoteBox*> shown;
    shown.reserve ((size_t)std::distance (from, to));

    for (auto it = from; it != to; ++it)
        if (it->startBeat + it->lengthBeats - offsetBeats >= firstBeat)
            shown.push_back (&*it);

    std::sort (shown.begin(), shown.end(),
               [] (const NoteBox* a, const NoteBox* b) { return a->storedIndex < b->storedIndex; });
    notesDrawn = 0;

    for (const auto* box : shown)
    {
        const auto start = box->startBeat - offsetBeats;
        const auto end = start + box->lengthBeats;

        if (end <= 0.0 || start >= lengthBeats)
            continue;

        // A note that began before the clip is cut at its left edge: a start of -1 and a length of
        // 3 shows beats 0 to 2.
        const auto shownStart = juce::jmax (start, 0.0);
        const auto x = shownStart * pixelsPerBeat + x0;
        const auto width = juce::jmax ((juce::jmin (end, lengthBeats) - shownStart) * pixelsPerBeat, 1.0);
        // Divides the height into range + 1 rows, so the highest pitch starts at the top and the
        // lowest still has a full row at the bottom: 54 to 66 makes 13 rows.
        const auto y = (innerH + 2.0) - (box->pitch - lo + 1) / (double)(range + 1) * innerH;
        const auto height = juce::jmax (innerH / (range + 1), 1.0);

        g.setColour (zell::askSlot (isNoteSelected, false, box->note) ? selectedColour
                                                                      : juce::Colours::white.withAlpha (0.85f));
        g.fillRect (juce::Rectangle<double> (x, y, width, height).toFloat());
        ++notesDrawn;
    }
}

// The reference points into the paint cache and holds good until the markers are next reloaded.
const juce::Array<engine::WarpMarker>& ClipComponent::warpMarkers (engine::AudioClipBase& audio)
{
    if (!paintCache.markersValid)
    {
        paintCache.markers = audio.getWarpTimeManager().getMarkers();
        paintCache.markersValid = true;
    }

    return paintCache.markers;
}

void ClipComponent::paintWaveform (juce::Graphics& g, engine::AudioClipBase& audio)
{
    const auto w = getWidth(), h = getHeight();
    const auto total = thumbnail->getTotalLength();
    auto t0 = juce::jmax (clip->getOffset(), 0.0);
    // Stops at the end of the file, so a clip longer than its source does not ask for samples
    // beyond it.
    auto t1 = juce::jmin (t0 + clip->getLength(), total);

    if (isEdgeDragging())
    {
        // Shortens or extends the shown span with the width, so the waveform keeps its scale: a
        // span of 4 over 200 pixels becomes 3 at 150. An end trim holds the start still and a
        // start trim holds the end.
        const auto shown = (t1 - t0) * w / gesture.startWidth;

        if (gesture.dragMode == dragTrimEnd)
            t1 = t0 + shown;
        else
            t0 = t1 - shown;

        t0 = juce::jmax (t0, 0.0);
        t1 = juce::jmin (t1, total);
    }

    if (t1 <= t0)
        return;

    const juce::Rectangle<int> area (2, 2, juce::jmax (w - 4, 0), juce::jmax (h - 4, 0));
    const auto gainDb = audio.getGainDB();
    // The waveform's height follows the clip's gain and the zoom setting: 0 dB at zoom 1 gives
    // 0.9. The lower limit of 0.05 keeps a trace of it even when the gain is at silence.
    auto zoom = 0.9f * (gainDb <= -100.0f ? 0.0f : juce::Decibels::decibelsToGain (gainDb, -1000.0f)) *
                zell::settings::waveformZoom();
    zoom = zoom < 0.05f ? 0.05f : juce::jmin (zoom, 64.0f);

    // Restores the clip region and the mirroring when the method ends, including the early return
    // for warped clips, so what is painted next is not flipped.
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (area);
    g.setColour (juce::Colours::white.withAlpha (0.8f));

    if (reversedView)
    {
        const auto centre = area.getX() + area.getWidth() / 2;
        // Maps x to 2 * centre - x, which mirrors the drawing. The file itself is not reversed, so
        // the span is mirrored too: 1 to 3 of a file of 10 reads 7 to 9. The pair is built first
        // because both new values need the old ones.
        g.addTransform (juce::AffineTransform (-1.0f, 0.0f, 2.0f * (float)centre, 0.0f, 1.0f, 0.0f));
        std::tie (t0, t1) = std::make_pair (juce::jmax (total - t1, 0.0), juce::jmax (total - t0, 0.0));
    }

    if (warpedView)
    {
        const auto& markers = warpMarkers (audio);
        const auto region = g.getClipBounds();

        // Draws one piece of the file for each pair of neighbouring markers, stretched to their
        // places: source 1 to 2 between warp times 1 and 3 appears at twice its width. Pieces
        // outside the clip or the repainted area, under a pixel wide or without source time are
        // skipped.
        for (int i = 0; i + 1 < markers.size(); ++i)
        {
            const auto& from = markers.getReference (i);
            const auto& to = markers.getReference (i + 1);
            const auto x1 = contentTimeToX (from.warpTime), x2 = contentTimeToX (to.warpTime);

            if (x2 <= 0.0 || x1 >= w || x2 - x1 < 1.0 || from.sourceTime >= to.sourceTime || x2 <= region.getX() ||
                x1 >= region.getRight())
                continue;

            thumbnail->drawChannels (g, {(int)x1, area.getY(), juce::jmax ((int)(x2 - x1), 1), area.getHeight()},
                                     from.sourceTime, juce::jmin (to.sourceTime, total), zoom);
        }

        return;
    }

    auto* track = dynamic_cast<engine::AudioTrack*> (clip->getClipTrack());
    const auto summedToMono = track != nullptr && zell::hasMonoPlugin (*track);

    // On a track summed to mono the channels are drawn over one another across the full height;
    // drawChannels would give each its own lane.
    if (thumbnail->getNumChannels() > 1 && summedToMono)
    {
        for (int channel = 0; channel < thumbnail->getNumChannels(); ++channel)
            thumbnail->drawChannel (g, area, t0, t1, channel, zoom);
    }
    else
    {
        thumbnail->drawChannels (g, area, t0, t1, zoom);
    }
}

void ClipComponent::paintBadges (juce::Graphics& g, engine::AudioClipBase& audio)
{
    const juce::Font font (10.0f);
    auto& badges = paintCache.badges;
    auto& widths = paintCache.badgeWidths;

    // Texts and widths are rebuilt together and share an index, so a badge added outside this
    // block would have no width.
    if (!paintCache.badgesValid)
    {
        paintCache.badgesValid = true;
        badges.clearQuick();

        if (audio.getIsReversed())
            badges.add ("REV");

        if (audio.getWarpTime() && !warpEditMode)
            badges.add ("WARP");

        // Rounded to whole semitones: 2.6 shows as +3 st and 0.4 shows no badge. A minus sign
        // comes with the number itself.
        if (const auto semitones = juce::roundToInt (audio.getPitchChange()); semitones != 0)
            badges.add ((semitones > 0 ? "+" : "") + juce::String (semitones) + " st");

        if (audio.getFadeInBehaviour() == engine::FadeBehaviour::speedRamp && audio.getFadeIn() > 0.0)
            badges.add ("TAPE START");

        if (audio.getFadeOutBehaviour() == engine::FadeBehaviour::speedRamp && audio.getFadeOut() > 0.0)
            badges.add ("TAPE STOP");

        for (const auto& clipEffect : audio.getClipEffects()->getEffects())
            if (clipEffect.plugin != nullptr)
                badges.add ("FX " + clipEffect.plugin->getShortName (10).substring (0, 10));

        widths.clearQuick();

        for (const auto& badge : badges)
            widths.add (textWidth (font, badge));
    }

    const auto w = getWidth(), h = getHeight();
    g.setFont (font);
    auto x = 5;

    for (int i = 0; i < badges.size(); ++i)
    {
        const auto tw = widths.getUnchecked (i);

        // Stops at the first badge that does not fit, even if a later one is narrower. In a width
        // of 100, two texts of 40 pixels end at 53 and then at 104, beyond the limit of 96, so the
        // second is left out.
        if (x + tw + 8 > w - 4)
            break;

        const juce::Rectangle<int> box (x, h - 17, tw + 8, 13);
        g.setColour (blackAt (140));
        g.fillRoundedRectangle (box.toFloat(), 3.0f);
        g.setColour (badgeTextColour);
        g.drawText (badges[i], box, juce::Justification::centred, false);
        x += tw + 11;
    }
}

// Repaints until the transients have been found or warp editing ends. The repaint follows the stop
// on purpose: the last tick is the one that brings the finished result to the screen.
void ClipComponent::TransientPoll::timerCallback()
{
    auto* audio = owner.getAudioClip();

    if (owner.isClipGone() || audio == nullptr || !owner.warpEditMode ||
        audio->getWarpTimeManager().getTransientTimes().first)
        stopTimer();

    owner.repaint();
}

void ClipComponent::paintTransients (juce::Graphics& g, engine::AudioClipBase& audio)
{
    auto& manager = audio.getWarpTimeManager();
    const auto [found, transients] = manager.getTransientTimes();

    if (!found)
    {
        // The poll's own repaints lead back here, and starting a running timer again would reset
        // its interval.
        if (!transientPoll.isTimerRunning())
            transientPoll.startTimer (250);

        return;
    }

    const auto w = getWidth(), h = getHeight();
    const auto length = juce::jmax (clip->getLength(), 0.001);
    g.setColour (juce::Colours::lightgrey.withAlpha ((juce::uint8)191));

    for (const auto sourceTime : transients)
    {
        // Transients are stored in source time; mapping them through the warp puts the ticks where
        // they are heard now, so they follow a dragged marker.
        const auto x = (float)((manager.sourceTimeToWarpTime (sourceTime) - clip->getOffset()) * w / length);

        if (x >= 0.0f && x <= (float)w)
            g.drawLine (x, (float)h - 10.0f, x, (float)h - 2.0f, 1.5f);
    }
}

void ClipComponent::paintWarpMarkers (juce::Graphics& g, engine::AudioClipBase& audio)
{
    const auto w = getWidth(), h = getHeight();

    if (warpEditMode)
        paintTransients (g, audio);

    const auto& markers = warpMarkers (audio);
    const auto length = juce::jmax (clip->getLength(), 0.001);

    // The first and last markers belong to the clip's ends and are not drawn, in line with
    // warpMarkerIndexAt, which does not offer them for dragging.
    for (int i = 1; i < markers.size() - 1; ++i)
    {
        const auto x = (float)((markers.getReference (i).warpTime - clip->getOffset()) * w / length);

        if (x < -4.0f || x > w + 4.0f)
            continue;

        const auto dragged = warpEditMode && i == gesture.draggedMarker;
        g.setColour (warpColour.withAlpha (dragged ? 1.0f : (warpEditMode ? 0.9f : 0.55f)));
        g.drawLine (x, 0.0f, x, (float)h, dragged ? 2.5f : (warpEditMode ? 1.5f : 1.0f));

        if (warpEditMode)
        {
            juce::Path triangle;
            triangle.addTriangle (x - 5.0f, 0.0f, x + 5.0f, 0.0f, x, 8.0f);
            g.fillPath (triangle);
        }
    }

    if (!warpEditMode)
        return;

    const juce::Font font (11.0f);
    // As wide as the text with 5 pixels on each side, but no wider than the clip less 12; on a
    // narrow clip the text is shortened with an ellipsis.
    const auto bannerWidth = juce::jmax (0, juce::jmin (warpBannerTextWidth() + 10, juce::jmax (w - 12, 0)));
    g.setColour (blackAt (153));
    g.fillRoundedRectangle (6.0f, 19.0f, (float)bannerWidth, 15.0f, 3.0f);
    g.setColour (warpColour);
    g.setFont (font);
    g.drawText (warpBannerText, juce::Rectangle<int> (11, 19, juce::jmax (bannerWidth - 10, 0), 15),
                juce::Justification::centredLeft, true);
}

void ClipComponent::paintFades (juce::Graphics& g)
{
    const auto w = (float)getWidth(), h = (float)getHeight();
    const auto fadeIn = (float)fadeInX(), fadeOut = (float)fadeOutX();
    g.setColour (fadeColour.withAlpha ((juce::uint8)217));

    // The sloping lines appear for fades more than a pixel long, but the square handles below are
    // drawn regardless, so a clip without fades still shows where to pull one out.
    if (fadeIn > 1.0f)
        g.drawLine (0.0f, h, fadeIn, 0.0f, 1.5f);

    if (fadeOut < w - 1.0f)
        g.drawLine (fadeOut, 0.0f, w, h, 1.5f);

    g.setColour (fadeColour);
    g.fillRect (fadeIn - 3.0f, 0.0f, 6.0f, 6.0f);
    g.fillRect (fadeOut - 3.0f, 0.0f, 6.0f, 6.0f);
}

void ClipComponent::paintGainLine (juce::Graphics& g, engine::AudioClipBase& audio)
{
    const auto w = (float)getWidth();
    const auto y = (float)gainLineY();
    const auto dragged = gesture.dragMode == dragGain;
    const auto thickness = dragged ? 2.5f : 1.8f;

    g.setColour (blackAt (140));
    // A thicker dark line under the coloured one keeps it visible over a bright waveform.
    g.drawLine (0.0f, y, w, y, thickness + 1.8f);
    g.setColour (gainColour.withAlpha (dragged ? 1.0f : 0.92f));
    g.drawLine (0.0f, y, w, y, thickness);

    const auto centre = (float)(getWidth() / 2);
    g.setColour (blackAt (166));
    g.fillRoundedRectangle (centre - 10.0f, y - 3.0f, 20.0f, 6.0f, 3.0f);
    g.setColour (gainColour);
    g.fillRoundedRectangle (centre - 9.0f, y - 2.5f, 18.0f, 5.0f, 2.0f);

    if (!dragged)
        return;

    // Shown during a gain drag, with the stored gain and not the line's height: at -30 dB the line
    // rests on the bottom edge but the text reads -30.0 dB.
    const juce::Rectangle<float> readout (centre - 26.0f, 4.0f, 52.0f, 15.0f);
    g.setColour (blackAt (153));
    g.fillRoundedRectangle (readout, 3.0f);
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (11.0f));
    g.drawText (juce::String (audio.getGainDB(), 1) + " dB", readout, juce::Justification::centred, false);
}

void ClipComponent::paintTakesBadge (juce::Graphics& g, engine::WaveAudioClip& wave)
{
    // Cached so that the takes are not listed again on each paint; a change in the clip's state
    // clears takesValid and the count is taken afresh.
    if (!paintCache.takesValid)
    {
        paintCache.takesValid = true;
        paintCache.hasTakes = wave.hasAnyTakes();
        paintCache.takeCount = paintCache.hasTakes ? wave.getTakeDescriptions().size() : 0;
    }

    if (!paintCache.hasTakes)
        return;

    const juce::Rectangle<float> badge ((float)getWidth() - 30.0f, 3.0f, 26.0f, 14.0f);
    g.setColour (selectedColour);
    g.fillRoundedRectangle (badge, 3.0f);
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (10.0f));
    g.drawText ("T" + juce::String (paintCache.takeCount), badge, juce::Justification::centred, false);
}
