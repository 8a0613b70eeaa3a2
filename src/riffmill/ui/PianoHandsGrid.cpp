/*
 * Draws and edits a bar as two rows of cells, one integer per step and hand, where 0 means empty.
 * A click runs through cellAt, which uses the same rowSpan and cellWidth geometry as paint, then
 * cycles the stored value and fires onChange. The cell arrays and numSteps are the shared state:
 * painting, hit testing and export look only at steps below numSteps. Code that writes the arrays
 * directly must repaint the grid itself.
 */
#include "riffmill/ui/PianoHandsGrid.h"

#include "app/Palette.h"
#include "platform/CallSlot.h"
#include "riffmill/ui/PitchedStepGrids.h"

void PianoHandsGrid::clearCells()
{
    rightHand.fill (0);
    leftHand.fill (0);
    repaint();
}

void PianoHandsGrid::setNumSteps (int count, bool isCompound)
{
    // The lower bound keeps cellWidth from dividing by zero, and the upper one keeps every loop
    // over numSteps inside the arrays.
    numSteps = juce::jlimit (4, maxSteps, count);
    compound = isCompound;

    // Going from 16 steps to 12 zeroes cells 12 to 23, so a later return to 16 shows blanks there,
    // not the old notes.
    for (int i = numSteps; i < maxSteps; ++i)
        rightHand[(size_t)i] = leftHand[(size_t)i] = 0;

    repaint();
}

void PianoHandsGrid::writeToPattern (riffmill::UserPianoPattern& pattern) const
{
    pattern.rhSteps.clearQuick();
    pattern.rhTones.clearQuick();
    pattern.lhSteps.clearQuick();
    pattern.lhVoices.clearQuick();

    for (int s = 0; s < numSteps; ++s)
    {
        // Step and value are added together, so the two lists stay parallel: cells 0 = 1 and 6 = 3
        // give rhSteps {0, 6} and rhTones {1, 3}.
        if (const auto v = rightHand[(size_t)s]; v > 0)
        {
            pattern.rhSteps.add (s);
            pattern.rhTones.add (v);
        }

        if (const auto v = leftHand[(size_t)s]; v > 0)
        {
            pattern.lhSteps.add (s);
            pattern.lhVoices.add (v);
        }
    }
}

bool PianoHandsGrid::hasNotes() const
{
    for (int s = 0; s < numSteps; ++s)
        if (rightHand[(size_t)s] > 0 || leftHand[(size_t)s] > 0)
            return true;

    return false;
}

juce::Range<float> PianoHandsGrid::rowSpan (bool right) const
{
    const auto h = (float)getHeight();
    // Two rows and a 10 pixel gap are centred vertically. At height 100 a row is 38 high, the top
    // margin is 7 and the left hand starts at 55; at height 60 rows shrink to 23 with a margin of
    // 2.
    const auto r = juce::jmin (38.0f, (h - 14.0f) * 0.5f);
    const auto t = juce::jmax (0.0f, (h - (2.0f * r + 10.0f)) * 0.5f);
    return juce::Range<float>::withStartAndLength (right ? t : t + r + 10.0f, r);
}

float PianoHandsGrid::cellWidth() const
{
    return (float)(getWidth() - cellsLeft) / (float)numSteps;
}

PianoHandsGrid::Cell PianoHandsGrid::cellAt (juce::Point<float> at) const
{
    Cell cell;
    const auto right = rowSpan (true);
    // The 5 is half the gap between the rows, so every point belongs to one hand, including those
    // above or below both rows.
    cell.rightHand = at.y < right.getEnd() + 5.0f;

    // With 16 cells of 40 pixels, x = 200 gives 126 / 40, so step 3. The clamp puts a point on the
    // right edge, which would give 16, into step 15.
    if (at.x >= (float)cellsLeft && cellWidth() > 0.0f)
        cell.step = juce::jlimit (0, numSteps - 1, (int)((at.x - (float)cellsLeft) / cellWidth()));

    return cell;
}

juce::String PianoHandsGrid::cellText (bool right, int value)
{
    static const char* const rh[]{"", "R", "3", "5", "7", "8"};
    static const char* const lh[]{"", "R", "R5", "|||"};
    return right ? (juce::isPositiveAndBelow (value, 6) ? rh[value] : "") : (juce::isPositiveAndBelow (value, 4) ? lh[value] : "");
}

juce::Colour PianoHandsGrid::cellColour (bool right, int value)
{
    static const juce::uint32 rh[]{0xff3b414d, 0xff5dcaa5, 0xffef9f27, 0xff7db2e8, 0xffe87d9f, 0xffb0a4ff};
    static const juce::uint32 lh[]{0xff3b414d, 0xff4a9e82, 0xff5b8bb8, 0xff8a80cc};

    if (right)
        return juce::Colour (juce::isPositiveAndBelow (value, 6) ? rh[value] : rh[0]);

    return juce::Colour (juce::isPositiveAndBelow (value, 4) ? lh[value] : lh[0]);
}

void PianoHandsGrid::mouseDown (const juce::MouseEvent& e)
{
    const auto cell = cellAt (e.position);

    if (cell.step < 0)
        return;

    auto& value = (cell.rightHand ? rightHand : leftHand)[(size_t)cell.step];
    const auto count = cell.rightHand ? 6 : 4;
    // Adding count - 1 steps back without a negative remainder: a right click on an empty
    // right-hand cell gives (0 + 5) % 6 = 5.
    value = e.mods.isRightButtonDown() ? (value + count - 1) % count : (value + 1) % count;
    repaint();
    zell::callSlot (onChange);
}

void PianoHandsGrid::paint (juce::Graphics& g)
{
    const auto group = riffmill::beatGroupSteps (compound);
    const auto c = cellWidth();
    g.setFont (15.0f);

    for (const auto right : {true, false})
    {
        const auto row = rowSpan (right);
        const auto& cells = right ? rightHand : leftHand;

        g.setColour (zell::palette::secondaryText);
        g.drawText (right ? "R.H." : "L.H.", juce::Rectangle<float> (0.0f, row.getStart(), 66.0f, row.getLength()),
                    juce::Justification::centredRight);

        for (int i = 0; i < numSteps; ++i)
        {
            // The 2 pixel inset on each side is only visual; cellAt still counts the gap as part
            // of the cell.
            const juce::Rectangle<float> cell ((float)cellsLeft + (float)i * c + 2.0f, row.getStart(), c - 4.0f,
                                               row.getLength());
            const auto value = cells[(size_t)i];

            if (value == 0)
            {
                g.setColour (i % group == 0 ? groupStartColour (zell::palette::controlFill) : zell::palette::controlFill);
                g.fillRoundedRectangle (cell, 4.0f);
                g.setColour (zell::palette::outline);
                g.drawRoundedRectangle (cell, 4.0f, 1.0f);
            }
            else
            {
                g.setColour (cellColour (right, value));
                g.fillRoundedRectangle (cell, 4.0f);
                g.setColour (juce::Colour (0xbf000000u));
                g.drawText (cellText (right, value), cell, juce::Justification::centred);
            }
        }

        g.setColour (juce::Colour (0xff8a93a6u));

        // The bound includes numSteps so that the bar gets a closing line: 16 steps in groups of 4
        // draw lines at 0, 4, 8, 12 and 16.
        for (int k = 0; k <= numSteps; k += group)
        {
            const auto x = (float)cellsLeft + (float)k * c;
            g.drawLine (x, row.getStart(), x, row.getEnd(), 2.0f);
        }
    }
}
