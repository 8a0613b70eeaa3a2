#include "riffmill/model/ModelTestHost.h"
#include "riffmill/model/SongJson.h"
#include "riffmill/ui/RiffmillNativePanel.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The song history takes a whole-song snapshot before every edit and rebuilds every row on undo. A song of 32
// sections with four 200 KB feature MIDI parts is a heavy sketch; the snapshot alone is the peer of a step plus
// undo. Rebuilding 64 rows is what loading a long sketch costs. Target: a step plus its undo well inside a frame
// of interaction (tens of milliseconds), the snapshot a small part of it.
namespace
{
riffmill::Song heavySong (int sections, bool withFeatures)
{
    riffmill::Song song;
    juce::Random random (11);

    for (int i = 0; i < sections; ++i)
    {
        riffmill::Section section;
        section.id = "Part " + juce::String (i + 1);

        for (int c = 0; c < 8; ++c)
        {
            riffmill::Chord chord;
            chord.note = juce::StringArray{"C", "F", "G", "A"}[c % 4];
            section.chords.add (chord);
        }

        section.lyrics = "A line of words for the section\nand another one";
        song.sections.add (section);
    }

    if (withFeatures)
        for (auto& feature : song.features)
        {
            feature.midi.setSize (200 * 1024);
            random.fillBitsRandomly (feature.midi.getData(), feature.midi.getSize());
            feature.name = "Feature";
        }

    return song;
}

struct PanelFixture
{
    riffmill::test::ModelTestHost host;
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<RiffmillNativePanel> panel = std::make_unique<RiffmillNativePanel>();

    explicit PanelFixture (const riffmill::Song& song)
    {
        panel->getState().song = song;
        panel->rebuildFromSong();
        panel->clearUndoHistory();
    }

    ~PanelFixture() { panel.reset(); }
};
} // namespace

static void BM_RecordUndoStepAndUndo (benchmark::State& state)
{
    PanelFixture fixture (heavySong (32, true));
    const auto bytes =
        juce::JSON::toString (riffmill::songToVar (fixture.panel->currentSong()), true).getNumBytesAsUTF8();

    for (auto _ : state)
    {
        fixture.panel->recordUndoStep();
        fixture.panel->undo();
    }

    state.counters["snapshotBytes"] = (double)bytes;
}
BENCHMARK (BM_RecordUndoStepAndUndo)->Unit (benchmark::kMillisecond);

static void BM_SnapshotOnly (benchmark::State& state)
{
    PanelFixture fixture (heavySong (32, true));

    for (auto _ : state)
        benchmark::DoNotOptimize (riffmill::songToVar (fixture.panel->currentSong()));
}
BENCHMARK (BM_SnapshotOnly)->Unit (benchmark::kMillisecond);

static void BM_RebuildFromSong64 (benchmark::State& state)
{
    PanelFixture fixture (heavySong (64, false));

    for (auto _ : state)
        fixture.panel->rebuildFromSong();
}
BENCHMARK (BM_RebuildFromSong64)->Unit (benchmark::kMillisecond);
