#pragma once

#include "riffmill/model/UserPatterns.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** The melody editor's note grid: 15 rows of scale degrees (1+ at the top, the middle octave 7 down to 1, then
    7- down to 1-) over bars x beats x steps. A click on an empty cell places a one-step note (and removes any other
    starting on that step), a drag to the right holds it longer, a click on a note or a right click removes it.
    Message thread only. */
class MelodyGrid : public juce::Component
{
public:
    static constexpr int rows = 15, labelWidth = 30;

    struct Note
    {
        int start = 0, row = 0, length = 1;

        bool operator== (const Note&) const = default;
    };

    /** Called after every edit made with the mouse. */
    std::function<void()> onChange;

    std::vector<Note> notes; ///< in the order placed or loaded
    int bars = 4, stepsPerBeat = 2, beatsPerBar = 4;

    int totalSteps() const noexcept { return bars * beatsPerBar * stepsPerBeat; }

    /** A new length (1..8 bars), resolution (4, else 2) and meter (2..7 beats): notes starting past the end go, the
        others are cut to it; no onChange. */
    void setLayout (int newBars, int newStepsPerBeat, int newBeatsPerBar);
    /** The phrase's bars and resolution and its notes inside them (degree 1..7, length within the grid); no
        onChange. */
    void setFromPattern (const riffmill::UserMelodyPattern& pattern);
    /** The notes by start step into bars, spBeat, steps, degs, octs and lens; the name untouched. */
    void writeToPattern (riffmill::UserMelodyPattern& pattern) const;
    /** Every note removed, repainted; no onChange. */
    void clearNotes();

    /** The step and row under a point, false off the cells. */
    bool cellAt (juce::Point<float> at, int& step, int& row) const;
    /** Repaints and tells onChange. */
    void notesChanged();

    /** A row's label: "1+", "7" .. "1", "7-" .. "1-". */
    static juce::String rowLabel (int row);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    float cellWidth() const;
    int noteCovering (int step, int row) const;

    int dragIndex = -1;
    bool dragged = false, created = false;
};
