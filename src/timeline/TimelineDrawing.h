#pragma once

#include <juce_core/juce_core.h>

#include <climits>
#include <functional>
#include <vector>

namespace engine
{
class ChordClip;
class PitchSequence;
class PitchSetting;
class TempoMap;
class TempoSequence;
class TempoSetting;
} // namespace engine

/** The rules the timeline's drawing and its refresh timer follow, as plain functions so that tests and benchmarks
    reach them without a window. Message thread. */
namespace zell
{
/** A bar walk never goes further than this many bars, whatever the zoom. */
constexpr int maxBarsPerWalk = 100000;

/** One beat of a time signature in quarter notes: 4 / denominator, three times that in compound metres (denominator
    8 or more, numerator above 5 and divisible by 3), so 6/8 counts dotted quarters. */
double beatLengthInQuarters (int numerator, int denominator);

/** One beat of the edit's first time signature in quarter notes; 1 when the edit has none. */
double beatLengthInQuarters (const engine::TempoSequence&);

/** Seconds of one quarter note at the song start. */
double secondsPerQuarterAtStart (const engine::TempoSequence&);

/** The width in pixels of one beat of the first time signature at the song start. */
double beatWidthAtStart (const engine::TempoSequence&, double pixelsPerSecond);

/** Beat marks are drawn only when beats lie at least this many pixels apart. */
constexpr double minBeatMarkSpacing = 6.0;

/** The one bar walk of the ruler and the grid: from the bar holding max(viewStart, 0) up to the first bar that
    starts after viewEnd (at most maxBarsPerWalk bars), step (time, bar number from 1) for each bar starting at or
    after viewStart; with beats, step (time, 0) for each beat inside the bar that lies within viewStart..viewEnd. */
void forEachBarLine (const engine::TempoSequence&, double viewStart, double viewEnd, bool withBeats,
                     const std::function<void (double time, int barNumber)>& step);

/** One line of a bar walk. */
struct BarLine
{
    double time = 0.0;
    int barNumber = 0; // 0 for a beat

    bool operator== (const BarLine&) const = default;
};

/** The lines forEachBarLine walks, in order. */
std::vector<BarLine> barLinesIn (const engine::TempoSequence&, double viewStart, double viewEnd, bool withBeats);

/** Whether the tempo glides from this point to the next: it is not the last point and its curve is neither 1 nor
    -1. */
bool isGradualTempoChange (const engine::TempoSequence&, const engine::TempoSetting&);

/** Marks the first key change once the user has chosen the song key. */
inline const juce::Identifier songKeySetProperty{"zellSongKeySet"};

/** Whether the song key has been chosen (its first key change carries zellSongKeySet). */
bool isSongKeySet (const engine::PitchSequence&);

/** The key's name: the root from the sharp or the flat table, with "m" for minor and aeolian. */
juce::String keyName (const engine::PitchSetting&);

/** The name a chord clip shows: the first chord of its progression, else the clip's name. */
juce::String chordClipName (engine::ChordClip&);

/** A volume or pan automation value as a y in a row (volume through the fader curve, 0 dB at exp(-0.3)); kept
    inside the row with an inset of min(rowHeight / 4, 8). */
int automationValueToY (float value, int rowTop, int rowHeight, bool isPan, float lo, float hi);

/** The inverse of automationValueToY, held to the lane's range. */
float yToAutomationValue (int y, int rowTop, int rowHeight, bool isPan, float lo, float hi);

/** Whether playback has wrapped round the loop since the last tick: the loop is on, there was a previous position,
    and the position lies more than 0.05 s before it and within 0.3 s of the loop start. */
bool playbackWrappedRoundLoop (bool looping, double previousPosition, double position, double loopStart);

/** The horizontal scroll (timeline pixels) that shows the position a quarter of the way into the visible width,
    never below the smallest scroll. */
double scrollXCentredOn (double position, int visibleWidth, double pixelsPerSecond);

/** The playhead's x: never left of the header column. */
int playheadX (double position, int headerWidth, double viewStart, double pixelsPerSecond);

/** The text of the proxy badge for a number of jobs at a mean progress. */
juce::String proxyBadgeText (int numJobs, double meanProgress);
} // namespace zell
