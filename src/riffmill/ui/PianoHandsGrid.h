#pragma once

#include "riffmill/model/UserPatterns.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

/** The piano editor's two-row step grid: the right hand's line (rest, R, 3, 5, 7, 8 as 0..5) over the left hand's
    chords (none, R, R5, ||| as 0..3). A value rings until the next set step of its hand or the bar's end. A left
    click steps a cell forward, a right click back. Message thread only. */
class PianoHandsGrid : public juce::Component
{
public:
    static constexpr int maxSteps = 24, cellsLeft = 74;

    /** Which cell a point falls on. */
    struct Cell
    {
        bool rightHand = true;
        int step = -1; ///< -1 on the row labels
    };

    /** Called after every click that changed a cell. */
    std::function<void()> onChange;

    int numSteps = 16;
    bool compound = false;
    std::array<int, maxSteps> rightHand{}, leftHand{};

    /** Every cell of both hands 0, repainted; onChange is not called. */
    void clearCells();
    /** A new bar length (4..24): both hands' cells beyond it emptied. */
    void setNumSteps (int count, bool isCompound);
    /** The set cells of both hands into the pattern's rhSteps/rhTones and lhSteps/lhVoices; nothing else. */
    void writeToPattern (riffmill::UserPianoPattern& pattern) const;
    /** Whether any cell of either hand is set. */
    bool hasNotes() const;

    /** The cell under a point of a grid this size. */
    Cell cellAt (juce::Point<float> at) const;
    /** The rows' top and height: right hand from top, left hand from top + height + 10. */
    juce::Range<float> rowSpan (bool rightHand) const;
    float cellWidth() const;

    /** What a cell value shows, and its colour when set. */
    static juce::String cellText (bool rightHand, int value);
    static juce::Colour cellColour (bool rightHand, int value);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
};
