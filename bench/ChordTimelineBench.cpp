#include "riffmill/engine/ChordTimeline.h"
#include "riffmill/engine/GeneratorFunctions.h"
#include "riffmill/engine/GeneralMidiTables.h"
#include "riffmill/engine/Progressions.h"

#include <benchmark/benchmark.h>

// The timeline and its bar positions are built once per render, before any generator runs; a long song (24
// sections of 16 chords, repeated twice, one section in 12/8: 768 slots) stays well under a frame. Target: < 1 ms.
namespace
{
riffmill::Song longSong()
{
    riffmill::Song song;
    const char* names[] = {"Intro", "Verse", "Chorus", "Bridge"};

    for (int s = 0; s < 24; ++s)
    {
        riffmill::Section section;
        section.id = juce::String (names[s % 4]) + " " + juce::String (s / 4 + 1);
        section.repeats = 2;

        if (s == 5)
        {
            section.beatsPerBar = 6;
            section.compound = 1;
        }

        for (int c = 0; c < 16; ++c)
        {
            riffmill::Chord chord;
            chord.note = riffmill::noteNameList()[(c * 7) % 12];
            chord.split = c % 3 == 0;
            section.chords.add (chord);
        }

        song.sections.add (section);
    }

    return song;
}

void timelineAndBarPositions (benchmark::State& state)
{
    const auto song = longSong();

    for (auto _ : state)
    {
        const auto timeline = riffmill::makeChordTimeline (song);
        benchmark::DoNotOptimize (riffmill::barPositions (timeline));
    }
}

// The song starter reads a whole catalogue row per role; reading every row of both catalogues in one key measures
// the numeral reader. Target: < 5 ms for the lot.
void readEveryCatalogueRow (benchmark::State& state)
{
    for (auto _ : state)
    {
        int chords = 0;

        for (const bool minor : {false, true})
            for (const auto& [key, set] : minor ? riffmill::minorProgressions() : riffmill::majorProgressions())
                for (const auto* list : {&set.intro, &set.verse, &set.chorus, &set.bridge, &set.a, &set.b})
                    for (const auto& row : *list)
                        chords += riffmill::chordsFromProgression (row, "E", minor ? "minor" : "major", key).size();

        benchmark::DoNotOptimize (chords);
    }
}
} // namespace

BENCHMARK (timelineAndBarPositions)->Unit (benchmark::kMicrosecond);
BENCHMARK (readEveryCatalogueRow)->Unit (benchmark::kMillisecond);
