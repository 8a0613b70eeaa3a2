#include "NullBandEngine.h"
#include "SixtyFourBarSong.h"

#include "riffmill/band/SongPreviewPlayer.h"
#include "riffmill/model/ModelTestHost.h"
#include "riffmill/ui/RiffmillNativePanel.h"
#include "riffmill/ui/SectionRow.h"

#include <benchmark/benchmark.h>

// From a chord's quality change while the band previews to the new band waiting in the player's mailbox: the panel's
// re-preview step (the song gathered from the rows, the render, the bar times, the comparison with what plays, and
// the swap hook, which parses the MIDI and stores it for the audio thread of a player on the Null device), the 250 ms
// wait for more edits left out. Its peer is the render alone on the same song, so the render's share shows. Songs:
// an 8-bar sketch and the 64-bar song of the render benchmark. Target for 8 bars: a few ms, under one audio block
// (5.3 ms at 48 kHz / 256).
namespace
{
riffmill::Song eightBarSketch()
{
    riffmill::Song song;
    song.bpm = 120;
    riffmill::Section verse;
    verse.id = "Verse";

    for (const auto* root : {"C", "A", "F", "G", "C", "E", "F", "G"})
    {
        riffmill::Chord chord;
        chord.note = root;
        verse.chords.add (chord);
    }

    song.sections.add (verse);
    return song;
}

/** A panel previewing a song through a started player, its delayed calls run at once. */
struct PreviewFixture
{
    juce::ScopedJuceInitialiser_GUI gui;
    riffmill::test::ModelTestHost host;
    SongPreviewPlayer player{benchsupport::bandEngine()};
    std::unique_ptr<RiffmillNativePanel> panel;
    bool started = false;
    int swaps = 0;

    explicit PreviewFixture (const riffmill::Song& song)
    {
        started = player.ensureStarted();
        panel = std::make_unique<RiffmillNativePanel>();
        panel->previewCallAfter = [] (int, std::function<void()> call) { call(); };
        panel->onPlayBandMidi = [this] (const juce::MemoryBlock& midi) { player.playLoop (midi, 0.0); };
        panel->onSwapSongMidi = [this] (const juce::MemoryBlock& midi, const std::vector<double>& times)
        {
            player.replaceAtBoundary (midi, times);
            ++swaps;
        };
        panel->getState().song = song;
        panel->rebuildFromSong();
        panel->startPreview();
    }

    /** Gives the first chord another quality each time, so every render differs from the one playing. */
    void changeQuality (int step)
    {
        panel->getSectionRows()[0]->section.chords.getReference (0).quality = step % 2 == 0 ? "min" : "maj";
    }
};

void rePreview (benchmark::State& state, const riffmill::Song& song, bool renderOnly)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
    {
        state.SkipWithError ("needs a display");
        return;
    }

    PreviewFixture fixture (song);

    if (!fixture.started || !fixture.panel->getPreviewState().playing)
    {
        state.SkipWithError ("the preview did not start (no SoundFont, or nothing to play)");
        return;
    }

    int step = 0;

    for (auto _ : state)
    {
        fixture.changeQuality (step++);

        if (renderOnly)
            benchmark::DoNotOptimize (fixture.panel->renderForPreview());
        else
            fixture.panel->scheduleRePreview();
    }

    if (!renderOnly && fixture.swaps != step)
        state.SkipWithError ("a re-preview did not swap its band in");
}

void rePreviewEightBars (benchmark::State& state)
{
    rePreview (state, eightBarSketch(), false);
}

void renderEightBars (benchmark::State& state)
{
    rePreview (state, eightBarSketch(), true);
}

void rePreviewSixtyFourBars (benchmark::State& state)
{
    rePreview (state, benchsupport::sixtyFourBarSong(), false);
}

void renderSixtyFourBarsForPreview (benchmark::State& state)
{
    rePreview (state, benchsupport::sixtyFourBarSong(), true);
}
} // namespace

BENCHMARK (rePreviewEightBars)->Unit (benchmark::kMillisecond)->Repetitions (9)->ReportAggregatesOnly();
BENCHMARK (renderEightBars)->Unit (benchmark::kMillisecond)->Repetitions (9)->ReportAggregatesOnly();
BENCHMARK (rePreviewSixtyFourBars)->Unit (benchmark::kMillisecond)->Repetitions (9)->ReportAggregatesOnly();
BENCHMARK (renderSixtyFourBarsForPreview)->Unit (benchmark::kMillisecond)->Repetitions (9)->ReportAggregatesOnly();
