/*
 * Decides what the section and insert-bars dialogs offer, refuse and start from, as plain
 * functions that keep no state. The starting bars and the offered places come from the marked
 * region, the markers and the tempo sequence; typed text becomes numbers through fieldNumber, and
 * the check functions turn those into a refusal or nothing. The destination rule stands here
 * twice, for offered bars with an exclusive end bar and for typed bars with an inclusive last bar,
 * so a change to one belongs in both.
 */
#include "timeline/SectionDialogRules.h"

#include "engine/model/TempoSequence.h"
#include "timeline/SongSections.h"

#include <algorithm>

namespace zell::section
{
// For bars 5 to 8, endBar is 9: a move is refused bars 5 to 9, since landing on 9 would change
// nothing, while a copy is refused only 6 to 8.
bool isAllowedDestination (bool moving, int firstBar, int endBar, int bar)
{
    if (bar <= 0)
        return false;

    return moving ? (bar < firstBar || bar > endBar) : (bar <= firstBar || bar >= endBar);
}

std::vector<DestinationChoice> destinationChoices (bool moving, int firstBar, int endBar,
                                                   const std::vector<MarkerPlace>& markers,
                                                   const engine::TempoSequence& tempo, int songEnd)
{
    std::vector<DestinationChoice> choices;

    const auto add = [&] (const juce::String& label, int bar)
    {
        // Only the bar is compared, so the first label added wins: a marker on bar 1 keeps the
        // song-start label.
        const auto taken = std::any_of (choices.begin(), choices.end(), [bar] (auto& c) { return c.bar == bar; });

        if (!taken && isAllowedDestination (moving, firstBar, endBar, bar))
            choices.push_back ({label, bar});
    };

    if (!moving)
        add ("Right after it (bar " + juce::String (endBar) + ")", endBar);

    add ("At the start of the song (bar 1)", 1);

    for (const auto& marker : markers)
    {
        const auto bar = nearestBarNumber (tempo, marker.time);
        const auto name = marker.name.isNotEmpty() ? marker.name : juce::String ("the marker");
        add ("Before " + name + " (bar " + juce::String (bar) + ")", bar);
    }

    add ("At the end of the song (bar " + juce::String (songEnd) + ")", songEnd);
    return choices;
}

juce::String sectionDialogMessage (bool moving, const juce::String& name, int firstBar, int endBar)
{
    const auto count = endBar - firstBar;
    return describeBarRange (name, firstBar, endBar) + ", " + juce::String (count) + (count == 1 ? " bar" : " bars")
           + ".\n\n"
           + (moving ? "Everything in those bars moves: " : "Everything in those bars is copied: ")
           + "every track, the chords, markers, automation, and any tempo, time-signature or key change. "
           + (moving ? "The song makes room at the new place and closes the gap where it was."
                     : "The song makes room for the copy, so nothing is written over.");
}

std::optional<juce::String> checkSectionInput (bool moving, int first, int last, int dest)
{
    // By the time the subtraction runs, first is positive and last is not below it, so it can't
    // overflow. A difference of 998 means 999 bars, the longest section accepted.
    if (first <= 0 || last < first || dest <= 0 || last - first > 998)
        return badSectionBarsMessage;

    // last is inclusive, so last + 1 is the endBar of isAllowedDestination: with 5 and 8 typed, a
    // move to 5 through 9 is refused.
    if (moving && first <= dest && dest <= last + 1)
        return "Bar " + juce::String (dest)
               + " is inside the section or right next to it, so it wouldn't move. Pick a bar before or after it.";

    if (!moving && first < dest && dest <= last)
        return "Bar " + juce::String (dest) + " is inside the section. Put the copy before it, after it, or anywhere else.";

    return std::nullopt;
}

std::optional<juce::String> checkInsertBarsInput (int bar, int count)
{
    if (bar <= 0 || count <= 0 || count >= 1000)
        return badInsertBarsMessage;

    return std::nullopt;
}

int fieldNumber (const juce::String& text)
{
    const auto digits = text.trimStart().initialSectionContainingOnly ("0123456789");
    // Nine digits give at most 999999999, which fits an int. Text such as "abc" or "-3" gives 0,
    // which both check functions refuse.
    return digits.isEmpty() ? 0 : digits.substring (0, 9).getIntValue();
}

int songEndBar (const engine::TempoSequence& tempo, double endSeconds)
{
    const auto position = tempo.toBarsAndBeats (std::max (0.0, endSeconds));
    // In 4/4, an end 8 bars and 0.3 beats in gives bar 9; 8 bars and 0.5 beats gives bar 10.
    return position.bars + 1 + (position.beats >= 0.5 ? 1 : 0);
}

std::optional<FoundSection> findSection (const engine::TempoSequence& tempo, std::optional<engine::TimeRange> region,
                                         std::vector<MarkerPlace> markers, double seconds, int songEnd)
{
    if (region.has_value() && std::abs (region->end - region->start) > 0.001)
    {
        const auto first = nearestBarNumber (tempo, std::min (region->start, region->end));
        // A region that rounds to one bar line at both ends still yields one bar. The min and max
        // accept a region whose end lies before its start.
        const auto end = std::max (first + 1, nearestBarNumber (tempo, std::max (region->start, region->end)));
        return FoundSection{first, end, {}};
    }

    if (markers.empty())
        return std::nullopt;

    std::stable_sort (markers.begin(), markers.end(), [] (auto& a, auto& b) { return a.time < b.time; });
    int found = -1;

    // The list is sorted by now, so the last match is the latest marker at or before the time. The
    // 1 ms of slack counts a position just short of a marker as on it.
    for (int i = 0; i < (int)markers.size(); ++i)
        if (markers[(size_t)i].time <= seconds + 0.001)
            found = i;

    FoundSection section;

    if (found < 0)
    {
        section.firstBar = 1;
        section.endBar = nearestBarNumber (tempo, markers.front().time);
    }
    else
    {
        section.firstBar = nearestBarNumber (tempo, markers[(size_t)found].time);
        section.name = markers[(size_t)found].name;
        section.endBar = found == (int)markers.size() - 1 ? songEnd
                                                           : nearestBarNumber (tempo, markers[(size_t)found + 1].time);
    }

    // Two markers that round to the same bar, or a last marker at or past the song end, leave no
    // bars to offer.
    if (section.firstBar < section.endBar)
        return section;

    return std::nullopt;
}

InsertDefaults insertBarsDefaults (const engine::TempoSequence& tempo, std::optional<engine::TimeRange> region,
                                   double seconds, int lastCount)
{
    if (region.has_value() && std::abs (region->end - region->start) > 0.001)
    {
        const auto bar = nearestBarNumber (tempo, std::min (region->start, region->end));
        const auto end = nearestBarNumber (tempo, std::max (region->start, region->end));
        return {bar, std::max (1, end - bar)};
    }

    return {nearestBarNumber (tempo, seconds), lastCount};
}

juce::StringArray insertScopeItems (int numSelectedTracks)
{
    juce::StringArray items{"All tracks, with the chords, markers, tempo and key"};

    if (numSelectedTracks == 1)
        items.add ("The selected track only");
    else if (numSelectedTracks > 1)
        items.add ("The " + juce::String (numSelectedTracks) + " selected tracks only");

    return items;
}

std::optional<int> barForChoice (const std::vector<int>& choiceBars, int index)
{
    if (index >= 0 && index < (int)choiceBars.size())
        return choiceBars[(size_t)index];

    return std::nullopt;
}

std::optional<int> choiceForTypedBar (const std::vector<int>& choiceBars, int selectedIndex, int typedBar)
{
    // Several entries may share a bar; keeping a selected one that already matches stops the
    // selection from jumping to the first of them.
    if (selectedIndex >= 0 && selectedIndex < (int)choiceBars.size() && choiceBars[(size_t)selectedIndex] == typedBar)
        return std::nullopt;

    const auto it = std::find (choiceBars.begin(), choiceBars.end(), typedBar);
    // With bars 9, 1 and 17, typing 17 selects index 2 and typing 5 selects index 3, the typed-bar
    // entry.
    const auto index = it != choiceBars.end() ? (int)(it - choiceBars.begin()) : (int)choiceBars.size();
    return index == selectedIndex ? std::nullopt : std::optional<int> (index);
}
} // namespace zell::section
