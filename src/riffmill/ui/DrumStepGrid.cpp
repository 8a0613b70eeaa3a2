/*
 * Keeps one bar as small integers, draws it and lets the mouse cycle its cells. The states array
 * sets how many values a row's cells step through, and letters marks the second sound. A press
 * stores the new value before calling onChange, so the handler can read it from the grid. The
 * playhead is independent of the cells: a timer works out its step from the clock, the start time
 * and the tempo, and repaints when that step changes.
 */
#include "riffmill/ui/DrumStepGrid.h"

#include "platform/CallSlot.h"

#include <cmath>

namespace
{
const juce::Colour accent (0xff1abc9cu), emptyCell (0xff3b414du), labelGrey (0xff97a0abu), outline (0xff121317u),
    beatLine (0xff8a93a6u);

/** Every channel moved towards white: c becomes 255 - (255 - c) / (1 + amount), truncated. */
juce::Colour brightened (juce::Colour colour, float amount)
{
    // For example, a channel of 59 with amount 0.3 becomes 255 - 150 = 105; 255 stays as it is.
    const auto lift = [amount] (juce::uint8 c) { return (juce::uint8) (255 - (int)((255 - c) / (1.0f + amount))); };
    return juce::Colour (lift (colour.getRed()), lift (colour.getGreen()), lift (colour.getBlue()), colour.getAlpha());
}
} // namespace

DrumStepGrid::DrumStepGrid()
{
    states.fill (2);
    letters.fill (0);
    colours.fill (accent);

    const struct
    {
        const char* name;
        juce::uint32 colour;
        char letter;
    } mainRows[]{
        {"Kick", 0xff1abc9c, 0}, {"Snare", 0xffef9f27, 'x'}, {"Hi-hat", 0xff7db2e8, 'o'}, {"Ride", 0xffb0a4ff, 'b'}};

    for (int r = 0; r < 4; ++r)
    {
        names[(size_t)r] = mainRows[r].name;
        colours[(size_t)r] = juce::Colour (mainRows[r].colour);
        letters[(size_t)r] = mainRows[r].letter;
        // A letter means the row has a second sound, so its cells run through 0, 1 and 2; Kick has
        // none and toggles between 0 and 1.
        states[(size_t)r] = mainRows[r].letter != 0 ? 3 : 2;
    }
}

DrumStepGrid::~DrumStepGrid()
{
    stopTimer();
}

void DrumStepGrid::setRows (const juce::StringArray& rowNames, const std::vector<juce::Colour>& rowColours)
{
    nameList = rowNames;
    // At least one row is kept because rowHeight divides by this count. Names past the twelfth get
    // no row, though nameList still holds them.
    rows = juce::jlimit (1, maxRows, rowNames.size());

    for (int r = 0; r < maxRows; ++r)
    {
        names[(size_t)r] = r < rows ? nameList[r] : juce::String();
        colours[(size_t)r] = (size_t)r < rowColours.size() ? rowColours[(size_t)r] : accent;
        // Second sounds are reset here, so an owner that wants them must set states and letters
        // after this call.
        states[(size_t)r] = 2;
        letters[(size_t)r] = 0;
    }

    clear();
}

void DrumStepGrid::setMeter (int beatsPerBar, bool isCompound)
{
    // Three beats give 12 steps; seven would give 28 and are cut to 24, the width of the cell
    // arrays. The compound flag changes the beat lines, not the step count.
    steps = juce::jlimit (minSteps, maxSteps, juce::jmax (1, beatsPerBar) * 4);
    compound = isCompound;

    // Emptied so that hits hidden by a shorter bar don't reappear when the bar grows again. Rows
    // not in use are covered too.
    for (auto& row : cells)
        for (int s = steps; s < maxSteps; ++s)
            row[(size_t)s] = 0;

    repaint();
}

void DrumStepGrid::clear()
{
    for (auto& row : cells)
        row.fill (0);

    repaint();
}

std::vector<int> DrumStepGrid::stepsOfRow (int row) const
{
    std::vector<int> found;

    if (juce::isPositiveAndBelow (row, rows))
        for (int s = 0; s < steps; ++s)
            if (cells[(size_t)row][(size_t)s] > 0)
                found.push_back (s);

    return found;
}

// Asking for state 0 gives the empty steps.
std::vector<int> DrumStepGrid::stepsWithState (int row, int state) const
{
    std::vector<int> found;

    if (juce::isPositiveAndBelow (row, rows))
        for (int s = 0; s < steps; ++s)
            if (cells[(size_t)row][(size_t)s] == state)
                found.push_back (s);

    return found;
}

void DrumStepGrid::startPlayhead (double bpm)
{
    // The lower limit also keeps a zero or negative tempo from freezing the playhead or running it
    // backwards.
    tempo = juce::jmax (20.0, bpm);
    playheadStart = clock();
    playheadStep = 0;
    startTimer (playheadIntervalMs);
    repaint();
}

void DrumStepGrid::stopPlayhead()
{
    stopTimer();

    // A step of -1 means no playhead, which paint's range test skips; stopping twice causes no
    // second repaint.
    if (playheadStep >= 0)
    {
        playheadStep = -1;
        repaint();
    }
}

void DrumStepGrid::timerCallback()
{
    // Taken from the elapsed time instead of counting ticks, so late timer calls don't add up to
    // drift. At 120 BPM, 2100 ms gives 16.8, floored to 16, which is step 0 of a 16-step bar.
    const auto elapsed = (long long)std::floor ((clock() - playheadStart) / 1000.0 * tempo / 60.0 * 4.0);
    const auto position = (int)(((elapsed % steps) + steps) % steps);

    // The timer fires several times within a step at ordinary tempos, so unchanged positions are
    // not redrawn.
    if (position != playheadStep)
    {
        playheadStep = position;
        repaint();
    }
}

float DrumStepGrid::cellWidth() const
{
    return ((float)getWidth() - labelWidth) / (float)steps;
}

float DrumStepGrid::rowHeight() const
{
    return (float)getHeight() / (float)rows;
}

void DrumStepGrid::paint (juce::Graphics& g)
{
    const auto cw = cellWidth(), rh = rowHeight();
    const auto group = beatGroup();

    for (int r = 0; r < rows; ++r)
    {
        g.setColour (labelGrey);
        g.setFont (juce::Font (juce::jlimit (11.0f, 15.0f, 0.55f * rh)));
        g.drawText (names[(size_t)r], juce::Rectangle<int> (0, (int)(r * rh), 66, (int)rh),
                    juce::Justification::centredRight, true);

        for (int s = 0; s < steps; ++s)
        {
            const auto v = cells[(size_t)r][(size_t)s];
            // Any value from 2 up is drawn as the second sound. Empty cells that begin a beat
            // group are lighter, so the beats show before anything is entered.
            const auto colour = v == 1           ? colours[(size_t)r]
                                : v >= 2         ? brightened (colours[(size_t)r], 0.45f)
                                : s % group == 0 ? brightened (emptyCell, 0.3f)
                                                 : emptyCell;
            const juce::Rectangle<float> cell (labelWidth + s * cw + 2.0f, r * rh + 3.0f, cw - 4.0f, rh - 6.0f);
            g.setColour (colour);
            g.fillRoundedRectangle (cell, 4.0f);

            if (v == 0)
            {
                g.setColour (outline);
                g.drawRoundedRectangle (cell, 4.0f, 1.0f);
            }
            else if (v >= 2 && letters[(size_t)r] != 0)
            {
                g.setColour (juce::Colours::black.withAlpha ((juce::uint8)191));
                g.setFont (juce::Font (juce::jlimit (10.0f, 14.0f, 0.55f * rh)));
                g.drawText (juce::String::charToString ((juce::juce_wchar)letters[(size_t)r]), cell,
                            juce::Justification::centred, false);
            }
        }
    }

    g.setColour (beatLine);

    // Including k == steps draws the closing line at the right edge when the bar divides evenly
    // into groups.
    for (int k = 0; k <= steps; k += group)
    {
        const auto x = labelWidth + k * cw;
        g.drawLine (x, 0.0f, x, (float)getHeight(), 2.0f);
    }

    // Besides the hidden state, this skips a playhead left past the end when setMeter shortens the
    // bar, until the next tick folds it back. Drawn last, the tint lies over the cells.
    if (juce::isPositiveAndBelow (playheadStep, steps))
    {
        const auto x = labelWidth + playheadStep * cw;
        g.setColour (accent.withAlpha ((juce::uint8)41));
        g.fillRect (x, 0.0f, cw, (float)getHeight());
        g.setColour (accent.withAlpha ((juce::uint8)230));
        g.fillRect (x, 0.0f, 2.5f, (float)getHeight());
    }
}

void DrumStepGrid::mouseDown (const juce::MouseEvent& event)
{
    const auto position = event.position;

    if (position.x < labelWidth)
        return;

    // The limits keep a press on the bottom or right edge inside the arrays.
    const auto row = juce::jlimit (0, rows - 1, (int)(position.y / rowHeight()));
    const auto step = juce::jlimit (0, steps - 1, (int)((position.x - labelWidth) / cellWidth()));
    // The owner can write states, so at least 1 is enforced to keep the remainder below from
    // dividing by zero.
    const auto n = juce::jmax (1, states[(size_t)row]);
    auto& cell = cells[(size_t)row][(size_t)step];
    // Going back adds n - 1 instead of subtracting 1, so the value never turns negative: with
    // three states, right presses run 0, 2, 1, 0.
    cell = event.mods.isRightButtonDown() ? (cell + n - 1) % n : (cell + 1) % n;
    repaint();
    zell::callSlot (onChange);
}

juce::String DrumStepGrid::tooltipAt (juce::Point<float> position) const
{
    const auto row = juce::jlimit (0, rows - 1, (int)(position.y / rowHeight()));

    // The longer text describes a second sound, which rows without three states don't offer.
    if (states[(size_t)row] != 3)
        return "Click a step to toggle a hit; right-click steps back.";

    const auto letter = letters[(size_t)row];
    const juce::String second = letter == 'o'   ? "OPEN"
                                : letter == 'x' ? "cross-stick (rim)"
                                : letter == 'b' ? "BELL"
                                                : "accent";
    return names[(size_t)row] + ": click a step to cycle hit -> " + second + " (\"" +
           juce::String::charToString ((juce::juce_wchar)letter) + "\") -> off. Right-click steps back.";
}

juce::String DrumStepGrid::getTooltip()
{
    // The mouse position is read at each request, so the text follows the row under the pointer.
    return tooltipAt (getMouseXYRelative().toFloat());
}
