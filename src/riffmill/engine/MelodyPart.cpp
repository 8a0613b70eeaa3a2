#include "riffmill/engine/MelodyPart.h"

#include "riffmill/engine/MelodyPatterns.h"
#include "riffmill/model/ChordNames.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace riffmill
{
namespace
{
constexpr int melodyLane = 4;
constexpr double ticksPerStep = 120.0;

/** A window of the timeline in ticks, [start, end). */
struct Window
{
    double start = 0.0;
    double end = 0.0;
};

/** One run of neighbouring slots of the same section id. */
struct Span
{
    juce::String sectionId;
    double start = 0.0;
    double length = 0.0;
    int beats = 4;
    std::vector<Window> passes; ///< the section passes the run's slots belong to, in order
};

std::vector<Span> spansOf (const ChordTimeline& timeline)
{
    std::vector<Span> spans;
    double tick = 0.0;
    const ChordSlot* previous = nullptr;

    for (const auto& slot : timeline)
    {
        const double length = slotTicks (slot);

        if (spans.empty() || spans.back().sectionId != slot.sectionId)
        {
            Span span;
            span.sectionId = slot.sectionId;
            span.start = tick;
            // Timelines hold 2..7; a hand-made slot without a sane meter must not make phrases of no length.
            span.beats = juce::jlimit (1, 64, slot.beatsPerBar);
            spans.push_back (span);
            previous = nullptr;
        }

        auto& span = spans.back();
        const bool newPass =
            previous == nullptr || previous->sectionIndex != slot.sectionIndex || previous->pass != slot.pass;

        if (newPass)
            span.passes.push_back ({tick, tick});

        span.length += length;
        span.passes.back().end = tick + length;
        tick += length;
        previous = &slot;
    }

    return spans;
}

const Section* firstSectionWithId (const Song& song, const juce::String& id)
{
    for (const auto& section : song.sections)
        if (section.id == id)
            return &section;
    return nullptr;
}

/** The windows a section melody restarts in. Two sections of one id in a row share a span, so the melody restarts
    at every pass the timeline shows rather than at span / repeats, which would leave the second section silent or
    restart the melody mid-pass. A span showing one pass only (a hand-made timeline) is divided by the repeats. */
std::vector<Window> melodyWindows (const Span& span, int repeats)
{
    if (span.passes.size() > 1)
        return span.passes;

    std::vector<Window> windows;
    const double end = span.start + span.length;
    const double passTicks = std::max (span.length / juce::jlimit (1, maxSectionRepeats, repeats), ticksPerStep);

    for (double v = span.start; v < end - 1.0; v += passTicks)
        windows.push_back ({v, std::min (v + passTicks, end)});

    return windows;
}

void playSectionMelody (LaneEvents& events, const Span& span, const Section& section, int keyRoot, const Feel& feel)
{
    const int barSteps = 4 * span.beats;

    for (const auto& window : melodyWindows (span, section.repeats))
    {
        for (const auto& note : section.melNotes)
        {
            const int j = note.start;

            if (j < 0 || window.start + ticksPerStep * j >= window.end - 1.0)
                continue;

            const long long endStep = (long long)j + std::max (note.length, 1);
            const int endSwing = endStep <= INT_MAX ? swingOffset ((int)endStep, feel.swing) : 0;

            const double on = window.start + ticksPerStep * j + swingOffset (j, feel.swing);
            const double off =
                std::min (std::max (window.start + ticksPerStep * (double)endStep + endSwing, on + 30.0), window.end);

            if (!(on < off))
                continue;

            const int pitch = (int)juce::jlimit (0LL, 127LL, (long long)note.pitch + keyRoot + 72);
            const int base = j % barSteps == 0 ? 98 : (j % 4 == 0 ? 92 : 86);
            events.push_back ({on, true, pitch, humanVelocity (base, j / 2, melodyLane, feel)});
            events.push_back ({off, false, pitch, 0});
        }
    }
}

void playPattern (LaneEvents& events, const Span& span, const UserMelodyPattern& pattern, int keyRoot, bool minor,
                  const Feel& feel)
{
    const int perBeat = juce::jlimit (1, 8, pattern.spBeat);
    const double stepLength = 480.0 / perBeat;
    const double phraseTicks = (double)std::max (pattern.bars, 1) * span.beats * 480.0;
    const double spanEnd = span.start + span.length;
    const bool swings = perBeat % 2 == 0;
    const int swingDelay = (int)std::lround (feel.swing * 80.0);
    const auto delayOf = [&] (long long step) { return swings && step % perBeat == perBeat / 2 ? swingDelay : 0; };

    for (double u = span.start; u < spanEnd; u += phraseTicks)
    {
        const double w = std::min (u + phraseTicks, spanEnd);

        for (int i = 0; i < pattern.steps.size(); ++i)
        {
            const int s = pattern.steps[i];

            if (u + stepLength * s >= w)
                break;

            // A step before the phrase's downbeat would sound in the section before, or before the song.
            if (s < 0)
                continue;

            const int degree = i < pattern.degs.size() ? pattern.degs[i] : 1;
            const int octave = i < pattern.octs.size() ? pattern.octs[i] : 0;
            const int length = i < pattern.lens.size() ? pattern.lens[i] : 1;

            const long long endStep = (long long)s + std::max (length, 1);
            const double on = u + stepLength * s + delayOf (s);
            const double off =
                std::min (std::max (u + stepLength * (double)endStep + delayOf (endStep), on + stepLength / 4.0), w);

            if (!(on < off))
                continue;

            const int pitch =
                clampMidi (scaleDegreePitch (degree, minor) + 12 * juce::jlimit (-2, 2, octave) + keyRoot + 72);
            const int base = s % (perBeat * span.beats) == 0 ? 98 : 90;
            events.push_back ({on, true, pitch, humanVelocity (base, s, melodyLane, feel)});
            events.push_back ({off, false, pitch, 0});
        }
    }
}
} // namespace

int scaleDegreePitch (int degree, bool minor)
{
    static constexpr int majorScale[] = {0, 2, 4, 5, 7, 9, 11};
    static constexpr int minorScale[] = {0, 2, 3, 5, 7, 8, 10};
    const int index = juce::jlimit (1, 7, degree) - 1;
    return minor ? minorScale[index] : majorScale[index];
}

LaneEvents makeMelodyPart (const ChordTimeline& timeline, const ResolvedStyle& style, const juce::String& key,
                           const juce::String& mode, const Song* song)
{
    LaneEvents events;
    const int keyRoot = noteIndex (key);
    const bool minor = mode == "minor";

    for (const auto& span : spansOf (timeline))
    {
        const auto& id = style.forSection (span.sectionId).melody;

        if (id == "off")
            continue;

        if (song != nullptr)
        {
            // The first section of the id decides, even when a later one of that id has notes of its own.
            const auto* section = firstSectionWithId (*song, span.sectionId);

            if (section != nullptr && !section->melNotes.isEmpty())
            {
                playSectionMelody (events, span, *section, keyRoot, style.feel);
                continue;
            }
        }

        UserMelodyPattern pattern;

        if (id.isNotEmpty() && melodyPatternByName (id, pattern) && !pattern.steps.isEmpty())
            playPattern (events, span, pattern, keyRoot, minor, style.feel);
    }

    return events;
}
} // namespace riffmill
