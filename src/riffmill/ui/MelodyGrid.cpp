/*
 * Turns mouse gestures into notes on a grid of steps and rows, draws them, and converts them to
 * and from a pattern's parallel lists. Notes hold whole steps and rows, so pixels matter only in
 * cellAt and paint, which share cellWidth. A press picks or places a note and leaves its index in
 * dragIndex; the drag sets that note's length, and the release decides whether it is removed.
 * Mouse edits end in notesChanged, while loading, a new layout and clearing only repaint.
 */
#include "riffmill/ui/MelodyGrid.h"

#include "app/Palette.h"
#include "platform/CallSlot.h"

#include <algorithm>

void MelodyGrid::setLayout (int newBars, int newStepsPerBeat, int newBeatsPerBar)
{
    bars = juce::jlimit (1, 8, newBars);
    stepsPerBeat = newStepsPerBeat == 4 ? 4 : 2;
    beatsPerBar = juce::jlimit (2, 7, newBeatsPerBar);
    const auto total = totalSteps();

    // Walks backwards because erase moves the later notes down; going forwards would skip the note
    // after each one removed.
    for (auto i = (int)notes.size(); --i >= 0;)
        if (notes[(size_t)i].start >= total)
            notes.erase (notes.begin() + i);

    // Each start is below total by now, so at least one step is left. With 32 steps, a note at 30
    // of length 4 is cut to 2.
    for (auto& note : notes)
        note.length = note.length > 0 ? juce::jmin (total - note.start, note.length) : 1;

    repaint();
}

void MelodyGrid::setFromPattern (const riffmill::UserMelodyPattern& pattern)
{
    // The layout comes first because the limit for the steps depends on it. The meter is not taken
    // from the pattern, so the grid's current one stays.
    setLayout (pattern.bars, pattern.spBeat, beatsPerBar);
    notes.clear();
    const auto total = totalSteps();

    for (int i = 0; i < pattern.steps.size(); ++i)
    {
        const auto s = pattern.steps[i];

        if (s < 0 || s >= total)
            continue;

        // The other lists may be shorter than steps: a missing degree reads as 1, a missing octave
        // as 0 and a missing length as 1.
        const auto degree = juce::jlimit (1, 7, i < pattern.degs.size() ? pattern.degs[i] : 1);
        const auto octave = i < pattern.octs.size() ? pattern.octs[i] : 0;
        const auto length = i < pattern.lens.size() && pattern.lens[i] >= 1 ? juce::jmin (pattern.lens[i], total - s) : 1;
        // Row 0 holds only degree 1 an octave up; another degree with a raised octave lands in the
        // middle rows. Degree 5 gives row 3 in the middle octave (8 - 5) and row 10 in the lower
        // one (15 - 5).
        const auto row = octave >= 1 && degree == 1 ? 0 : octave < 0 ? 15 - degree : 8 - degree;
        notes.push_back ({s, row, length});
    }

    repaint();
}

void MelodyGrid::writeToPattern (riffmill::UserMelodyPattern& pattern) const
{
    pattern.bars = bars;
    pattern.spBeat = stepsPerBeat;
    pattern.steps.clearQuick();
    pattern.degs.clearQuick();
    pattern.octs.clearQuick();
    pattern.lens.clearQuick();

    // Sorts a copy, so the grid's own order and dragIndex are undisturbed; the stable sort keeps
    // notes on the same step in that order.
    auto sorted = notes;
    std::stable_sort (sorted.begin(), sorted.end(), [] (const Note& a, const Note& b) { return a.start < b.start; });

    for (const auto& note : sorted)
    {
        pattern.steps.add (note.start);
        pattern.lens.add (note.length);

        if (note.row <= 0)
        {
            pattern.degs.add (1);
            pattern.octs.add (1);
            continue;
        }

        // Undoes the row formula of setFromPattern: row 3 gives a = 2, so degree 5 in octave 0;
        // row 10 gives a = 9, so degree 7 - 2 = 5 in octave -1.
        const auto a = juce::jmin (note.row, 14) - 1;
        pattern.degs.add (7 - a % 7);
        pattern.octs.add (a < 7 ? 0 : -1);
    }
}

void MelodyGrid::clearNotes()
{
    notes.clear();
    repaint();
}

float MelodyGrid::cellWidth() const
{
    return (float)juce::jmax (0, getWidth() - labelWidth) / (float)juce::jmax (1, totalSteps());
}

bool MelodyGrid::cellAt (juce::Point<float> at, int& step, int& row) const
{
    const auto gridWidth = (float)juce::jmax (0, getWidth() - labelWidth);

    // The right and bottom edges are outside. A grid of no width or height is also refused here,
    // which keeps the divisions below from dividing by zero; step and row are then left untouched.
    if (at.x < (float)labelWidth || at.y < 0.0f || at.x >= (float)labelWidth + gridWidth
        || at.y >= (float)getHeight())
        return false;

    step = juce::jlimit (0, totalSteps() - 1, (int)((at.x - (float)labelWidth) / cellWidth()));
    row = juce::jlimit (0, rows - 1, (int)(at.y / ((float)getHeight() / (float)rows)));
    return true;
}

void MelodyGrid::notesChanged()
{
    repaint();
    zell::callSlot (onChange);
}

juce::String MelodyGrid::rowLabel (int row)
{
    if (row <= 0)
        return "1+";

    const auto a = juce::jmin (row, 14) - 1;
    return juce::String (7 - a % 7) + (a < 7 ? "" : "-");
}

// A note covers its start up to but not including start + length. Where notes overlap on a row,
// the earliest in the list wins.
int MelodyGrid::noteCovering (int step, int row) const
{
    for (size_t i = 0; i < notes.size(); ++i)
        if (notes[i].row == row && notes[i].start <= step && step < notes[i].start + notes[i].length)
            return (int)i;

    return -1;
}

void MelodyGrid::mouseDown (const juce::MouseEvent& e)
{
    dragIndex = -1;
    dragged = created = false;
    int step = 0, row = 0;

    if (!cellAt (e.position, step, row))
        return;

    const auto found = noteCovering (step, row);

    if (e.mods.isRightButtonDown())
    {
        if (found >= 0)
        {
            notes.erase (notes.begin() + found);
            notesChanged();
        }

        return;
    }

    if (found >= 0)
    {
        // Nothing changes yet: the release removes the note unless a drag alters its length first.
        dragIndex = found;
        return;
    }

    // Only notes starting on this step go, whatever their row; a longer note that merely sounds
    // through it stays.
    notes.erase (std::remove_if (notes.begin(), notes.end(), [step] (const Note& n) { return n.start == step; }),
                 notes.end());
    notes.push_back ({step, row, 1});
    dragIndex = (int)notes.size() - 1;
    created = true;
    notesChanged();
}

void MelodyGrid::mouseDrag (const juce::MouseEvent& e)
{
    int step = 0, row = 0;

    // The index is checked again because the list may have shrunk since the press, for example
    // through clearNotes.
    if (!juce::isPositiveAndBelow (dragIndex, (int)notes.size()) || !cellAt (e.position, step, row))
        return;

    auto& note = notes[(size_t)dragIndex];
    // Only the step counts, not the row. A note at step 4 dragged to step 7 gets length 4; left of
    // its start it gets 1.
    const auto length = step >= note.start ? juce::jmin (totalSteps() - note.start, step - note.start + 1) : 1;

    if (length != note.length)
    {
        note.length = length;
        dragged = true;
        notesChanged();
    }
}

void MelodyGrid::mouseUp (const juce::MouseEvent&)
{
    // A plain click on an existing note removes it; one just placed or resized by this gesture
    // stays.
    if (juce::isPositiveAndBelow (dragIndex, (int)notes.size()) && !created && !dragged)
    {
        notes.erase (notes.begin() + dragIndex);
        notesChanged();
    }

    dragIndex = -1;
    dragged = created = false;
}

void MelodyGrid::paint (juce::Graphics& g)
{
    const auto h = (float)getHeight();
    const auto gridWidth = (float)juce::jmax (0, getWidth() - labelWidth);
    const auto c = cellWidth(), rowHeight = h / (float)rows;
    const auto label = zell::palette::secondaryText;
    const auto accent = zell::palette::accent;

    const auto bg = zell::palette::panel;
    const auto darker = [] (juce::uint8 v) { return (juce::uint8)(v * 0.8333333f); };
    g.fillAll (juce::Colour (darker (bg.getRed()), darker (bg.getGreen()), darker (bg.getBlue()), bg.getAlpha()));
    g.setColour (juce::Colour (0xff1d2128u));
    g.fillRect (juce::Rectangle<float> ((float)labelWidth, 0.0f, gridWidth, h));

    g.setFont (11.0f);

    for (int i = 0; i < rows; ++i)
    {
        const auto top = (float)i * rowHeight;

        // These are the three rows of degree 1, tinted as landmarks between the octaves.
        if (i == 0 || i == 7 || i == 14)
        {
            g.setColour (accent.withAlpha ((juce::uint8)23));
            g.fillRect (juce::Rectangle<float> ((float)labelWidth, top, gridWidth, rowHeight));
        }

        g.setColour (label.withAlpha ((juce::uint8)0xbf));
        g.drawText (rowLabel (i), juce::Rectangle<int> (0, (int)top, 26, (int)rowHeight),
                    juce::Justification::centredRight);
        g.setColour (label.withAlpha ((juce::uint8)36));
        g.fillRect (juce::Rectangle<float> ((float)labelWidth, top, gridWidth, 1.0f));
    }

    const auto perBeat = stepsPerBeat, perBar = beatsPerBar * stepsPerBeat;

    // Runs up to and including totalSteps, so the last bar gets its closing line. With 4 beats of
    // 2 steps, bar lines fall at 0, 8, 16 and so on.
    for (int k = 0; k <= totalSteps(); ++k)
    {
        if (k % perBar == 0)
        {
            g.setColour (label.withAlpha ((juce::uint8)0xbf));
            // The 2 pixel line straddles the cell edge at labelWidth (30); the fixed x offsets
            // here and below must move with that constant.
            g.fillRect (juce::Rectangle<float> ((float)k * c + 29.0f, 0.0f, 2.0f, h));
        }
        else
        {
            g.setColour (label.withAlpha ((juce::uint8)(k % perBeat == 0 ? 0x61 : 0x1f)));
            g.fillRect (juce::Rectangle<float> ((float)(int)((float)k * c + 30.0f), 0.0f, 1.0f, h));
        }
    }

    g.setColour (label);

    for (int b = 0; b < bars; ++b)
        g.drawText ("Bar " + juce::String (b + 1),
                    juce::Rectangle<int> ((int)((float)(b * perBar) * c + 30.0f) + 3, 2, 46, 13),
                    juce::Justification::topLeft);

    for (const auto& note : notes)
    {
        // Inset by a pixel at each side so that neighbouring notes stay apart, yet at least 3
        // pixels wide when the steps are very narrow.
        const juce::Rectangle<float> box ((float)note.start * c + 31.0f, (float)note.row * rowHeight + 1.5f,
                                          juce::jmax (3.0f, (float)note.length * c - 2.0f), rowHeight - 3.0f);
        g.setColour (accent);
        g.fillRoundedRectangle (box, 3.0f);
        g.setColour (juce::Colour (0x73000000u));
        g.drawRoundedRectangle (box, 3.0f, 1.0f);
    }
}
