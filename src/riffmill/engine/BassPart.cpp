/*
 * Writes the bass lane: a chord timeline and a resolved style go in, note-on and note-off events
 * come out. makeBassPart first fixes an anchor pitch per slot for the whole timeline, since a
 * slot's notes may depend on the next slot's anchor. It then walks the slots with a running tick
 * position and lets one of three figure writers append notes. With a song given, it may vary those
 * notes before a pickup into the next chord is added. Positions are in ticks from the start of the
 * timeline, 480 to a beat and 120 to a pattern step.
 */
#include "riffmill/engine/BassPart.h"

#include "riffmill/engine/UserPatternRegistry.h"
#include "riffmill/model/ChordNames.h"

#include <algorithm>
#include <cmath>

namespace riffmill
{
namespace
{
constexpr int bassLane = 4;

// Start and end are absolute ticks, not relative to the slot. They stay fractional until they
// become events.
struct BassNote
{
    double start = 0.0;
    double end = 0.0;
    int pitch = 0;
    int velocity = 0;
};

/** Moves a pitch by octaves until it lies within 7 semitones of the reference. */
int withinFifthOf (int pitch, int reference)
{
    // A distance of exactly 7 is left alone. Against 36, a pitch of 47 is 11 above and becomes 35.
    // The loops cannot undo each other, because one octave down from more than 7 above ends less
    // than 5 below.
    while (pitch - reference > 7)
        pitch -= 12;
    while (reference - pitch > 7)
        pitch += 12;
    return pitch;
}

/** The chord facts the interval codes read. */
struct SlotChord
{
    // The anchor is the pitch the bass rests on, the root is where the chord's intervals are
    // counted from. They can differ only under a slash chord.
    int anchor = 36;
    int root = 36;
    int third = 4;
    int fifth = 7;
};

// Codes 0 and 12 follow the anchor, so they keep a slash bass. Codes 4 and 7 stand for the chord's
// own third and fifth, whatever their size. Any other code is a plain count of semitones above the
// root.
int pitchForCode (int code, const SlotChord& chord, const juce::String& patternId)
{
    switch (code)
    {
    case 0:
        return chord.anchor;
    case 4:
        return chord.root + chord.third;
    case 7:
        return chord.root + chord.fifth;
    case 12:
        return chord.anchor + 12;
    default:
        break;
    }

    // With a third of 3 semitones or less, code 9 becomes 10 in the "twelveEight" patterns and
    // stays 9 elsewhere.
    if (code == 9 && chord.third <= 3)
        return chord.root + (patternId.startsWith ("twelveEight") ? 10 : 9);

    return chord.root + code;
}

// Fills at most the first four beats of the slot. Figure starts and lengths are in beats and are
// turned into ticks at the end, where everything is trimmed to the slot.
void twoStepFigure (std::vector<BassNote>& notes, const ChordSlot& slot, const SlotChord& chord, double sum,
                    int chordTicks, bool walksUp, int target, const Feel& feel)
{
    // Keeps the fifth low: root 36 with fifth 7 gives 43, which drops to 31.
    int fifthBelow = chord.root + chord.fifth;
    if (fifthBelow >= 40)
        fifthBelow -= 12;

    struct Figure
    {
        double start, length;
        int pitch, velocity;
    };

    std::vector<Figure> figure;
    const int a = chord.anchor;
    // Rounding lets a slot of 3.5 beats use the four-beat figure; its last note is then cut at the
    // slot's end.
    const auto beats = std::lround (slot.lengthBeats);

    if (beats >= 4)
    {
        figure.push_back ({0, 2, a, 88});
        if (walksUp)
        {
            // The fourth beat leads in from a semitone below the target, so the target must
            // already be in the octave wanted.
            figure.push_back ({2, 1, fifthBelow, 82});
            figure.push_back ({3, 1, target - 1, 76});
        }
        else
        {
            figure.push_back ({2, 2, fifthBelow, 82});
        }
    }
    else if (beats == 3)
    {
        figure.push_back ({0, 2, a, 88});
        figure.push_back ({2, 1, fifthBelow, 80});
    }
    else
    {
        figure.push_back ({0, std::max (slot.lengthBeats, 0.5), a, 86});
    }

    for (const auto& f : figure)
    {
        if (f.start * 480.0 >= chordTicks)
            continue;

        const int step = (int)std::lround (4.0 * f.start);
        // Only the start is humanised. The limit of 0 matters for the first slot, where an early
        // shift would put the note before the timeline.
        const double start = std::max (0.0, sum + 480.0 * f.start + humanTiming (step, bassLane, feel));
        const double end = std::min (sum + chordTicks, sum + 480.0 * (f.start + f.length));
        notes.push_back ({start, end, clampMidi (f.pitch), humanVelocity (f.velocity, step, bassLane, feel)});
    }
}

// Plays one note per beat, taking the tones in order; from the fifth beat on the fourth tone
// repeats.
void walkFigure (std::vector<BassNote>& notes, const ChordSlot& slot, const SlotChord& chord,
                 const std::vector<int>& intervals, int rootClass, double sum, int chordTicks, const Feel& feel)
{
    const auto base = walkTones (intervals);
    std::array<int, 4> tones = base;

    if (const int slash = slot.slashBassPitch(); slash >= 0)
    {
        // The walk starts on the slash bass and goes on with chord tones above it. With base tones
        // 0, 4, 7, 9 and a bass 4 above the root, the list becomes 4, 7, 9, 12. The root lies m
        // below the anchor, so the first note is the anchor itself.
        const int m = pitchClassOf (slash - rootClass);
        std::vector<int> list{m};

        for (const int octave : {0, 12})
            for (const int tone : base)
                if (list.size() < 4 && tone + octave > m)
                    list.push_back (tone + octave);

        for (size_t i = 0; i < 4; ++i)
            tones[i] = list[std::min (i, list.size() - 1)];
    }

    const int count = std::max (1, slot.barShare (4));

    for (int i = 0; 480 * i < chordTicks && i < count; ++i)
    {
        int tone = tones[(size_t)std::min (i, 3)];

        // A split slot of default length has no room for the whole walk, so it goes from the first
        // tone straight to the fourth.
        if (slot.defaultLength && slot.split)
            tone = i == 0 ? tones[0] : tones[3];

        const double start = std::max (0.0, sum + 480.0 * i + humanTiming (4 * i, bassLane, feel));
        const double end = std::min (sum + 480.0 * (i + 1), sum + chordTicks);
        notes.push_back (
            {start, end, clampMidi (chord.root + tone), humanVelocity (i == 0 ? 88 : 82, 4 * i, bassLane, feel)});
    }
}

// A user pattern with this name wins over the catalogue. Each note lasts until the next one's
// step, so the line has no written rests once it has begun.
void stepPattern (std::vector<BassNote>& notes, const ChordSlot& slot, const SlotChord& chord, const juce::String& id,
                  double sum, int chordTicks, const Feel& feel)
{
    std::vector<std::pair<int, int>> pattern; // (step, code)
    bool found = false;

    for (const auto& user : userBassPatterns())
    {
        if (user.name != id)
            continue;

        // Copies, so that padding the codes and cutting to half a bar leave the registry's pattern
        // as it is.
        juce::Array<int> steps = user.steps;
        juce::Array<int> codes = user.degs;

        while (codes.size() < steps.size())
            codes.add (0); // missing codes read as the anchor

        // Only a pattern with a step beyond 11 is cut. A shorter one is played from its start in
        // either half.
        const bool longSteps = std::any_of (steps.begin(), steps.end(), [] (int s) { return s > 11; });
        if ((slot.halfOfBar == 0 || slot.halfOfBar == 1) && longSteps)
            cutToHalfBar (steps, slot.halfOfBar, codes);

        for (int i = 0; i < steps.size(); ++i)
            pattern.emplace_back (steps[i], codes[i]);

        found = true;
        break;
    }

    // Looks for the "B" variant when halfOfBar is 1, then the plain id, then "rootFifth". That
    // last entry must exist in the catalogue, because the result is read without a further check.
    if (!found)
    {
        const auto& catalogue = bassPatterns();
        auto it = catalogue.end();

        if (slot.halfOfBar == 1)
            it = catalogue.find (id + "B");
        if (it == catalogue.end())
            it = catalogue.find (id);
        if (it == catalogue.end())
            it = catalogue.find ("rootFifth");

        for (const auto& s : it->second)
            pattern.emplace_back (s.step, s.code);
    }

    // Steps before the slot or out of order (only possible in a hand-edited user pattern) would give notes that
    // end before they start; such steps are dropped or put in order.
    std::vector<std::pair<int, int>> kept;
    for (const auto& entry : pattern)
        if (entry.first >= 0 && 120.0 * entry.first < chordTicks)
            kept.push_back (entry);

    std::stable_sort (kept.begin(), kept.end(), [] (const auto& x, const auto& y) { return x.first < y.first; });

    for (size_t i = 0; i < kept.size(); ++i)
    {
        const int s = kept[i].first;
        const double start = std::max (0.0, sum + 120.0 * s + humanTiming (s, bassLane, feel));
        // The end is the next step's unshifted place: steps 0 and 6 in a slot of 1920 ticks give 0
        // to 720 and 720 to 1920. A start shifted past that end is caught by the max below.
        const double end = i + 1 < kept.size() ? sum + 120.0 * kept[i + 1].first : sum + chordTicks;
        notes.push_back ({start, std::max (start, end), clampMidi (pitchForCode (kept[i].second, chord, id)),
                          humanVelocity (s == 0 ? 90 : 84, s, bassLane, feel)});
    }
}
} // namespace

// Returns exactly one anchor per slot, which makeBassPart relies on when it indexes by slot. Slots
// must be handled in order, as a choice may depend on the anchor before it.
std::vector<int> bassAnchors (const ChordTimeline& timeline)
{
    std::vector<int> anchors;
    anchors.reserve (timeline.size());

    for (size_t i = 0; i < timeline.size(); ++i)
    {
        const auto& slot = timeline[i];
        const int rootClass = noteIndex (slot.note);
        const int slash = slot.slashBassPitch();
        // The slot after a slash chord is also placed by nearness, so the line does not leap back
        // to its usual octave.
        const bool previousSlash = i > 0 && timeline[i - 1].slashBassPitch() >= 0;

        if (slash < 0 && !previousSlash)
        {
            anchors.push_back (36 + rootClass);
            continue;
        }

        const int c = slash >= 0 ? slash : rootClass;
        const int reference = i > 0 ? anchors.back() : 36 + rootClass;
        // Finds the lowest pitch of this class from 28 up, as 28 itself has class 4. Class 7 gives
        // 31, class 0 gives 36.
        const int lowest = 28 + pitchClassOf (c - 4);
        int best = lowest;

        for (const int candidate : {lowest + 12, lowest + 24})
        {
            if (candidate > 52)
                break;
            // A tie keeps the lower pitch: from 37, both 31 and 43 are 6 away and 31 stays.
            if (std::abs (candidate - reference) < std::abs (best - reference))
                best = candidate;
        }

        anchors.push_back (best);
    }

    return anchors;
}

// Counts |n| usable pitches away from the target, upwards for positive n and downwards for
// negative. A pitch is usable if it is a chord tone, or a scale tone with no chord tone a semitone
// to either side.
int approachNote (int target, int n, int keyRoot, bool minor, const std::array<bool, 12>& chordTones)
{
    static constexpr int majorScale[] = {0, 2, 4, 5, 7, 9, 11};
    static constexpr int minorScale[] = {0, 2, 3, 5, 7, 8, 10};
    const auto& scale = minor ? minorScale : majorScale;

    const auto usable = [&] (int p)
    {
        if (chordTones[(size_t)pitchClassOf (p)])
            return true;

        const int degree = pitchClassOf (p - keyRoot);
        return std::find (std::begin (scale), std::end (scale), degree) != std::end (scale) &&
               !chordTones[(size_t)pitchClassOf (p + 1)] && !chordTones[(size_t)pitchClassOf (p + 11)];
    };

    // A target that is not usable itself is first lowered to one that is, and the counting starts
    // there. The limit of 12 keeps the search finite.
    int p = target;
    for (int k = 0; k < 12 && !usable (p); ++k)
        --p;

    const int direction = n < 0 ? -1 : 1;

    for (int moves = std::abs (n); moves > 0; --moves)
    {
        // Every octave holds a usable pitch unless chord tones hem in the whole scale; then move one semitone.
        int next = p + direction;
        for (int k = 0; k < 12 && !usable (next); ++k)
            next += direction;
        p = usable (next) ? next : p + direction;
    }

    return p;
}

// Comes from the side the line is already on, and from above if that would go under the lowest
// pitch. Over a G triad in C major, going from 43 to 36, it gives 40 and 38: 36 lies next to the
// chord tone B, so counting starts at 35 and passes 38, then 40.
std::pair<int, int> approachRun (int target, int from, int lowest, int keyRoot, bool minor,
                                 const std::array<bool, 12>& chordTones)
{
    const int direction = from < target ? -1 : 1;
    const int first = approachNote (target, 2 * direction, keyRoot, minor, chordTones);
    const int second = approachNote (target, direction, keyRoot, minor, chordTones);

    if (first < lowest || second < lowest)
        return {approachNote (target, 2, keyRoot, minor, chordTones),
                approachNote (target, 1, keyRoot, minor, chordTones)};

    return {first, second};
}

// Without a song, the slots keep their plain figures and only the pickup can still be added.
// Events are appended note by note, on then off, and are not sorted by time here.
LaneEvents makeBassPart (const ChordTimeline& timeline, const ResolvedStyle& style, bool fullVoicings, const Song* song)
{
    LaneEvents events;

    if (timeline.empty())
        return events;

    const auto anchors = bassAnchors (timeline);
    const auto positions = barPositions (timeline);
    const auto& feel = style.feel;
    const bool natural = song != nullptr;
    const bool songEnds = natural && song->hasEnding();
    const int keyRoot = natural ? noteIndex (song->key) : 0;
    const bool minorKey = natural && song->mode == "minor";
    // Start tick of the current slot. Every way through the loop must add chordTicks, also the
    // early exits, or all later slots would sound too soon.
    double sum = 0.0;

    const auto bassIdOf = [&style] (const ChordSlot& slot) { return style.forSection (slot.sectionId).bass; };

    for (size_t i = 0; i < timeline.size(); ++i)
    {
        const auto& slot = timeline[i];
        const int chordTicks = slotTicks (slot);
        const auto id = bassIdOf (slot);
        const bool hasNext = i + 1 < timeline.size();
        const bool isLast = !hasNext;
        const int a = anchors[i];
        const int nextAnchor = hasNext ? anchors[i + 1] : a;
        const bool nextClassDiffers = hasNext && pitchClassOf (nextAnchor) != pitchClassOf (a);

        if (id == "off" || chordTicks == 0)
        {
            sum += chordTicks;
            continue;
        }

        const int rootClass = noteIndex (slot.note);
        const int slash = slot.slashBassPitch();
        const auto intervals = chordIntervals (slot.quality, fullVoicings);

        SlotChord chord;
        chord.anchor = a;
        // For a slash bass 4 semitones above the root and an anchor of 40, the root becomes 36.
        chord.root = slash >= 0 ? a - pitchClassOf (slash - rootClass) : a;
        chord.third = intervals.size() > 1 ? intervals[1] : 4;
        chord.fifth = intervals.size() > 2 ? intervals[2] : 7;

        // A punched slot gets its anchor through addChordNotes alone, with no figure, variation or
        // pickup.
        if (slot.punch != 0)
        {
            addChordNotes (events, {a}, sum, chordTicks, slot.punch, 100);
            sum += chordTicks;
            continue;
        }

        std::vector<BassNote> notes;

        if (id == "twoStep")
        {
            // nextClassDiffers comes first because it implies a next slot; only then may
            // timeline[i + 1] be read.
            const bool walksUp = nextClassDiffers && timeline[i + 1].punch == 0 && bassIdOf (timeline[i + 1]) != "off";
            const int target = withinFifthOf (walksUp ? nextAnchor : a, a);
            twoStepFigure (notes, slot, chord, sum, chordTicks, walksUp, target, feel);
        }
        else if (id == "walk")
        {
            walkFigure (notes, slot, chord, intervals, rootClass, sum, chordTicks, feel);
        }
        else
        {
            stepPattern (notes, slot, chord, id, sum, chordTicks, feel);
        }

        const auto& position = positions[i];
        const double slotEnd = sum + chordTicks;

        if (natural && !position.punchInBar)
        {
            // Variations are kept for repeated passes and choruses, so a first pass outside a
            // chorus plays the figure as written.
            const bool rep = slot.pass > 0 || position.chorus;
            const bool full = slot.lengthBeats >= slot.beatsPerBar - 0.01;
            const bool figureId = id == "walk" || id == "twoStep";
            const bool nextDiffers = nextClassDiffers && !positions[i + 1].punchInBar && timeline[i + 1].punch == 0 &&
                                     timeline[i + 1].note.isNotEmpty() && bassIdOf (timeline[i + 1]) != "off";
            bool changed = false;

            if (isLast && !songEnds)
            {
                // Without an ending to follow, the whole figure gives way to one held anchor.
                notes = {{sum, slotEnd, a, 90}};
                changed = true;
            }
            else if (position.barIndex % 4 == 3 && position.barIndex != position.barCount - 1 && rep && slot.endsBar &&
                     full && chordTicks > 959 && nextDiffers && !figureId)
            {
                // Chord tones by pitch class, with the slash bass counted in, so the run may land
                // on it too.
                std::array<bool, 12> tones{};
                for (const int interval : intervals)
                    tones[(size_t)pitchClassOf (rootClass + interval)] = true;
                if (slash >= 0)
                    tones[(size_t)slash] = true;

                const int target = withinFifthOf (nextAnchor, a);
                const auto [p2, p1] = approachRun (target, a, 28, keyRoot, minorKey, tones);

                std::vector<BassNote> kept;
                for (auto note : notes)
                {
                    // Clears the last beat for the run. The extra 10 ticks also catch a note on
                    // that beat that was humanised slightly early.
                    if (note.start < slotEnd - 490)
                    {
                        note.end = std::min (note.end, slotEnd - 480);
                        kept.push_back (note);
                    }
                }

                // In a slot of 1920 ticks the run sounds at 1440 to 1672 and 1680 to 1912, leaving
                // 8 ticks free after each note.
                kept.push_back ({slotEnd - 480, slotEnd - 248, p2, 80});
                kept.push_back ({slotEnd - 240, slotEnd - 8, p1, 84});
                notes = std::move (kept);
                changed = true;
            }
            else if (position.barIndex % 4 == 1 && rep && slot.endsBar && full && !figureId && a + 12 <= 55)
            {
                // Lifts one note in the second half by an octave, preferably a repeated anchor,
                // otherwise the fifth. The 10 ticks let a slightly early note on the half still
                // count.
                const double half = sum + chordTicks / 2.0 - 10.0;
                auto raise = std::find_if (notes.begin(), notes.end(),
                                           [&] (const BassNote& n) { return n.start >= half && n.pitch == a; });
                if (raise == notes.end())
                    raise = std::find_if (notes.begin(), notes.end(),
                                          [&] (const BassNote& n)
                                          { return n.start >= half && n.pitch == chord.root + chord.fifth; });

                if (raise != notes.end())
                {
                    raise->pitch = a + 12;
                    changed = true;
                }
            }

            if (position.chorus)
            {
                for (auto& note : notes)
                    note.velocity += 5;
                changed = changed || !notes.empty();
            }

            // Lengthens very short notes to 10 ticks and brings velocities raised for the chorus
            // back into MIDI range.
            if (changed)
            {
                for (auto& note : notes)
                {
                    note.pitch = clampMidi (note.pitch);
                    note.velocity = juce::jlimit (1, 127, note.velocity);
                    note.end = std::max (note.end, note.start + 10.0);
                }
            }
        }

        const bool heldLast = natural && isLast && !songEnds;
        const bool closesBar = slot.defaultLength ? !slot.split : slot.endsBar;
        // The fourth beat, less the timing looseness and 2 ticks: with a looseness of 10, a note
        // from 1428 on counts as late. An approach run does too, so it gets no pickup on top.
        const double lateOn = sum + 1440.0 - (feel.timingLooseness + 2.0);
        const bool lateNote =
            std::any_of (notes.begin(), notes.end(), [lateOn] (const BassNote& n) { return n.start >= lateOn; });

        if (!heldLast && hasNext && closesBar && chordTicks > 1680 && nextClassDiffers && !lateNote)
        {
            // The pickup takes step 14, half a beat before 1920, and plays the next anchor softly
            // up to the slot's end. Earlier notes are cut there so the two do not overlap.
            const double cut = sum + 1680.0;
            for (auto& note : notes)
                note.end = std::min (note.end, cut);

            notes.push_back ({std::max (0.0, cut + humanTiming (14, bassLane, feel)), slotEnd, clampMidi (nextAnchor),
                              humanVelocity (66, 14, bassLane, feel)});
        }

        for (const auto& note : notes)
        {
            events.push_back ({note.start, true, note.pitch, note.velocity});
            events.push_back ({note.end, false, note.pitch, 0});
        }

        sum += chordTicks;
    }

    return events;
}
} // namespace riffmill
