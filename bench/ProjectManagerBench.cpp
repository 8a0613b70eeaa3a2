// The project manager on the benchmark project of EditBench (200 tracks, 2,000 clips): open (parse and build), save
// and the autosave tick, and the copy step of a save whose 2,000 wave clips play outside files that already have
// identical copies in the song's Recordings folder, beside the same save once the sources are inside. Read the
// medians; the engine alone is loadEdit and saveEdit.

#include "EditBenchProject.h"
#include "PrivateConfigFolder.h"
#include "engine/model/EditFileOperations.h"
#include "project/ProjectManager.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
using editbench::getEngine;

/** A benchmark asks nothing: every chooser is dismissed and every question answered No. */
struct NoDialogs : public ProjectManager::Dialogs
{
    void chooseProjectToOpen (const juce::File&, std::function<void (const juce::File&)> f) override { f ({}); }
    void chooseProjectToSave (const juce::File&, std::function<void (const juce::File&)> f) override { f ({}); }
    void askToReplaceProject (const juce::File&, std::function<void (bool)> f) override { f (false); }
    void askToRecoverUnsavedWork (juce::Component*, const juce::String&, std::function<void (bool)> f) override
    {
        f (false);
    }
};

juce::File songsFolder()
{
    return benchsupport::privateConfig.folder.getChildFile ("Songs");
}

std::unique_ptr<engine::Edit> createEmptyEdit()
{
    engine::Edit::Options options{getEngine(), engine::Edit::createEmptyEditState ("0.1.0"), {}};
    return engine::Edit::createEdit (options);
}

juce::File writeProject (const juce::String& name, const std::function<void (engine::Edit&)>& fill)
{
    const auto file = songsFolder().getChildFile (name).getChildFile (name + ".zellbox");
    file.getParentDirectory().createDirectory();

    auto edit = createEmptyEdit();
    fill (*edit);
    engine::EditFileOperations::saveEdit (*edit, file);
    edit.reset();
    getEngine().getPluginDeleter().deleteAllNow();
    return file;
}

juce::File benchProject()
{
    static const auto file = writeProject ("Bench", editbench::fill);
    return file;
}

constexpr int numOutsideTakes = 2000;

juce::File outsideTake (int index)
{
    return songsFolder().getChildFile ("outside").getChildFile ("take" + juce::String (index) + ".wav");
}

/** 2,000 short WAV files outside the song, identical copies of them already in its Recordings folder, and a
    project whose wave clips play the outside files by their full paths. */
juce::File takesProject()
{
    static const auto file = []
    {
        const auto recordings = songsFolder().getChildFile ("Takes/Recordings");
        recordings.createDirectory();
        juce::WavAudioFormat wav;

        for (int i = 0; i < numOutsideTakes; ++i)
        {
            const auto take = outsideTake (i);
            take.getParentDirectory().createDirectory();
            juce::AudioBuffer<float> samples (1, 64);

            for (int s = 0; s < samples.getNumSamples(); ++s)
                samples.setSample (0, s, (float)((i * 31 + s) % 200) / 400.0f);

            if (auto writer = std::unique_ptr<juce::AudioFormatWriter> (
                    wav.createWriterFor (new juce::FileOutputStream (take), 44100.0, 1, 16, {}, 0)))
                writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());

            take.copyFileTo (recordings.getChildFile (take.getFileName()));
        }

        return writeProject ("Takes",
                             [] (engine::Edit& edit)
                             {
                                 for (int t = 0; t < numOutsideTakes / 10; ++t)
                                 {
                                     auto track = edit.insertNewAudioTrack ({nullptr, edit.getAudioTracks().getLast()});

                                     for (int c = 0; c < 10; ++c)
                                         track->insertWaveClip ("Take", outsideTake (t * 10 + c).getFullPathName(),
                                                                {{c * 4.0, c * 4.0 + 3.5}, 0.0});
                                 }
                             });
    }();

    return file;
}

void openProject (benchmark::State& state)
{
    ProjectManager manager (getEngine(), std::make_unique<NoDialogs>());
    const auto file = benchProject();

    for (auto _ : state)
    {
        const auto result = manager.openProject (file);

        if (result.failed() || manager.getEdit()->getAudioTracks().size() != editbench::numTracks)
            state.SkipWithError ("open failed");

        // The next open then destroys an empty edit, not this one.
        state.PauseTiming();
        manager.newProject();
        getEngine().getPluginDeleter().deleteAllNow();
        state.ResumeTiming();
    }
}

void saveProject (benchmark::State& state)
{
    ProjectManager manager (getEngine(), std::make_unique<NoDialogs>());
    manager.openProject (benchProject());

    for (auto _ : state)
    {
        bool written = false;
        manager.saveProject ([&] (bool ok) { written = ok; });

        if (!written)
            state.SkipWithError (manager.getLastSaveError().toRawUTF8());
    }

    state.counters["bytes"] = (double)benchProject().getSize();
}

/** A save of the 2,000-take project; with fromOutside, every clip names its outside file again first, so the copy
    step resolves, checks and compares every take with its copy. */
void saveTakes (benchmark::State& state, bool fromOutside)
{
    ProjectManager manager (getEngine(), std::make_unique<NoDialogs>());
    manager.openProject (takesProject());
    manager.saveProject ({});
    const auto clips = ProjectManager::getWaveClips (*manager.getEdit());

    for (auto _ : state)
    {
        if (fromOutside)
        {
            state.PauseTiming();

            for (int i = 0; i < clips.size(); ++i)
                clips[i]->setSource (outsideTake (i).getFullPathName());

            state.ResumeTiming();
        }

        bool written = false;
        manager.saveProject ([&] (bool ok) { written = ok; });

        if (!written || clips.getFirst()->getSource() != "take0.wav")
            state.SkipWithError ("save failed");
    }
}

/** One autosave tick, the message thread's work every 20 s: of the benchmark project, beside its save above, and of
    the 2,000-take project, whose every source names an existing file and is written by its full path. */
void autosaveTick (benchmark::State& state, const juce::File& project)
{
    ProjectManager manager (getEngine(), std::make_unique<NoDialogs>());
    manager.openProject (project);
    manager.checkForRecoveryThenStartAutosave (nullptr);

    for (auto _ : state)
        manager.timerCallback();

    if (!ProjectManager::recoveryFile().existsAsFile())
        state.SkipWithError ("no recovery file");

    state.counters["bytes"] = (double)ProjectManager::recoveryFile().getSize();
}

void autosaveBenchProject (benchmark::State& state)
{
    autosaveTick (state, benchProject());
}

void autosaveTakes (benchmark::State& state)
{
    autosaveTick (state, takesProject());
}

void saveTakesWithCopiesExisting (benchmark::State& state)
{
    saveTakes (state, true);
}

void saveTakesAlreadyInside (benchmark::State& state)
{
    saveTakes (state, false);
}
} // namespace

BENCHMARK (openProject)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK (saveProject)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK (autosaveBenchProject)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK (autosaveTakes)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK (saveTakesWithCopiesExisting)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK (saveTakesAlreadyInside)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
