/*
 * Writes the music after the last chord into the band lanes. addSongEnding takes the length from
 * endingTicks, builds one EndingChord from the last slot and plays it according to the ending
 * word. The struck endings go through EndingLanes, which drops lanes that are off, while a fade
 * runs the generators over two copies of the slot and adds falling volume steps. The chord must be
 * built before any ending note is added, because its melody note is derived from the last one
 * already in the melody lane.
 */
#include "riffmill/engine/SongEndings.h"

#include "riffmill/engine/BassPart.h"
#include "riffmill/engine/DrumPart.h"
#include "riffmill/engine/GuitarPart.h"
#include "riffmill/engine/GuitarShape.h"
#include "riffmill/engine/MelodyPart.h"
#include "riffmill/engine/PadPart.h"
#include "riffmill/engine/PianoPart.h"
#include "riffmill/model/ChordNames.h"

#include <cmath>
#include <optional>

namespace riffmill
{
namespace
{
constexpr double ticksPerBeat = 480.0;

/** The notes each lane strikes for the ending's final chord. */
struct EndingChord
{
    std::vector<int> pad, piano, guitar;
    int bass = 0;
    std::optional<int> melody;
};

/** The melody's last note, moved to the nearest root, when it falls in the song's last section run. */
std::optional<int> endingMelodyNote (RenderTracks& lanes, const ChordTimeline& timeline, int root)
{
    const auto* melody = findTrack (lanes, "melody");

    if (melody == nullptr)
        return std::nullopt;

    // Where the last run of the last slot's section begins.
    double lastRunStart = 0.0, tick = 0.0;
    juce::String previousSection;
    bool first = true;

    // A run is a stretch of neighbouring slots with one section id. For sections A, B, A this
    // leaves the start of the second A, not tick 0.
    for (const auto& slot : timeline)
    {
        if (first || slot.sectionId != previousSection)
            lastRunStart = tick;

        previousSection = slot.sectionId;
        first = false;
        tick += slotTicks (slot);
    }

    const LaneEvent* last = nullptr;

    // On equal ticks the later event in the list wins, since the test is >=.
    for (const auto& event : melody->events)
        if (event.on && (last == nullptr || event.tick >= last->tick))
            last = &event;

    // A melody that stopped in an earlier section gives no final note. The one tick of slack keeps
    // a note that starts a hair before the run.
    if (last == nullptr || last->note < 0 || last->tick < lastRunStart - 1.0)
        return std::nullopt;

    // d is the distance in semitones above the nearest root below. Up to 6 the note drops by d,
    // otherwise it rises by 12 - d: with root 0, note 64 goes down to 60 and note 67 goes up to
    // 72.
    const int d = pitchClassOf (last->note - root);
    return juce::jlimit (0, 127, d <= 6 ? last->note - d : last->note - d + 12);
}

EndingChord endingChord (RenderTracks& lanes, const ChordTimeline& timeline, const Song& song,
                         const std::vector<int>& tones)
{
    const auto& last = timeline.back();
    const int root = noteIndex (last.note);

    EndingChord chord;
    chord.pad = voicingNear (root, tones, 55);
    chord.piano = voicingNear (root, tones, 64);

    // The guitar fingers the written chord under its capo and sounds at pitch.
    const int shape = pitchClassOf (root - song.capoShift);
    for (const int pitch : guitarShape (shape, tones, shape))
        chord.guitar.push_back (pitch + song.capoShift);

    // When no guitar shape is found, the plain chord tones stand in, so the lane still has a final
    // chord.
    if (chord.guitar.empty())
        for (const int interval : tones)
            chord.guitar.push_back (root + 48 + interval);

    chord.bass = root + 36;
    chord.melody = endingMelodyNote (lanes, timeline, root);
    return chord;
}

/** The lanes the ending plays on: a lane that is off in the last section (muted, or its pattern "off") stays
    silent, so that a muted lane does not come back for the final chord. */
struct EndingLanes
{
    RenderTracks& lanes;
    const StyleParts& lastParts;

    bool plays (const char* lane) const
    {
        // A lane name StyleParts does not know counts as playing; only the exact text "off"
        // silences it.
        const auto* pattern = lastParts.lane (lane);
        return pattern == nullptr || *pattern != "off";
    }

    void chord (const char* lane, const std::vector<int>& pitches, int velocity, double from, double to) const
    {
        if (plays (lane))
            addChordToTrack (lanes, lane, pitches, velocity, from, to);
    }

    void hit (int note, int velocity, double tick) const
    {
        if (plays ("drums"))
            addDrumHit (lanes, note, velocity, tick);
    }
};

// The integers are velocities except bassPitch, which sits between the bass and melody velocities,
// so a swapped argument still compiles. The bass pitch is passed apart from chord.bass because the
// classic hits move it.
void strike (const EndingLanes& lanes, const EndingChord& chord, int pad, int piano, int guitar, int bass,
             int bassPitch, int melody, double from, double to)
{
    lanes.chord ("pad", chord.pad, pad, from, to);
    lanes.chord ("piano", chord.piano, piano, from, to);
    lanes.chord ("guitar", chord.guitar, guitar, from, to);
    lanes.chord ("bass", {bassPitch}, bass, from, to);

    if (chord.melody.has_value())
        lanes.chord ("melody", {*chord.melody}, melody, from, to);
}

void addFade (const EndingLanes& target, const ChordTimeline& timeline, const ResolvedStyle& style, const Song& song,
              const EndingChord& chord, bool heldMelody, double end, double length)
{
    // The repeats drop the slot's fill and punch but keep its length, so the two of them last
    // exactly the two slot lengths that endingTicks reports for a fade.
    auto repeat = timeline.back();
    repeat.fill = false;
    repeat.fillName = {};
    repeat.punch = 0;
    const ChordTimeline chords{repeat, repeat};

    auto& lanes = target.lanes;
    auto append = [&] (const char* lane, LaneEvents events) { appendToTrack (lanes, end, lane, events); };

    append ("pad", makePadPart (chords, style, song.arranger));
    append ("bass", makeBassPart (chords, style, song.arranger, nullptr));
    append ("piano", makePianoPart (chords, style, song.arranger));
    append ("guitar", makeGuitarPart (chords, style, song.arranger, song.capoShift, nullptr));
    append ("drums", makeDrumPart (chords, style, nullptr));

    // heldMelody may be true only when chord.melody holds a note, since it is dereferenced here.
    if (heldMelody)
        target.chord ("melody", {*chord.melody}, 90, end, end + length);
    else
        append ("melody", makeMelodyPart (chords, style, song.key, song.mode, nullptr));

    for (const char* lane : {"pad", "bass", "piano", "guitar", "melody", "drums"})
    {
        auto* track = findTrack (lanes, lane);

        if (track == nullptr)
            continue;

        const int level = trackLevel (song, lane);

        // Eight even steps with integer division, reaching 0 exactly at the ending's last tick:
        // from a level of 100 the first step is 88, the fourth 50 and the eighth 0.
        for (int i = 1; i <= 8; ++i)
            track->levels.push_back ({end + i * length / 8.0, juce::jlimit (0, 127, level - (level * i) / 8)});
    }
}
} // namespace

double endingTicks (const ChordTimeline& timeline, const Song& song)
{
    if (timeline.empty())
        return 0.0;

    const auto word = endingWord (song);
    const auto& last = timeline.back();

    // The fade plays the last chord twice more, so it lasts as long as those two repeats in every meter.
    if (word == "fade")
        return 2.0 * slotTicks (last);

    return endingBarsFor (word) * endingBarBeats (last) * ticksPerBeat;
}

int endingBarsFor (const juce::String& word)
{
    if (isNoEnding (word))
        return 0;

    return word == "button" ? 1 : 2;
}

double addSongEnding (RenderTracks& lanes, const ChordTimeline& timeline, const ResolvedStyle& style, const Song& song)
{
    const auto word = endingWord (song);
    const double length = endingTicks (timeline, song);

    // An empty timeline also has length 0 and returns here, before timeline.back() is read below.
    if (!(length > 0.0))
        return 0.0;

    double end = 0.0;
    for (const auto& slot : timeline)
        end += slotTicks (slot);

    const auto& last = timeline.back();
    const int beatsPerBar = endingBarBeats (last);
    const int root = noteIndex (last.note);
    const auto tones = chordIntervals (last.quality, song.arranger);
    const auto chord = endingChord (lanes, timeline, song, tones);
    const EndingLanes target{lanes, style.forSection (last.sectionId)};

    if (word == "button")
    {
        // The stab lasts half a beat, yet the ending still counts a whole bar; the rest of that
        // bar is silence.
        strike (target, chord, 80, 88, 86, 96, chord.bass, 96, end, end + 240.0);
        target.hit (49, 110, end);
        target.hit (36, 110, end);
    }
    else if (word == "classic")
    {
        // Takes the chord's third tone, so an altered fifth is followed; chords with fewer than
        // three tones use 7 semitones.
        const int fifth = tones.size() >= 3 ? tones[2] : 7;

        struct Hit
        {
            int velocity, bassPitch, drum;
        };

        // One hit on each of the first three beats, growing louder while the bass goes from the
        // root to the fifth.
        const Hit hits[] = {{70, root + 36, 36}, {78, root + fifth + 36, 38}, {86, root + fifth + 36, 36}};

        for (int k = 0; k < 3; ++k)
        {
            const double at = end + ticksPerBeat * k;
            const int v = hits[k].velocity;
            strike (target, chord, v - 10, v, v - 4, v + 8, hits[k].bassPitch, v + 6, at, at + 264.0);
            target.hit (hits[k].drum, 100, at);
        }

        // The long chord enters on the fourth beat and is held for one bar's worth of beats: in
        // 4/4 from 1440 to 3360 ticks after the end, within an ending of 3840.
        const double finalAt = end + 1440.0;
        strike (target, chord, 78, 92, 90, 100, chord.bass, 98, finalAt, end + (beatsPerBar + 3) * ticksPerBeat);
        target.hit (49, 116, finalAt);
        target.hit (36, 110, finalAt);
    }
    else if (word == "fade")
    {
        // The melody is held only when the last section has melody notes of its own; otherwise the
        // fade generates a melody for the repeats. The index is checked first because it is used
        // to read the section list.
        const bool sectionHasMelody = juce::isPositiveAndBelow (last.sectionIndex, song.sections.size()) &&
                                      !song.sections.getReference (last.sectionIndex).melNotes.isEmpty();
        addFade (target, timeline, style, song, chord, chord.melody.has_value() && sectionHasMelody, end, length);
    }
    else
    {
        strike (target, chord, 62, 66, 64, 84, chord.bass, 88, end, end + length);
        target.hit (49, 108, end);
        target.hit (36, 100, end);
    }

    // The result can be a fraction: a fade on a 3-beat chord in 4/4 lasts 2880 ticks, which is 1.5
    // bars.
    return length / (beatsPerBar * ticksPerBeat);
}
} // namespace riffmill
