/*
 * Pins the pixel geometry of a performance panel, and the small rules about song parts, by calling
 * plain functions without opening a window. The layout tests start from panelOf() or an input of
 * their own, change its switches and compare the rectangles that come back. Part block widths are
 * also tested apart from the panel, through widths(). The last tests cover how sections become
 * part names, kinds and lengths, and how ids become values.
 */
#include "riffmill/ui/PerformLayout.h"
#include "riffmill/ui/PerformRules.h"

#include <gtest/gtest.h>

namespace
{
using riffmill::layoutPerform;
using riffmill::PerformLayoutInput;

// Margins of 16 leave a region from 16 to 984, 968 wide, which the expectations below build on.
// The weights are one per block: the whole song first, then two sections.
PerformLayoutInput panelOf (bool chartOn = false, bool bigOn = false)
{
    PerformLayoutInput input;
    input.width = 1000;
    input.height = 800;
    input.chartOn = chartOn;
    input.bigOn = bigOn;
    input.weights = {0.0, 4.0, 8.0};
    input.blockCount = 3;
    return input;
}

/** A rectangle's horizontal span as "left..right". */
juce::String span (juce::Rectangle<int> r)
{
    return juce::String (r.getX()) + ".." + juce::String (r.getRight());
}

/** The block widths for a 968-wide region. */
std::vector<int> widths (const juce::Array<double>& weights, int blockCount)
{
    std::vector<int> result;

    for (const auto& block : riffmill::layoutPartBlocks ({16, 0, 968, 90}, weights, blockCount))
        result.push_back (block.getWidth());

    return result;
}
} // namespace

TEST (PerformLayout, TheTopRowAndTheChartButtonsOfAThousandByEightHundredPanel)
{
    // Read from the right edge inwards: the chart button ends at 984, then come gaps of 6 to help,
    // 8 to capo and 8 to the title, which fills what is left.
    const auto off = layoutPerform (panelOf());
    EXPECT_EQ (span (off.back), "16..156");
    EXPECT_EQ (span (off.chartButton), "884..984");
    EXPECT_EQ (span (off.help), "848..878");
    EXPECT_EQ (span (off.capo), "710..840");
    EXPECT_FALSE (off.chartButtonsShown);
    EXPECT_EQ (off.title.getX(), 166);
    EXPECT_EQ (off.title.getRight(), 702);

    // The four chart buttons go between title and capo, so the title gives up 194 pixels at its
    // right end, from 702 to 508.
    const auto on = layoutPerform (panelOf (true));
    EXPECT_TRUE (on.chartButtonsShown);
    EXPECT_EQ (span (on.sun), "652..702");
    EXPECT_EQ (span (on.big), "596..646");
    EXPECT_EQ (span (on.aPlus), "556..590");
    EXPECT_EQ (span (on.aMinus), "518..552");
    EXPECT_EQ (on.title.getRight(), 508);
    EXPECT_TRUE (on.chartShown);
    EXPECT_FALSE (on.surfaceShown);
    EXPECT_TRUE (on.liveControlsShown);
    EXPECT_EQ (on.chart.getY(), off.splitLabel.getY()) << "the chart takes the place of the boxes, blocks and mutes";
}

TEST (PerformLayout, TheBigChartKeepsSongStopSetListAndPanicAndTheFullSurfaceItsWideRow)
{
    const auto big = layoutPerform (panelOf (true, true));
    EXPECT_TRUE (big.bigChart);
    EXPECT_FALSE (big.liveControlsShown);
    EXPECT_FALSE (big.surfaceShown);
    EXPECT_TRUE (big.chartShown);
    // The four widths, 138 + 117 + 344 + 345, make 944 and leave 24 of the 968 for the gaps.
    EXPECT_EQ (big.panic.getWidth(), 138);
    EXPECT_EQ (big.setList.getWidth(), 117);
    EXPECT_EQ (big.song.getWidth(), 344);
    EXPECT_EQ (big.stop.getWidth(), 345);
    EXPECT_LT (big.song.getX(), big.stop.getX());
    EXPECT_LT (big.stop.getX(), big.setList.getX());
    EXPECT_LT (big.setList.getX(), big.panic.getX());
    EXPECT_EQ (big.panic.getRight(), 984);
    EXPECT_EQ (big.chart.getY(), big.song.getBottom() + 8);

    const auto full = layoutPerform (panelOf());
    EXPECT_EQ (full.setList.getWidth(), 193);
    EXPECT_EQ (full.song.getWidth(), 767);
    EXPECT_FALSE (full.chartShown);
    EXPECT_TRUE (full.surfaceShown);
    EXPECT_EQ (full.blocks.size(), 3u);
    EXPECT_EQ (full.mutes.size(), 6u);
    // Six mutes with five gaps of 6 between them: 938 / 6 is 156 in whole pixels.
    EXPECT_EQ (full.mutes[0].getWidth(), (968 - 30) / 6);
    EXPECT_EQ (full.stop.getRight() + 6, full.panic.getX());
    EXPECT_EQ (full.panic.getWidth(), 2 * (984 - full.freeRun.getRight() - 8) / 5);

    // Big matters only with Chart on.
    const auto bigAlone = layoutPerform (panelOf (false, true));
    EXPECT_FALSE (bigAlone.bigChart);
    EXPECT_TRUE (bigAlone.surfaceShown);
    EXPECT_EQ (bigAlone.song, full.song);
    EXPECT_EQ (bigAlone.blocks, full.blocks);
    EXPECT_EQ (bigAlone.mutes, full.mutes);
}

TEST (PerformLayout, PartBlocksAreSizedByWeightWithinTheirLimits)
{
    struct Case
    {
        const char* what;
        juce::Array<double> weights;
        int blocks;
        std::vector<int> expected;
    };

    // The sections share 968 less the whole song's 60, its gap and the gaps between them.
    const Case cases[] = {
        {"sections by length", {0.0, 4.0, 8.0}, 3, {60, 299, 597}},
        {"all weights 0 weigh 0.5 each", {0.0, 0.0, -2.0}, 3, {60, 448, 448}},
        {"no weights", {}, 3, {60, 90, 90}},
        {"a 10-pixel block is drawn 46 wide", {0.0, 1.0, 89.2}, 3, {60, 46, 886}},
        {"a block wider than the region is held to it", {0.0, 0.5}, 3, {60, 896, 968}},
        {"the whole song's weight is never used", {100.0, 1.0}, 2, {60, 902}},
        {"thirds rounded edge by edge", {0.0, 1.0, 1.0, 1.0}, 4, {60, 297, 296, 297}},
    };

    // For {0, 4, 8} the sections share 968 - 60 - 2 x 6 = 896: a third is 298.67, drawn 299, and
    // two thirds 597.33, drawn 597. In the last case they share 890; rounding the edges at 296.67
    // and 593.33 gives 297, 296 and 297, where rounding each width alone would add up to 891.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (widths (c.weights, c.blocks), c.expected);
    }

    // Sections weighed to fill the row stay on it, gaps and all.
    const auto filled = riffmill::layoutPartBlocks ({16, 100, 968, 90}, {0.0, 4.0, 8.0}, 3);
    EXPECT_EQ (filled[2].getRight(), 16 + 968);
    EXPECT_EQ (filled[2].getY(), 100);
    EXPECT_EQ (filled[2].getX(), filled[1].getRight() + 6);

    // Blocks that do not fit wrap to the next row, 46 below.
    const auto wrapped = riffmill::layoutPartBlocks ({16, 100, 968, 90}, {0.0, 0.5}, 3);
    // The first section covers 82 to 978, so the next block has no room beside it and starts again
    // at the left edge. Its height of 40 leaves 6 between the rows.
    EXPECT_EQ (wrapped[1].getPosition(), juce::Point<int> (16 + 66, 100));
    EXPECT_EQ (wrapped[2].getPosition(), juce::Point<int> (16, 146));
    EXPECT_EQ (wrapped[2].getHeight(), 40);
}

TEST (PerformLayout, TheSetListRowTakesItsRowAndGapOnlyWhileShown)
{
    auto input = panelOf();
    const auto without = layoutPerform (input);
    input.hasSetList = true;
    const auto with = layoutPerform (input);

    EXPECT_FALSE (without.setListRowShown);
    EXPECT_TRUE (with.setListRowShown);
    EXPECT_EQ (with.prev.getY(), with.song.getBottom() + 8);
    EXPECT_EQ (with.prev.getWidth(), 90);
    EXPECT_EQ (with.next.getRight(), 984);
    EXPECT_EQ (with.setListStatus.getX(), with.prev.getRight() + 8);
    EXPECT_EQ (with.setListStatus.getRight() + 8, with.next.getX());
    EXPECT_EQ (with.prev.getHeight(), 34);

    // Whole rectangles are compared, so these samples from below the row must move down by 42 and
    // keep their x and size.
    for (const auto& [below, above] : {std::pair{with.liveChords, without.liveChords},
                                       {with.scope, without.scope},
                                       {with.recordMode, without.recordMode},
                                       {with.blocks[1], without.blocks[1]},
                                       {with.mutes[5], without.mutes[5]}})
        EXPECT_EQ (below, above.translated (0, 34 + 8));

    input.chartOn = input.bigOn = true;
    const auto big = layoutPerform (input);
    EXPECT_EQ (big.prev.getHeight(), 32);
    EXPECT_EQ (big.chart.getY(), big.prev.getBottom() + 8);
}

TEST (PerformLayout, APanelSmallerThanItsMarginsLeavesNoNegativeSize)
{
    // The side margins alone take 32, so plain subtraction from 20 would give -12. Indexing
    // mutes[0] and blocks[1] also needs the layout to keep its entries when nothing fits.
    PerformLayoutInput input;
    input.width = 20;
    input.height = 10;
    input.blockCount = 2;
    const auto layout = layoutPerform (input);

    for (const auto& r : {layout.back, layout.title, layout.song, layout.scope, layout.mutes[0], layout.blocks[1]})
    {
        EXPECT_GE (r.getWidth(), 0);
        EXPECT_GE (r.getHeight(), 0);
    }
}

TEST (PerformRules, PartKindsComeFromTheNameInOrder)
{
    using riffmill::PartKind;
    // Order matters where a name could fit two kinds: "Pre-Chorus" is a chorus and "Pre-Verse" a
    // verse, while "Prelude", with neither word, is a bridge. "HOOK" shows that capitals make no
    // difference.
    const std::pair<const char*, PartKind> cases[] = {
        {"Chorus 2", PartKind::chorus},   {"HOOK", PartKind::chorus},     {"Refrain", PartKind::chorus},
        {"Pre-Chorus", PartKind::chorus}, {"Middle 8", PartKind::bridge}, {"Bridge", PartKind::bridge},
        {"Pre-Verse", PartKind::verse},   {"Verse 1", PartKind::verse},   {"Prelude", PartKind::bridge},
        {"Intro", PartKind::other},       {"Solo", PartKind::other},      {"Song", PartKind::other},
    };

    for (const auto& [name, kind] : cases)
        EXPECT_EQ (riffmill::partKindOf (name), kind) << name;

    EXPECT_EQ (riffmill::partKindColour (PartKind::chorus), juce::Colour (0xff3f4d6bu));
    EXPECT_EQ (riffmill::partKindColour (PartKind::other), juce::Colour (0xff3b414du));
}

TEST (PerformRules, PartsAreTheWholeSongThenEachSectionByItsBars)
{
    // Three ways to a length: the verse has 4 chords played twice, 8; the chorus has its bars set
    // and no chords, 8; the tag has a split chord counting half and a whole one, 1.5. The whole
    // song's own entry is 0.0, in the place of the weight that the block layout never uses.
    riffmill::Section verse, chorus, halves;
    verse.id = "Verse";
    verse.repeats = 2;

    for (int i = 0; i < 4; ++i)
        verse.chords.add ({});

    chorus.id = "Chorus";
    chorus.bars = 8;
    halves.id = "Tag";
    riffmill::Chord half, whole;
    half.split = true;
    halves.chords.add (half);
    halves.chords.add (whole);

    EXPECT_EQ (riffmill::performPartNames ({verse, chorus, halves}),
               juce::StringArray ({"Song", "Verse", "Chorus", "Tag"}));
    EXPECT_EQ (riffmill::performPartLengths ({verse, chorus, halves}), juce::Array<double> ({0.0, 8.0, 8.0, 1.5}));
    EXPECT_EQ (riffmill::performPartNames ({}), juce::StringArray ("Song"));

    // The value is one less than the id, but id 0 gives 0 rather than -1, and capo id 12 gives 7
    // rather than 11.
    EXPECT_EQ (riffmill::recordModeForId (3), 2);
    EXPECT_EQ (riffmill::recordModeForId (0), 0);
    EXPECT_EQ (riffmill::capoForId (1), 0);
    EXPECT_EQ (riffmill::capoForId (12), 7);
}
