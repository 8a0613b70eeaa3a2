// The mix export's own path (plan, render, finish, as File > Export > Mix and zellbox-export-mix run it), side by
// side in the same run with the tool a user would otherwise reach for:
// - 16 stereo 24-bit tracks of 4 minutes into a 48 kHz, 24-bit WAV or FLAC file, against `sox -m` of the same files
//   into the same format and `cat` of them into /dev/null (the page cache's floor). Counters, medians over the
//   iterations: ours_s, sox_s, cat_s, ours_x_realtime, sox_x_realtime, cat_x_realtime and speedup (sox's time /
//   ours).
// - The six-lane band (64 bars, 128 s) on six "soundFont" tracks into a 44.1 kHz WAV file, against `fluidsynth -F`
//   on the same MIDI file and font. Counters: ours_s, fluidsynth_s and ratio (ours / fluidsynth's time).

#include "SixteenTrackSong.h"
#include "plugins/SixLaneBand.h"
#include "plugins/SoundFontCache.h"
#include "plugins/SoundFontSynth.h"
#include "project/MixExport.h"

#include <benchmark/benchmark.h>

namespace
{
using benchsupport::secondsSince;
using Song = benchsupport::SixteenTrackSong;

/** One mix export into file; the seconds it took, or a negative value with the reason in error. */
double timeExport (engine::Edit& edit, const juce::File& file, int sampleRate, juce::String& error)
{
    const auto start = std::chrono::steady_clock::now();
    zell::MixExportOptions options;
    options.sampleRate = sampleRate;
    const auto plan = zell::planMixExport (edit, file, options);

    if (plan.refusal)
    {
        error = plan.refusal->title + ": " + plan.refusal->text;
        return -1.0;
    }

    juce::int64 frames = 0;
    const auto completed = zell::renderMixExportHere (plan, frames, error);

    if (const auto outcome = zell::finishMixExport (plan, completed, false, error); !outcome.ok)
    {
        error = outcome.report.title + ": " + outcome.report.text;
        return -1.0;
    }

    return secondsSince (start);
}

/** Argument 0: WAV, 1: FLAC. */
void exportSixteenTracksAgainstSox (benchmark::State& state)
{
    auto& song = Song::get();

    if (!song.isReady())
        return state.SkipWithError (song.error.toRawUTF8());

    const juce::String extension = state.range (0) == 1 ? ".flac" : ".wav";
    benchsupport::timeAgainstSox (state, song, extension,
                                  [&] (juce::String& error) {
                                      return timeExport (*song.edit, song.folder.getChildFile ("export" + extension),
                                                         (int)Song::sampleRate, error);
                                  });
}

void exportBandAgainstFluidSynth (benchmark::State& state)
{
    auto& song = Song::get(); // its engine is the program's offline one

    if (song.engine == nullptr)
        return state.SkipWithError (song.error.toRawUTF8());

    const auto folder = song.folder;
    const auto midi = zell::test::makeSixLaneBand (64);
    const auto midiFile = folder.getChildFile ("band.mid");
    {
        midiFile.deleteFile();
        juce::FileOutputStream out (midiFile);
        midi.writeTo (out, 1);
    }

    engine::Edit::Options options{*song.engine, engine::Edit::createEmptyEditState ("0.1.0"), {}};
    auto edit = engine::Edit::createEdit (options);
    const auto seconds = zell::test::addMidiFileAsTracks (*edit, midi);
    const auto font = zell::SoundFontCache::getInstance().getDefaultFontFile().getFullPathName();
    double ours = 0.0, theirs = 0.0;

    for (auto _ : state)
    {
        juce::String error;
        const auto oursThisTime = timeExport (*edit, folder.getChildFile ("band.wav"), 44100, error);

        if (oursThisTime < 0.0)
            return state.SkipWithError (error.toRawUTF8());

        ours += oursThisTime;
        const auto start = std::chrono::steady_clock::now();
        juce::ChildProcess fluidsynth;

        if (!fluidsynth.start ({"fluidsynth", "-n", "-i", "-q", "-R", "0", "-C", "0", "-r", "44100", "-g",
                                juce::String (zell::SoundFontSynth::outputGain), "-F",
                                folder.getChildFile ("band-fluidsynth.wav").getFullPathName(), font,
                                midiFile.getFullPathName()}))
            return state.SkipWithError ("fluidsynth could not be started");

        fluidsynth.readAllProcessOutput();
        fluidsynth.waitForProcessToFinish (600000);
        theirs += secondsSince (start);
        state.SetIterationTime (oursThisTime);
    }

    const auto n = (double)state.iterations();
    state.counters["audio_s"] = seconds;
    state.counters["ours_s"] = ours / n;
    state.counters["fluidsynth_s"] = theirs / n;
    state.counters["ratio"] = ours / theirs;
}
} // namespace

BENCHMARK (exportSixteenTracksAgainstSox)
    ->Arg (0)
    ->Arg (1)
    ->Unit (benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations (5);

BENCHMARK (exportBandAgainstFluidSynth)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (3);
