// Keeping feature-track recordings, beside the tool a user would otherwise reach for, in the same run (medians over
// the iterations):
// - a 4-minute 44.1 kHz stereo FLAC turned into a 24-bit WAV as an import does (convertFeatureAudio) against
//   `sox IN -b 24 OUT.wav`. Counters: ours_x_realtime, sox_x_realtime, ratio (sox's time / ours).
// - 500 MB of recordings (five files of 100 MB) copied as a project save copies them (copyFilesWithProgress)
//   against `cp` of the same files. Counters: ours_mb_per_s, cp_mb_per_s, ratio (cp's time / ours).

#include "SixteenTrackSong.h"

#include "app/FileWork.h"
#include "riffmill/ui/FeatureAudioFiles.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace
{
using benchsupport::secondsSince;
using benchsupport::medianOf;
// Used twice: it sets how often the noise burst repeats in the FLAC, and it is the length the
// realtime counters divide by, so both follow a change here.
constexpr double flacSeconds = 240.0;
constexpr int copyFiles = 5;
// Decimal megabytes, so five files make 500 MB in the units of the mb_per_s counters.
constexpr juce::int64 copyFileBytes = 100 * 1000 * 1000;

// Blocks until the command ends, and succeeds only on exit code 0 within ten minutes. The stream
// flags are 0, so none of the command's output is captured.
bool run (const juce::StringArray& command)
{
    juce::ChildProcess process;
    return process.start (command, 0) && process.waitForProcessToFinish (600000) && process.getExitCode() == 0;
}

/** The sources, made once per run: a FLAC of noise bursts by sox and five files of varied bytes. */
struct Sources
{
    Sources()
    {
        // The process id keeps two runs at the same time from sharing this folder, which the
        // destructor deletes whole.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("zellbox-feature-files-bench-" + juce::String ((int)getpid()));
        folder.createDirectory();
        flac = folder.getChildFile ("Take.flac");

        // A burst of 0.02 s padded with 0.48 s of silence lasts half a second. Repeating it 240 *
        // 2 - 1 = 479 more times gives 480 halves, which is 240 s.
        if (!run ({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", flac.getFullPathName(), "synth", "0.02",
                   "pinknoise", "vol", "0.7", "pad", "0", "0.48", "repeat", juce::String (flacSeconds * 2 - 1)}))
            error = "sox could not make " + flac.getFullPathName();

        // The fixed seed gives the same bytes in each run.
        juce::Random random (7);
        juce::HeapBlock<char> block (1 << 20);

        for (int i = 0; i < copyFiles; ++i)
        {
            const auto file = folder.getChildFile ("recording " + juce::String (i + 1) + ".wav");
            juce::FileOutputStream out (file);

            // Writes 1 MiB at a time with fresh random bytes. 100,000,000 bytes take 96 writes,
            // the last cut by jmin to the remaining 385,280.
            for (juce::int64 written = 0; written < copyFileBytes && out.openedOk(); written += (1 << 20))
            {
                random.fillBitsRandomly (block.get(), (size_t)(1 << 20));
                out.write (block.get(), (size_t)juce::jmin ((juce::int64)(1 << 20), copyFileBytes - written));
            }

            if (!out.openedOk() || out.getStatus().failed())
                error = "could not write " + file.getFullPathName();

            recordings.add (file);
        }
    }

    ~Sources() { folder.deleteRecursively(); }

    // Built on the first call and then shared by both benchmarks, so the slow set-up happens once.
    // Callers must check error before they use the files.
    static Sources& get()
    {
        static Sources sources;
        return sources;
    }

    juce::File folder, flac;
    juce::Array<juce::File> recordings;
    juce::String error;
};

void conversionAgainstSox (benchmark::State& state)
{
    auto& sources = Sources::get();

    if (sources.error.isNotEmpty())
        return state.SkipWithError (sources.error.toRawUTF8());

    std::vector<double> ours, theirs;
    const auto out = sources.folder.getChildFile ("out");

    for (auto _ : state)
    {
        // Emptied before the clock starts, so neither converter meets output of an earlier
        // iteration.
        out.deleteRecursively();
        out.createDirectory();
        auto start = std::chrono::steady_clock::now();

        if (riffmill::convertFeatureAudio (sources.flac, out).isEmpty())
            return state.SkipWithError ("our conversion failed");

        ours.push_back (secondsSince (start));
        // The clock restarts here, so sox's time includes starting its process.
        start = std::chrono::steady_clock::now();

        if (!run ({"sox", sources.flac.getFullPathName(), "-b", "24", out.getChildFile ("sox.wav").getFullPathName()}))
            return state.SkipWithError ("sox failed");

        theirs.push_back (secondsSince (start));
        // Only our time goes to the library as the iteration's time; sox's shows up in the
        // counters alone.
        state.SetIterationTime (ours.back());
    }

    state.counters["ours_x_realtime"] = flacSeconds / medianOf (ours);
    state.counters["sox_x_realtime"] = flacSeconds / medianOf (theirs);
    // Above 1 means ours is faster: 2 s for ours against 3 s for sox gives 1.5.
    state.counters["ratio"] = medianOf (theirs) / medianOf (ours);
}

void copyAgainstCp (benchmark::State& state)
{
    auto& sources = Sources::get();

    if (sources.error.isNotEmpty())
        return state.SkipWithError (sources.error.toRawUTF8());

    std::vector<double> ours, theirs;
    const auto ourFolder = sources.folder.getChildFile ("ours"), cpFolder = sources.folder.getChildFile ("cp");
    const auto megabytes = (double)(copyFiles * copyFileBytes) / 1.0e6;

    for (auto _ : state)
    {
        // Both targets go before each iteration, so no copy overwrites an existing file. Only cp's
        // folder is made again here; making ours falls inside our timed copy.
        ourFolder.deleteRecursively();
        cpFolder.deleteRecursively();
        cpFolder.createDirectory();

        // A new list each time, since every entry carries the ok flag of its own copy, read once
        // the clock has stopped.
        std::vector<zell::FileCopy> copies;
        for (const auto& file : sources.recordings)
            copies.push_back ({file, ourFolder.getChildFile (file.getFileName())});

        auto start = std::chrono::steady_clock::now();
        zell::copyFilesWithProgress (copies, "Saving - copying the song's Feature Track recordings");
        ours.push_back (secondsSince (start));

        for (const auto& copy : copies)
            if (!copy.ok)
                return state.SkipWithError ("our copy failed");

        juce::StringArray command{"cp"};
        for (const auto& file : sources.recordings)
            command.add (file.getFullPathName());
        // With several sources, cp needs its last argument to be an existing folder, hence the
        // createDirectory above.
        command.add (cpFolder.getFullPathName());

        start = std::chrono::steady_clock::now();

        if (!run (command))
            return state.SkipWithError ("cp failed");

        theirs.push_back (secondsSince (start));
        state.SetIterationTime (ours.back());
    }

    // Frees the gigabyte of copies now instead of when the sources are deleted at exit.
    ourFolder.deleteRecursively();
    cpFolder.deleteRecursively();
    state.counters["ours_mb_per_s"] = megabytes / medianOf (ours);
    state.counters["cp_mb_per_s"] = megabytes / medianOf (theirs);
    state.counters["ratio"] = medianOf (theirs) / medianOf (ours);
}
} // namespace

// UseManualTime makes the library report what SetIterationTime was given, which leaves the
// deleting and the peer's run out of the figure.
BENCHMARK (conversionAgainstSox)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (3);
BENCHMARK (copyAgainstCp)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (3);
