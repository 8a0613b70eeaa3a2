// A dense six-lane band (64 bars of the arrangement engine's pop band, 128 s at 120 BPM) played through six
// "soundFont" instruments and rendered offline, side by side in the same run with FluidSynth's own command-line
// renderer (`fluidsynth -F`) on the same MIDI file and SoundFont with the same gain, reverb and chorus off. The
// counters give both wall times, their ratio (ours / fluidsynth) and the speedup (fluidsynth / ours), and the CPU
// time each used on all its threads (ours_cpu_s, fluidsynth_cpu_s). A second
// benchmark measures what six instruments on one font cost in memory, against six on six copies of the font, which
// cannot share samples.

#include "engine/Engine.h"
#include "engine/EngineBehaviour.h"
#include "engine/playback/OfflineGraphRenderer.h"
#include "plugins/OwnPluginTypes.h"
#include "plugins/SoundFontPlugin.h"
#include "plugins/SixLaneBand.h"

#include <benchmark/benchmark.h>

#include <chrono>

#include <sys/resource.h>

namespace
{
struct NoDevices : public engine::EngineBehaviour
{
    bool autoInitialiseDeviceManager() override { return false; }
};

engine::Engine& getEngine()
{
    static auto* instance = []
    {
        juce::MessageManager::getInstance();
        auto* e = new engine::Engine (nullptr, nullptr, std::make_unique<NoDevices>());
        zell::registerOwnPluginTypes (*e);
        return e;
    }();

    return *instance;
}

std::unique_ptr<engine::Edit> createEmptyEdit()
{
    engine::Edit::Options options{getEngine(), engine::Edit::createEmptyEditState ("0.1.0"), {}};
    return engine::Edit::createEdit (options);
}

juce::File benchFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zellbox-soundfont-bench");
    folder.createDirectory();
    return folder;
}

/** CPU seconds used so far by every thread of this process, or by its waited-for children. */
double cpuSeconds (int who)
{
    rusage usage{};
    getrusage (who, &usage);
    const auto seconds = [] (const timeval& t) { return (double)t.tv_sec + (double)t.tv_usec * 1.0e-6; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

/** Renders the whole edit offline at 44.1 kHz in 512-sample blocks; returns the peak. */
float renderAll (engine::Edit& edit, double seconds)
{
    engine::OfflineRenderOptions options;
    options.edit = &edit;
    options.time = {0.0, seconds};
    juce::String error;
    auto renderer = engine::OfflineGraphRenderer::create (options, error);

    if (renderer == nullptr)
        return -1.0f;

    juce::AudioBuffer<float> block (2, 512);
    float peak = 0.0f;

    while (renderer->getSamplesRendered() < renderer->getTotalSamples())
    {
        renderer->renderNext (block, 512);
        peak = std::max ({peak, block.getMagnitude (0, 0, 512), block.getMagnitude (1, 0, 512)});
    }

    return peak;
}

void sixSoundFontsAgainstFluidSynth (benchmark::State& state)
{
    auto midi = zell::test::makeSixLaneBand (64);

    // ZELLBOX_BENCH_LANE=1..6 renders that lane alone (1 is the pad, 6 the drums), here and in fluidsynth.
    if (const auto lane = juce::SystemStats::getEnvironmentVariable ("ZELLBOX_BENCH_LANE", {}).getIntValue();
        lane >= 1 && lane < midi.getNumTracks())
    {
        juce::MidiFile only;
        only.setTicksPerQuarterNote (480);
        only.addTrack (*midi.getTrack (0));
        only.addTrack (*midi.getTrack (lane));
        midi = only;
    }

    const auto midiFile = benchFolder().getChildFile ("band.mid");
    const auto wavFile = benchFolder().getChildFile ("band-fluidsynth.wav");

    {
        midiFile.deleteFile();
        juce::FileOutputStream out (midiFile);
        midi.writeTo (out, 1);
    }

    auto edit = createEmptyEdit();
    const auto seconds = zell::test::addMidiFileAsTracks (*edit, midi);

    // Argument 0: one synthesiser a lane; 1: each lane's notes spread as a render spreads them by default; more:
    // over that many.
    const auto synths = state.range (0) == 0 ? 1 : state.range (0) == 1 ? 0 : (int)state.range (0);

    for (auto* track : edit->getAudioTracks())
        for (auto* plugin : track->pluginList.getPlugins())
            if (auto* soundFont = dynamic_cast<zell::SoundFontPlugin*> (plugin))
                soundFont->setSynthsForOfflineRender (synths);

    const auto font = zell::SoundFontCache::getInstance().getDefaultFontFile().getFullPathName();
    double ours = 0.0, theirs = 0.0, oursCpu = 0.0, theirsCpu = 0.0;
    float peak = 0.0f;

    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        const auto cpuBefore = cpuSeconds (RUSAGE_SELF);
        peak = renderAll (*edit, seconds);
        const auto oursThisTime = secondsSince (start);
        ours += oursThisTime;
        oursCpu += cpuSeconds (RUSAGE_SELF) - cpuBefore;
        const auto childCpuBefore = cpuSeconds (RUSAGE_CHILDREN);

        start = std::chrono::steady_clock::now();
        juce::ChildProcess fluidsynth;
        const bool started = fluidsynth.start ({"fluidsynth", "-n", "-i", "-q", "-R", "0", "-C", "0", "-r", "44100",
                                                "-g", juce::String (zell::SoundFontSynth::outputGain), "-F",
                                                wavFile.getFullPathName(), font, midiFile.getFullPathName()});

        if (!started)
        {
            state.SkipWithError ("fluidsynth could not be started");
            return;
        }

        fluidsynth.readAllProcessOutput();
        fluidsynth.waitForProcessToFinish (600000);
        theirs += secondsSince (start);
        theirsCpu += cpuSeconds (RUSAGE_CHILDREN) - childCpuBefore;
        state.SetIterationTime (oursThisTime); // the benchmark's own time is ours
    }

    const auto n = (double)state.iterations();
    state.counters["audio_s"] = seconds;
    state.counters["ours_s"] = ours / n;
    state.counters["fluidsynth_s"] = theirs / n;
    state.counters["ours_cpu_s"] = oursCpu / n;
    state.counters["fluidsynth_cpu_s"] = theirsCpu / n;
    state.counters["ratio"] = ours / theirs;
    state.counters["speedup"] = theirs / ours;
    state.counters["ours_x_realtime"] = seconds * n / ours;
    state.counters["peak"] = peak;
}

long residentKilobytes()
{
    juce::StringArray fields;
    fields.addTokens (juce::File ("/proc/self/statm").loadFileAsString(), " ", "");
    return fields[1].getLargeIntValue() * 4;
}

/** Six initialised instruments: on the default font (shared samples), or each on its own copy of it. */
void sixInstrumentsMemory (benchmark::State& state)
{
    const bool ownCopies = state.range (0) == 1;
    const auto source = zell::SoundFontCache::getInstance().getDefaultFontFile();
    long grown = 0, firstGrown = 0;

    for (auto _ : state)
    {
        auto edit = createEmptyEdit();
        juce::Array<engine::Plugin::Ptr> plugins;
        const auto before = residentKilobytes();

        for (int i = 0; i < 6; ++i)
        {
            auto plugin = edit->getPluginCache().createNewPlugin ("soundFont", {});
            auto* font = dynamic_cast<zell::SoundFontPlugin*> (plugin.get());

            if (ownCopies)
            {
                const auto copy =
                    benchFolder().getChildFile ("copy" + juce::String (i) + "-" +
                                                juce::String (juce::Random::getSystemRandom().nextInt64()) + ".sf2");
                source.copyFileTo (copy);
                font->setSoundFontFile (copy.getFullPathName());
            }

            font->initialise ({44100.0, 512, 0.0});
            plugins.add (plugin);

            if (i == 0)
                firstGrown = residentKilobytes() - before;
        }

        grown = residentKilobytes() - before;
        benchmark::DoNotOptimize (plugins.size());
    }

    state.counters["first_instance_kB"] = (double)firstGrown;
    state.counters["six_instances_kB"] = (double)grown;
    state.counters["font_file_kB"] = (double)(source.getSize() / 1024);
}
} // namespace

BENCHMARK (sixSoundFontsAgainstFluidSynth)
    ->Arg (0)
    ->Arg (1)
    ->Arg (4)
    ->Arg (8)
    ->Arg (12)
    ->Unit (benchmark::kSecond)
    ->UseManualTime()
    ->Iterations (5);
BENCHMARK (sixInstrumentsMemory)->Arg (0)->Arg (1)->Iterations (1)->Unit (benchmark::kMillisecond);
