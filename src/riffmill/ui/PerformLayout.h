#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/*  The Perform screen's arrangements as rectangle arithmetic: the full control surface (Chart off), the controls
    with the chart below them (Chart on), and the big chart (Chart and Big on), where only SONG, Stop, SET LIST,
    Panic, the set-list row and the chart remain. Pure; any thread. */

namespace riffmill
{
/** What the arrangement depends on. */
struct PerformLayoutInput
{
    int width = 0, height = 0;
    bool chartOn = false, bigOn = false;
    /** Whether a set list with songs is current: the Prev / status / Next row shows. */
    bool hasSetList = false;
    /** One weight per part block; the first (the whole song's) is never used. */
    juce::Array<double> weights;
    int blockCount = 0;
    int muteCount = 6;
};

/** Where each control goes and which ones show. */
struct PerformLayout
{
    juce::Rectangle<int> back, title, help, capo, chartButton, aMinus, aPlus, big, sun;
    juce::Rectangle<int> song, setList, prev, setListStatus, next;
    juce::Rectangle<int> liveChords, freeRun, stop, panic;
    juce::Rectangle<int> oneFinger, momentary, onBar, record;
    juce::Rectangle<int> scope, intro, fill, ending;
    juce::Rectangle<int> splitLabel, split, lead, bass, recordMode;
    juce::Rectangle<int> partsLabel, blockRegion, muteLabel;
    juce::Rectangle<int> chart;
    std::vector<juce::Rectangle<int>> blocks, mutes;

    /** A-, A+, Big and Sun: while Chart is on. */
    bool chartButtonsShown = false;
    /** Chart and Big both on. */
    bool bigChart = false;
    /** Live Chords, Free Run, 1-Finger, Momentary, On Bar, Record, the scope, INTRO, FILL and ENDING. */
    bool liveControlsShown = true;
    /** Prev, the status button and Next. */
    bool setListRowShown = false;
    bool chartShown = false;
    /** The three section labels, the split, lead, bass and record-mode boxes, the part blocks and the mutes. */
    bool surfaceShown = true;
};

/** The arrangement for a panel of the given size and state. */
PerformLayout layoutPerform (const PerformLayoutInput& input);

/** The part blocks placed in a region (their top left at its top left, wrapping to rows 46 apart): the whole song's
    block 60 wide, each section's by its weight (at least 0.5; 1 past the weights) within the row less the gaps, at
    least 46 and at most the region's width; 90 each when no section weighs anything. */
std::vector<juce::Rectangle<int>> layoutPartBlocks (juce::Rectangle<int> region, const juce::Array<double>& weights,
                                                    int blockCount);
} // namespace riffmill
