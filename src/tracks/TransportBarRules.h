#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

namespace engine
{
class TempoSequence;
} // namespace engine

/** The transport bar's rules as plain functions: its layout at a size, the counter's text, the meter checks. */
namespace transportbar
{
/** A numerator over a denominator. */
struct Meter
{
    int numerator = 4, denominator = 4;
    bool operator== (const Meter&) const = default;
};

/** The eleven meters the box lists before any song adds its own. */
std::vector<Meter> defaultMeters();

/** Whether setTimeSignature takes a meter: 1..32 over 1, 2, 4, 8, 16 or 32. */
bool isAcceptedMeter (int numerator, int denominator);

/** The text's leading integer (after blanks), 0 when it has none. */
int leadingInteger (const juce::String&);

/** bars.beats.ticks at 960 ticks a beat of the meter in force (time clamped to 0), or m:ss.mmm as computed. */
juce::String counterText (const engine::TempoSequence&, double seconds, bool showBars);

/** The tool buttons, laid from the right in this order. */
enum Tool
{
    riffmill,
    metronome,
    snap,
    automation,
    tap,
    addTrack,
    chordTrack,
    numTools
};

struct ToolEntry
{
    int width;
    const char* overflowLabel;
};

/** Widths and overflow labels, in Tool order. */
const std::array<ToolEntry, numTools>& toolEntries();

/** Where everything goes in a bar of a size. A hidden tool has empty bounds. */
struct Layout
{
    juce::Rectangle<int> counter, units, bpmCaption, tempo, tempoUp, tempoDown, sigCaption, timeSig;
    juce::Rectangle<int> toStart, toEnd, play, stop, record, loop, punch;
    std::array<juce::Rectangle<int>, numTools> tools;
    std::array<bool, numTools> toolShown{};
    std::vector<int> overflow; ///< the hidden tools, in Tool order
    bool overflowShown = false;
    juce::Rectangle<int> overflowButton;
    std::vector<int> separators;
};

Layout layoutFor (int width, int height);
} // namespace transportbar
