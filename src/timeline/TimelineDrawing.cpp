/*
 * Supplies the timeline's calculations for bar lines, names, automation heights, scrolling and the
 * playhead, as free functions that keep no state between calls. Bar lines come from one walk over
 * the tempo map, which barLinesIn merely collects. The two automation conversions share the same
 * lane inset and scale and must be changed together, or a point would no longer land under the
 * mouse.
 */
#include "timeline/TimelineDrawing.h"

#include "engine/model/ChordClip.h"
#include "engine/model/PitchSequence.h"
#include "engine/model/TempoMap.h"
#include "engine/model/TempoSequence.h"
#include "timeline/KeyNames.h"
#include "timeline/TimelineGeometry.h"

#include <cmath>

namespace zell
{
double beatLengthInQuarters (int numerator, int denominator)
{
    const auto length = 4.0 / juce::jmax (1, denominator);
    // Compound meters count three of the written notes as one beat: 6/8 gives 0.5 * 3 = 1.5
    // quarters, while 3/8 stays at 0.5 and 4/4 at 1.
    const auto compound = denominator >= 8 && numerator > 5 && numerator % 3 == 0;
    return compound ? length * 3.0 : length;
}

double secondsPerQuarterAtStart (const engine::TempoSequence& tempo)
{
    return tempo.toTime (1.0) - tempo.toTime (0.0);
}

double beatLengthInQuarters (const engine::TempoSequence& tempo)
{
    const auto* first = tempo.getNumTimeSigs() > 0 ? tempo.getTimeSig (0) : nullptr;
    return first != nullptr ? beatLengthInQuarters (first->getNumerator(), first->getDenominator()) : 1.0;
}

double beatWidthAtStart (const engine::TempoSequence& tempo, double pixelsPerSecond)
{
    return beatLengthInQuarters (tempo) * secondsPerQuarterAtStart (tempo) * pixelsPerSecond;
}

void forEachBarLine (const engine::TempoSequence& tempo, double viewStart, double viewEnd, bool withBeats,
                     const std::function<void (double, int)>& step)
{
    const auto map = tempo.getTempoMap(); // one map for the whole walk
    // Starts at the bar containing the left edge, whose own line may lie outside the view while
    // some of its beats lie inside.
    auto bar = juce::jmax (0, map->toBarsAndBeats (juce::jmax (viewStart, 0.0)).bars);
    auto start = map->getBarStartTime (bar);

    for (int walked = 0; walked < maxBarsPerWalk; ++walked, ++bar)
    {
        if (start > viewEnd)
            return;

        const auto next = map->getBarStartTime (bar + 1);

        // A next bar that does not lie later would keep the walk on the spot, so it ends here.
        if (!(next > start))
            return;

        // Bar lines pass their 1-based number; beat lines pass 0, which tells the two apart.
        if (start >= viewStart)
            step (start, bar + 1);

        if (withBeats)
        {
            const auto& section = map->getTimeSigSectionAt (start);
            const auto beat = beatLengthInQuarters (section.numerator, section.denominator);
            // Stops just short of the next bar so that rounding cannot add a beat line on top of
            // its bar line. A 4/4 bar starting at beat 4 gets lines at 5, 6 and 7.
            const auto nextBeat = map->toBeats (next) - 1.0e-6;

            for (auto b = map->toBeats (start) + beat; b < nextBeat; b += beat)
            {
                const auto t = map->toTime (b);

                // Leaves only the beat loop; the next bar then starts past the view and ends the
                // walk.
                if (t > viewEnd)
                    break;

                if (t >= viewStart)
                    step (t, 0);
            }
        }

        start = next;
    }
}

std::vector<BarLine> barLinesIn (const engine::TempoSequence& tempo, double viewStart, double viewEnd, bool withBeats)
{
    std::vector<BarLine> lines;
    forEachBarLine (tempo, viewStart, viewEnd, withBeats, [&] (double t, int n) { lines.push_back ({t, n}); });
    return lines;
}

bool isGradualTempoChange (const engine::TempoSequence& tempo, const engine::TempoSetting& setting)
{
    const auto index = setting.getIndex();
    const auto curve = setting.getCurve();
    // The last tempo has nothing after it to glide towards, and curves of exactly 1 or -1 do not
    // count as gradual.
    return index >= 0 && index < tempo.getNumTempos() - 1 && curve != 1.0f && curve != -1.0f;
}

bool isSongKeySet (const engine::PitchSequence& keys)
{
    const auto* first = keys.getNumPitches() > 0 ? keys.getPitch (0) : nullptr;
    return first != nullptr && (bool)first->state.getProperty (songKeySetProperty, false);
}

juce::String keyName (const engine::PitchSetting& key)
{
    return noteName (key.getKey(), key.isSharp()) + (key.isMinor() ? "m" : "");
}

juce::String chordClipName (engine::ChordClip& clip)
{
    if (auto* generator = clip.getPatternGenerator())
        if (const auto items = generator->getProgressionItems(); !items.isEmpty())
            if (const auto name = items.getFirst()->getChordName(); name.isNotEmpty())
                return name;

    return clip.getName();
}

namespace
{
struct LaneSpan
{
    int inset, usable;
};

LaneSpan laneSpanOf (int rowHeight)
{
    // The margin is a quarter of the row, at most 8 pixels: a row of 40 gives 8 and leaves 24
    // usable. At least 1 usable pixel remains because yToAutomationValue divides by it.
    const auto inset = juce::jmin (rowHeight / 4, 8);
    return {inset, juce::jmax (1, rowHeight - 2 * inset)};
}
} // namespace

int automationValueToY (float value, int rowTop, int rowHeight, bool isPan, float lo, float hi)
{
    double z;

    if (isPan)
    {
        z = (value - lo) / juce::jmax ((double)hi - lo, 1.0e-6);
    }
    else
    {
        // The fader's position curve: 20 ln p + 6 dB, shown over -60..+6 dB.
        const auto db = value > 0.0f ? 20.0 * std::log ((double)value) + 6.0 : -100.0;
        // A value of 1 gives +6 dB and the top of the lane; exp(-0.3) gives 0 dB and z = 60/66.
        // Zero and below take -100 dB, which the clamp further down puts at the bottom.
        z = (db + 60.0) / 66.0;
    }

    const auto span = laneSpanOf (rowHeight);
    return rowTop + span.inset + (int)(span.usable * (1.0 - juce::jlimit (0.0, 1.0, z)));
}

float yToAutomationValue (int y, int rowTop, int rowHeight, bool isPan, float lo, float hi)
{
    const auto span = laneSpanOf (rowHeight);
    const auto z = juce::jlimit (0.0, 1.0, 1.0 - (double)(y - span.inset - rowTop) / span.usable);

    if (isPan)
        return (float)(lo + z * (hi - lo));

    // Undoes the fader curve: the top gives exp(0) = 1 and the bottom exp(-3.3), about 0.037, so a
    // volume read from the lane is never 0.
    return (float)std::exp ((z * 66.0 - 60.0 - 6.0) * 0.05);
}

bool playbackWrappedRoundLoop (bool looping, double previousPosition, double position, double loopStart)
{
    // A negative previous position means there is none to compare. With a loop starting at 4 s, a
    // step from 7.98 to 4.1 counts as a wrap, but one from 7.98 to 2 does not.
    return looping && previousPosition >= 0.0 && position < previousPosition - 0.05 &&
           std::abs (position - loopStart) <= 0.3;
}

double scrollXCentredOn (double position, int visibleWidth, double pixelsPerSecond)
{
    // Puts the position a quarter of the way across the view, not in the middle: 10 s at 100
    // pixels a second in a width of 800 gives 1000 - 200 = 800.
    return juce::jmax (TimelineView::minScrollX, (position - 0.25 * visibleWidth / pixelsPerSecond) * pixelsPerSecond);
}

int playheadX (double position, int headerWidth, double viewStart, double pixelsPerSecond)
{
    // A position left of the view is held at the header's edge, so the playhead is not placed over
    // the header.
    return juce::jmax (headerWidth, headerWidth + (int)((position - viewStart) * pixelsPerSecond));
}

juce::String proxyBadgeText (int numJobs, double meanProgress)
{
    return "Getting " + juce::String (numJobs) + (numJobs == 1 ? " audio clip" : " audio clips") + " ready to play" +
           juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6")) + "  (" +
           juce::String (juce::roundToInt (meanProgress * 100.0)) + "%)";
}
} // namespace zell
