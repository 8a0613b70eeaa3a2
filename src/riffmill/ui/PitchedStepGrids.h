#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

/** The empty cell that starts a beat group in the pitched grids: each colour channel a third of the way to white. */
juce::Colour groupStartColour (juce::Colour c);

/** The one-row step grid of the guitar and bass editors: one value a sixteenth, the row's label at the left, beat
    lines every beat group. What a value shows, and what a click does, is each grid's own. Message thread only. */
class PitchedStepGrid : public juce::Component
{
public:
    static constexpr int maxSteps = 24, stepsLeft = 74;

    explicit PitchedStepGrid (const juce::String& rowLabel);

    /** Called after every click or menu choice that changed a step. */
    std::function<void()> onChange;

    juce::String label;
    int numSteps = 16;
    bool compound = false;
    std::array<int, maxSteps> steps{};

    /** Every step empty, repainted; onChange is not called. */
    void clear();
    /** A new bar length (4..24): the steps beyond it are emptied. */
    void setNumSteps (int count, bool isCompound);

    /** The step under x, or -1 left of the steps. */
    int stepAt (float x) const;
    /** The cell of step i as painted. */
    juce::Rectangle<float> cellBounds (int step) const;

    void paint (juce::Graphics&) override;

protected:
    virtual juce::String cellText (int value) const = 0;
    virtual juce::Colour cellColour (int value) const = 0;
    /** Sets a step, repaints and tells onChange. */
    void setStep (int step, int value);

private:
    float stepWidth() const;
};

/** The guitar editor's grid: rest, R, 5, T1, T2, T3, ||| (strum) and PM (palm mute) as 0..7; a left click steps
    forward, a right click back. */
class GuitarStepGrid : public PitchedStepGrid
{
public:
    GuitarStepGrid() : PitchedStepGrid ("Pick") {}

    void mouseDown (const juce::MouseEvent&) override;

    /** The non-empty steps and their values, ascending. */
    void writeToPattern (juce::Array<int>& stepsOut, juce::Array<int>& voicesOut) const;

protected:
    juce::String cellText (int value) const override;
    juce::Colour cellColour (int value) const override;
};

/** The bass editor's grid: a chord degree a step (1 R, 2 3rd, 3 5th, 4 octave; 5..9 the run notes 2, 4, 6, b7, 7).
    A left click cycles the chord tones, a right click offers every degree in a menu. */
class BassStepGrid : public PitchedStepGrid
{
public:
    /** The menu's results: off, then this plus the grid value. */
    static constexpr int menuOff = 100;

    BassStepGrid() : PitchedStepGrid ("Bass") {}

    void mouseDown (const juce::MouseEvent&) override;

    /** The degree menu of a step holding this value (the current one ticked). */
    static juce::PopupMenu degreeMenu (int value);
    /** What a menu result does to a step: a result from menuOff sets it; a dismissed menu changes nothing. */
    void applyMenuResult (int step, int result);

    /** The non-empty steps and their semitone numbers, ascending. */
    void writeToPattern (juce::Array<int>& stepsOut, juce::Array<int>& degsOut) const;

protected:
    juce::String cellText (int value) const override;
    juce::Colour cellColour (int value) const override;
};
