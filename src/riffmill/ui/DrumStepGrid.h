#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

/** The clickable one-bar grid of the drum editors: a row per instrument, a column per sixteenth step, each cell off
    (0), a hit (1) or, on rows that have one, the row's second sound (2). A press cycles the cell under it (a right
    press backwards) and calls onChange; a playhead loops over the bar at a tempo while a preview plays. It knows
    nothing of patterns: its owner reads and writes the cells. Message thread only. */
class DrumStepGrid : public juce::Component, public juce::TooltipClient, public juce::Timer
{
public:
    static constexpr int maxRows = 12, maxSteps = 24, minSteps = 4;
    static constexpr float labelWidth = 74.0f;
    static constexpr int playheadIntervalMs = 16;

    /** Kick, Snare (x), Hi-hat (o) and Ride (b), 16 steps. */
    DrumStepGrid();
    ~DrumStepGrid() override;

    /** Gives the grid one row per name (1 to 12; none gives one unnamed row), each with its colour (the accent
        where the list is short), two states and no letter, then clears it. */
    void setRows (const juce::StringArray& names, const std::vector<juce::Colour>& colours);

    /** beatsPerBar x 4 steps (at least one beat, 4 to 24 steps); cells beyond the new count are emptied. */
    void setMeter (int beatsPerBar, bool compound);

    /** Empties every cell. */
    void clear();

    /** The steps of a row whose cell is above 0, or equals state, ascending; none for a row not in use. */
    std::vector<int> stepsOfRow (int row) const;
    std::vector<int> stepsWithState (int row, int state) const;

    /** Starts the playhead on step 0 at a tempo (at least 20 BPM); stopPlayhead takes it away. */
    void startPlayhead (double bpm);
    void stopPlayhead();

    /** The text shown for the row under a point (the label column counts too). */
    juce::String tooltipAt (juce::Point<float> position) const;

    /** The step between two beat lines: 6 in compound meters, else 4. */
    int beatGroup() const noexcept { return compound ? 6 : 4; }

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    juce::String getTooltip() override;
    void timerCallback() override;

    /** Called after a press changed a cell. */
    std::function<void()> onChange;

    /** The high-resolution millisecond clock the playhead runs on; tests put their own. */
    std::function<double()> clock = [] { return juce::Time::getMillisecondCounterHiRes(); };

    // The owner reads these and writes cells, states and letters (after setRows), repainting afterwards.
    int rows = 4;
    int steps = 16;
    bool compound = false;
    std::array<std::array<int, maxSteps>, maxRows> cells{};
    double tempo = 120.0;
    double playheadStart = 0.0;
    int playheadStep = -1;
    std::array<int, maxRows> states{};
    std::array<char, maxRows> letters{};
    std::array<juce::String, maxRows> names;
    std::array<juce::Colour, maxRows> colours;
    juce::StringArray nameList;

private:
    float cellWidth() const;
    float rowHeight() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrumStepGrid)
};
