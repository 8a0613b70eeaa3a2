/*
 * Renders a short tone to files and has outside programs such as soxi, flac, ogginfo and lame
 * judge the results, so a mistake shared by a library's own writer and reader cannot hide. The
 * fixture builds an edit with one clip in a fresh folder, makeParameters describes a render of it,
 * and the tests drive that render either step by step through RenderTask::runJob or whole through
 * renderToFile, which hands the steps to ScriptedUIBehaviour. Folder listings taken before and
 * after show that refused, cancelled and failed renders leave no stray files and keep an older
 * destination intact. The last two tests run the separate render program on a saved edit and are
 * compiled only when its path is defined.
 */
#include "app/ChildProcessSupport.h"
#include "engine/EngineTestSupport.h"
#include "engine/FileSyncRecorder.h"
#include "engine/Engine.h"
#include "engine/model/Edit.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/WaveAudioClip.h"
#include "engine/playback/TransportControl.h"
#include "engine/render/Renderer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <thread>

namespace engine::test
{
namespace
{
/** Runs a program (no shell) and returns its exit code, with what it printed in output. */
int runTool (const juce::StringArray& command, juce::String& output, bool withErrors = true)
{
    juce::ChildProcess process;

    // Two negative results stand apart from a tool's own exit codes: -1 when it cannot be started,
    // -2 when it has not finished two minutes after its output ended.
    if (!process.start (command, juce::ChildProcess::wantStdOut | (withErrors ? juce::ChildProcess::wantStdErr : 0)))
    {
        output = "could not start " + command[0];
        return -1;
    }

    // Draining the output comes before the wait: a tool that fills the pipe would otherwise block
    // on its next write and not exit.
    output = process.readAllProcessOutput();

    if (!process.waitForProcessToFinish (120000))
        return -2;

    return (int)process.getExitCode();
}

/** One soxi field of a file ("-b" bits, "-r" rate, "-s" samples, "-c" channels). */
juce::String soxi (const juce::String& option, const juce::File& file)
{
    juce::String output;
    // Only the answer: sox warns on stderr about the short format chunk of float WAV files, which it reads fine.
    const auto code = runTool ({"soxi", option, file.getFullPathName()}, output, false);
    // A failure comes back as text, so the caller's comparison with the expected number fails and
    // prints the reason.
    return code == 0 ? output.trim() : "soxi failed: " + output;
}

/** Runs the steps itself like a progress window, noting the progress after each one, and cancels after a number of
    steps when asked. */
struct ScriptedUIBehaviour : public UIBehaviour
{
    // Stands in for the progress window on the calling thread. Cancelling just raises the job's
    // exit flag; the loop then calls runJob once more, and it is that call which has to notice the
    // flag and finish.
    void runTaskWithProgressBar (ThreadPoolJobWithProgress& job) override
    {
        ++numRuns;
        int steps = 0;

        while (job.runJob() == juce::ThreadPoolJob::jobNeedsRunningAgain)
        {
            progressSeen.push_back (job.getCurrentTaskProgress());

            if (++steps == cancelAfterSteps)
                job.signalJobShouldExit();
        }

        // The finishing call to runJob leaves the loop without being noted there, so its progress
        // is added here. The list therefore holds one entry more than the steps that asked to run
        // again.
        progressSeen.push_back (job.getCurrentTaskProgress());
    }

    // Steps count from 1, so -1 matches none of them and the job runs to its end. The counters are
    // not reset between renders of one test.
    int numRuns = 0, cancelAfterSteps = -1;
    std::vector<float> progressSeen;
};

/** An edit with one track playing a 4 s stereo tone (1 kHz left, 300 Hz right) made by sox, in a folder of the
    test's own. */
struct RendererTest : public ::testing::Test
{
    // The engine takes ownership of the behaviour, and ui is a typed reference to that same
    // object. The cast holds because the constructor itself supplied a ScriptedUIBehaviour.
    RendererTest()
        : engine (nullptr, std::make_unique<ScriptedUIBehaviour>(), nullptr)
        , ui (static_cast<ScriptedUIBehaviour&> (engine.getUIBehaviour()))
    {
        // Naming the folder after the running test keeps tests apart, and deleting it first clears
        // what an interrupted run left, which would upset the folder listings.
        folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                     .getChildFile ("render-tests")
                     .getChildFile (::testing::UnitTest::GetInstance()->current_test_info()->name());
        folder.deleteRecursively();
        folder.createDirectory();

        tone = folder.getChildFile ("tone.wav");
        juce::String output;
        // The first sine goes to the left channel and the second to the right, so a lost or
        // swapped channel is audible in the numbers. EXPECT is used since ASSERT returns from the
        // function, which a constructor does not allow.
        EXPECT_EQ (runTool ({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", tone.getFullPathName(), "synth", "4",
                             "sine", "1000", "sine", "300", "gain", "-6"},
                            output),
                   0)
            << output;

        Edit::Options options{engine, Edit::createEmptyEditState ("0.1.0"), {}};
        // The lambda holds this, which is sound because the edit is destroyed before the fixture.
        options.editFileRetriever = [this] { return folder.getChildFile ("song.edit"); };
        juce::String error;
        edit = Edit::createEdit (options, &error);
        EXPECT_NE (edit, nullptr) << error;

        auto track = edit->insertNewAudioTrack ({});
        track->insertWaveClip ("Tone", tone.getFullPathName(), {{0.0, 4.0}, 0.0});
    }

    ~RendererTest() override
    {
        // The edit goes before the engine it was created with. Plugins waiting in the deleter are
        // then released while the engine still exists, and the folder is removed last.
        edit.reset();
        engine.getPluginDeleter().deleteAllNow();
        folder.deleteRecursively();
    }

    // The result holds plain pointers to the edit, the engine and the format, so the caller must
    // keep the format alive until the render is over. Bit depth, sample rate and mono are left at
    // their defaults for the tests to change.
    Renderer::Parameters makeParameters (juce::AudioFormat& format, const juce::String& fileName, double seconds = 4.0)
    {
        Renderer::Parameters parameters;
        parameters.edit = edit.get();
        parameters.engine = &engine;
        // Sets one bit for each track in the edit, from 0 up to the count less one.
        parameters.tracksToDo.setRange (0, edit->getAllTracks().size(), true);
        parameters.destFile = folder.getChildFile (fileName);
        parameters.audioFormat = &format;
        parameters.time = {0.0, seconds};
        return parameters;
    }

    /** The edit saved where the render tool finds its tone: the tool, like the program, reads a project's relative
        sources from the "Recordings" folder beside it. */
    juce::File saveForTheTool (const juce::String& name)
    {
        const auto project = folder.getChildFile (name);
        // The checks here are EXPECT because ASSERT cannot be used in a function that returns a
        // value; a failed step still marks the test as failed.
        EXPECT_TRUE (EditFileOperations::saveEdit (*edit, project).wasOk());
        EXPECT_TRUE (folder.getChildFile ("Recordings").createDirectory().wasOk());
        EXPECT_TRUE (tone.copyFileTo (folder.getChildFile ("Recordings").getChildFile (tone.getFileName())));
        return project;
    }

    /** Every name in the folder, hidden ones too, sorted. */
    juce::StringArray listFolder() const
    {
        // The search does not go into subfolders. Sorting makes two listings comparable with ==,
        // since the order in which a file system returns names is not fixed.
        juce::StringArray names;

        for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
            names.add (file.getFileName());

        names.sort (false);
        return names;
    }

    // Declaration order matters: ui is bound from engine, so engine must be constructed first, and
    // edit, declared later, is destroyed before it.
    Engine engine;
    ScriptedUIBehaviour& ui;
    juce::File folder, tone;
    std::unique_ptr<Edit> edit;
    juce::WavAudioFormat wav;
};
} // namespace

// Each case spoils a fresh set of parameters or the edit, then goes through both entrances: a
// RenderTask of its own and renderToFile. Both must give the same message and leave the folder as
// it was.
TEST_F (RendererTest, RefusalsWriteNothing)
{
    const auto older = folder.getChildFile ("older.wav");
    ASSERT_TRUE (older.replaceWithText ("an older render"));
    // A plain file in the place of a folder makes the parent of "a file/out.wav" impossible to
    // create, even for root.
    folder.getChildFile ("a file").replaceWithText ("not a folder");

    struct Case
    {
        const char* name;
        std::function<void (Renderer::Parameters&)> change;
        const char* expectedText;
    };

    const Case cases[] = {
        {"no edit", [] (auto& p) { p.edit = nullptr; }, "no edit"},
        {"no format", [] (auto& p) { p.audioFormat = nullptr; }, "No audio file format"},
        {"empty range",
         [] (auto& p) {
             p.time = {2.0, 2.0};
         },
         "range to render is empty"},
        {"reversed range",
         [] (auto& p) {
             p.time = {3.0, 1.0};
         },
         "range to render is empty"},
        {"silly rate", [] (auto& p) { p.sampleRateForAudio = 0.0; }, "sample rate of 0 Hz"},
        {"folder as file", [this] (auto& p) { p.destFile = folder; }, "is a folder"},
        {"under a file", [this] (auto& p) { p.destFile = folder.getChildFile ("a file/out.wav"); }, "cannot be made"},
        {"older file kept",
         [&] (auto& p) {
             // The destination is valid here and the range is not, which shows that a refusal
             // comes before the existing file is touched.
             p.destFile = older, p.time = {1.0, 1.0};
         },
         "range to render is empty"},
        {"no audio source",
         [this] (auto& p)
         {
             // This case and the next change the shared edit, not just their own parameters, and
             // nothing undoes it. They must stay at the end of the table: an earlier case would
             // otherwise meet a missing track or an allocated playback context.
             edit->deleteTrack (edit->getAudioTracks().getFirst());
             p.checkNodesForAudio = true;
         },
         "Nothing to render"},
        {"live context allocated", [this] (auto&) { edit->getTransport().ensureContextAllocated(); },
         "Free its playback context"},
    };

    // Taken after the two helper files are written, so that they count as part of the expected
    // state.
    const auto before = listFolder();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto parameters = makeParameters (wav, "out.wav");
        c.change (parameters);

        Renderer::RenderTask task ("Render", parameters);
        // The constructor has already checked the parameters, so the message is there before the
        // first step. runJob then finishes at once, and isComplete tells this ending from a
        // successful one.
        EXPECT_TRUE (task.errorMessage.contains (c.expectedText)) << task.errorMessage;
        EXPECT_EQ (task.runJob(), juce::ThreadPoolJob::jobHasFinished);
        EXPECT_FALSE (task.isComplete());
        EXPECT_EQ (listFolder(), before);
        EXPECT_EQ (older.loadFileAsString(), "an older render");

        juce::String error;
        EXPECT_FALSE (Renderer::renderToFile (parameters, &error));
        EXPECT_EQ (error, task.errorMessage);
    }

    EXPECT_EQ (ui.numRuns, 0) << "a refused render never reaches the progress window";
}

TEST_F (RendererTest, FormatsReadByOutsideTools)
{
    struct Case
    {
        const char* extension;
        int bitDepth;
        bool mono;
        double sampleRate;
        juce::String expectedBits;                             // from soxi of the file (or of lame's decoding)
        std::function<juce::String (const juce::File&)> check; // returns "" when the file passes
    };

    // Turns a command line into a check that appends the rendered file as the last argument. The
    // command is captured by value because the returned function outlives this call.
    auto tool = [] (juce::StringArray command)
    {
        return [command] (const juce::File& file) -> juce::String
        {
            auto full = command;
            full.add (file.getFullPathName());
            juce::String output;
            return runTool (full, output) == 0 ? juce::String() : full.joinIntoString (" ") + ": " + output;
        };
    };

    // Expected bits are those found in the file, not those asked for: a 32-bit FLAC request is
    // written with 24. Ogg has no expected depth, and the 16 for MP3 describes the WAV that lame
    // decodes.
    const Case cases[] = {
        {"wav", 24, false, 48000, "24", {}},
        {"wav", 16, true, 44100, "16", {}},
        {"wav", 32, false, 96000, "32", {}},
        {"flac", 24, false, 48000, "24", tool ({"flac", "-t", "-s"})},
        {"flac", 32, true, 44100, "24", tool ({"flac", "-t", "-s"})}, // the deepest FLAC offers
        {"ogg", 24, false, 44100, {}, tool ({"ogginfo"})},
        {"mp3", 24, false, 44100, "16", {}}, // decoded by lame below
    };

    constexpr double seconds = 2.5;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.extension) + " " + juce::String (c.bitDepth) + (c.mono ? " mono" : " stereo"));
        juce::String error;
        // The format is owned here and parameters only point to it, so it has to live through the
        // whole pass of the loop.
        auto format = Renderer::createFormatForExtension (c.extension, &error);
        ASSERT_NE (format, nullptr) << error;

        auto parameters = makeParameters (*format, "out." + juce::String (c.extension), seconds);
        parameters.bitDepth = c.bitDepth;
        parameters.mustRenderInMono = c.mono;
        parameters.sampleRateForAudio = c.sampleRate;
        parameters.metadata.set ("id3title", "Zellbox render");
        // Quality is an index into the format's own list. Index 3 needs at least four entries;
        // formats with a shorter list or none take 0.
        parameters.quality = format->getQualityOptions().size() > 3 ? 3 : 0;

        ASSERT_TRUE (Renderer::renderToFile (parameters, &error)) << error;
        const auto& file = parameters.destFile;
        ASSERT_TRUE (file.existsAsFile());

        if (c.check)
            EXPECT_EQ (c.check (file), "");

        auto readable = file;

        // The properties of an MP3 are read from a decoded WAV copy; for the other formats
        // readable stays the rendered file itself.
        if (juce::String (c.extension) == "mp3")
        {
            readable = folder.getChildFile ("decoded.wav");
            juce::String output;
            ASSERT_EQ (
                runTool ({"lame", "--decode", "--quiet", file.getFullPathName(), readable.getFullPathName()}, output),
                0)
                << output;
        }

        // The count follows the render's rate, not the tone's 44100 Hz: 2.5 s at 48000 Hz is
        // 120000 samples, at 96000 Hz 240000.
        const auto expectedSamples = juce::roundToInt (seconds * c.sampleRate);
        EXPECT_EQ (soxi ("-r", readable), juce::String (c.sampleRate, 0));
        EXPECT_EQ (soxi ("-c", readable), c.mono ? "1" : "2");

        if (c.expectedBits.isNotEmpty())
            EXPECT_EQ (soxi ("-b", readable), c.expectedBits);

        // Lossy codecs may pad to a frame; the PCM ones hold exactly the range.
        const auto samples = soxi ("-s", readable).getLargeIntValue();

        // FLAC reports itself as compressed but is lossless, so it is named here to be held to the
        // exact count along with WAV. Ogg and MP3 may be off by up to 2048 samples either way.
        if (format->isCompressed() && juce::String (c.extension) != "flac")
            EXPECT_NEAR ((double)samples, expectedSamples, 2048.0);
        else
            EXPECT_EQ (samples, expectedSamples);

        // The title set under "id3title" must come out among the comments that ogginfo prints.
        if (juce::String (c.extension) == "ogg")
        {
            juce::String output;
            runTool ({"ogginfo", file.getFullPathName()}, output);
            EXPECT_TRUE (output.contains ("Zellbox render")) << output;
        }

        // Both are removed so the listing after the loop can show that no render left a temporary
        // file. Except for MP3 they are the same file, and the second call finds nothing to
        // delete.
        file.deleteFile();
        readable.deleteFile();
    }

    EXPECT_EQ (listFolder(), juce::StringArray ({"tone.wav"}));
}

TEST_F (RendererTest, MonoIsTheMeanOfBothChannels)
{
    auto stereo = makeParameters (wav, "stereo.wav", 1.0);
    auto mono = makeParameters (wav, "mono.wav", 1.0);
    mono.mustRenderInMono = true;

    juce::String error;
    ASSERT_TRUE (Renderer::renderToFile (stereo, &error)) << error;
    ASSERT_TRUE (Renderer::renderToFile (mono, &error)) << error;

    // The script reads 24-bit samples, the depth these parameters give by default, by joining
    // three little-endian bytes. Values from 2^23 up are negative: bytes FF FF FF give 16777215,
    // and less 16777216 that is -1. Dividing by 2^23 scales the result to -1..1. It prints the
    // mono file's channel count, whether the lengths agree, the largest distance from the mean and
    // the largest difference between left and right.
    const char* script = R"(
import sys, wave, numpy as np
def read(path):
    with wave.open(path) as w:
        raw = np.frombuffer(w.readframes(w.getnframes()), dtype=np.uint8).reshape(-1, 3)
        values = (raw[:, 0].astype(np.int32) | (raw[:, 1].astype(np.int32) << 8) | (raw[:, 2].astype(np.int32) << 16))
        values = np.where(values >= 1 << 23, values - (1 << 24), values) / float(1 << 23)
        return values.reshape(-1, w.getnchannels())
s, m = read(sys.argv[1]), read(sys.argv[2])
mean = s.mean(axis=1)
print(m.shape[1], len(m) == len(s), float(np.abs(m[:, 0] - mean).max()), float(np.abs(s[:, 0] - s[:, 1]).max()))
)";
    juce::String output;
    ASSERT_EQ (runPython (script, {stereo.destFile.getFullPathName(), mono.destFile.getFullPathName()}, output), 0)
        << output;

    const auto fields = juce::StringArray::fromTokens (output.trim(), " ", {});
    ASSERT_EQ (fields.size(), 4) << output;
    EXPECT_EQ (fields[0], "1");
    EXPECT_EQ (fields[1], "True");
    // Three steps of a 24-bit sample, about 0.00000036, leave room for the rounding of the two
    // stereo samples and the mono one.
    EXPECT_LT (fields[2].getDoubleValue(), 3.0 / (1 << 23)) << "mono differs from the mean";
    EXPECT_GT (fields[3].getDoubleValue(), 0.1) << "the channels should differ, or the mean proves nothing";
}

TEST_F (RendererTest, StepsReportProgressUpToOne)
{
    auto parameters = makeParameters (wav, "steps.wav", 3.5);
    // Starts outside the range 0 to 1, so the 0 checked below can only have been stored by the
    // task's constructor.
    std::atomic<float> progress{-1.0f};

    Renderer::RenderTask task ("Render", parameters, &progress);
    ASSERT_TRUE (task.errorMessage.isEmpty()) << task.errorMessage;
    EXPECT_TRUE (task.canCancel());
    EXPECT_EQ (progress.load(), 0.0f);

    std::vector<float> seen;
    int steps = 0;

    // A 3.5 s render returns from three steps asking for more; the fourth call writes the last
    // half second and finishes, which is why steps ends at 3.
    while (task.runJob() == juce::ThreadPoolJob::jobNeedsRunningAgain)
    {
        ++steps;
        seen.push_back (task.getCurrentTaskProgress());
        EXPECT_EQ (progress.load(), seen.back());
        EXPECT_FALSE (parameters.destFile.exists()) << "the file appears only when complete";
    }

    EXPECT_EQ (steps, 3) << "about one second of audio per step";
    EXPECT_TRUE (std::is_sorted (seen.begin(), seen.end()));
    EXPECT_LT (seen.back(), 1.0f);
    EXPECT_TRUE (task.isComplete());
    EXPECT_EQ (task.getCurrentTaskProgress(), 1.0f);
    EXPECT_EQ (progress.load(), 1.0f);
    EXPECT_EQ (task.getSamplesWritten(), task.getTotalSamples());
    // A further call after the end must simply report finished again and not start over.
    EXPECT_EQ (task.runJob(), juce::ThreadPoolJob::jobHasFinished);
    EXPECT_EQ (soxi ("-s", parameters.destFile), juce::String (juce::roundToInt (3.5 * 44100)));

    // renderToFile runs the same steps through the engine's progress hook; the end allowance lengthens the render.
    auto withTail = makeParameters (wav, "hook.wav", 3.5);
    // 3.5 s of range and 0.5 s of allowance make 4 s, or 176400 samples. The hook sees four
    // progress values: three from steps that ask to continue and the final 1.0.
    withTail.endAllowance = 0.5;
    juce::String error;
    ASSERT_TRUE (Renderer::renderToFile (withTail, &error)) << error;
    // Just one run is counted, since the task above was stepped by hand and did not pass through
    // the hook.
    EXPECT_EQ (ui.numRuns, 1);
    EXPECT_EQ (ui.progressSeen.size(), 4u);
    EXPECT_EQ (ui.progressSeen.back(), 1.0f);
    EXPECT_EQ (soxi ("-s", withTail.destFile), juce::String (4 * 44100));
}

TEST_F (RendererTest, RunsOnAWorkerWhileTheMessageLoopWaits)
{
    // As behind a progress window: the task is made, run and deleted on a worker while the message thread only
    // dispatches, and the graph is built and released on the message thread.
    const auto parameters = makeParameters (wav, "worker.wav", 2.0);
    // Only this flag is read while the worker runs, so it alone is atomic. The message and the
    // result are plain variables, read after join.
    std::atomic<bool> done{false};
    bool complete = false;
    juce::String error;

    std::thread worker (
        [&]
        {
            {
                // The task lives in an inner block so that its destructor runs before done is set.
                // Releasing the graph needs the message thread, which stops dispatching once it
                // sees the flag.
                Renderer::RenderTask task ("Export", parameters);
                error = task.errorMessage;

                while (task.runJob() == juce::ThreadPoolJob::jobNeedsRunningAgain)
                {
                }

                complete = task.isComplete();
            }
            done = true;
        });

    const auto deadline = juce::Time::getMillisecondCounter() + 60000;

    // Dispatching in slices of 5 ms serves the worker's calls to the message thread while still
    // checking the flag often.
    while (!done && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    worker.join();
    EXPECT_TRUE (error.isEmpty()) << error;
    EXPECT_TRUE (complete);
    EXPECT_EQ (soxi ("-s", parameters.destFile), juce::String (2 * 44100));
}

TEST_F (RendererTest, CancelOrAbandonLeavesOlderFileWhole)
{
    // Ten seconds at about one second a step leaves the render unfinished after the two or three
    // steps used below. The range sets the length, so it may run past the 4 s clip.
    auto parameters = makeParameters (wav, "song.wav", 10.0);
    ASSERT_TRUE (parameters.destFile.replaceWithText ("an older render"));
    const auto before = listFolder();

    {
        SCOPED_TRACE ("cancelled from the progress window");
        // Two steps are noted, the second raises the exit flag, and the call that ends the job
        // adds the third entry.
        ui.cancelAfterSteps = 2;
        juce::String error;
        EXPECT_FALSE (Renderer::renderToFile (parameters, &error));
        EXPECT_TRUE (error.contains ("cancelled")) << error;
        EXPECT_EQ (ui.progressSeen.size(), 3u);
        EXPECT_EQ (parameters.destFile.loadFileAsString(), "an older render");
        EXPECT_EQ (listFolder(), before);
    }

    {
        SCOPED_TRACE ("deleted half way");
        auto task = std::make_unique<Renderer::RenderTask> ("Render", parameters);

        // ASSERT makes sure the task is really in the middle of its work; a finished one would
        // make the checks on deletion meaningless.
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ (task->runJob(), juce::ThreadPoolJob::jobNeedsRunningAgain);

        EXPECT_EQ (listFolder().size(), before.size() + 1) << "the render goes to a temporary sibling";
        // The destructor of an unfinished task has to remove the temporary file and leave the
        // destination alone.
        task.reset();
        EXPECT_EQ (parameters.destFile.loadFileAsString(), "an older render");
        EXPECT_EQ (listFolder(), before);
    }
}

TEST_F (RendererTest, AnEditClosedDuringARenderFailsItAndLeavesOlderFileWhole)
{
    auto parameters = makeParameters (wav, "closed.wav", 10.0);
    ASSERT_TRUE (parameters.destFile.replaceWithText ("an older render"));
    const auto before = listFolder();
    // Made on the message thread, so the graph is in place before the worker takes its first step.
    auto task = std::make_unique<Renderer::RenderTask> ("Render", parameters);
    ASSERT_TRUE (task->errorMessage.isEmpty()) << task->errorMessage;

    // The two threads take turns through this number. It keeps the edit from being destroyed in
    // the middle of a step, so the test covers an edit that vanishes between steps and not a race.
    std::atomic<int> stage{0}; // 1: a step rendered; 2: the edit is gone; 3: the task is finished and deleted
    juce::String error;
    // Starts as true so that the false expected at the end must come from the task.
    bool complete = true;

    std::thread worker (
        [&]
        {
            auto status = task->runJob();
            stage = 1;

            while (stage.load() < 2)
                std::this_thread::yield();

            while (status == juce::ThreadPoolJob::jobNeedsRunningAgain)
                status = task->runJob();

            // Both results are copied out before the task is deleted.
            error = task->errorMessage;
            complete = task->isComplete();
            task.reset(); // releases its graph on the message thread
            stage = 3;
        });

    // The message thread does not dispatch here, so the first step has to manage without it.
    while (stage.load() < 1)
        std::this_thread::yield();

    edit.reset();
    stage = 2;

    const auto deadline = juce::Time::getMillisecondCounter() + 60000;

    // Dispatching starts once the edit is gone, because deleting the task on the worker waits for
    // work on this thread.
    while (stage.load() < 3 && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    worker.join();
    EXPECT_FALSE (complete);
    EXPECT_TRUE (error.contains ("closed")) << error;
    EXPECT_EQ (parameters.destFile.loadFileAsString(), "an older render");
    EXPECT_EQ (listFolder(), before);
}

TEST_F (RendererTest, FailedWriteLeavesOlderFileWhole)
{
    // Root can write into read-only folders, so a full disk is made with a file-size limit in a child process.
    for (const auto* extension : {"wav", "flac", "mp3"})
    {
        SCOPED_TRACE (extension);
        auto format = Renderer::createFormatForExtension (extension);
        auto parameters = makeParameters (*format, juce::String ("song.") + extension, 4.0);
        ASSERT_TRUE (parameters.destFile.replaceWithText ("an older render"));
        const auto before = listFolder();

        // The file-size limit applies to a whole process, so the child takes it on and the test
        // program keeps its own.
        const auto child = childtest::forkChild (
            [&]
            {
                // By default this signal kills a process that writes past its limit. Ignored, it
                // lets the write return an error, which is what the renderer has to handle.
                std::signal (SIGXFSZ, SIG_IGN);
                // 64 KiB is far below what the WAV needs: 4 s of 24-bit stereo at 44100 Hz is
                // 1058400 bytes.
                const rlimit small{64 * 1024, 64 * 1024};
                setrlimit (RLIMIT_FSIZE, &small);

                juce::String error;
                const auto rendered = Renderer::renderToFile (parameters, &error);
                // _exit leaves without running destructors; the fixture's would delete the folder
                // that the parent is about to inspect.
                _exit (rendered ? 1 : (error.contains ("failed") ? 0 : 2));
            });

        const auto ending = childtest::waitForChild (child, 60000);
        ASSERT_TRUE (ending.ended);
        EXPECT_EQ (ending.exitCode, 0) << "1: the render claimed success, 2: the message did not say it failed";
        EXPECT_EQ (parameters.destFile.loadFileAsString(), "an older render");
        EXPECT_EQ (listFolder(), before);
        parameters.destFile.deleteFile();
    }
}

TEST (RendererFormatTest, ChoosesByExtensionAndBitDepth)
{
    struct Case
    {
        const char* extension;
        const char* formatName; // empty: refused
        // The depth asked for and the one chooseBitDepth settles on, which differ where a format
        // lacks the wanted depth: FLAC turns 32 into 24 and 8 into 16.
        int wanted, written;
    };

    // The dot before the extension is optional and capitals are accepted.
    const Case cases[] = {
        {".wav", "WAV file", 24, 24},
        {"WAV", "WAV file", 32, 32},
        {".flac", "FLAC file", 32, 24},
        {"flac", "FLAC file", 8, 16},
        {".ogg", "Ogg-Vorbis file", 16, 32},
        {".mp3", "MP3 file", 24, 16},
        {".aiff", "", 0, 0},
        {"", "", 0, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.extension);
        juce::String error;
        auto format = Renderer::createFormatForExtension (c.extension, &error);

        if (juce::String (c.formatName).isEmpty())
        {
            EXPECT_EQ (format, nullptr);
            EXPECT_TRUE (error.contains (".wav, .flac, .ogg or .mp3")) << error;
            continue;
        }

        ASSERT_NE (format, nullptr) << error;
        EXPECT_EQ (format->getFormatName(), c.formatName);
        EXPECT_EQ (Renderer::chooseBitDepth (*format, c.wanted), c.written);
    }

    // Only the two locations count, whatever PATH holds; without lame in either there is no MP3 format, and the
    // message says why.
    const auto empty = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("no-lame-here");
    const Renderer::LameLocations nowhere{empty.getChildFile ("lame"), empty.getChildFile ("lame")};
    // PATH belongs to the whole process, so it is saved here and put back before the checks, for
    // the sake of later tests.
    const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    // PATH is tried both ways: here it includes the folder of the installed lame, yet the two
    // given locations yield nothing; below it leads nowhere, yet the default locations still find
    // lame.
    setenv ("PATH", "/usr/bin", 1);
    juce::String error;
    const auto missing = Renderer::createFormatForExtension ("mp3", &error, nowhere);
    const auto lame = Renderer::findLameEncoder (nowhere);
    setenv ("PATH", "/nonexistent", 1);
    const auto found = Renderer::findLameEncoder();
    setenv ("PATH", path.toRawUTF8(), 1);

    EXPECT_EQ (missing, nullptr);
    EXPECT_EQ (lame, juce::File());
    EXPECT_TRUE (error.contains ("/usr/bin/lame")) << error;
    EXPECT_EQ (found, juce::File ("/usr/bin/lame"));
    EXPECT_EQ (Renderer::findLameEncoder(), juce::File ("/usr/bin/lame"));
}

#ifdef ZELLBOX_RENDER_EDIT_PATH
TEST_F (RendererTest, RenderEditProgramReportsLengthOrFailsClearly)
{
    const auto project = saveForTheTool ("song.edit");

    const auto broken = folder.getChildFile ("broken.edit");
    // Cut off inside a tag, so it cannot be parsed, while the next file is well-formed XML that
    // has no tracks.
    broken.replaceWithText ("<EDIT appVersion=\"1\"><TRACK");
    const auto empty = folder.getChildFile ("empty.edit");
    empty.replaceWithText ("<?xml version=\"1.0\"?>\n<EDIT appVersion=\"0.1.0\"/>\n");

    struct Case
    {
        juce::File project;
        int exitCode;
        const char* expectedText;
    };

    const auto out = folder.getChildFile ("render.wav");
    // The good project must stay last. All cases share one output path, and the failing ones
    // expect no file there, which would not hold after a successful render.
    const Case cases[] = {
        {folder.getChildFile ("missing.edit"), 1, "there is no such file"},
        {folder, 1, "it is a folder, not a regular file"},
        {broken, 1, "cannot read"},
        {empty, 1, "nothing to render"},
        {project, 0, "length: 4.000 s"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.project.getFileName());
        juce::String output;
        EXPECT_EQ (runTool ({ZELLBOX_RENDER_EDIT_PATH, c.project.getFullPathName(), out.getFullPathName()}, output),
                   c.exitCode);
        EXPECT_TRUE (output.contains (c.expectedText)) << output;
        EXPECT_EQ (out.existsAsFile(), c.exitCode == 0);

        if (c.exitCode == 0)
            EXPECT_TRUE (output.contains ("x real time")) << output;
    }

    // The program's own settings differ from the fixture's 44100 Hz: 4 s at 48000 Hz is 192000
    // samples.
    EXPECT_EQ (soxi ("-b", out), "24");
    EXPECT_EQ (soxi ("-r", out), "48000");
    EXPECT_EQ (soxi ("-s", out), "192000");

    juce::String output;
    // A missing argument gives exit code 2, apart from the 1 used for projects that cannot be
    // rendered.
    EXPECT_EQ (runTool ({ZELLBOX_RENDER_EDIT_PATH, project.getFullPathName()}, output), 2);
    EXPECT_TRUE (output.contains ("usage: zellbox-render-edit PROJECT OUT.wav")) << output;
}

TEST_F (RendererTest, RenderEditProgramSyncsItsFileBeforeTheRenameAndItsFolderAfterIt)
{
    const auto project = saveForTheTool ("synced.edit");
    const auto out = folder.getChildFile ("synced.wav");
    // With a file already there, the render has to replace it, which is the case where the order
    // of syncs and rename matters.
    ASSERT_TRUE (out.replaceWithText ("an older render"));
    const auto log = folder.getChildFile ("strace.log");

    juce::String output;
    // -f follows threads and child processes, -y prints the path behind each descriptor so that an
    // fsync can be matched to its file or folder, and -o keeps the trace out of the program's
    // output. Every rename variant is traced because the C library may use any of them.
    ASSERT_EQ (runTool ({"strace", "-f", "-y", "-o", log.getFullPathName(), "-e",
                         "trace=fsync,fdatasync,rename,renameat,renameat2", ZELLBOX_RENDER_EDIT_PATH,
                         project.getFullPathName(), out.getFullPathName()},
                        output),
               0)
        << output;

    EXPECT_EQ (checkSyncedReplace (parseStraceLog (log.loadFileAsString()), out), "") << log.loadFileAsString();
    EXPECT_EQ (soxi ("-s", out), "192000");
}
#endif

} // namespace engine::test
