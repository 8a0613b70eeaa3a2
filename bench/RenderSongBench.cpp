#include "riffmill/engine/SongRenderer.h"
#include "riffmill/engine/GeneralMidiTables.h"

#include <benchmark/benchmark.h>

// A whole render runs the six generators, the Natural passes, the tidy pass and the MIDI writer on the message
// thread, each time the user previews the band. A 64-bar song (intro, verses, choruses, bridge, with an ending
// and a lead-in fill) should render well within a tenth of a second. Target: at most 5 ms.
namespace
{
riffmill::Song sixtyFourBarSong()
{
    riffmill::Song song;
    song.player = 1;
    song.endingStyle = "classic";
    song.songLanePatterns.fillIn = "tomRoll";
    const char* names[] = {"Intro", "Verse", "Chorus", "Verse 2", "Chorus 2", "Bridge", "Chorus 3", "Outro"};

    for (int s = 0; s < 8; ++s)
    {
        riffmill::Section section;
        section.id = names[s];

        for (int c = 0; c < 8; ++c)
        {
            riffmill::Chord chord;
            chord.note = riffmill::noteNameList()[(s * 5 + c * 7) % 12];
            chord.quality = c % 2 == 0 ? "maj" : "min7";
            section.chords.add (chord);
        }

        song.sections.add (section);
    }

    return song;
}

void renderSixtyFourBars (benchmark::State& state)
{
    const auto song = sixtyFourBarSong();

    for (auto _ : state)
        benchmark::DoNotOptimize (riffmill::renderSong (song));
}
} // namespace

BENCHMARK (renderSixtyFourBars)->Unit (benchmark::kMillisecond);
