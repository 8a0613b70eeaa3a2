/*
 * Measures how long it takes to turn a finished song into the notes of its drum, bass, pad,
 * guitar, piano and melody parts. The song, its chord timeline and its resolved style are built
 * once before the timed loop, and the generators all read that same timeline and style. The
 * Natural pass works on the piano part already made, so it has to follow that generator.
 */
#include "riffmill/engine/BassPart.h"
#include "riffmill/engine/ChordTimeline.h"
#include "riffmill/engine/DrumPart.h"
#include "riffmill/engine/GuitarPart.h"
#include "riffmill/engine/MelodyPart.h"
#include "riffmill/engine/NaturalPiano.h"
#include "riffmill/engine/PadPart.h"
#include "riffmill/engine/PianoPart.h"
#include "riffmill/engine/ResolvedStyle.h"

#include <benchmark/benchmark.h>

// All six lanes of a 64-bar song, the work the band does on every chord edit before it can play. Four sections of
// eight bars, each played twice, two chords a bar, played Natural so every extra pass runs too.
namespace
{
riffmill::Song sixtyFourBarSong (int player)
{
    riffmill::Song song;
    song.key = "G";
    song.genre = "pop";
    song.player = player;
    // Two sections share the name Verse but not their chords, as each section starts one root
    // further on.
    const char* names[] = {"Verse", "Chorus", "Verse", "Bridge"};
    const char* roots[] = {"G", "E", "C", "D", "A", "B", "F#", "C"};

    for (int s = 0; s < 4; ++s)
    {
        riffmill::Section section;
        section.id = names[s];
        section.repeats = 2;

        for (int c = 0; c < 16; ++c)
        {
            riffmill::Chord chord;
            // Section 0 opens G, E, C and section 1 opens E, C, D. The qualities run in threes
            // against eight roots, so a root can return with another quality: E is minor at c = 1
            // and major at c = 9.
            chord.note = roots[(c + s) % 8];
            chord.quality = c % 3 == 1 ? "min" : "maj";
            chord.split = true;
            section.chords.add (chord);
        }

        song.sections.add (section);
    }

    return song;
}

void allSixLanes (benchmark::State& state)
{
    const auto song = sixtyFourBarSong ((int) state.range (0));
    const auto timeline = riffmill::makeChordTimeline (song);
    const auto style = riffmill::resolveStyle (song);
    size_t notes = 0;

    for (auto _ : state)
    {
        auto drums = riffmill::makeDrumPart (timeline, style, &song);
        auto bass = riffmill::makeBassPart (timeline, style, song.arranger, &song);
        auto pad = riffmill::makePadPart (timeline, style, song.arranger);
        auto guitar = riffmill::makeGuitarPart (timeline, style, song.arranger, 0, &song);
        auto piano = riffmill::makePianoPart (timeline, style, song.arranger);
        auto melody = riffmill::makeMelodyPart (timeline, style, song.key, song.mode, &song);

        if (song.player == 1)
        {
            std::vector<riffmill::TimedValue> pedal;
            riffmill::applyNaturalPiano (piano, pedal, timeline, song);
        }

        // Counted after the Natural pass, so the piano's share is its final one; pedal values are
        // left out.
        notes = drums.size() + bass.size() + pad.size() + guitar.size() + piano.size() + melody.size();
        benchmark::DoNotOptimize (notes);
    }

    state.counters["notes"] = (double) notes;
}
} // namespace

// 0 = Steady, 1 = Natural.
BENCHMARK (allSixLanes)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
