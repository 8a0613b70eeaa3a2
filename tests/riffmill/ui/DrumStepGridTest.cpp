/*
 * Drives the step grid through made-up mouse presses, painting into an image and a replaced clock,
 * so no window has to be shown and no real time has to pass. Each test gets a fresh grid from the
 * fixture, changes its public fields directly and then reads the cells, pixels, tooltips or
 * playhead back. The pixel positions assume a label column 74 wide, cells 20 wide and rows 30
 * high, so a test that changes the number of steps or rows must resize the grid to match.
 */
#include "riffmill/ui/DrumStepGrid.h"

#include <gtest/gtest.h>

namespace
{
class DrumStepGridTest : public ::testing::Test
{
protected:
    DrumStepGridTest() { grid.setSize (74 + 16 * 20, 4 * 30); } // cells 20 wide, rows 30 high at 16 steps

    /** A press at a point of the grid, with the right button when right is set. */
    void press (float x, float y, bool right = false)
    {
        const auto now = juce::Time::getCurrentTime();
        const auto mods = right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
        // The handler is called directly, so no message loop has to deliver the event.
        grid.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {x, y}, mods,
                                          juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &grid, &grid,
                                          now, {x, y}, now, 1, false));
    }

    /** The middle of a cell. */
    juce::Point<float> cell (int row, int step) const { return {74.0f + step * 20.0f + 10.0f, row * 30.0f + 15.0f}; }

    // Declared before the grid because members are built in order and destroyed in reverse: JUCE
    // is running before the component exists and until it is gone.
    juce::ScopedJuceInitialiser_GUI gui;
    DrumStepGrid grid;
};
} // namespace

TEST_F (DrumStepGridTest, TheMeterSetsTheStepsAndNarrowingClearsWhatFallsOff)
{
    // Four steps make a beat here. Zero beats count as one, and seven stop at the 24 steps that
    // six give.
    for (const auto& [beats, steps] : {std::pair (0, 4), std::pair (1, 4), std::pair (6, 24), std::pair (7, 24)})
    {
        SCOPED_TRACE (beats);
        grid.setMeter (beats, false);
        EXPECT_EQ (grid.steps, steps);
    }

    grid.setMeter (4, false);
    for (int s = 0; s < 16; ++s)
        grid.cells[0][(size_t)s] = 1;

    // Three beats leave 12 steps, so 12 to 15 must be emptied; widening again would otherwise
    // bring their old hits back.
    grid.setMeter (3, false);
    grid.setMeter (4, false);
    EXPECT_EQ (grid.stepsOfRow (0), std::vector<int> ({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_TRUE (grid.stepsOfRow (4).empty()) << "row 4 is not in use";
}

TEST_F (DrumStepGridTest, PressesCycleTheCellForwardsOrBackAndOnlyOnTheGrid)
{
    int changes = 0;
    grid.onChange = [&] { ++changes; };

    struct Case
    {
        const char* what;
        int row, step;
        bool right;
        int before, after;
    };

    // A left press adds one and a right press takes one away, wrapping at the row's number of
    // states: right from 0 gives 2 with three states and 1 with two.
    const Case cases[] = {
        {"three states, left from off", 2, 3, false, 0, 1},
        {"three states, left from hit", 2, 3, false, 1, 2},
        {"three states, left from open", 2, 3, false, 2, 0},
        {"three states, right from off", 1, 5, true, 0, 2},
        {"three states, right from open", 1, 5, true, 2, 1},
        {"two states, left", 0, 0, false, 0, 1},
        {"two states, right", 0, 0, true, 1, 0},
        {"two states, right again", 0, 0, true, 0, 1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Writing the state directly makes each case independent of the one before and must not
        // count as a change.
        grid.cells[(size_t)c.row][(size_t)c.step] = c.before;
        const auto p = cell (c.row, c.step);
        press (p.x, p.y, c.right);
        EXPECT_EQ (grid.cells[(size_t)c.row][(size_t)c.step], c.after);
    }

    EXPECT_EQ (changes, (int)std::size (cases));

    const auto before = grid.cells;
    // One pixel left of the first cell, which starts at 74.
    press (73.0f, 15.0f);
    EXPECT_EQ (grid.cells, before) << "the label column is no cell";
    EXPECT_EQ (changes, (int)std::size (cases));

    // These are left over from the last case on each row: row 1 ended with step 5 at 1, row 0 with
    // step 0 at 1.
    EXPECT_EQ (grid.stepsWithState (1, 1), std::vector<int> ({5}));
    EXPECT_EQ (grid.stepsOfRow (0), std::vector<int> ({0}));
}

TEST_F (DrumStepGridTest, PaintsBeatLinesBrighterBeatCellsAndTheHitColours)
{
    struct Case
    {
        bool compound;
        int beats;
        std::vector<int> lines;
    };

    for (const auto& c : {Case{false, 4, {0, 4, 8, 12, 16}}, Case{true, 3, {0, 6, 12}}})
    {
        SCOPED_TRACE (c.compound);
        grid.setMeter (c.beats, c.compound);
        // The width follows the step count, so cells stay 20 wide in both meters.
        grid.setSize (74 + grid.steps * 20, 120);
        grid.clear();
        grid.cells[0][1] = 1;
        grid.cells[2][1] = 2;

        juce::Image image (juce::Image::ARGB, grid.getWidth(), grid.getHeight(), true);
        {
            // The inner scope ends the drawing before any pixel is read.
            juce::Graphics g (image);
            grid.paint (g);
        }

        // A beat line is drawn over the gap between two cells; elsewhere the gap shows the background.
        for (int k = 0; k <= grid.steps; ++k)
        {
            // The closing line would fall one pixel outside the image: with 16 steps, 74 + 320 is
            // 394, so 393 is read.
            const auto x = juce::jmin (grid.getWidth() - 1, 74 + k * 20);
            const auto shown = image.getPixelAt (x, 60);
            const auto isLine = std::find (c.lines.begin(), c.lines.end(), k) != c.lines.end();
            EXPECT_EQ (shown.getBrightness() > 0.4f, isLine) << "step " << k;
        }

        // Empty cells on a beat are lighter than the others; a hit shows the row colour, the second sound lighter.
        const auto middle = [&] (int row, int step) { return image.getPixelAt (74 + step * 20 + 5, row * 30 + 8); };
        // Step 1 is off the beat in both meters and row 1 is left empty, which makes this cell the
        // reference for the others.
        const auto plain = middle (1, 1).getBrightness();

        for (int s = 0; s < grid.steps; ++s)
            EXPECT_EQ (middle (1, s).getBrightness() > plain + 0.02f, s % grid.beatGroup() == 0) << "step " << s;

        EXPECT_EQ (middle (0, 1), juce::Colour (0xff1abc9cu));
        EXPECT_GT (middle (2, 1).getBrightness(), juce::Colour (0xff7db2e8u).getBrightness());
    }
}

TEST_F (DrumStepGridTest, TooltipsNameTheSecondSound)
{
    EXPECT_EQ (grid.tooltipAt (cell (2, 3)), "Hi-hat: click a step to cycle hit -> OPEN (\"o\") -> off. Right-click "
                                             "steps back.");
    // Only the height picks the row: 45 / 30 gives row 1.
    EXPECT_EQ (grid.tooltipAt ({10.0f, 45.0f}), "Snare: click a step to cycle hit -> cross-stick (rim) (\"x\") -> off. "
                                                "Right-click steps back.")
        << "the label column counts too";
    EXPECT_TRUE (grid.tooltipAt (cell (3, 0)).contains ("-> BELL (\"b\")"));
    EXPECT_EQ (grid.tooltipAt (cell (0, 0)), "Click a step to toggle a hit; right-click steps back.");

    grid.setRows ({"Conga", "Claves"}, {});
    grid.states[0] = grid.states[1] = 3;
    grid.letters[0] = 'm';
    grid.letters[1] = 'w';
    // Two rows in a height of 60 stay 30 high, so 15 and 45 hit rows 0 and 1.
    grid.setSize (grid.getWidth(), 60);
    EXPECT_EQ (grid.tooltipAt ({100.0f, 15.0f}),
               "Conga: click a step to cycle hit -> accent (\"m\") -> off. Right-click steps back.");
    EXPECT_TRUE (grid.tooltipAt ({100.0f, 45.0f}).startsWith ("Claves: click a step to cycle hit -> accent (\"w\")"));
    EXPECT_EQ (grid.colours[1], juce::Colour (0xff1abc9cu)) << "a short colour list leaves the accent";
}

TEST_F (DrumStepGridTest, ThePlayheadFollowsTheInjectedClock)
{
    double now = 1000.0;
    // Set before the start, which takes its zero point from this clock, in milliseconds.
    grid.clock = [&] { return now; };
    grid.startPlayhead (120.0);
    EXPECT_EQ (grid.playheadStep, 0);
    EXPECT_TRUE (grid.isTimerRunning());

    // A sixteenth lasts 125 ms, so 2125 ms is 17 steps, which wraps past 16 to step 1.
    now += 2125.0; // 17 sixteenths at 120 BPM
    grid.timerCallback();
    EXPECT_EQ (grid.playheadStep, 1);

    // A tempo below 20 is raised to 20.
    grid.startPlayhead (5.0);
    EXPECT_EQ (grid.tempo, 20.0);
    grid.stopPlayhead();
    // -1 stands for no playhead.
    EXPECT_EQ (grid.playheadStep, -1);
    EXPECT_FALSE (grid.isTimerRunning());
}
