#pragma once

#include "riffmill/model/Song.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

namespace riffmill
{
/** What the Riffmill panel's layout depends on besides its size. */
struct PanelLayoutInput
{
    int width = 0, height = 0;
    int laneCount = 6;
    bool starterVisible = false;

    /** Which of the four feature rows ask for a place (see wantedFeatureRows); the four block rows always ask. */
    std::array<bool, Song::numFeatureTracks> featureRowsWanted{true, false, false, false};
};

/** One band lane row. The drum row leaves its instrument place empty. */
struct LaneRowBounds
{
    juce::Rectangle<int> name, solo, mute, pattern, instrument, level;
};

/** One feature or pattern block row of the strip; rows that do not fit are hidden. */
struct StripRowBounds
{
    bool visible = false;
    juce::Rectangle<int> button, level, mute;
};

/** Where everything of the Riffmill panel goes. Rectangles of hidden items are empty. */
struct PanelLayout
{
    juce::Rectangle<int> header, toolbar, viewport;

    juce::Rectangle<int> title, starter, status, biab;
    juce::Rectangle<int> genre, variation, key, mode, meter, feel, tempoLabel, tempo, tap, player;
    juce::Rectangle<int> loosenessLabel, looseness, dynamicsLabel, dynamics;

    std::vector<LaneRowBounds> lanes;

    bool stripLabelVisible = false;
    juce::Rectangle<int> stripLabel;
    std::array<StripRowBounds, Song::numFeatureTracks> features;
    std::array<StripRowBounds, Song::numPatternBlockSlots> blocks;

    juce::Rectangle<int> addSection, perform, syncPlay;
    juce::Rectangle<int> partBox, loop, stop, play, fx, masterSlider, masterLabel, send;

    /** How many strip rows show. */
    int visibleStripRows() const;
};

/** Lays the panel out for its size: header (title row, song row, lane rows with the feature and block strip to
    their right), toolbar and the section area. Narrow or short sizes shrink the last items first and never give a
    negative size. */
PanelLayout layoutPanel (const PanelLayoutInput& input);

/** The feature rows that ask for a place: every track holding MIDI or a recording, and the first empty one. */
std::array<bool, Song::numFeatureTracks> wantedFeatureRows (const Song& song);

/** Lane rows, their height and the gap under each. */
constexpr int laneRowHeight = 28, laneRowGap = 3;

/** Where the feature and block strip starts, and the width it needs before its label shows. */
constexpr int stripLeft = 684, stripMinWidth = 362;
} // namespace riffmill
