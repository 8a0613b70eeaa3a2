#pragma once

#include <vector>

namespace zell
{
/** One wood-block note of a click track. */
struct ClickNote
{
    double beat = 0.0; // quarter notes from the start
    int pitch = 0;
    int velocity = 0;
};

/** What a click track holds: its length in whole quarter notes and a note on every click step. */
struct ClickTrackPlan
{
    double lengthBeats = 0.0;
    std::vector<ClickNote> notes;
};

/** The General MIDI wood blocks of the click: the high one on each bar's first step, the low one elsewhere. */
inline constexpr int clickDownbeatNote = 76, clickDownbeatVelocity = 110, clickOtherNote = 77, clickOtherVelocity = 80;
inline constexpr double clickNoteLengthBeats = 0.1;

/** The click track for a song ending at songEndBeats (0 when it has no clips), with bars of beatsPerBar and click
    steps of stepBeats (zell::beatsPerBarInQuarters, zell::beatLengthInQuarters): a song shorter than a bar gets
    eight bars; the length is rounded up to a whole beat. */
ClickTrackPlan planClickTrack (double songEndBeats, double beatsPerBar, double stepBeats);
} // namespace zell
