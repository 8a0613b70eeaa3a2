// The offline render of 16 stereo 24-bit tracks of 4 minutes each to a 24-bit, 48 kHz WAV file, beside `sox -m`
// mixing the same 16 files into the same kind of file and `cat` reading them in the same run. Counters (medians over
// the iterations): ours_s, sox_s and cat_s (seconds per mix), ours_x_realtime, sox_x_realtime and cat_x_realtime,
// and speedup (sox's time / ours). The fixture files are made by sox once per run in a temporary folder and deleted
// at exit.

#include "SixteenTrackSong.h"
#include "engine/render/Renderer.h"

#include <benchmark/benchmark.h>

namespace
{
using benchsupport::secondsSince;
using Song = benchsupport::SixteenTrackSong;
constexpr double trackSeconds = Song::trackSeconds, sampleRate = Song::sampleRate;

/** Our export and sox's mix, one after the other in each iteration, so both see the same machine and page cache. */
void renderSixteenTracksAgainstSox (benchmark::State& state)
{
    auto& song = Song::get();

    if (!song.isReady())
        return state.SkipWithError (song.error.toRawUTF8());

    juce::WavAudioFormat wav;
    engine::Renderer::Parameters parameters;
    parameters.edit = song.edit.get();
    parameters.engine = song.engine.get();
    parameters.tracksToDo.setRange (0, song.edit->getAllTracks().size(), true);
    parameters.destFile = song.folder.getChildFile ("render.wav");
    parameters.audioFormat = &wav;
    parameters.bitDepth = 24;
    parameters.sampleRateForAudio = sampleRate;
    parameters.time = {0.0, trackSeconds};
    parameters.renderInParallel = state.range (0) == 1;

    benchsupport::timeAgainstSox (state, song, ".wav",
                                  [&] (juce::String& error)
                                  {
                                      const auto start = std::chrono::steady_clock::now();
                                      return engine::Renderer::renderToFile (parameters, &error) ? secondsSince (start)
                                                                                                 : -1.0;
                                  });
}
} // namespace

// Argument 1: independent tracks render in parallel (as an export with instruments does); 0: one after the other
// (as an export of audio tracks alone does).
BENCHMARK (renderSixteenTracksAgainstSox)
    ->Arg (1)
    ->Arg (0)
    ->Unit (benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations (5);
