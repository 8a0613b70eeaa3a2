/*
 * Draws the timeline panel in layers: grid, ruler, tempo, key and chord lanes, marker flags, and
 * volume or pan curves. Without an edit there is nothing to place in time, so the layers stop
 * early. Those that go on work from a geometry built from the current view, which turns times into
 * panel x positions. The three lanes share one frame painter, which takes their contents as a
 * callback and clips them away from the header column. Positions are worked out again on every
 * paint, so a scroll, zoom or edit needs a repaint to show.
 */
#include "timeline/TimelinePanel.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/ChordClip.h"
#include "engine/model/ChordTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/MarkerClip.h"
#include "engine/model/MarkerManager.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "timeline/TimelineDrawing.h"

#include <algorithm>
#include <functional>

namespace
{
const juce::Colour darkLine (0xff121317), labelText (0xffeceef2), accent (0xff1abc9c);

juce::Font fontOf (float height, int style = juce::Font::plain)
{
    return juce::Font (height, style);
}

/** A lane across the panel: its background, its bottom line, the header column's edge and its name on the left;
    then its items, drawn clipped to the lane right of the header in the item font. */
void paintLane (juce::Graphics& g, juce::Rectangle<int> lane, int headerWidth, juce::Colour fill,
                const juce::String& name, float nameHeight, float itemHeight, const std::function<void()>& items)
{
    // The lane is expected to start at x 0: the lines and the name below use its width as the
    // right edge and ignore its x.
    const auto top = lane.getY(), height = lane.getHeight(), width = lane.getWidth();
    g.setColour (fill);
    g.fillRect (lane);
    g.setColour (darkLine);
    g.fillRect (0, top + height - 1, width, 1);
    g.fillRect (headerWidth - 1, top, 1, height);
    g.setColour (labelText);
    g.setFont (fontOf (nameHeight));
    g.drawText (name, 6, top, headerWidth - 12, height, juce::Justification::centredLeft, true);

    // The saved state ends with this function, so the clip and the item font don't leak into
    // whatever is painted next. The clip lets items start left of the header edge without covering
    // the lane's name.
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (headerWidth, top, width - headerWidth, height);
    // Set after the name is drawn, because the lane callbacks write their text without choosing a
    // font.
    g.setFont (fontOf (itemHeight));
    items();
}
} // namespace

// Paints faint step lines first, then beat and bar lines over them, so a bar stays the strongest
// line where they meet.
void TimelinePanel::paintGrid (juce::Graphics& g)
{
    if (edit == nullptr || getHeight() <= zell::TimelineGeometry::rulerHeight)
        return;

    const auto geometry = getGeometry();
    const auto& tempo = edit->tempoSequence;
    // The view start is the time at the header's right edge, and t1 is the time at the panel's
    // right edge.
    const auto t0 = geometry.getViewStart(), t1 = geometry.xToTime (getWidth());
    const auto lineTop = zell::TimelineGeometry::rulerHeight, lineHeight = getHeight() - lineTop;
    // With snapping off this stays false, and the bar line walk below is asked for bars without
    // beats.
    auto withBeats = false;

    if (gridSnapEnabled)
    {
        withBeats = zell::beatWidthAtStart (tempo, view.pixelsPerSecond) >= zell::minBeatMarkSpacing;

        // Step lines are left out when they would crowd together. At 120 quarters a minute a
        // quarter lasts 0.5 s, so a step of 0.25 beats at 100 pixels per second is 12.5 pixels
        // wide. With a positive minimum spacing, this test also keeps a step of 0 out of the loop
        // below, which would then never advance.
        if (zell::secondsPerQuarterAtStart (tempo) * gridStepBeats * view.pixelsPerSecond >= zell::minBeatMarkSpacing)
        {
            // The cast picks the overload that takes alpha from 0 to 255; 13 is about 5 percent. A
            // float would be read on a scale from 0 to 1.
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8)13));
            const auto map = tempo.getTempoMap();

            // Starts on the whole beat at or before the view start, and not before beat 0. With
            // the view at beat 5.6 and a step of 0.25, the walk begins at 5, so its lines keep
            // falling on whole beats and their quarters.
            for (auto beat = juce::jmax (0.0, std::floor (map->toBeats (juce::jmax (t0, 0.0))));; beat += gridStepBeats)
            {
                const auto t = map->toTime (beat);

                // The loop header has no end condition, so this is the way out. It relies on later
                // beats having later times.
                if (t > t1)
                    break;

                // Drops the lines between the rounded-down beat and the view start, which would
                // land on the header: 5, 5.25 and 5.5 in the case above.
                if (t >= t0)
                    g.fillRect (geometry.timeToX (t), lineTop, 1, lineHeight);
            }
        }
    }

    const auto beatColour = juce::Colours::white.withAlpha ((juce::uint8)18);
    const auto barColour = juce::Colours::white.withAlpha ((juce::uint8)40);
    zell::forEachBarLine (tempo, t0, t1, withBeats,
                          [&] (double t, int bar)
                          {
                              // A bar number below 1 marks a beat inside a bar.
                              g.setColour (bar < 1 ? beatColour : barColour);
                              g.fillRect (geometry.timeToX (t), lineTop, 1, lineHeight);
                          });
}

void TimelinePanel::paintRuler (juce::Graphics& g)
{
    const auto width = getWidth();
    constexpr auto ruler = zell::TimelineGeometry::rulerHeight;
    g.setColour (juce::Colour (0xff23272f));
    // The background is filled before the edit is checked, so an empty panel still shows its
    // ruler.
    g.fillRect (view.headerWidth, 0, width - view.headerWidth, ruler);

    if (edit == nullptr)
        return;

    const auto geometry = getGeometry();
    const auto t0 = geometry.getViewStart(), t1 = geometry.xToTime (width);
    auto& transport = edit->getTransport();
    const auto loop = transport.getLoopRange();
    // The loop's ends may be stored in either order; the drawing below needs the earlier one
    // first.
    const auto lo = juce::jmin (loop.start, loop.end), hi = juce::jmax (loop.start, loop.end);

    // A loop of a tenth of a millisecond or less counts as none.
    if (hi - lo > 0.0001)
    {
        // These are offsets from the header's right edge, so the header width is added when
        // drawing. With the view at 10 s and 50 pixels per second, a loop from 12 to 16 s gives
        // 100 and 300; a header of 200 puts the band at 300 to 500.
        const auto x1 = (int)((lo - t0) * view.pixelsPerSecond), x2 = (int)((hi - t0) * view.pixelsPerSecond);
        const auto looping = transport.isLooping();
        // A loop that begins before the view has a negative x1. The clip keeps its band off the
        // header, and is lifted again before the bar numbers are drawn.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (view.headerWidth, 0, width - view.headerWidth, ruler);
        g.setColour (looping ? juce::Colour (0x88ffcc33) : juce::Colour (0x55a0a6ae));
        // At least one pixel wide, so a very short loop stays visible when zoomed out.
        g.fillRect (view.headerWidth + x1, 0, juce::jmax (1, x2 - x1), 6);
        g.setColour (looping ? juce::Colour (0xffffcc33) : juce::Colour (0xff8d949d));
        g.fillRect (view.headerWidth + x1, 0, 2, 9);
        // The end mark is set back by its own 2 pixels, so it finishes exactly where the band
        // does.
        g.fillRect (view.headerWidth + x2 - 2, 0, 2, 9);
    }

    g.setFont (fontOf (16.0f));
    // Beat ticks here depend on the zoom alone; in the grid they also need snapping to be on.
    const auto withBeats =
        zell::beatWidthAtStart (edit->tempoSequence, view.pixelsPerSecond) >= zell::minBeatMarkSpacing;
    zell::forEachBarLine (edit->tempoSequence, t0, t1, withBeats,
                          [&] (double t, int bar)
                          {
                              const auto x = geometry.timeToX (t);

                              // Beats get a short tick low in the ruler and no number; the return
                              // keeps them out of the bar drawing below.
                              if (bar <= 0)
                              {
                                  g.setColour (darkLine);
                                  g.fillRect (x, 26, 1, 6);
                                  return;
                              }

                              g.setColour (juce::Colour (0xff97a0ab));
                              g.fillRect (x, 0, 1, ruler);
                              g.setColour (labelText);
                              g.drawText (juce::String (bar), x + 3, 0, 44, 18, juce::Justification::centredLeft, true);
                          });
}

void TimelinePanel::paintTempoLane (juce::Graphics& g)
{
    if (!showTempoLane || edit == nullptr)
        return;

    const auto width = getWidth();
    const auto geometry = getGeometry();
    const auto top = zell::TimelineGeometry::rulerHeight, height = zell::TimelineGeometry::tempoLaneHeight;
    auto& tempo = edit->tempoSequence;
    const juce::Colour line (0xff9fd0ff);
    // Items are drawn from their x to the right, so one that starts a little left of the header
    // can still show its end. A 32 pixel box at 20 pixels before the edge has 12 visible pixels.
    // The margin of 40 covers the whole box.
    const auto inRange = [&] (int x) { return x >= view.headerWidth - 40 && x <= width + 40; };

    // The callback paints slopes, then tempo boxes, then time signature boxes, with later ones on
    // top. The y values in it are panel pixels, not offsets from the lane's top, so a new ruler
    // height means changing them too.
    paintLane (g, {0, top, width, height}, view.headerWidth, juce::Colour (0xff2c313a), "Tempo", 13.0f, 13.0f,
               [&]
               {
                   const auto numTempos = tempo.getNumTempos();

                   // Looks at neighbouring pairs. The last tempo has no follower, and with fewer
                   // than two tempos the loop doesn't run.
                   for (int i = 0; i + 1 < numTempos; ++i)
                   {
                       auto* first = tempo.getTempo (i);
                       auto* second = tempo.getTempo (i + 1);

                       if (!zell::isGradualTempoChange (tempo, *first))
                           continue;

                       // The slope begins after the first tempo's 32 pixel box.
                       const auto x1 = geometry.timeToX (first->getStartTime()) + 32;
                       const auto x2 = geometry.timeToX (second->getStartTime());

                       // Two changes at x 300 and 320 give x1 332 and x2 320, which leaves no room
                       // for a slope. The other two tests drop slopes that lie wholly outside the
                       // lane.
                       if (x2 > x1 && x2 >= view.headerWidth && x1 <= width)
                       {
                           g.setColour (line);
                           // Panel y grows downwards, so a falling tempo runs from 35 to 45 and a
                           // rising one from 45 to 35. The slope shows the direction, not the size
                           // of the change.
                           const auto falls = second->getBpm() < first->getBpm();
                           g.drawLine ((float)x1, falls ? 35.0f : 45.0f, (float)x2, falls ? 45.0f : 35.0f, 2.0f);
                       }
                   }

                   for (int i = 0; i < numTempos; ++i)
                   {
                       auto* setting = tempo.getTempo (i);
                       const auto x = geometry.timeToX (setting->getStartTime());

                       if (!inRange (x))
                           continue;

                       g.setColour (juce::Colour (0xff3f7fbf));
                       g.fillRect (x, 33, 32, 15);
                       g.setColour (juce::Colours::white.withAlpha (0.92f));
                       // Whole numbers are shown: 119.6 reads as 120, while the stored tempo is
                       // untouched.
                       g.drawText (juce::String (juce::roundToInt (setting->getBpm())), x, 33, 32, 15,
                                   juce::Justification::centred);
                       g.setColour (line);
                       g.fillRect (x, top, 1, height);
                   }

                   for (int i = 0; i < tempo.getNumTimeSigs(); ++i)
                   {
                       auto* sig = tempo.getTimeSig (i);
                       const auto x = geometry.timeToX (sig->getStartTime());

                       if (!inRange (x))
                           continue;

                       g.setColour (juce::Colour (0xff6b5bbf));
                       // Tempo boxes cover y 33 to 48, so this row starts right below them and
                       // both can be read when they share a time.
                       g.fillRect (x, 48, 32, 15);
                       g.setColour (juce::Colours::white.withAlpha (0.92f));
                       g.drawText (juce::String (sig->getNumerator()) + "/" + juce::String (sig->getDenominator()), x,
                                   48, 32, 15, juce::Justification::centred);
                   }
               });
}

void TimelinePanel::paintKeyLane (juce::Graphics& g)
{
    if (!showKeyLane || edit == nullptr)
        return;

    const auto width = getWidth();
    const auto geometry = getGeometry();
    const auto top = geometry.getKeyLaneTop(), height = zell::TimelineGeometry::keyLaneHeight;
    const auto& keys = edit->pitchSequence;
    const auto songKeySet = zell::isSongKeySet (keys);

    paintLane (g, {0, top, width, height}, view.headerWidth, juce::Colour (0xff31363f), "Key", 13.0f, 13.0f,
               [&]
               {
                   for (int i = 0; i < keys.getNumPitches(); ++i)
                   {
                       const auto& key = *keys.getPitch (i);
                       // A key is stored at a beat, not at a time, so a tempo change before it
                       // also moves it on screen.
                       const auto x = geometry.timeToX (edit->tempoSequence.toTime (key.getStartBeat()));

                       if (x < view.headerWidth - 60 || x > width + 60)
                           continue;

                       // Until the song's key has been set, the first entry is greyed and gets a
                       // question mark. Later entries are key changes and are always drawn as
                       // confirmed.
                       const auto unconfirmed = i == 0 && !songKeySet;
                       g.setColour (unconfirmed ? juce::Colour (0xff5a6270) : juce::Colour (0xff3f9f6f));
                       g.fillRect (x, top + 2, 40, 19);
                       g.setColour (juce::Colours::white.withAlpha (unconfirmed ? 0.7f : 0.95f));
                       g.drawText (zell::keyName (key) + (unconfirmed ? "?" : ""), x, top + 2, 40, 19,
                                   juce::Justification::centred);
                       g.setColour (juce::Colour (0xff9fe0c0));
                       g.fillRect (x, top, 1, height);
                   }
               });
}

void TimelinePanel::paintChordLane (juce::Graphics& g)
{
    // A missing edit and a missing chord track both end up as null here, so the one check below
    // covers them.
    auto* chordTrack = edit != nullptr ? edit->getChordTrack() : nullptr;

    if (chordTrack == nullptr || getChordLaneHeight() == 0)
        return;

    const auto width = getWidth();
    const auto geometry = getGeometry();
    const auto top = geometry.getChordLaneTop(), height = zell::TimelineGeometry::chordLaneHeight;

    paintLane (g, {0, top, width, height}, view.headerWidth, juce::Colour (0xff363b47), "Chords", 14.0f, 18.0f,
               [&]
               {
                   for (auto* clip : chordTrack->getClips())
                   {
                       // Clips of another type on this track are passed over.
                       auto* chord = dynamic_cast<engine::ChordClip*> (clip);

                       if (chord == nullptr)
                           continue;

                       const auto left = geometry.timeToX (clip->getStart()), right = geometry.timeToX (clip->getEnd());

                       if (right < view.headerWidth || left > width)
                           continue;

                       // The box is a pixel narrower than the clip, which leaves a gap to a chord
                       // that follows directly, but it never gets narrower than 3 pixels.
                       const auto w = right - left;
                       const auto selected = selection.isChordClipSelected (*clip);
                       const juce::Rectangle<float> box ((float)left, (float)top + 2.0f, (float)juce::jmax (w - 1, 3),
                                                         32.0f);
                       g.setColour (selected ? juce::Colour (0xff4a6f9c) : juce::Colour (0xff3a5169));
                       g.fillRoundedRectangle (box, 3.0f);
                       g.setColour (selected ? accent : darkLine);
                       g.drawRoundedRectangle (box, 3.0f, selected ? 2.0f : 1.0f);
                       g.setColour (juce::Colours::white);
                       // A clip 50 pixels wide has a 49 pixel box and 39 pixels of text from 5 in,
                       // so 5 are free on both sides. At 4 pixels or less the text width is 0 and
                       // no name fits.
                       g.drawText (zell::chordClipName (*chord), left + 5, top + 2,
                                   w - 1 > 3 ? juce::jmax (0, w - 11) : 0, 32, juce::Justification::centredLeft, true);
                   }

                   // Drawn after the chords so that the selection rectangle lies over them, and
                   // still inside the lane's clip.
                   const auto chordMarquee = clipGestures.getChordMarquee();

                   if (clipGestures.isChordMarqueeActive() && !chordMarquee.isEmpty())
                   {
                       g.setColour (accent.withAlpha ((juce::uint8)38));
                       g.fillRect (chordMarquee);
                       g.setColour (accent.withAlpha ((juce::uint8)204));
                       g.drawRect (chordMarquee, 1);
                   }
               });
}

void TimelinePanel::paintMarkerFlags (juce::Graphics& g)
{
    if (edit == nullptr)
        return;

    auto markers = edit->getMarkerManager().getMarkers();
    // Sorts the local array, because the flag numbers below come from time order. The stable sort
    // keeps markers at the same time in their given order, so their numbers don't swap between
    // paints.
    std::stable_sort (markers.begin(), markers.end(),
                      [] (const engine::MarkerClip* a, const engine::MarkerClip* b)
                      { return a->getStart() < b->getStart(); });

    const auto geometry = getGeometry();
    const juce::Colour flag (0xff4ad0ff);

    for (int i = 0; i < markers.size(); ++i)
    {
        auto* marker = markers.getUnchecked (i);
        const auto x = geometry.timeToX (marker->getStart());

        // A marker behind the header loses its flag and name together, but still counts: the next
        // visible one keeps its number.
        if (x < view.headerWidth)
            continue;

        g.setColour (flag);

        if (getHeight() > zell::TimelineGeometry::rulerHeight)
            g.fillRect (x, zell::TimelineGeometry::rulerHeight, 1, getHeight() - zell::TimelineGeometry::rulerHeight);

        g.fillRect (x, 14, 22, 18);
        g.setColour (juce::Colours::black);
        g.setFont (fontOf (13.0f));
        // The number is the place in time, not the order of creation. A marker added at 8 s takes
        // number 1 from one at 20 s.
        g.drawText (juce::String (i + 1), x + 1, 14, 20, 18, juce::Justification::centred, true);

        if (const auto name = marker->getName(); name.isNotEmpty())
        {
            g.setColour (flag);
            g.setFont (fontOf (14.0f));
            // The name starts 4 pixels after the 22 pixel flag and may take 150. markerAt() uses
            // the same figures for its click area, so change them together.
            g.drawText (name, x + 26, 14, 150, 18, juce::Justification::centredLeft, false);
        }
    }
}

//==============================================================================
void TimelinePanel::paintVolumeLanes (juce::Graphics& g)
{
    if (edit == nullptr)
        return;

    // Rows are the tracks that have rows: a nested track's curve would land on another track's row.
    const auto geometry = getGeometry();
    const auto tracks = rowTracks();

    // The scroll offset is cut to whole pixels just as in resized(), which keeps curves aligned
    // with headers and clips. A top area of 120 scrolled by 50 puts the first row at 70.
    for (int row = 0, rowTop = geometry.getTopAreaHeight() - (int)view.scrollY; row < tracks.size(); ++row)
    {
        // The geometry lists its heights in the order of the track headers, so rowTracks() has to
        // come in that same order.
        const auto rowHeight = geometry.getTrackHeight (row);

        if (rowTop + rowHeight > 0 && rowTop < getHeight())
            paintVolumeLane (g, geometry, *tracks.getUnchecked (row), rowTop, rowHeight);

        // Added for rows off screen too, since the rows below depend on it.
        rowTop += rowHeight;
    }
}

void TimelinePanel::paintVolumeLane (juce::Graphics& g, const zell::TimelineGeometry& geometry,
                                     engine::AudioTrack& track, int rowTop, int rowHeight)
{
    auto* plugin = track.getVolumePlugin();
    // One curve is shown per track, pan or volume, as chosen for the whole panel. A track without
    // the plugin or parameter keeps its row unpainted.
    auto* parameter = plugin == nullptr ? nullptr : (automationShowsPan ? plugin->panParam : plugin->volParam);

    if (parameter == nullptr)
        return;

    const auto width = getWidth(), headerWidth = view.headerWidth;
    const auto isPan = automationShowsPan;
    // The upper end is never below the lower one, even if the parameter's range is given in
    // reverse.
    const auto lo = parameter->valueRange.start, hi = juce::jmax (lo, parameter->valueRange.end);
    const auto yOf = [&] (float value) { return zell::automationValueToY (value, rowTop, rowHeight, isPan, lo, hi); };

    g.setColour (juce::Colour (0x223affc0));
    g.fillRect (headerWidth, rowTop, width - headerWidth, rowHeight);

    if (isPan)
    {
        g.setColour (juce::Colour (0x333affc0));
        // A reference line at pan value 0, so that left and right can be told apart.
        g.fillRect (headerWidth, yOf (0.0f), width - headerWidth, 1);
    }

    const auto laneColour = isPan ? juce::Colour (0xff4fc3ff) : juce::Colour (0xffffc233);
    const juce::String label (isPan ? "PAN" : "VOLUME");
    // The same font is written out in the two measurements below. Change all three together, or
    // the badge no longer fits its text.
    const auto font = fontOf (12.0f, juce::Font::bold);

    // The two labels' widths are the same on every row: measured once.
    static const auto panWidth = std::ceil (fontOf (12.0f, juce::Font::bold).getStringWidthFloat ("PAN"));
    static const auto volumeWidth = std::ceil (fontOf (12.0f, juce::Font::bold).getStringWidthFloat ("VOLUME"));

    // The badge is 17 pixels high and starts 4 down, so it ends at 21; a lower row goes without
    // it.
    if (rowHeight > 21)
    {
        const juce::Rectangle<float> badge ((float)headerWidth + 6.0f, (float)rowTop + 4.0f,
                                            (isPan ? panWidth : volumeWidth) + 12.0f, 17.0f);
        g.setColour (juce::Colour (0xd0101418));
        g.fillRoundedRectangle (badge, 4.0f);
        g.setColour (laneColour);
        g.drawRoundedRectangle (badge, 4.0f, 1.0f);
        g.setFont (font);
        g.drawText (label, badge, juce::Justification::centred);
    }

    const auto points = parameter->getCurve().getPoints();
    g.setColour (laneColour);

    // With no automation points the row shows the current value as a flat line. The return also
    // protects front() and back() below, which need at least one point.
    if (points.empty())
    {
        const auto y = (float)yOf (parameter->getCurrentValue());
        g.drawLine ((float)headerWidth, y, (float)width, y, 2.4f);
        return;
    }

    juce::Path curve;
    // Starts at the header edge at the first point's height, so the curve is level up to a first
    // point inside the view. The last point's value is carried on to the right edge in the same
    // way.
    curve.startNewSubPath ((float)headerWidth, (float)yOf (points.front().value));

    for (const auto& point : points)
        curve.lineTo ((float)geometry.timeToX (point.time), (float)yOf (point.value));

    curve.lineTo ((float)width, (float)yOf (points.back().value));
    g.strokePath (curve, juce::PathStrokeType (2.4f));

    // A second pass, so that the handles lie on top of the finished curve.
    for (const auto& point : points)
    {
        // Centred on the point: one at 300, 50 covers 296 to 304 across and 46 to 54 down.
        const auto square = juce::Rectangle<float> (8.0f, 8.0f)
                                .withCentre ({(float)geometry.timeToX (point.time), (float)yOf (point.value)});
        g.setColour (juce::Colours::white);
        g.fillRect (square);
        g.setColour (juce::Colour (0xff101010));
        g.drawRect (square, 1.0f);
    }
}
