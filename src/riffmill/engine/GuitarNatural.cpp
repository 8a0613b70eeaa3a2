/*
 * Decides, slot by slot, how a written guitar figure is altered, and applies those decisions to
 * single notes. planSlot reads the bar position, the chord and its successor and fills a
 * NaturalGuitarSlot; the guitar part then passes its figure notes through shape and writes the
 * plan's extras itself. pushedInto carries over between slots: a push planned in one thins out the
 * start of the next, so slots must be planned in timeline order. trimGuitarOverlaps works on the
 * finished lane.
 */
#include "riffmill/engine/GuitarNatural.h"

#include "riffmill/engine/BassPart.h"
#include "riffmill/engine/GuitarShape.h"
#include "riffmill/model/ChordNames.h"

#include <algorithm>
#include <cmath>

namespace riffmill
{
namespace
{
constexpr int stepTicks = 120;

// With one of these patterns planSlot adds no touch of its own; only a push from the slot before
// still affects the notes.
bool isChickLike (const juce::String& id)
{
    return id == "chick" || id == "offbeat" || id == "funkChank" || id.endsWith ("Chick");
}

/** The pitch classes a slot's chord holds: its tones and its slash bass. */
std::array<bool, 12> chordClasses (const ChordSlot& slot, bool fullVoicings)
{
    std::array<bool, 12> classes{};
    const int root = noteIndex (slot.note);

    for (const int interval : chordIntervals (slot.quality, fullVoicings))
        classes[(size_t)pitchClassOf (root + interval)] = true;

    if (slot.slashBassPitch() >= 0)
        classes[(size_t)slot.slashBassPitch()] = true;

    return classes;
}

/** The last step inside the slot that strums: voice 6 (or no voice) of a user pattern, else a strum step. */
int latestStrumStep (const GuitarSlotFigure& figure, int length)
{
    // The maximum is kept because steps need not be in ascending order; -1 means that no strum
    // falls inside the slot.
    int latest = -1;
    const auto insideSlot = [length] (int step) { return step >= 0 && (double)step * stepTicks < length; };

    if (figure.userPattern != nullptr)
    {
        const auto& pattern = *figure.userPattern;

        for (int i = 0; i < pattern.steps.size(); ++i)
        {
            const int voice = i < pattern.voices.size() ? pattern.voices[i] : 6;

            if (voice == 6 && insideSlot (pattern.steps[i]))
                latest = std::max (latest, pattern.steps[i]);
        }

        return latest;
    }

    for (const int step : figure.strumSteps)
        if (insideSlot (step))
            latest = std::max (latest, step);

    return latest;
}
} // namespace

bool NaturalGuitarSlot::shape (GuitarNote& note, GuitarTouch touch, std::optional<GuitarNote>& grace)
{
    const double a = note.start;

    // The 10 ticks of slack catch notes humanised slightly early: with dropFrom at 1440 a note at
    // 1432 goes and one at 1428 stays. The default of 1e18 drops nothing.
    if (a >= dropFrom - 10.0 && a < end && !(dropKeepsTreble && touch == GuitarTouch::treblePick))
        return false;

    // Just after a push the pushed chord is still sounding; only the new bass comes in under it.
    if (pushedStart >= 0.0 && a < pushedStart + 30.0 && touch != GuitarTouch::bassPick &&
        !(touch == GuitarTouch::strum && note.note == lowestNote))
        return false;

    // max can only lengthen. In a slot from 0 to 1920 a ringing note at 1200 that would end at
    // 1560 gets min(2160, 1920) = 1920.
    if (letRing)
        note.end = std::max (note.end, end);
    else if (ring && touch != GuitarTouch::muted)
        note.end = std::max (note.end, std::min (a + 960.0, end));

    if (hammerArmed && touch == GuitarTouch::treblePick && a >= hammerFrom - 5.0 && a < hammerTo &&
        pitchClassOf (note.note) == hammerTarget)
    {
        // Disarming limits this to one note per slot. The grace note takes the original start and
        // the main note follows 60 ticks later, with at least 30 ticks left to sound.
        hammerArmed = false;
        grace = GuitarNote{a, a + 55.0, clampMidi (note.note + hammerOffset), note.velocity};
        note.start = a + 60.0;
        note.velocity = std::max (note.velocity - 6, 1);
        note.end = std::max (note.end, a + 90.0);
    }

    return true;
}

// positions runs parallel to the timeline, so planSlot can use one index for both. The timeline
// must outlive the player; the song is only read here.
NaturalGuitarPlayer::NaturalGuitarPlayer (const ChordTimeline& chords, const Song& song, bool full, int capoOffset)
    : timeline (chords)
    , positions (barPositions (chords))
    , fullVoicings (full)
    , capo (juce::jlimit (0, 11, capoOffset))
    , keyRoot (noteIndex (song.key))
    , minorKey (song.mode == "minor")
    , songEnds (song.hasEnding())
{
}

std::vector<int> NaturalGuitarPlayer::voicingOf (const ChordSlot& slot) const
{
    return guitarVoicing (slot, fullVoicings, capo).notes;
}

NaturalGuitarSlot NaturalGuitarPlayer::planSlot (size_t index, double start, int length, const GuitarSlotFigure& figure)
{
    NaturalGuitarSlot plan;
    plan.start = start;
    plan.end = start + length;
    plan.lowestNote = figure.voicing.empty() ? 0 : clampMidi (figure.voicing.front());

    // Compared before it is cleared: a push counts only for the slot right after it. If that slot
    // is never planned, the next call finds another index and forgets the push.
    if (pushedInto == index)
        plan.pushedStart = start;

    pushedInto = (size_t)-1;

    if (index >= timeline.size())
        return plan;

    const auto& slot = timeline[index];
    const auto& bar = positions[index];

    // A punch anywhere in the bar means the band plays it as written.
    if (slot.punch != 0 || bar.punchInBar || figure.voicing.empty())
        return plan;

    const auto& id = figure.id;
    const bool chickLike = isChickLike (id);
    const bool palmMute = id == "palmMute";
    // A user pattern that mixes voice 6 with picks is neither strum nor picking: it can get the
    // sus chord and the choke, but no hammer-on, let-ring or extra strum.
    const bool strum =
        figure.userPattern == nullptr && id != "fingerpick" && id != "arpeggio" && id != "travis" && !palmMute;
    const bool picking =
        !strum && !palmMute && (figure.userPattern == nullptr || !figure.userPattern->voices.contains (6));
    const bool repeatOrChorus = slot.pass > 0 || bar.chorus;
    const int phraseBar = bar.barIndex % 4;
    const bool lastBar = bar.barIndex == bar.barCount - 1;
    const int steps = (int)std::lround (length / (double)stepTicks);
    const bool lastSlot = index + 1 == timeline.size();

    // Stays null when the following chord is empty or its bar has a punch, which rules out the
    // run, the choke and the push.
    const ChordSlot* next = nullptr;

    if (!lastSlot)
    {
        const auto& candidate = timeline[index + 1];

        if (candidate.note.isNotEmpty() && !positions[index + 1].punchInBar && candidate.punch == 0)
            next = &candidate;
    }

    const bool nextDiffers =
        next != nullptr && (next->note != slot.note || next->quality != slot.quality || next->bass != slot.bass);

    plan.ring = !chickLike;
    plan.letRing = lastSlot && strum && !chickLike && !songEnds;

    // The second bar of a phrase, on a repeat: a sus chord in the strums, or a hammer-on on to the third.
    if (phraseBar == 1 && repeatOrChorus && slot.lengthBeats >= slot.beatsPerBar - 0.01 && !chickLike && !palmMute &&
        (slot.quality == "maj" || slot.quality == "min"))
    {
        const bool major = slot.quality == "maj";
        const int third = pitchClassOf (noteIndex (slot.note) + (major ? 4 : 3));
        // A major third drops to the second, a minor third rises to the fourth: E becomes D over C
        // major, C becomes D over A minor.
        const int offset = major ? -2 : 2;

        if (picking)
        {
            plan.hammerArmed = true;
            // The second quarter of the slot: with 16 steps, ticks 480 to 960. The sus branch
            // covers the same span as steps 4 to 7.
            plan.hammerFrom = start + stepTicks * (steps / 4);
            plan.hammerTo = start + stepTicks * (steps / 2);
            plan.hammerTarget = third;
            plan.hammerOffset = offset;
        }
        else
        {
            plan.susFirst = steps / 4;
            plan.susLast = steps / 2 - 1;
            plan.susNotes = figure.voicing;

            for (size_t i = 1; i < plan.susNotes.size(); ++i)
                if (pitchClassOf (plan.susNotes[i]) == third)
                    plan.susNotes[i] += offset;
        }
    }

    if (phraseBar == 3 && !lastBar && slot.endsBar)
    {
        if (repeatOrChorus)
        {
            // A bass run into the next phrase, in the last beat of the bar.
            if (length >= 480 && next != nullptr && !chickLike && !palmMute)
            {
                const auto nextVoicing = voicingOf (*next);
                const int target = nextVoicing.empty() ? figure.voicing.front() : nextVoicing.front();
                const int lowest = figure.voicing.front();

                // No run when the bass stays where it is; an empty next voicing ends here too, as
                // target then equals lowest.
                if (target != lowest)
                {
                    const auto tones = chordClasses (slot, fullVoicings);
                    // Not below the low E string.
                    const auto [first, second] = approachRun (target, lowest, 40, keyRoot, minorKey, tones);

                    // The run replaces the figure's last beat, apart from the trebles of a picking
                    // pattern. In a slot from 0 to 1920 its notes sound from 1440 to 1672 and from
                    // 1680 to 1912.
                    plan.dropFrom = plan.end - 480.0;
                    plan.dropKeepsTreble = picking;
                    plan.extras.push_back ({plan.end - 480.0, plan.end - 248.0, first, 60});
                    plan.extras.push_back ({plan.end - 240.0, plan.end - 8.0, second, 64});
                }
            }
        }
        else if (nextDiffers && !chickLike && !picking && !palmMute)
        {
            const int latest = latestStrumStep (figure, length);

            // The strum must lie in the slot's last beat: at 1920 ticks that is step 12 or later.
            if (latest > 0 && stepTicks * latest >= length - 480)
                plan.chokeStep = latest;
        }
    }

    // The end of a section pass: the next chord comes in an eighth early and rings over the bar line.
    if (lastBar && slot.endsBar && nextDiffers && length >= 480 && next->lengthBeats * 480.0 >= 479.0 && !chickLike)
    {
        // A bass run needs a bar that is not the last, so dropFrom still has its default here.
        // Trebles go as well, to clear the last eighth for the pushed chord.
        plan.dropFrom = std::min (plan.dropFrom, plan.end - 240.0);
        plan.dropKeepsTreble = false;

        const auto nextVoicing = voicingOf (*next);
        std::vector<int> pushed;

        for (const int note : nextVoicing)
            if (note >= 55)
                pushed.push_back (note);

        // With fewer than two notes from 55 up, the top three of the voicing are taken whatever
        // their pitch.
        if (pushed.size() < 2)
            pushed.assign (nextVoicing.end() - std::min<std::ptrdiff_t> (3, (std::ptrdiff_t)nextVoicing.size()),
                           nextVoicing.end());

        // For a slot ending at 1920 the notes start at 1680, 1694, 1708 with velocities 66, 64, 62
        // and end at 2400, a beat into the next chord; hence the test that it lasts a beat.
        for (size_t i = 0; i < pushed.size(); ++i)
            plan.extras.push_back ({plan.end - 240.0 + 14.0 * (double)i, plan.end + 480.0, pushed[i], 66 - 2 * (int)i});

        pushedInto = index + 1;
    }

    // In a 16-step slot this is step 14. A pattern that already strums there gets nothing, so no
    // strum is doubled.
    if (bar.chorus && phraseBar == 1 && !lastBar && strum && !chickLike && steps > 7 &&
        !figure.strumSteps.contains (steps - 2))
        plan.extraStrumStep = steps - 2;

    return plan;
}

void trimGuitarOverlaps (LaneEvents& events)
{
    struct Span
    {
        size_t on;
        size_t off;
    };

    // Index pairs are sorted instead of events, so the lane keeps its order and only note-off
    // ticks change.
    std::vector<Span> spans;

    for (size_t i = 0; i + 1 < events.size(); ++i)
    {
        if (events[i].on && !events[i + 1].on)
        {
            spans.push_back ({i, i + 1});
            ++i;
        }
    }

    std::stable_sort (spans.begin(), spans.end(),
                      [&events] (const Span& a, const Span& b)
                      {
                          if (events[a.on].note != events[b.on].note)
                              return events[a.on].note < events[b.on].note;

                          return events[a.on].tick < events[b.on].tick;
                      });

    // After sorting, repeats of a pitch are neighbours, so comparing each with its successor is
    // enough.
    for (size_t i = 0; i + 1 < spans.size(); ++i)
    {
        const auto& earlier = spans[i];
        const auto& later = spans[i + 1];

        if (events[earlier.on].note != events[later.on].note)
            continue;

        const double laterStart = events[later.on].tick;

        // A note from 0 to 960 repeated at 480 ends at 478. If the repeat comes at 5, the 10-tick
        // minimum wins over 3.
        if (events[earlier.off].tick > laterStart - 2.0)
            events[earlier.off].tick = std::max (laterStart - 2.0, events[earlier.on].tick + 10.0);
    }
}
} // namespace riffmill
