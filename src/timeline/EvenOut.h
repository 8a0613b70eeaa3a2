#pragma once

#include <juce_core/juce_core.h>

namespace engine
{
class AudioClipBase;
}

/** Even out: the analysis that turns taps along a recording into warp markers playing it at one steady tempo, and
    the edit that applies them. All times are seconds; taps and hits are edit times. The bar-1 window and the tapping
    drive these; nothing here needs a window. Message thread only: the audio is read synchronously from the clip's
    source file. */
namespace zell
{
/** One thing the tap clean-up did. */
struct TapFix
{
    enum Kind
    {
        filledIn = 0,   // missing taps filled in; time is the first of them
        leftOut = 1,    // an extra tap left out; time is that tap
        keptOddGap = 2, // an interval much longer or shorter than the rest kept; time is the tap before it
    };

    int kind = filledIn;
    double time = 0.0;

    bool operator== (const TapFix&) const = default;
};

/** Taps as the warp plan takes them: sorted, doubled and extra taps left out, missing ones filled in. */
struct TapCleanup
{
    juce::Array<double> taps;
    juce::Array<TapFix> fixes;
    double medianInterval = 0.0;
};

/** Cleans up the taps (edit times, any order): a tap within 0.08 s of the one before is dropped, one much closer than
    the median interval is an extra tap, and gaps of two to four intervals are filled in. Fewer than three taps come
    back sorted, without fixes and with a median of 0. */
TapCleanup cleanUpTaps (const juce::Array<double>& taps);

/** Edit times of clear hits (sudden rises in level) in the clip's audio with |hit - centre| <= window, in time order;
    none when the clip's source cannot be read. */
juce::Array<double> findClearHits (engine::AudioClipBase& clip, double centre, double window);

/** The same number of values from the first to the last in equal steps; fewer than two values come back as they
    are. */
juce::Array<double> evenlySpaced (const juce::Array<double>& times);

/** Warp markers and tempo that make the clip play the taps at one steady tempo. */
struct EvenOutPlan
{
    enum Status
    {
        usable = 0,
        tooFewMarkers = 1,  // fewer than three markers could be placed
        stretchTooFar = 2,  // a stretch outside 0.5..2; problemTime says where
        tempoOutOfRange = 3 // the steady tempo lies outside 20..300 BPM
    };

    int status = usable;
    double problemTime = 0.0;          // edit time of the marker that starts the gap, for stretchTooFar
    juce::Array<double> sourceTimes;   // per marker: where it lies in the source file
    juce::Array<double> heardTimes;    // per marker: where it plays in the clip's content now
    juce::Array<double> targetTimes;   // per marker: where it will play, evenly spaced
    double steadyBpm = 0.0, slowestTapBpm = 0.0, fastestTapBpm = 0.0;
    int snappedCount = 0;              // markers moved onto a transient or a clear hit
};

/** Plans the warp of the clip from cleaned-up taps. tapInterval is their median interval; everyBeat says the user
    tapped every beat rather than the first beat of each bar, of barQuarters quarter notes; keepFirstTap leaves the
    first tap where it is (it is the bar 1 the user placed). Changes nothing. */
EvenOutPlan makeEvenOutPlan (engine::AudioClipBase& clip, const juce::Array<double>& taps, double tapInterval,
                             bool everyBeat, double barQuarters, bool keepFirstTap);

/** Applies a usable plan: one steady song tempo, the clip warped onto it and moved so its first marker sits on a bar
    line (never before 0). Through the edit's undo manager; the caller opens the transaction. */
void applyEvenOutPlan (engine::AudioClipBase& clip, const EvenOutPlan& plan);
} // namespace zell
