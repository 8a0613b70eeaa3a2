/*
 * Turns uneven taps along a recording into warp markers and one steady tempo, then applies them to
 * the clip. Taps are first cleaned against their median interval; the plan then moves each usable
 * tap onto a nearby transient or level rise and spaces the resulting markers evenly. Times pass
 * through three scales: edit time, the clip's content time (edit time less the start, plus the
 * offset) and source time, which differs from content time only while the clip warps. Planning
 * reads the clip's present warp and position, so it has to finish before applying, which replaces
 * both.
 */
#include "timeline/EvenOut.h"

#include "engine/Engine.h"
#include "engine/audio/AudioFileManager.h"
#include "engine/model/AudioClipBase.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTimeRemapper.h"
#include "timeline/TimelineGeometry.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zell
{
namespace
{
constexpr double minimumTapGap = 0.08;   // closer taps are one tap played twice
constexpr double insideClipMargin = 0.02; // taps and hits this close to a clip edge are not trusted
// Least distance between neighbouring markers, measured in source time.
constexpr double minimumMarkerGap = 0.05;

/** Edit time to the clip's source time, through its warp markers when it warps. */
double editToSource (engine::AudioClipBase& clip, double editTime)
{
    // A clip that starts at 10 with an offset of 2 has content time 5 at edit time 13.
    const auto content = editTime - clip.getStart() + clip.getOffset();
    return clip.getWarpTime() ? clip.getWarpTimeManager().warpTimeToSourceTime (content) : content;
}

double sourceToContent (engine::AudioClipBase& clip, double sourceTime)
{
    return clip.getWarpTime() ? clip.getWarpTimeManager().sourceTimeToWarpTime (sourceTime) : sourceTime;
}

// The inverse of editToSource, so it undoes the two steps in reverse order: warp first, then
// position.
double sourceToEdit (engine::AudioClipBase& clip, double sourceTime)
{
    return sourceToContent (clip, sourceTime) + clip.getStart() - clip.getOffset();
}

bool liesInsideClip (const engine::AudioClipBase& clip, double editTime)
{
    return editTime > clip.getStart() + insideClipMargin && editTime < clip.getEnd() - insideClipMargin;
}

// Takes its own copy, so sorting leaves the caller's order alone. An even count gives the mean of
// the middle two.
double median (juce::Array<double> values)
{
    std::sort (values.begin(), values.end());
    const auto n = values.size();

    if (n == 0)
        return 0.0;

    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

/** The level of 5 ms frames as the energy of the first difference, which favours the sharp edge of a hit over the
    body of a sustained note. */
std::vector<double> frameLevels (const juce::AudioBuffer<float>& audio, int frameLength)
{
    const auto channels = audio.getNumChannels();
    // Only whole frames count; leftover samples at the end are ignored.
    const auto frames = audio.getNumSamples() / frameLength;
    std::vector<double> levels ((size_t)frames);

    for (int f = 0; f < frames; ++f)
    {
        double sum = 0.0;

        for (int c = 0; c < channels; ++c)
        {
            const auto* x = audio.getReadPointer (c);

            for (int i = f * frameLength; i < (f + 1) * frameLength; ++i)
            {
                // The difference reaches back into the previous frame, so an edge on a frame
                // boundary is not lost. Only the very first sample has nothing before it and
                // counts as 0.
                const auto d = i > 0 ? (double)x[i] - (double)x[i - 1] : 0.0;
                sum += d * d;
            }
        }

        // The small constant keeps the logarithm finite: digital silence reads -120 dB.
        levels[(size_t)f] = 10.0 * std::log10 (sum / (frameLength * channels) + 1.0e-12);
    }

    return levels;
}
} // namespace

TapCleanup cleanUpTaps (const juce::Array<double>& taps)
{
    auto sorted = taps;
    std::sort (sorted.begin(), sorted.end());

    TapCleanup result;
    juce::Array<double> kept;

    // Each tap is measured from the last one kept, not the last one played: 0, 0.05 and 0.10 keep
    // 0 and 0.10.
    for (const auto t : sorted)
        if (kept.isEmpty() || t >= kept.getLast() + minimumTapGap)
            kept.add (t);

    if (kept.size() < 3)
    {
        result.taps = kept;
        return result;
    }

    juce::Array<double> intervals;

    for (int i = 1; i < kept.size(); ++i)
        intervals.add (kept[i] - kept[i - 1]);

    const auto interval = median (intervals);

    if (interval <= 0.0)
    {
        result.taps = kept;
        return result;
    }

    result.medianInterval = interval;

    // Extra taps: of two taps too close together, the one that keeps its neighbours nearer the median goes.
    juce::Array<double> listed{kept[0]};

    for (int i = 1; i < kept.size(); ++i)
    {
        const auto u = kept[i];
        const auto v = listed.getLast();

        // With a median of 0.5, taps less than 0.275 apart count as too close.
        if (u - v >= 0.55 * interval)
        {
            listed.add (u);
            continue;
        }

        const auto next = i + 1 < kept.size() ? kept[i + 1] : 0.0;
        // w is how far the interval misses the median if v stays and u goes; b is the miss if u
        // replaces v. Without a tap after u, w is 0 and u goes; without one before v, b is huge
        // and v stays. With a median of 0.5 and taps 0.5, 0.8, 1.0 and 1.5, the pair 0.8 and 1.0
        // gives w 0.2 and b 0, so 0.8 is left out.
        const auto w = next > 0.0 ? std::abs (next - v - interval) : 0.0;
        const auto b = listed.size() >= 2 ? std::abs (u - listed[listed.size() - 2] - interval) : 1.0e9;

        if (w > b)
        {
            result.fixes.add ({TapFix::leftOut, v});
            listed.set (listed.size() - 1, u);
        }
        else
        {
            result.fixes.add ({TapFix::leftOut, u});
        }
    }

    // Missing taps: a gap of two to four intervals gets the taps it lacks; other odd gaps are kept and reported.
    juce::Array<double> final{listed[0]};

    for (int i = 1; i < listed.size(); ++i)
    {
        const auto tap = listed[i];
        const auto last = final.getLast();
        const auto gap = tap - last;
        const auto a = gap / interval;
        const auto n = (int)std::round (a);

        // A gap of 1.5 at a median of 0.5 gives n = 3 and two new taps. A gap of 1.2 gives 2.4,
        // too far from a whole number, and is reported as odd instead.
        if (n >= 2 && n <= 4 && std::abs (a - n) < 0.25)
        {
            // The gap itself is divided, not stepped by the median, so the new taps run evenly up
            // to the tap that closes it.
            for (int k = 1; k < n; ++k)
                final.add (last + k * gap / n);

            result.fixes.add ({TapFix::filledIn, last + gap / n});
        }
        else if (a > 1.4 || a < 0.7)
        {
            result.fixes.add ({TapFix::keptOddGap, last});
        }

        final.add (tap);
    }

    result.taps = final;
    return result;
}

juce::Array<double> findClearHits (engine::AudioClipBase& clip, double centre, double window)
{
    const auto file = clip.getOriginalFile();

    if (file == juce::File() || !file.existsAsFile())
        return {};

    const auto reader = clip.edit.engine.getAudioFileManager().createReaderFor (file);

    if (reader == nullptr || !(reader->sampleRate > 0.0) || reader->lengthInSamples <= 0)
        return {};

    const auto rate = reader->sampleRate;
    const auto fileLength = (double)reader->lengthInSamples / rate;
    // The extra 0.1 s on both sides gives a hit near the window's edge earlier frames to rise from
    // and neighbours to be compared with. Hits found in that margin are dropped again at the end.
    const auto from = std::max (0.0, editToSource (clip, centre - window) - 0.1);
    const auto to = std::min (fileLength, editToSource (clip, centre + window) + 0.1);
    const auto firstSample = (juce::int64)std::llround (from * rate);
    const auto numSamples = (int)std::min ((juce::int64)std::llround (to * rate), reader->lengthInSamples) - firstSample;

    // This also ends the search when the window lies wholly outside the file, where the count
    // comes out at zero or below.
    if (numSamples < 0.1 * rate)
        return {};

    const auto channels = reader->numChannels > 1 ? 2 : 1;
    juce::AudioBuffer<float> audio (channels, (int)numSamples);
    reader->read (&audio, 0, (int)numSamples, firstSample, true, channels > 1);

    const auto frameLength = std::max (1, juce::roundToInt (0.005 * rate));
    const auto levels = frameLevels (audio, frameLength);
    const auto frames = (int)levels.size();

    // A rise is measured against the three frames before it, so the fourth frame is the first that
    // can have one.
    if (frames < 4)
        return {};

    const auto peak = *std::max_element (levels.begin(), levels.end());
    std::vector<double> rises ((size_t)frames, 0.0);

    for (int i = 3; i < frames; ++i)
    {
        // Frames 60 dB or more below the loudest one keep a rise of 0, so faint noise cannot pass
        // as a hit.
        if (levels[(size_t)i] > peak - 60.0)
        {
            // Comparing with the loudest of the three frames means a brief dip in a sustained
            // sound does not look like a new attack.
            const auto before = std::max ({levels[(size_t)i - 1], levels[(size_t)i - 2], levels[(size_t)i - 3]});
            rises[(size_t)i] = std::max (0.0, levels[(size_t)i] - before);
        }
    }

    juce::Array<double> hits;
    double lastAccepted = -1.0e9;

    for (int i = 3; i < frames; ++i)
    {
        const auto rise = rises[(size_t)i];

        if (rise < 6.0)
            continue;

        bool strongest = true;

        // The strongest rise nearby is the hit; of equal ones, the earliest.
        for (int j = std::max (0, i - 10); j <= std::min (frames - 1, i + 10) && strongest; ++j)
            if (j != i && (rises[(size_t)j] > rise || (rises[(size_t)j] == rise && j < i)))
                strongest = false;

        if (!strongest)
            continue;

        // The time is the middle of the frame: at 48000 Hz a frame has 240 samples, so frame 20
        // lies 0.1025 s after the first sample read.
        const auto sourceTime = (i + 0.5) * frameLength / rate + (double)firstSample / rate;

        if (sourceTime - lastAccepted < 0.06)
            continue;

        lastAccepted = sourceTime;
        const auto editTime = sourceToEdit (clip, sourceTime);

        if (liesInsideClip (clip, editTime) && std::abs (editTime - centre) <= window)
            hits.add (editTime);
    }

    return hits;
}

juce::Array<double> evenlySpaced (const juce::Array<double>& times)
{
    if (times.size() < 2)
        return times;

    juce::Array<double> spaced;
    const auto first = times.getFirst(), step = (times.getLast() - first) / (times.size() - 1);

    for (int i = 0; i < times.size() - 1; ++i)
        spaced.add (first + i * step);

    // The last value is copied, not computed, so rounding cannot shift it. 1.0, 1.4, 2.1 and 2.5
    // become 1.0, 1.5, 2.0 and 2.5.
    spaced.add (times.getLast());
    return spaced;
}

EvenOutPlan makeEvenOutPlan (engine::AudioClipBase& clip, const juce::Array<double>& taps, double tapInterval,
                             bool everyBeat, double barQuarters, bool keepFirstTap)
{
    EvenOutPlan plan;
    // Bars tapped 2 s apart with four quarters give a beat of 0.5 s, and a snap window held to
    // 0.07 s. At a beat of 0.3 s the window is 0.06 s.
    const auto beatLength = everyBeat ? tapInterval : tapInterval / std::max (barQuarters, 1.0);
    const auto snapWindow = std::min (0.2 * beatLength, 0.07);
    const auto sourceLength = clip.getSourceLength();
    const auto [transientsReady, transients] = clip.getWarpTimeManager().getTransientTimes();

    for (int k = 0; k < taps.size(); ++k)
    {
        const auto tap = taps[k];

        if (!liesInsideClip (clip, tap))
            continue;

        auto p = editToSource (clip, tap);
        const auto haveMarker = !plan.sourceTimes.isEmpty();
        const auto lastMarker = haveMarker ? plan.sourceTimes.getLast() : 0.0;
        // Keeps the source times rising by more than minimumMarkerGap, so the divisions by marker
        // gaps further down never meet a zero source gap.
        const auto afterLastMarker = [&] (double t) { return !haveMarker || t > lastMarker + minimumMarkerGap; };

        // Only the very first tap is exempt from snapping. If it lies too near the clip's edge and
        // is skipped, the next tap snaps as usual.
        if (!(keepFirstTap && !haveMarker && k == 0))
        {
            bool snapped = false;

            if (transientsReady)
            {
                const double* nearest = nullptr;

                // Transients are compared in source time, like p. Of two equally near, the later
                // in the list wins.
                for (const auto& t : transients)
                    if (std::abs (t - p) <= snapWindow &&
                        (nearest == nullptr || std::abs (t - p) <= std::abs (*nearest - p)))
                        nearest = &t;

                if (nearest != nullptr && afterLastMarker (*nearest))
                {
                    p = *nearest;
                    snapped = true;
                }
            }

            if (!snapped)
            {
                // Used when the transients are not ready or offer nothing usable. Hits come back
                // in edit time, so they are compared with tap and converted only afterwards.
                const auto hits = findClearHits (clip, tap, snapWindow);
                const double* nearest = nullptr;

                for (const auto& h : hits)
                    if (nearest == nullptr || std::abs (h - tap) < std::abs (*nearest - tap))
                        nearest = &h;

                if (nearest != nullptr)
                {
                    const auto hitSource = editToSource (clip, *nearest);

                    // A hit too close to the last marker is ignored and the tap keeps its own
                    // place, which must then pass the same test below.
                    if (afterLastMarker (hitSource))
                    {
                        p = hitSource;
                        snapped = true;
                    }
                }
            }

            if (snapped)
                ++plan.snappedCount;
        }

        if (p > 0.01 && p < sourceLength - 0.01 && afterLastMarker (p))
        {
            plan.sourceTimes.add (p);
            plan.heardTimes.add (sourceToContent (clip, p));
        }
    }

    if (plan.sourceTimes.size() < 3)
    {
        plan.status = EvenOutPlan::tooFewMarkers;
        return plan;
    }

    // The first and last markers stay where they are heard now, so the stretch of music between
    // them keeps its total length.
    plan.targetTimes = evenlySpaced (plan.heardTimes);
    const auto beatsPerTap = everyBeat ? 1.0 : barQuarters;
    // Beats 0.5 s apart give 120 BPM, and so do bars of four quarters 2 s apart.
    plan.steadyBpm = beatsPerTap * 60.0 / (plan.targetTimes[1] - plan.targetTimes[0]);
    plan.slowestTapBpm = 1.0e9;
    plan.fastestTapBpm = 0.0;

    for (int i = 0; i + 1 < plan.sourceTimes.size(); ++i)
    {
        // Measured against the source and not against what is heard now, because the new markers
        // replace any present warp. A value of 2 makes the audio last twice as long.
        const auto stretch = (plan.targetTimes[i + 1] - plan.targetTimes[i]) /
                             (plan.sourceTimes[i + 1] - plan.sourceTimes[i]);

        if (stretch < 0.5 || stretch > 2.0)
        {
            plan.status = EvenOutPlan::stretchTooFar;
            plan.problemTime = clip.getStart() - clip.getOffset() + plan.heardTimes[i];
            // The slowest and fastest tempos cover only the gaps before this one, and still hold
            // their starting values when the first gap fails.
            return plan;
        }

        const auto heardBpm = beatsPerTap * 60.0 / (plan.heardTimes[i + 1] - plan.heardTimes[i]);
        plan.slowestTapBpm = std::min (plan.slowestTapBpm, heardBpm);
        plan.fastestTapBpm = std::max (plan.fastestTapBpm, heardBpm);
    }

    if (plan.steadyBpm < 20.0 || plan.steadyBpm > 300.0)
        plan.status = EvenOutPlan::tempoOutOfRange;

    return plan;
}

void applyEvenOutPlan (engine::AudioClipBase& clip, const EvenOutPlan& plan)
{
    if (plan.status != EvenOutPlan::usable || plan.sourceTimes.size() < 3 ||
        plan.targetTimes.size() != plan.sourceTimes.size())
        return;

    auto& edit = clip.edit;
    auto* um = &edit.getUndoManager();
    auto& tempo = edit.tempoSequence;

    // The song's other content keeps its beats; this clip keeps its seconds (a remap would stretch or cut its end)
    // until it is put on the new bar grid below.
    const auto position = clip.getPosition();

    // Counting down keeps the remaining indices valid, and stopping at 1 leaves the first tempo to
    // carry the steady one.
    for (int i = tempo.getNumTempos(); --i >= 1;)
        tempo.removeTempo (i, true, um);

    tempo.getTempo (0)->setBpm (plan.steadyBpm, um);
    clip.setPosition (position);

    // Warping needs a stretcher, so a clip without one gets it here; a mode already chosen is
    // kept.
    if (clip.getTimeStretchMode() == engine::TimeStretcher::disabled)
        clip.setTimeStretchMode (engine::TimeStretcher::rubberband);

    clip.setWarpTime (true);

    auto& warp = clip.getWarpTimeManager();
    warp.removeAllMarkers();

    // After the last marker the audio plays at its own speed.
    const auto sourceLength = clip.getSourceLength();
    // The end moves as far as the last marker does. With a source of 100 s and a last marker going
    // from 90 to 92, the end lands at 102, leaving 10 s of audio in 10 s of time.
    const auto endWarp = sourceLength - plan.sourceTimes.getLast() + plan.targetTimes.getLast();

    if (std::abs (endWarp - sourceLength) > 1.0e-6)
        warp.setWarpEndMarkerTime (endWarp);

    for (int i = 0; i < plan.sourceTimes.size(); ++i)
        warp.insertMarker ({plan.sourceTimes[i], plan.targetTimes[i]});

    const auto barLength = beatsPerBarInQuarters (tempo) * 60.0 / plan.steadyBpm;
    const auto first = clip.getStart() + plan.targetTimes.getFirst() - clip.getOffset();
    // With one tempo left, bar lines are taken as whole multiples of barLength from 0, and the
    // nearest is chosen.
    auto barLine = std::round (first / barLength) * barLength;

    // If that line would pull the clip's start below 0, the next one is used. With a clip at 0,
    // its first marker at 0.6 and bars of 2 s, the line moves from 0 to 2 and the clip shifts by
    // 1.4.
    if (clip.getStart() + barLine - first < 0.0)
        barLine += barLength;

    const auto shift = barLine - first;

    if (std::abs (shift) > 1.0e-4)
        clip.setStart (juce::jlimit (0.0, engine::EditTimeRemapper::maxEditSeconds, clip.getStart() + shift), false,
                       true);
}
} // namespace zell
