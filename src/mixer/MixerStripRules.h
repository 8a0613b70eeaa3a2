#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/** The mixer strip's rules as plain functions, so they can be checked without a window. Any thread. */
namespace zell::mixer
{
/** A strip is 116 px wide and strips stand 120 px apart. */
constexpr int stripWidth = 116, stripPitch = 120;

/** Pan within +-0.005 of the centre is the centre; the rest is held to -1..+1. The strip's and the track header's
    pan sliders both write through it. */
float snapPan (float pan) noexcept;

/** The routing line: "MONO" before the group bus the track feeds ("→ " and its name); buses and returns show only
    "MONO". groupBusName is empty when the track does not feed a group bus. */
juce::String routingText (bool busOrReturn, const juce::String& groupBusName, bool summedToMono);

/** One send of a strip, as its summary reads it. */
struct SendLine
{
    juce::String name;
    bool active = false;
};

/** The sends line, its tooltip and whether anything is heard. */
struct SendsSummary
{
    juce::String text, tooltip;
    bool anyActive = false;
};

/** Names the audible sends first ("→ FX 1 +2"), else the silent ones; sends without a name are left out. */
SendsSummary summariseSends (const std::vector<SendLine>&);

/** The automation button's letter for an engine automation-mode text; anything unknown reads as "R". */
juce::String automationLetter (const juce::String& modeText);

/** The next mode of the cycle read, touch, latch, write, read. */
juce::String nextAutomationMode (const juce::String& modeText);

/** The new name a rename dialog asks for: none when it is blank or the same; else trimmed and cut to 64
    characters. */
std::optional<juce::String> renamedTrackName (const juce::String& typed, const juce::String& current);

/** Where a strip dropped at holder x lands among the row's tracks: the index in the row of the track it is to follow
    (the moved track itself skipped), or -1 to go first. movedIndex is the moved track's index in the row, -1 when
    it is not there. */
int precedingIndexForDrop (int rowSize, int movedIndex, int x);

/** The height of a strip's rack given the height v left for it and its number of slots. */
int rackHeight (int v, int numSlots);
} // namespace zell::mixer
