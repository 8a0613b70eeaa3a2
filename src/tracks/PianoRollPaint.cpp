/*
 * Paints the piano roll in layers, each covering parts of the one before: rows and keys, loop
 * tint, grid, notes, playhead, bottom lane, overlays, ruler, chord lane and hover label. One
 * geometry is taken at the start of a paint and handed to the layers that place things by beat, so
 * they agree on scroll and zoom. Notes are placed in sequence beats, while the loop and chords
 * come in seconds and bar lines in edit time, so these are converted first. The order of the calls
 * matters, since several layers draw past their own area and rely on a later one to cover it.
 */
#include "tracks/PianoRollComponent.h"

#include "engine/model/ChordClip.h"
#include "engine/model/ChordTrack.h"
#include "timeline/TimelineDrawing.h"
#include "engine/playback/TransportControl.h"

#include <algorithm>
#include <cmath>

namespace
{
const juce::Colour background (0xff2b2f38);
const juce::Colour accent (0xff1abc9c);
const juce::Colour frame (0xff22252c);          // background x 0.8
const juce::Colour lightRow (0xff262932);       // background x 0.89285713
const juce::Colour darkRow (0xff21242b);        // background x 0.7692308
const juce::Colour laneBackground (0xff1f2229); // background x 0.7407407
const juce::Colour rowLine = juce::Colour (0xff474d5c).withAlpha (0.55f);
const juce::Colour gridLine = juce::Colour (0xff6a7183);
const juce::Colour darkLine (0xff121317);
const juce::Colour noteOutline (0xff107561); // accent x 0.625
const juce::Colour lightText (0xffeceef2);
// Slack in beats, so that a grid or bar line exactly on the clip's edge is not lost to rounding.
constexpr double epsilon = 1.0e-6;

/** A note's rectangle with its corners rounded off by a pixel, as three rectangles that do not overlap (so a
    translucent fill blends once): thousands of notes fill fast this way, where a rounded path each would not. */
void fillNoteShape (juce::Graphics& g, juce::Rectangle<float> r)
{
    // A note under 3 pixels either way has no room for trimmed corners and a middle, so it is
    // filled as a plain rectangle.
    if (r.getWidth() < 3.0f || r.getHeight() < 3.0f)
    {
        g.fillRect (r);
        return;
    }

    // A 10 by 8 note becomes an 8 by 1 strip, a 10 by 6 middle and another 8 by 1 strip, which
    // leaves out the four corner pixels.
    g.fillRect (r.getX() + 1.0f, r.getY(), r.getWidth() - 2.0f, 1.0f);
    g.fillRect (r.getX(), r.getY() + 1.0f, r.getWidth(), r.getHeight() - 2.0f);
    g.fillRect (r.getX() + 1.0f, r.getBottom() - 1.0f, r.getWidth() - 2.0f, 1.0f);
}

/** The outline of that shape, centred on its edge, as four rectangles that do not overlap. */
void outlineNoteShape (juce::Graphics& g, juce::Rectangle<float> r, float thickness)
{
    const auto half = thickness / 2.0f;
    // The inset is at most half the width, so the top and bottom edges of a very narrow note
    // shrink to nothing rather than to a negative width.
    const auto inset = juce::jmin (1.0f, r.getWidth() / 2.0f);
    g.fillRect (r.getX() + inset, r.getY() - half, r.getWidth() - 2.0f * inset, thickness);
    g.fillRect (r.getX() + inset, r.getBottom() - half, r.getWidth() - 2.0f * inset, thickness);
    // The sides are shortened by the thickness so they stop where the top and bottom edges begin.
    // A note no taller than the outline gets no sides.
    const auto sideTop = r.getY() + half, sideHeight = r.getHeight() - thickness;

    if (sideHeight > 0.0f)
    {
        g.fillRect (r.getX() - half, sideTop, thickness, sideHeight);
        g.fillRect (r.getRight() - half, sideTop, thickness, sideHeight);
    }
}

// Counts semitones from C, so pitch 61 gives 1 and is black. The pitch must not be negative, as
// the remainder would then be negative and match no case.
bool isBlackKey (int pitch)
{
    switch (pitch % 12)
    {
    case 1:
    case 3:
    case 6:
    case 8:
    case 10:
        return true;
    default:
        return false;
    }
}
} // namespace

// Takes a time in seconds, despite the name. It becomes an edit beat, then a beat within the
// sequence, then a pixel. For a clip that starts at beat 8 with an offset of 2, edit beat 9 is
// sequence beat 3.
double PianoRollComponent::sequenceBeatToX (const zell::PianoRollGeometry& g, double editSeconds) const
{
    return g.beatToX (clip->edit.tempoSequence.toBeats (editSeconds) - clipStartBeat + clipOffset);
}

void PianoRollComponent::paint (juce::Graphics& gr)
{
    // The layers below read from the clip, so nothing may be painted once it is gone.
    if (isClipGone())
        return;

    const auto g = geometry();
    gr.fillAll (frame);
    paintRows (gr, g);

    auto& transport = clip->edit.getTransport();
    const auto loop = transport.getLoopRange();

    // The tint appears only while looping is on and the range is longer than a millisecond. It
    // goes down before the grid and the notes, so it does not colour them.
    if (transport.isLooping() && loop.getLength() > 0.001)
    {
        // Both ends are held between the keyboard and the right edge, so a loop wholly out of view
        // ends up with no width.
        const auto x1 = juce::jlimit ((double)keyboardWidth, (double)getWidth(), sequenceBeatToX (g, loop.start));
        const auto x2 = juce::jlimit ((double)keyboardWidth, (double)getWidth(), sequenceBeatToX (g, loop.end));
        gr.setColour (accent.withAlpha (0.08f));
        gr.fillRect (juce::Rectangle<double> (x1, g.noteTop(), x2 - x1, g.noteBottom() - g.noteTop()).toFloat());
    }

    paintGridAndBars (gr, g);
    paintNotes (gr, g);

    const auto playhead = playheadBeat();

    if (g.inVisibleRange (playhead))
        if (const auto x = g.beatToX (playhead); x >= keyboardWidth)
        {
            gr.setColour (juce::Colour (0xffff0000));
            gr.fillRect ((float)x - 0.5f, 0.0f, 1.5f, (float)g.noteBottom());
        }

    // The lane comes after the grid because grid lines run to the component's bottom, and this
    // opaque background has to cover their lower ends.
    const auto laneTop = getHeight() - laneHeight;
    gr.setColour (laneBackground);
    gr.fillRect (0, laneTop, getWidth(), laneHeight);
    gr.setColour (darkLine);
    gr.drawHorizontalLine (laneTop, 0.0f, (float)getWidth());
    paintLane (gr, g);

    paintOverlays (gr, g);
    paintRuler (gr, g);

    if (g.chordLaneShown)
        paintChordLane (gr, g);

    // paintRuler clips itself to the right of the keyboard, so the corner above the keys is filled
    // here.
    gr.setColour (frame);
    gr.fillRect (0, 0, keyboardWidth - 1, zell::PianoRollGeometry::rulerHeight);
    // The label comes last so that no other layer can cover it.
    paintHoverLabel (gr);
}

// Draws each pitch from lowestNote to highestNote as a row with its key beside it. The rows are
// not clipped, so the layers painted later cover whatever reaches past the note area.
void PianoRollComponent::paintRows (juce::Graphics& gr, const zell::PianoRollGeometry& g) const
{
    const auto drums = isDrumView();
    const auto row = g.rowHeight();
    const auto width = (float)getWidth();
    const auto kw = (float)keyboardWidth;

    for (int pitch = lowestNote; pitch <= highestNote; ++pitch)
    {
        const auto top = (float)g.rowTop (pitch);
        // Piano rows follow the colours of the keys. Drum rows have no such pattern and simply
        // alternate, odd pitches being light.
        const auto light = drums ? pitch % 2 == 1 : !isBlackKey (pitch);
        gr.setColour (light ? lightRow : darkRow);
        gr.fillRect (kw, top, width - kw, (float)row);
        gr.setColour (rowLine);
        gr.fillRect (kw, top, width - kw, 1.0f);

        // The cell ends one pixel short of the keyboard's width, so the frame colour shows through
        // as a divider between keys and rows.
        const juce::Rectangle<float> cell (0.0f, top, kw - 1.0f, (float)row);

        if (drums)
        {
            gr.setColour (zell::scaledColour (background, pitch % 2 == 1 ? 1.0f / 1.2f : 1.0f / 1.35f));
            gr.fillRect (cell);

            // Rows under 7 pixels are too low for text and get no drum name. Above that the font
            // follows the row: a 12 pixel row uses size 11, within limits of 10 and 15.
            if (row >= 7.0)
            {
                gr.setColour (juce::Colour (0xffd7dbe4));
                gr.setFont (juce::jlimit (10.0f, 15.0f, (float)row - 1.0f));
                gr.drawText (zell::gmDrumName (pitch), juce::Rectangle<float> (4.0f, top, kw - 6.0f, (float)row),
                             juce::Justification::centredLeft, true);
            }
        }
        else
        {
            gr.setColour (isBlackKey (pitch) ? juce::Colour (0xff1d1f24) : juce::Colour (0xffe8e8ea));
            gr.fillRect (cell);

            // Only the C keys are labelled. Pitch 60 gives 60 / 12 - 1 and reads C4.
            if (pitch % 12 == 0)
            {
                gr.setColour (juce::Colours::black);
                gr.setFont (14.0f);
                gr.drawText ("C" + juce::String (pitch / 12 - 1),
                             juce::Rectangle<float> (3.0f, top, kw - 5.0f, (float)row),
                             juce::Justification::centredLeft, false);
            }
        }
    }
}

// Draws the fine grid first and the beat and bar lines over it, so where they coincide the
// stronger line wins. The lines run through the bottom lane too, whose background then covers them
// there.
void PianoRollComponent::paintGridAndBars (juce::Graphics& gr, const zell::PianoRollGeometry& g) const
{
    const auto ppb = g.pixelsPerBeat();
    const auto top = (float)g.noteTop(), bottom = (float)getHeight();
    // Half a pixel of tolerance keeps a line that falls on the keyboard's edge from being dropped
    // by rounding.
    const auto minX = keyboardWidth - 0.5, maxX = (double)getWidth();
    const auto xOfEditBeat = [&] (double editBeat) { return g.beatToX (editBeat - clipStartBeat + clipOffset); };
    const auto line = [&] (double x)
    {
        if (x >= minX && x <= maxX)
            gr.fillRect ((float)x, top, 1.0f, bottom - top);
    };

    // Only what can show: the visible beats, one pixel to spare on each side.
    const auto margin = ppb > 0.0 ? 1.0 / ppb : 0.0;
    // The scroll counts beats from the clip's start. Limiting the range to the clip and the view
    // keeps the work bound to what can show, however long the clip is.
    const auto viewFirst = juce::jmax (clipStartBeat, clipStartBeat + scroll - margin);
    const auto viewLast = juce::jmin (clipEndBeat, clipStartBeat + scroll + g.visibleBeats() + margin);

    // Fine lines need a grid below one beat and at least 6 pixels between lines: a quarter-beat
    // grid shows at 24 pixels per beat but not at 20. The spacing test also keeps a grid of 0 out
    // of the divisions below.
    if (grid < 1.0 && grid * ppb >= 6.0)
    {
        gr.setColour (gridLine.withAlpha (0.16f));
        // Lines are counted from edit beat 0, not from the clip's start. A clip starting at beat
        // 2.1 with a grid of 0.25 begins at k = 9, which is beat 2.25.
        const auto first = juce::jmax (std::ceil (clipStartBeat / grid - epsilon), std::floor (viewFirst / grid));
        const auto last = juce::jmin (std::floor ((clipEndBeat + epsilon) / grid), std::ceil (viewLast / grid));

        // Each position is k times the grid, so rounding errors do not add up along the clip.
        for (auto k = first; k <= last; k += 1.0)
            line (xOfEditBeat (k * grid));
    }

    // The view can lie wholly outside the clip, which leaves an empty range with no bars to visit.
    if (viewLast < viewFirst)
        return;

    const auto& tempo = clip->edit.tempoSequence;
    const auto from = tempo.toTime (juce::jmax (viewFirst, clipStartBeat - epsilon));
    const auto to = tempo.toTime (juce::jmin (viewLast, clipEndBeat + epsilon));
    const auto barColour = gridLine, beatColour = gridLine.withAlpha (0.42f);

    zell::forEachBarLine (tempo, from, to, true,
                          [&] (double seconds, int barNumber)
                          {
                              // The callback gets a bar number above 0 for a bar line; other lines
                              // are drawn in the fainter beat colour.
                              gr.setColour (barNumber > 0 ? barColour : beatColour);
                              line (xOfEditBeat (tempo.toBeats (seconds)));
                          });
}

// Draws the notes that overlap both the clip's played part and the view, with opacity showing
// velocity and a white outline showing selection.
void PianoRollComponent::paintNotes (juce::Graphics& gr, const zell::PianoRollGeometry& g) const
{
    juce::Graphics::ScopedSaveState saved (gr);
    // Notes can start under the keyboard or reach past the note area, so the clip region cuts them
    // off there.
    gr.reduceClipRegion (keyboardWidth, g.noteTop(), getWidth() - keyboardWidth, g.noteBottom() - g.noteTop());

    // The selected pointers are sorted by address once, so each note can be looked up by binary
    // search instead of a walk through the selection.
    std::vector<const engine::MidiNote*> selected (selection.begin(), selection.end());
    std::sort (selected.begin(), selected.end());

    const auto ppb = g.pixelsPerBeat();
    const auto row = g.rowHeight();
    // Together with the 1 pixel offset at the top of the note, this leaves a pixel free above and
    // below: a 12 pixel row holds a note 10 pixels high. The limits at 0 cover tiny rows.
    const auto height = (float)juce::jmax (juce::jmax (row - 1.0, 0.0) - 1.0, 0.0);
    const auto first = clipOffset, last = clipOffset + clipLength;

    for (const auto* note : sequence().getNotes())
    {
        const auto pitch = note->getNoteNumber();

        if (pitch < lowestNote || pitch > highestNote)
            continue;

        const auto start = note->getStartBeat(), end = note->getEndBeat();

        // A note that ends exactly where the played part begins, or starts exactly where it ends,
        // does not sound in the clip and is left out.
        if (end <= first || start >= last)
            continue;

        const auto x = g.beatToX (start);
        // Short notes stay at least 2 pixels wide, so they remain visible when zoomed far out.
        const auto w = juce::jmax (note->getLengthBeats() * ppb, 2.0);

        if (x + w < keyboardWidth || x > getWidth())
            continue;

        const juce::Rectangle<float> area ((float)x, (float)g.rowTop (pitch) + 1.0f, (float)w, height);
        // Opacity runs from 45% upwards, so quiet notes can still be seen. Velocity 127 gives 255,
        // 64 gives 185 and 1 gives 116.
        const auto alpha = juce::jmin (
            255, juce::roundToInt (255.0 * (juce::jlimit (0.0, 1.0, note->getVelocity() / 127.0) * 0.55 + 0.45)));
        gr.setColour (accent.withAlpha ((juce::uint8)alpha));
        fillNoteShape (gr, area);

        if (std::binary_search (selected.begin(), selected.end(), note))
        {
            gr.setColour (juce::Colours::white);
            outlineNoteShape (gr, area, 1.6f);
        }
        else
        {
            gr.setColour (noteOutline);
            outlineNoteShape (gr, area, 1.0f);
        }
    }
}

// Draws the time range and the marquee over the notes. Both fills are translucent, so what they
// cover can still be read.
void PianoRollComponent::paintOverlays (juce::Graphics& gr, const zell::PianoRollGeometry& g) const
{
    const auto top = (float)g.noteTop(), areaHeight = (float)(g.noteBottom() - g.noteTop());

    if (rangeActive)
    {
        const auto limit = [&] (double beat)
        { return (float)juce::jlimit ((double)keyboardWidth, (double)getWidth(), g.beatToX (beat)); };
        // The range may have been dragged leftwards, with its start after its end, so the two are
        // put in order before they are turned into pixels.
        const auto left = limit (juce::jmin (rangeStart, rangeEnd)), right = limit (juce::jmax (rangeStart, rangeEnd));
        gr.setColour (accent.withAlpha (0.16f));
        gr.fillRect (left, top, right - left, areaHeight);
        gr.setColour (accent.withAlpha (0.7f));
        gr.fillRect (left, top, 1.5f, areaHeight);
        gr.fillRect (right - 1.5f, top, 1.5f, areaHeight);
    }

    // A marquee under 2 pixels either way is not shown, so a press with a slight twitch does not
    // flash a box.
    if (marqueeActive && marqueeArea.getWidth() >= 2.0f && marqueeArea.getHeight() >= 2.0f)
    {
        gr.setColour (accent.withAlpha (0.18f));
        gr.fillRect (marqueeArea);
        gr.setColour (accent.withAlpha (0.8f));
        gr.drawRect (marqueeArea, 1.0f);
    }
}

// Draws the loop range, then bar numbers and beat ticks, then the playhead marker on top.
void PianoRollComponent::paintRuler (juce::Graphics& gr, const zell::PianoRollGeometry& g) const
{
    constexpr int ruler = zell::PianoRollGeometry::rulerHeight;
    const auto& tempo = clip->edit.tempoSequence;
    auto& transport = clip->edit.getTransport();

    {
        // The clip region lasts for this block only. It keeps numbers, loop handles and the
        // playhead marker out of the corner above the keyboard.
        juce::Graphics::ScopedSaveState saved (gr);
        gr.reduceClipRegion (keyboardWidth, 0, getWidth() - keyboardWidth, ruler);
        gr.setColour (juce::Colour (0xff23272f));
        gr.fillRect (keyboardWidth, 0, getWidth() - keyboardWidth, ruler);

        const auto loop = transport.getLoopRange();

        // Unlike the tint in the note area, the loop range shows here even with looping off, in
        // grey instead of yellow.
        if (loop.getLength() > 1.0e-4)
        {
            const auto looping = transport.isLooping();
            const auto x1 = (float)sequenceBeatToX (g, loop.start), x2 = (float)sequenceBeatToX (g, loop.end);
            gr.setColour (juce::Colour (looping ? 0x88ffcc33 : 0x55a0a6ae));
            // The bar is at least 1 pixel wide, so a very short loop does not vanish when zoomed
            // out.
            gr.fillRect (x1, 0.0f, juce::jmax (x2 - x1, 1.0f), 6.0f);
            gr.setColour (juce::Colour (looping ? 0xffffcc33 : 0xff8d949d));
            gr.fillRect (x1, 0.0f, 2.0f, 9.0f);
            // The right handle is drawn inwards from the loop's end, so its outer edge marks the
            // exact position.
            gr.fillRect (x2 - 2.0f, 0.0f, 2.0f, 9.0f);
        }

        const auto ppb = g.pixelsPerBeat();
        // Beat ticks are left out when they would stand closer together than the minimum spacing;
        // bar lines are still drawn.
        const auto ticks = zell::beatLengthInQuarters (tempo) * ppb >= zell::minBeatMarkSpacing;
        const auto margin = ppb > 0.0 ? 48.0 / ppb : 0.0; // a bar number starting left of the view still shows
        const auto from = tempo.toTime (juce::jmax (clipStartBeat - epsilon, clipStartBeat + scroll - margin));
        const auto to =
            tempo.toTime (juce::jmin (clipEndBeat + epsilon, clipStartBeat + scroll + g.visibleBeats() + 1.0));
        const auto minX = keyboardWidth - 0.5, maxX = (double)getWidth();

        gr.setFont (16.0f);
        zell::forEachBarLine (tempo, from, to, ticks,
                              [&] (double seconds, int barNumber)
                              {
                                  const auto x = g.beatToX (tempo.toBeats (seconds) - clipStartBeat + clipOffset);

                                  if (x < minX || x > maxX)
                                      return;

                                  // A bar number of 0 marks a plain beat, which gets a short tick
                                  // at the ruler's lower part and no text.
                                  if (barNumber == 0)
                                  {
                                      gr.setColour (darkLine);
                                      gr.fillRect ((float)x, 18.0f, 1.0f, 6.0f);
                                      return;
                                  }

                                  // Dropping the fraction puts the bar line on a whole pixel,
                                  // which keeps it sharp.
                                  const auto ix = (int)x;
                                  gr.setColour (juce::Colour (0xff97a0ab));
                                  gr.fillRect (ix, 0, 1, ruler);
                                  gr.setColour (lightText);
                                  gr.drawText (juce::String (barNumber), ix + 3, 0, 44, 22,
                                               juce::Justification::centredLeft, true);
                              });

        if (const auto playhead = playheadBeat(); g.inVisibleRange (playhead))
        {
            const auto x = (float)g.beatToX (playhead);
            juce::Path triangle;
            // The marker points down, with its tip at the playhead's x and 10 pixels deep. The
            // clip region trims it at the keyboard, so it needs no test of its own.
            triangle.addTriangle (x - 6.0f, 0.0f, x + 6.0f, 0.0f, x, 10.0f);
            gr.setColour (juce::Colour (0xffff0000));
            gr.fillPath (triangle);
        }
    }

    // Drawn after the block, so the line lies over the lower ends of the bar lines.
    gr.setColour (darkLine);
    gr.fillRect (keyboardWidth, ruler - 1, getWidth() - keyboardWidth, 1);
}

// Draws the lane's background and heading across the full width, then a block for each visible
// chord. Without a chord track the lane stays empty but keeps its heading.
void PianoRollComponent::paintChordLane (juce::Graphics& gr, const zell::PianoRollGeometry& g) const
{
    constexpr int top = zell::PianoRollGeometry::rulerHeight, height = zell::PianoRollGeometry::chordLaneHeight;
    gr.setColour (juce::Colour (0xff363b47));
    gr.fillRect (0, top, getWidth(), height);
    gr.setColour (darkLine);
    gr.fillRect (0, top + height - 1, getWidth(), 1);
    gr.fillRect (keyboardWidth - 1, top, 1, height);
    gr.setColour (lightText);
    gr.setFont (14.0f);
    gr.drawText ("Chords", 6, top, keyboardWidth - 10, height, juce::Justification::centredLeft, true);

    auto* chords = clip->edit.getChordTrack();

    if (chords == nullptr)
        return;

    // The clip region is set only after the heading, which sits in the keyboard column and would
    // otherwise be cut away.
    juce::Graphics::ScopedSaveState saved (gr);
    gr.reduceClipRegion (keyboardWidth, top, getWidth() - keyboardWidth, height);
    gr.setFont (18.0f);

    for (auto* item : chords->getClips())
    {
        // The track can hold clips of other kinds, and those are skipped.
        auto* chord = dynamic_cast<engine::ChordClip*> (item);

        if (chord == nullptr)
            continue;

        const auto startX = (float)sequenceBeatToX (g, chord->getStart());
        const auto endX = (float)sequenceBeatToX (g, chord->getEnd());

        if (endX < keyboardWidth || startX > getWidth())
            continue;

        // One pixel is taken off so neighbouring chords show a gap: a chord from x 100 to 180 is
        // 79 wide. The minimum of 3 keeps very short chords visible.
        const auto width = juce::jmax (endX - startX - 1.0f, 3.0f);
        const juce::Rectangle<float> block (startX, (float)top + 2.0f, width, 22.0f);
        gr.setColour (juce::Colour (0xff3a5169));
        gr.fillRoundedRectangle (block, 3.0f);
        gr.setColour (darkLine);
        gr.drawRoundedRectangle (block, 3.0f, 1.0f);
        gr.setColour (juce::Colours::white);
        gr.drawText (zell::chordClipName (*chord),
                     juce::Rectangle<float> (startX + 5.0f, (float)top + 2.0f, juce::jmax (width - 10.0f, 0.0f), 22.0f),
                     juce::Justification::centredLeft, true);
    }
}

void PianoRollComponent::paintHoverLabel (juce::Graphics& gr) const
{
    // A negative hoverNote means there is no note to label.
    if (hoverNote < 0)
        return;

    const auto text = isDrumView() ? zell::gmDrumName (hoverNote) : zell::noteNameWithOctave (hoverNote);
    // The width is estimated at 10 pixels per character plus 24 for padding, so a name of three
    // characters gets 54 pixels.
    const auto width = (float)(text.length() * 10 + 24), height = 22.0f;
    // The label normally sits to the right of and above the pointer. If it would pass the right
    // edge it moves to the left side, and if it would pass the top it moves below, so it stays
    // readable near those edges.
    auto x = hoverPosition.x + 12.0f, y = hoverPosition.y - 26.0f;

    if (x + width > getWidth())
        x = hoverPosition.x - width - 8.0f;

    if (y < 0.0f)
        y = hoverPosition.y + 12.0f;

    const juce::Rectangle<float> label (x, y, width, height);
    gr.setColour (juce::Colours::black.withAlpha (0.82f));
    gr.fillRoundedRectangle (label, 4.0f);
    gr.setColour (juce::Colours::white);
    gr.setFont (15.0f);
    gr.drawText (text, label, juce::Justification::centred, false);
}
