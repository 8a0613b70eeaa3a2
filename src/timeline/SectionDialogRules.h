#pragma once

#include "engine/model/TimeRange.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace engine
{
class TempoSequence;
}

/** The rules of the section and insert-bars dialogs, without a window: which bars are offered and allowed, what
    the dialogs say, what typed numbers are refused with, and which bars a command starts from. Bars are 1-based,
    a section's end bar is the first bar after it. Message thread only. */
namespace zell::section
{
/** One entry of the "where" box: its label and the bar it stands for. */
struct DestinationChoice
{
    juce::String label;
    int bar = 0;
};

/** A marker as the dialogs use it: its start and name. */
struct MarkerPlace
{
    double time = 0.0;
    juce::String name;
};

/** A section: its first bar, the bar after it and its name (empty when it came from the marked bars). */
struct FoundSection
{
    int firstBar = 0, endBar = 0;
    juce::String name;
};

inline const juce::String markBarsFirstMessage{
    "Mark the bars first: Alt-drag across them on the ruler, or put a marker at the start of each section."};
inline const juce::String badSectionBarsMessage{"Type bar numbers from 1 up, with the last bar at or after the first."};
inline const juce::String badInsertBarsMessage{"Type a bar number from 1 up, and from 1 to 999 bars to insert."};
inline const juce::String insertBarsMessage{"Put blank bars into the song. Everything from that bar on moves later."};
inline const juce::String typedBarChoice{"At the bar typed below"};

/** A move goes before the section or past the bar after it; a copy anywhere but strictly inside. */
bool isAllowedDestination (bool moving, int firstBar, int endBar, int bar);

/** The "where" entries, each bar once: right after the section (copies only), the song start, before each marker
    (in time order), the song end; bars that are not allowed are left out. */
std::vector<DestinationChoice> destinationChoices (bool moving, int firstBar, int endBar,
                                                   const std::vector<MarkerPlace>& markersInTimeOrder,
                                                   const engine::TempoSequence&, int songEndBar);

/** The dialog's message: the section, its length and what the command carries. */
juce::String sectionDialogMessage (bool moving, const juce::String& name, int firstBar, int endBar);

/** The toast that refuses what was typed into the section dialog, or none when it may go ahead. */
std::optional<juce::String> checkSectionInput (bool moving, int first, int last, int dest);

/** The toast that refuses what was typed into the insert-bars dialog, or none. */
std::optional<juce::String> checkInsertBarsInput (int bar, int count);

/** The number a digits field holds: its leading digits, 0 when it has none. */
int fieldNumber (const juce::String& text);

/** The first bar after a song ending at endSeconds: a clip ending less than half a beat into a bar ends at its
    line. */
int songEndBar (const engine::TempoSequence&, double endSeconds);

/** The section at a time: the marked bars when a region longer than 1 ms is marked, else the run of bars from the
    last marker at or before the time to the next marker (or the song end), or from the song start to the first
    marker. None when there is no marker or the run holds no bar. */
std::optional<FoundSection> findSection (const engine::TempoSequence&, std::optional<engine::TimeRange> region,
                                         std::vector<MarkerPlace> markers, double seconds, int songEndBar);

/** The insert-bars dialog's bar and count: the marked bars, else the bar nearest the time and the last count. */
struct InsertDefaults
{
    int bar = 1, count = 4;
};

InsertDefaults insertBarsDefaults (const engine::TempoSequence&, std::optional<engine::TimeRange> region,
                                   double seconds, int lastCount);

/** The "scope" box's items for a number of selected tracks. */
juce::StringArray insertScopeItems (int numSelectedTracks);

/** What "dest" shows when a "where" entry is chosen: the entry's bar, or none for "At the bar typed below". */
std::optional<int> barForChoice (const std::vector<int>& choiceBars, int index);

/** The entry to select when "dest" holds a typed bar: none when the selected entry already stands for it, else the
    first entry with that bar, or "At the bar typed below" (the index after the bars). */
std::optional<int> choiceForTypedBar (const std::vector<int>& choiceBars, int selectedIndex, int typedBar);
} // namespace zell::section
