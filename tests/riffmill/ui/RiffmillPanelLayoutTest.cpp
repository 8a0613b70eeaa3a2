/*
 * Checks how layoutPanel turns a panel size and a few wishes into the rectangles of the controls,
 * and how wantedFeatureRows derives one of those wishes from a song. The tests compare plain
 * numbers and create no component. A table covers the large areas and the strip's rows at
 * ordinary, borderline and very small sizes; the other tests fix single controls at widths of 1100
 * and 1400, where each position follows from its neighbours.
 */
#include <gtest/gtest.h>

#include "riffmill/ui/RiffmillPanelLayout.h"

namespace
{
using riffmill::layoutPanel;
using riffmill::PanelLayoutInput;
using Rect = juce::Rectangle<int>;

// The other fields keep their defaults, with which one feature row shows and the starter takes no
// room.
PanelLayoutInput sized (int width, int height)
{
    PanelLayoutInput input;
    input.width = width;
    input.height = height;
    return input;
}

// Joins both groups into one list, features first: {true, false, false, false, true, true, true,
// true} is one feature row above four block rows.
std::vector<bool> shownRows (const riffmill::PanelLayout& layout)
{
    std::vector<bool> shown;

    for (const auto& row : layout.features)
        shown.push_back (row.visible);

    for (const auto& row : layout.blocks)
        shown.push_back (row.visible);

    return shown;
}
} // namespace

TEST (RiffmillPanelLayout, AreasAndStripFollowTheSize)
{
    struct Case
    {
        const char* name;
        PanelLayoutInput input;
        Rect header, toolbar, viewport;
        bool stripShows;
        std::vector<bool> rows; // four feature rows, then four block rows
    };

    // Feature rows take their places first and the blocks share what is left of five: four
    // features leave one block, two features leave three.
    auto allFeatures = sized (1100, 720);
    allFeatures.featureRowsWanted = {true, true, true, true};
    auto thirdFeature = sized (1100, 720);
    thirdFeature.featureRowsWanted = {true, false, true, false};

    // The strip runs from x 684 to a right margin of 12, so a width of 1100 leaves 404, 1058
    // leaves 362 and shows it, and 1057 leaves 361 and hides it. Downwards, a header of 283 and a
    // toolbar of 52 end at 335; the viewport starts 6 lower at 341 and stops 6 above the bottom,
    // so 720 gives it 373. Short panels cut the toolbar first, then the header.
    const Case cases[] = {
        {"1100 wide shows the strip (404)",
         sized (1100, 720),
         {0, 0, 1100, 283},
         {0, 283, 1100, 52},
         {10, 341, 1080, 373},
         true,
         {true, false, false, false, true, true, true, true}},
        {"1057 wide hides it (361)",
         sized (1057, 720),
         {0, 0, 1057, 283},
         {0, 283, 1057, 52},
         {10, 341, 1037, 373},
         false,
         {false, false, false, false, false, false, false, false}},
        {"1058 wide is the first to show it",
         sized (1058, 720),
         {0, 0, 1058, 283},
         {0, 283, 1058, 52},
         {10, 341, 1038, 373},
         true,
         {true, false, false, false, true, true, true, true}},
        {"below the header's height",
         sized (1100, 282),
         {0, 0, 1100, 282},
         {0, 282, 1100, 0},
         {10, 288, 1080, 0},
         true,
         {true, false, false, false, true, true, true, true}},
        {"a short toolbar",
         sized (1100, 300),
         {0, 0, 1100, 283},
         {0, 283, 1100, 17},
         {10, 306, 1080, 0},
         true,
         {true, false, false, false, true, true, true, true}},
        {"no size at all",
         sized (0, 0),
         {},
         {},
         {10, 6, 0, 0},
         false,
         {false, false, false, false, false, false, false, false}},
        {"four used feature tracks leave one block row",
         allFeatures,
         {0, 0, 1100, 283},
         {0, 283, 1100, 52},
         {10, 341, 1080, 373},
         true,
         {true, true, true, true, true, false, false, false}},
        {"a used third track after the first empty one",
         thirdFeature,
         {0, 0, 1100, 283},
         {0, 283, 1100, 52},
         {10, 341, 1080, 373},
         true,
         {true, false, true, false, true, true, true, false}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto layout = layoutPanel (c.input);
        EXPECT_EQ (layout.header, c.header);
        EXPECT_EQ (layout.toolbar, c.toolbar);
        EXPECT_EQ (layout.viewport, c.viewport);
        EXPECT_EQ (layout.stripLabelVisible, c.stripShows);
        EXPECT_EQ (shownRows (layout), c.rows);
        EXPECT_LE (layout.visibleStripRows(), 5);

        // Sizes down to 0 by 0 must leave these rectangles with zero and not with a negative width
        // or height.
        for (const auto* r : {&layout.toolbar, &layout.viewport, &layout.partBox, &layout.masterSlider, &layout.fx,
                              &layout.dynamics, &layout.looseness})
        {
            EXPECT_GE (r->getWidth(), 0);
            EXPECT_GE (r->getHeight(), 0);
        }
    }
}

TEST (RiffmillPanelLayout, RowsPlaceTheirControlsLeftToRight)
{
    const auto layout = layoutPanel (sized (1100, 720));

    EXPECT_EQ (layout.title, Rect (12, 10, 200, 26));
    EXPECT_EQ (layout.biab, Rect (968, 10, 120, 26));
    // Fills the gap between its neighbours: from the title's end at 212 to 968, which is 756 wide.
    EXPECT_EQ (layout.status, Rect (212, 10, 756, 26));
    EXPECT_EQ (layout.genre, Rect (12, 44, 132, 28));
    EXPECT_EQ (layout.tempo, Rect (720, 44, 116, 28));
    EXPECT_EQ (layout.player, Rect (888, 44, 118, 28));
    // The feel controls get what is left, the last ones nothing.
    EXPECT_EQ (layout.loosenessLabel, Rect (1014, 44, 62, 28));
    // The label ends at 1076 and the row at 1088, so the slider gets 12, less than its usual
    // minimum of 52, and the dynamics label starts at the edge with no width.
    EXPECT_EQ (layout.looseness, Rect (1076, 48, 12, 20));
    EXPECT_EQ (layout.dynamicsLabel, Rect (1088, 44, 0, 28));

    ASSERT_EQ (layout.lanes.size(), 6u);
    EXPECT_EQ (layout.lanes[0].name, Rect (12, 80, 62, 28));
    EXPECT_EQ (layout.lanes[0].solo, Rect (78, 81, 28, 26));
    EXPECT_EQ (layout.lanes[0].mute, Rect (109, 81, 28, 26));
    EXPECT_EQ (layout.lanes[0].pattern, Rect (143, 80, 156, 28));
    EXPECT_EQ (layout.lanes[0].instrument, Rect (305, 81, 168, 26));
    EXPECT_EQ (layout.lanes[0].level, Rect (483, 80, 150, 28));
    // Lanes are 31 apart, so the sixth starts at 235.
    EXPECT_EQ (layout.lanes[5].name.getY(), 80 + 5 * 31);
    EXPECT_TRUE (layout.lanes[5].instrument.isEmpty()) << "the drum lane has no instrument";

    EXPECT_EQ (layout.stripLabel, Rect (684, 80, 404, 18));
    EXPECT_EQ (layout.features[0].button, Rect (684, 99, 168, 26));
    EXPECT_EQ (layout.features[0].level, Rect (862, 98, 150, 28));
    EXPECT_EQ (layout.features[0].mute, Rect (1018, 99, 28, 26));
    // One feature row stands above the blocks, so the fourth block is the strip's fifth row, four
    // steps of 31 below 98; the button sits 1 lower within its row.
    EXPECT_EQ (layout.blocks[3].button.getY(), 98 + 4 * 31 + 1);

    EXPECT_EQ (layout.addSection, Rect (12, 293, 120, 32));
    EXPECT_EQ (layout.perform, Rect (138, 293, 90, 32));
    EXPECT_EQ (layout.syncPlay, Rect (234, 293, 96, 32));
    // These controls are placed from the right edge at 1088 inwards, ending with the loop button
    // at 430. The left group ends at 330, so with a gap of 6 before the loop button the part box
    // gets 94.
    EXPECT_EQ (layout.send, Rect (948, 293, 140, 32));
    EXPECT_EQ (layout.masterLabel, Rect (848, 293, 90, 32));
    EXPECT_EQ (layout.masterSlider, Rect (738, 299, 110, 20));
    EXPECT_EQ (layout.fx, Rect (674, 299, 56, 20));
    EXPECT_EQ (layout.play, Rect (582, 293, 80, 32));
    EXPECT_EQ (layout.stop, Rect (496, 293, 80, 32));
    EXPECT_EQ (layout.loop, Rect (430, 293, 60, 32));
    // At this width the part box gets only what the left group leaves.
    EXPECT_EQ (layout.partBox, Rect (330, 296, 94, 26));
}

// Lays out the same size twice, so that any difference comes from starterVisible alone.
TEST (RiffmillPanelLayout, TheStarterTakesRoomOnlyWhileVisible)
{
    auto input = sized (1400, 720);
    const auto hidden = layoutPanel (input);
    input.starterVisible = true;
    const auto shown = layoutPanel (input);

    EXPECT_TRUE (hidden.starter.isEmpty());
    EXPECT_EQ (hidden.status, Rect (212, 10, 1056, 26));
    EXPECT_EQ (shown.starter, Rect (212, 11, 240, 24));
    // The starter ends at 452 and a gap of 8 follows, so the status moves to 460 and loses 248 of
    // its width, from 1056 to 808.
    EXPECT_EQ (shown.status, Rect (460, 10, 808, 26));

    // Feel sliders: half of what the row leaves after their labels, between 52 and 150.
    EXPECT_EQ (shown.looseness, Rect (1076, 48, 125, 20));
    // From 1014 to the edge at 1388 there are 374; two labels of 62 leave 250, so each slider gets
    // 125 and this one ends exactly at the edge.
    EXPECT_EQ (shown.dynamics, Rect (1263, 48, 125, 20));
}

// A track counts as used when it has an audio name or any MIDI bytes; one empty track is offered
// besides the used ones.
TEST (RiffmillPanelLayout, FeatureRowsAskForUsedTracksAndTheFirstEmptyOne)
{
    riffmill::Song song;
    EXPECT_EQ (riffmill::wantedFeatureRows (song), (std::array<bool, 4>{true, false, false, false}));

    song.features[1].audio = "take.wav";
    // Four bytes are enough, as only whether there is MIDI counts here. Tracks 1 and 3 are now
    // used, 0 is the first empty one and 2 stays out.
    song.features[3].midi.append ("MThd", 4);
    EXPECT_EQ (riffmill::wantedFeatureRows (song), (std::array<bool, 4>{true, true, false, true}));

    // With all four tracks used there is no empty one left to add.
    song.features[0].audio = song.features[2].audio = "x.wav";
    EXPECT_EQ (riffmill::wantedFeatureRows (song), (std::array<bool, 4>{true, true, true, true}));
}
