/*
 * Times two jobs: constructing the panel over a data folder filled beforehand, and saving or
 * loading one large drum library. The seeding helpers make records in memory and store them
 * through the same save functions the library benchmark times, so the panel finds files in the
 * format it reads. Setup and cleanup stay outside the timed loops. The benchmarks share one
 * process, so each run that gets past its setup ends by clearing the engine's libraries, and the
 * drum benchmarks also delete their folder.
 */
#include "riffmill/engine/UserPatternRegistry.h"
#include "riffmill/model/ModelTestHost.h"
#include "riffmill/patterns/EngineLibraries.h"
#include "riffmill/model/SketchFiles.h"
#include "riffmill/patterns/LibraryFiles.h"
#include "riffmill/patterns/PatternLibraries.h"
#include "riffmill/patterns/StyleLibrary.h"
#include "riffmill/ui/RiffmillNativePanel.h"

#include <benchmark/benchmark.h>

// Building the Riffmill panel, which reads every user library, the styles and the band rig before it shows the
// last sketch: over a data folder with 500 patterns in each library and 500 styles, and over an empty one, both
// showing a last sketch of 64 sections.
namespace
{
// Record can't be deduced from a lambda, so callers name it, as in
// named<riffmill::UserDrumPattern>. The name is set before fill runs, so fill sees it and could
// replace it. A count of 0 gives an empty list without calling fill.
template <typename Record>
juce::Array<Record> named (int count, const std::function<void (Record&, int)>& fill)
{
    juce::Array<Record> list;

    for (int i = 0; i < count; ++i)
    {
        Record record;
        record.name = "Pattern " + juce::String (i);
        fill (record, i);
        list.add (record);
    }

    return list;
}

// With count 0 every save still runs, each with an empty list, so both panel benchmarks go through
// the same setup.
void seedLibraries (const juce::File& data, int count)
{
    riffmill::LibraryFolder folder (data);
    const riffmill::StepList steps{0, 2, 4, 6, 8, 10, 12, 14};
    riffmill::saveUserDrumPatterns (folder, named<riffmill::UserDrumPattern> (count,
                                                                              [&] (auto& p, int i)
                                                                              {
                                                                                  p.kick = p.snare = p.hat = steps;
                                                                                  // Spreads the patterns over eight percussion rows,
                                                                                  // 63 to 70: pattern 0 uses 63, pattern 7 uses 70 and
                                                                                  // pattern 8 is back at 63.
                                                                                  p.perc[63 + i % 8] = steps;
                                                                              }));
    riffmill::saveUserFillPatterns (
        folder, named<riffmill::UserFillPattern> (count, [&] (auto& p, int) { p.snare = p.tomHi = p.crash = steps; }));
    riffmill::saveUserGuitarPatterns (folder, named<riffmill::UserGuitarPattern> (count,
                                                                                  [&] (auto& p, int)
                                                                                  {
                                                                                      p.steps = steps;
                                                                                      // One voice for each of the eight steps; a change to
                                                                                      // the shared step list needs the same change of
                                                                                      // length here and in the bass and piano lists below.
                                                                                      p.voices = {6, 7, 6, 7,
                                                                                                  6, 7, 6, 7};
                                                                                  }));
    riffmill::saveUserBassPatterns (folder, named<riffmill::UserBassPattern> (count,
                                                                              [&] (auto& p, int)
                                                                              {
                                                                                  p.steps = steps;
                                                                                  p.degs = {0, 7, 12, 7, 0, 7, 12, 7};
                                                                              }));
    riffmill::saveUserPianoPatterns (folder, named<riffmill::UserPianoPattern> (count,
                                                                                [&] (auto& p, int)
                                                                                {
                                                                                    p.voicing = "close";
                                                                                    p.lhSteps = p.rhSteps = steps;
                                                                                    p.lhVoices = p.rhTones = {
                                                                                        1, 2, 3, 4, 5, 1, 2, 3};
                                                                                }));
    riffmill::saveUserMelodies (
        folder, named<riffmill::UserMelodyPattern> (count, [&] (auto& p, int) { p.steps = p.degs = p.lens = steps; }));

    juce::Array<riffmill::StylePreset> styles;

    for (int i = 0; i < count; ++i)
    {
        riffmill::StylePreset style;
        // The remainder groups the styles into 20 genres, so 500 styles make 25 in each; style 21
        // lands in "user 1".
        style.genre = "user " + juce::String (i % 20);
        style.variation = "Style " + juce::String (i);
        // Matches the name that named() gave the drum pattern of the same index, so each style
        // refers to a pattern in the library saved above.
        style.patterns.drums = "Pattern " + juce::String (i);
        styles.add (style);
    }

    riffmill::saveUserStyles (folder, styles);
}

// Stores a song of 64 sections with 8 default chords each, 512 chords in all, and then records it
// as the last sketch. The setting holds the sketch's name, not its path, so it must stay the same
// text that sketchFileFor() gets.
void seedLastSketch (riffmill::ModelHost& host)
{
    riffmill::Song song;

    for (int s = 0; s < 64; ++s)
    {
        riffmill::Section section;
        section.id = "Section " + juce::String (s + 1);

        for (int c = 0; c < 8; ++c)
            section.chords.add (riffmill::Chord());

        song.sections.add (section);
    }

    riffmill::sketchesFolder().createDirectory();
    riffmill::writeSketchFile (riffmill::sketchFileFor ("Long"), riffmill::sketchJsonText (song, {}, {}, {}));
    host.setSetting ("rmLastSketch", "Long");
}

// Google Benchmark may call this several times while it settles on an iteration count, and again
// for each repetition, so every call seeds a new host.
void buildPanel (benchmark::State& state, int patterns)
{
    // Checked before any JUCE object exists, so a machine without a display reports a skipped
    // benchmark instead of trying to open the GUI.
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
    {
        state.SkipWithError ("needs a display");
        return;
    }

    // Declared first so that it is destroyed last: the host and every panel live within JUCE's GUI
    // lifetime.
    juce::ScopedJuceInitialiser_GUI gui;
    riffmill::test::ModelTestHost host;
    seedLibraries (host.dataFolder(), patterns);
    seedLastSketch (host);

    for (auto _ : state)
    {
        // The panel is local to the iteration, so its destruction is timed along with its
        // construction.
        RiffmillNativePanel panel;
        benchmark::DoNotOptimize (panel.getLibraryState().user.drums.size());
    }

    librarytest::clearEngineLibraries();
}
} // namespace

static void riffmillPanelOver500PatternLibraries (benchmark::State& state)
{
    buildPanel (state, 500);
}

static void riffmillPanelOverEmptyLibraries (benchmark::State& state)
{
    buildPanel (state, 0);
}

BENCHMARK (riffmillPanelOver500PatternLibraries)
    ->Unit (benchmark::kMillisecond)
    ->Repetitions (5)
    ->ReportAggregatesOnly();
BENCHMARK (riffmillPanelOverEmptyLibraries)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly();

// One library of 2,000 grooves (eight steps on three drums and one percussion row each), written whole through
// the safe writer and read back, as every editor save and every panel build does.
namespace
{
juce::Array<riffmill::UserDrumPattern> grooves (int count)
{
    const riffmill::StepList steps{0, 2, 4, 6, 8, 10, 12, 14};
    return named<riffmill::UserDrumPattern> (count,
                                             [&] (auto& p, int i)
                                             {
                                                 p.kick = p.snare = p.hat = steps;
                                                 p.perc[63 + i % 8] = steps;
                                             });
}

// Only picks an unused path and creates nothing. As the name was free, the recursive delete at the
// end of a benchmark removes just what that run put there.
juce::File benchFolder()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getNonexistentChildFile ("zellbox-library-bench", {}, false);
}
} // namespace

static void riffmillDrumLibraryWrite2000 (benchmark::State& state)
{
    const auto data = benchFolder();
    riffmill::LibraryFolder folder (data);
    // Built before the loop so that the timing covers the save alone.
    const auto list = grooves (2000);

    for (auto _ : state)
        if (riffmill::saveUserDrumPatterns (folder, list).failed())
            state.SkipWithError ("the library could not be written");

    // The size is read before the folder is deleted, and the integer division drops any part of a
    // KiB.
    state.SetLabel ((juce::String (data.getChildFile ("drum_patterns.json").getSize() / 1024) + " KiB").toStdString());
    librarytest::clearEngineLibraries();
    data.deleteRecursively();
}

static void riffmillDrumLibraryRead2000 (benchmark::State& state)
{
    const auto data = benchFolder();
    riffmill::LibraryFolder folder (data);
    riffmill::saveUserDrumPatterns (folder, grooves (2000));
    // Shared by all iterations, so a load that appended instead of replacing would leave more than
    // 2000 records and fail the check below.
    juce::Array<riffmill::UserDrumPattern> list;

    for (auto _ : state)
    {
        riffmill::loadUserDrumPatterns (folder, list);
        benchmark::DoNotOptimize (list.size());
    }

    // Checked once, after the timing, on the last load's result; this also catches a failed save
    // in the setup, whose result isn't looked at there.
    if (list.size() != 2000)
        state.SkipWithError ("the library did not read back whole");

    librarytest::clearEngineLibraries();
    data.deleteRecursively();
}

BENCHMARK (riffmillDrumLibraryWrite2000)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly();
BENCHMARK (riffmillDrumLibraryRead2000)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly();
