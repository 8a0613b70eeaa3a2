/*
 * Holds one row of step values, turns clicks into new values and writes the filled steps out as
 * two parallel arrays. A click goes from mouseDown through stepAt to setStep, which stores,
 * repaints and then notifies; painting asks the subclass for the text and colour of each filled
 * cell. The bass right click finishes later, in the menu's callback, so its step is checked again
 * there.
 */
#include "riffmill/ui/PitchedStepGrids.h"

#include "app/Palette.h"
#include "platform/CallSlot.h"
#include "riffmill/model/UserPatterns.h"
#include "riffmill/ui/PitchedPatternEditorRules.h"

namespace
{
const juce::Colour beatLine (0xff8a93a6u);
} // namespace

juce::Colour groupStartColour (juce::Colour c)
{
    // Divides each channel's distance from white by 1.3, so 50 becomes 255 - 157 = 98 and 255
    // stays put; alpha is kept.
    const auto up = [] (juce::uint8 v) { return (juce::uint8)(255 - (int)((255 - v) / 1.3f)); };
    return juce::Colour (up (c.getRed()), up (c.getGreen()), up (c.getBlue()), c.getAlpha());
}

PitchedStepGrid::PitchedStepGrid (const juce::String& rowLabel) : label (rowLabel) {}

void PitchedStepGrid::clear()
{
    steps.fill (0);
    repaint();
}

void PitchedStepGrid::setNumSteps (int count, bool isCompound)
{
    numSteps = juce::jlimit (4, maxSteps, count);
    compound = isCompound;

    // Emptied rather than hidden, so going from 24 steps to 16 and back does not bring old notes
    // back.
    for (int i = numSteps; i < maxSteps; ++i)
        steps[(size_t)i] = 0;

    repaint();
}

float PitchedStepGrid::stepWidth() const
{
    return (float)(getWidth() - stepsLeft) / (float)numSteps;
}

int PitchedStepGrid::stepAt (float x) const
{
    // A grid no wider than its label area has a step width of 0 or less and must leave before the
    // division.
    if (x < (float)stepsLeft || stepWidth() <= 0.0f)
        return -1;

    // With 480 pixels for 16 steps each is 30 wide, so x = 134 gives (134 - 74) / 30 = 2. The
    // clamp matters at the right edge, where x = 554 would give 16.
    return juce::jlimit (0, numSteps - 1, (int)((x - (float)stepsLeft) / stepWidth()));
}

juce::Rectangle<float> PitchedStepGrid::cellBounds (int step) const
{
    const auto ch = (float)juce::jmin (getHeight() - 8, 40);
    const auto top = ((float)getHeight() - ch) / 2.0f;
    return {(float)stepsLeft + (float)step * stepWidth() + 2.0f, top, stepWidth() - 4.0f, ch};
}

void PitchedStepGrid::setStep (int step, int value)
{
    // The step is not checked here, so callers pass only one that stepAt or applyMenuResult
    // accepted. The value is stored before onChange so that a listener reads the new one.
    steps[(size_t)step] = value;
    repaint();
    zell::callSlot (onChange);
}

void PitchedStepGrid::paint (juce::Graphics& g)
{
    const auto ch = (float)juce::jmin (getHeight() - 8, 40);
    const auto top = ((float)getHeight() - ch) / 2.0f;
    const auto group = riffmill::beatGroupSteps (compound);

    g.setColour (zell::palette::secondaryText);
    g.setFont (15.0f);
    g.drawText (label, juce::Rectangle<float> (0.0f, top, 66.0f, ch), juce::Justification::centredRight);

    for (int i = 0; i < numSteps; ++i)
    {
        const auto cell = cellBounds (i);
        const auto value = steps[(size_t)i];

        if (value == 0)
        {
            g.setColour (i % group == 0 ? groupStartColour (zell::palette::controlFill) : zell::palette::controlFill);
            g.fillRoundedRectangle (cell, 4.0f);
            g.setColour (zell::palette::outline);
            g.drawRoundedRectangle (cell, 4.0f, 1.0f);
        }
        else
        {
            g.setColour (cellColour (value));
            g.fillRoundedRectangle (cell, 4.0f);
            g.setColour (juce::Colours::black.withAlpha (0.75f));
            g.drawText (cellText (value), cell, juce::Justification::centred);
        }
    }

    g.setColour (beatLine);

    // Reaching numSteps gives a bar of whole groups its closing line: groups of 4 in 16 steps draw
    // at 0, 4, 8, 12 and 16. The group must be above 0, both here and for the % above.
    for (int k = 0; k <= numSteps; k += group)
    {
        const auto x = (float)stepsLeft + (float)k * stepWidth();
        g.drawLine (x, top, x, top + ch, 2.0f);
    }
}

//==============================================================================
void GuitarStepGrid::mouseDown (const juce::MouseEvent& e)
{
    const auto step = stepAt (e.position.x);

    if (step < 0)
        return;

    const auto old = steps[(size_t)step];
    // Adding 7 steps back without a negative remainder: 0 goes to 7, and 1 to 0.
    setStep (step, e.mods.isRightButtonDown() ? (old + 7) % 8 : (old + 1) % 8);
}

void GuitarStepGrid::writeToPattern (juce::Array<int>& stepsOut, juce::Array<int>& voicesOut) const
{
    stepsOut.clearQuick();
    voicesOut.clearQuick();

    // The arrays run in parallel: R on step 0 and a strum on step 4 give {0, 4} and {1, 6}.
    for (int i = 0; i < numSteps; ++i)
        if (steps[(size_t)i] > 0)
        {
            stepsOut.add (i);
            voicesOut.add (steps[(size_t)i]);
        }
}

juce::String GuitarStepGrid::cellText (int value) const
{
    static const char* texts[]{"", "R", "5", "T1", "T2", "T3", "|||", "PM"};
    return juce::isPositiveAndBelow (value, 8) ? texts[value] : "";
}

juce::Colour GuitarStepGrid::cellColour (int value) const
{
    static const juce::uint32 colours[]{0xff3b414d, 0xff5dcaa5, 0xff7db2e8, 0xffef9f27,
                                        0xfff4b955, 0xfff8d18a, 0xffb0a4ff, 0xffe07a6a};
    return juce::Colour (colours[juce::jlimit (0, 7, value)]);
}

//==============================================================================
void BassStepGrid::mouseDown (const juce::MouseEvent& e)
{
    const auto step = stepAt (e.position.x);

    if (step < 0)
        return;

    const auto old = steps[(size_t)step];

    if (!e.mods.isRightButtonDown())
    {
        // Goes 0, 1, 2, 3, 4 and back to 0; a run note (5 to 9) goes straight to 0.
        setStep (step, old >= 1 && old <= 3 ? old + 1 : (old == 0 ? 1 : 0));
        return;
    }

    const auto at = e.getScreenPosition();
    // The call returns before a choice is made, and the grid may be deleted while the menu is
    // open; the SafePointer then reads null and the result is dropped.
    degreeMenu (old).showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({at.x, at.y, 1, 1}),
                                    [safe = juce::Component::SafePointer<BassStepGrid> (this), step] (int result)
                                    {
                                        if (safe != nullptr)
                                            safe->applyMenuResult (step, result);
                                    });
}

juce::PopupMenu BassStepGrid::degreeMenu (int value)
{
    juce::PopupMenu menu;
    menu.addItem (menuOff, "Off", true, value == 0);
    menu.addSeparator();

    // Listed in rising pitch, not in grid order. The menuOff offset keeps Off at 100, apart from
    // the 0 that JUCE reports for a dismissed menu.
    static const std::pair<int, const char*> items[]{{1, "R - root"},
                                                     {5, "2"},
                                                     {2, "3 - the chord's 3rd"},
                                                     {6, "4"},
                                                     {3, "5 - the chord's 5th"},
                                                     {7, "6"},
                                                     {8, "b7 - flat 7th"},
                                                     {9, "7 - major 7th"},
                                                     {4, "8 - octave"}};

    for (const auto& [grid, text] : items)
        menu.addItem (menuOff + grid, text, true, value == grid);

    return menu;
}

void BassStepGrid::applyMenuResult (int step, int result)
{
    // The bar may have been shortened while the menu was open, so a choice for step 20 is ignored
    // once only 16 remain; 105 on a valid step stores 5.
    if (result >= menuOff && result <= menuOff + 9 && juce::isPositiveAndBelow (step, numSteps))
        setStep (step, result - menuOff);
}

void BassStepGrid::writeToPattern (juce::Array<int>& stepsOut, juce::Array<int>& degsOut) const
{
    stepsOut.clearQuick();
    degsOut.clearQuick();

    for (int i = 0; i < numSteps; ++i)
        if (steps[(size_t)i] > 0)
        {
            stepsOut.add (i);
            // The root stores 0 semitones, so emptiness is tested on the grid value, not on this
            // result.
            degsOut.add (riffmill::bassDegsForGridValue (steps[(size_t)i]));
        }
}

juce::String BassStepGrid::cellText (int value) const
{
    static const char* texts[]{"", "R", "3", "5", "8", "2", "4", "6", "b7", "7"};
    return juce::isPositiveAndBelow (value, 10) ? texts[value] : "";
}

juce::Colour BassStepGrid::cellColour (int value) const
{
    static const juce::uint32 colours[]{0xff3b414d, 0xff5dcaa5, 0xffef9f27, 0xff7db2e8, 0xffb0a4ff,
                                        0xffd9d4c4, 0xffd9d4c4, 0xffd9d4c4, 0xffd9d4c4, 0xffd9d4c4};
    return juce::Colour (colours[juce::jlimit (0, 9, value)]);
}
