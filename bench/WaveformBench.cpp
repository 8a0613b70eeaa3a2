// The waveform cache over 16 stereo 24-bit 48 kHz files of 4 minutes each (made by sox once per run in a temporary
// folder, deleted at exit): building all their thumbnails from the audio until every ".thumb" is written, against
// loading all of them from those ".thumb" files, both in ms per 16 files (median of the repetitions); and painting
// one such clip 1,600 pixels wide, in ms per paint. Each build is preceded by `cat` of the same 16 files to
// /dev/null, timed as the peer: the counters catMs and ratioToCat (the build's time over cat's; the goal is at most 2).

#include "engine/Engine.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/WaveAudioClip.h"
#include "tracks/ClipComponent.h"
#include "tracks/WaveformCache.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves it to the program to declare this variable; msToCat() passes it on so that cat runs
// with this process's environment.
extern char** environ;

namespace
{
constexpr int numFiles = 16;
constexpr double fileSeconds = 240.0;

struct OfflineBehaviour : public engine::EngineBehaviour
{
    bool autoInitialiseDeviceManager() override { return false; }
};

// The input shared by the three benchmarks. When sox fails for one file, the constructor stops
// there with error set and files shorter than numFiles, so each benchmark compares the count first
// and skips with that error.
struct SixteenLongFiles
{
    SixteenLongFiles()
    {
        // The process id keeps two runs at the same time in separate folders, so one run's
        // destructor cannot delete the other's files.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("zellbox-waveform-bench-" + juce::String ((int)getpid()));
        folder.createDirectory();

        for (int i = 0; i < numFiles; ++i)
        {
            const auto file = folder.getChildFile ("take-" + juce::String (i + 1).paddedLeft ('0', 2) + ".wav");
            juce::ChildProcess sox;

            // The tremolo speed differs per file, from 0.5 for the first to 0.5 + 15 * 0.25 = 4.25
            // for the last, so no two files are shaped alike. The final 0 captures no output, so
            // sox cannot stall on a pipe that nobody reads. Each file gets two minutes.
            if (!sox.start (juce::StringArray{"sox", "-n", "-r", "48000", "-c", "2", "-b", "24", file.getFullPathName(),
                                              "synth", juce::String (fileSeconds), "pinknoise", "tremolo",
                                              juce::String (0.5 + i * 0.25), "80", "gain", "-6"},
                            0) ||
                !sox.waitForProcessToFinish (120000) || sox.getExitCode() != 0)
            {
                error = "sox could not make " + file.getFullPathName();
                return;
            }

            files.add (file);
        }
    }

    ~SixteenLongFiles() { folder.deleteRecursively(); }

    /** A fresh, empty cache folder. */
    juce::File newCacheFolder()
    {
        // The number goes up with every call, so a cache never finds the ".thumb" files of an
        // earlier one. The folder is only named here, not created.
        const auto cacheFolder = folder.getChildFile ("WaveCache-" + juce::String (++folders));
        cacheFolder.deleteRecursively();
        return cacheFolder;
    }

    // Declared first and so destroyed last: JUCE stays initialised while the other members are
    // torn down.
    juce::ScopedJuceInitialiser_GUI gui;
    juce::File folder;
    juce::Array<juce::File> files;
    juce::String error;
    int folders = 0;
};

SixteenLongFiles& getFiles()
{
    // Built on the first call, so sox runs only when a benchmark needs the files, and destroyed at
    // exit, which deletes the folder.
    static SixteenLongFiles files;
    return files;
}

double msSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

/** The milliseconds `cat` takes to read the files to /dev/null; below 0 when it could not run. */
double msToCat (const juce::Array<juce::File>& files)
{
    std::vector<std::string> args{"cat"};

    for (const auto& file : files)
        args.push_back (file.getFullPathName().toStdString());

    std::vector<char*> argv;

    // The pointers lead into the strings of args, so args must be complete before this loop: a
    // later push_back could move the strings and leave argv dangling.
    for (auto& arg : args)
        argv.push_back (arg.data());

    argv.push_back (nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // Descriptor 1 is redirected in the child alone; this process's own output, where the results
    // are printed, stays as it is.
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    // Taken before the spawn, so the time includes starting the process as well as reading the
    // files.
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const auto spawned = posix_spawnp (&child, "cat", &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy (&actions);
    int status = 0;

    // The order matters: the wait needs a child that was started, and status means something only
    // once the wait has returned that child. The wait also reaps it, so no zombie is left behind.
    if (!spawned || waitpid (child, &status, 0) != child || !WIFEXITED (status) || WEXITSTATUS (status) != 0)
        return -1.0;

    return msSince (start);
}

/** Builds every thumbnail from the audio and waits until every ".thumb" is on disk. */
bool buildAll (WaveformCache& cache, const juce::Array<juce::File>& files)
{
    // Every file is requested before the first wait. The results can be ignored because
    // allWritten() asks the cache itself.
    for (const auto& file : files)
        cache.getThumbnail (file);

    const auto allWritten = [&]
    {
        for (const auto& file : files)
            if (!cache.isSaved (file))
                return false;

        return cache.getNumPendingWrites() == 0;
    };

    // Gives up after 600,000 ms, ten minutes, so a thumbnail that never gets saved fails the
    // benchmark instead of hanging it.
    for (const auto end = juce::Time::getMillisecondCounter() + 600000; !allWritten();)
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        // Runs the message loop in slices of 2 ms instead of sleeping, so work posted to this
        // thread is still delivered. The end of a build is therefore noticed up to about one slice
        // late.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }

    return true;
}

// Each iteration times cat first, outside the measured span, then a build into an empty folder. If
// cat takes 600 ms and the build 900 ms, ratioToCat is 1.5.
void buildSixteenThumbnailsFromAudio (benchmark::State& state)
{
    auto& fixture = getFiles();

    if (fixture.files.size() != numFiles)
        return state.SkipWithError (fixture.error.toRawUTF8());

    for (auto _ : state)
    {
        const auto catMs = msToCat (fixture.files);

        if (catMs < 0.0)
            return state.SkipWithError ("cat could not read the files");

        WaveformCache cache (fixture.newCacheFolder());
        const auto start = std::chrono::steady_clock::now();

        if (!buildAll (cache, fixture.files))
            return state.SkipWithError ("the thumbnails were not built");

        const auto buildMs = msSince (start);
        // Manual time is given in seconds: 900 ms is passed as 0.9.
        state.SetIterationTime (buildMs / 1000.0);
        state.counters["catMs"] = catMs;
        state.counters["ratioToCat"] = buildMs / catMs;
    }
}

void loadSixteenThumbnailsFromThumbFiles (benchmark::State& state)
{
    auto& fixture = getFiles();

    if (fixture.files.size() != numFiles)
        return state.SkipWithError (fixture.error.toRawUTF8());

    const auto cacheFolder = fixture.newCacheFolder();

    {
        // This cache only fills the folder. Its scope ends before the timing starts, so the
        // measured caches share nothing with it but the files on disk.
        WaveformCache cache (cacheFolder);

        if (!buildAll (cache, fixture.files))
            return state.SkipWithError ("the thumbnails were not built");
    }

    for (auto _ : state)
    {
        // A new cache for each iteration, since one that already held the thumbnails would have
        // nothing left to load. Its construction is not timed.
        WaveformCache cache (cacheFolder);
        const auto start = std::chrono::steady_clock::now();

        for (const auto& file : fixture.files)
            cache.getThumbnail (file);

        state.SetIterationTime (msSince (start) / 1000.0);

        // Checked after the clock has stopped: a thumbnail rebuilt from the audio would pass off a
        // build as a load.
        for (const auto& file : fixture.files)
            if (!cache.isLoadedFromCache (file))
                return state.SkipWithError ("a thumbnail was read from the audio");
    }
}

void paintOneLongClip1600Wide (benchmark::State& state)
{
    auto& fixture = getFiles();

    if (fixture.files.size() != numFiles)
        return state.SkipWithError (fixture.error.toRawUTF8());

    engine::Engine engine (nullptr, nullptr, std::make_unique<OfflineBehaviour>());
    juce::String error;
    auto edit = engine::Edit::createEdit ({engine, engine::Edit::createEmptyEditState ("0.1.0"), {}}, &error);

    if (edit == nullptr)
        return state.SkipWithError (error.toRawUTF8());

    auto track = edit->insertNewAudioTrack ({});
    auto clip = track->insertWaveClip ("Take", fixture.files[0].getFullPathName(), {{0.0, fileSeconds}, 0.0});
    clip->setFadeIn (2.0);
    clip->setFadeOut (4.0);
    clip->setGainDB (-3.0f);

    WaveformCache cache (fixture.newCacheFolder());

    // Waits for the finished thumbnail, so that no paint is timed on a half-built waveform.
    if (!buildAll (cache, {fixture.files[0]}))
        return state.SkipWithError ("the thumbnail was not built");

    {
        // The component refers to the clip and the cache, so this block ends its life before the
        // clip is released below.
        ClipComponent component (*clip, cache);
        component.setSize (1600, 100);
        // A software image keeps the drawing in main memory. It is made once and painted over in
        // each iteration, so its allocation is not timed.
        juce::Image image (juce::Image::ARGB, 1600, 100, true, juce::SoftwareImageType());

        for (auto _ : state)
        {
            juce::Graphics g (image);
            const auto start = std::chrono::steady_clock::now();
            component.paint (g);
            state.SetIterationTime (msSince (start) / 1000.0);
        }
    }

    // The references to the clip and the track go before their edit, and the engine, declared
    // first, outlives them all.
    clip = nullptr;
    track = nullptr;
    edit.reset();
}
} // namespace

// With one iteration per repetition, the counters, which each iteration overwrites, belong to
// exactly the build that was timed.
BENCHMARK (buildSixteenThumbnailsFromAudio)
    ->Unit (benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations (1)
    ->Repetitions (5);
BENCHMARK (loadSixteenThumbnailsFromThumbFiles)
    ->Unit (benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations (5)
    ->Repetitions (3);
BENCHMARK (paintOneLongClip1600Wide)->Unit (benchmark::kMillisecond)->UseManualTime();
