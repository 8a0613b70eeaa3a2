/*
 * Runs the two command-line renderers as child processes and judges them by exit code, printed
 * text and the files they leave. Most tests write a small song folder, pass its project and an
 * output path to a tool, then measure the WAV with separate programs. They cover agreement with
 * the program's own export, missing or absurd clips, a disk that is too small, stop signals and a
 * plugin that must stay off. The tests are compiled only when the paths of both tools are defined.
 */
#include "app/ChildProcessSupport.h"
#include "project/MixExport.h"
#include "project/ProjectManagerTestSupport.h"
#include "project/WavLevelScript.h"
#include "engine/plugins/UnmadeTestVst3.h"

#include <sys/stat.h>

#if defined(ZELLBOX_EXPORT_MIX_PATH) && defined(ZELLBOX_RENDER_EDIT_PATH)
// The command-line renderers on songs kept as the program keeps them: a song folder holding the project file beside
// "Recordings", the clips' sources written relative to that folder.
namespace
{
// Tests that expect the same of both tools loop over this; where the messages differ, the tool is
// part of the case instead.
const char* const tools[] = {ZELLBOX_EXPORT_MIX_PATH, ZELLBOX_RENDER_EDIT_PATH};

// The example is looked up beside the application's binary, so it must have been put there before
// these tests run.
juce::File exampleSong()
{
    return juce::File (ZELLBOX_APP_PATH).getSiblingFile ("Examples/Night Drive/Night Drive.zellbox");
}

/** The peak of a WAV file in dBFS, read by numpy. */
double peakOf (const juce::File& wav)
{
    juce::String output;
    // A script that fails is recorded as a failure here. That matters because text without a
    // number reads as 0, which as a peak in dBFS would pass the "not silent" checks.
    EXPECT_EQ (engine::test::runPython (wavLevelScript, {wav.getFullPathName()}, output), 0) << output;
    // The peak is the first word of the script's output; what follows the first space is ignored.
    return output.upToFirstOccurrenceOf (" ", false, false).getDoubleValue();
}

int countOf (const juce::String& text, const juce::String& part)
{
    int count = 0;

    // The search goes on behind each match, so overlapping matches count once: "aaa" holds "aa"
    // one time.
    for (int i = text.indexOf (part); i >= 0; i = text.indexOf (i + part.length(), part))
        ++count;

    return count;
}

juce::String soxi (const juce::String& option, const juce::File& file)
{
    juce::ChildProcess process;

    // The text returned here is no duration, so a comparison with an expected one fails and shows
    // the cause.
    if (!process.start (juce::StringArray{"soxi", option, file.getFullPathName()}, juce::ChildProcess::wantStdOut))
        return "soxi did not start";

    const auto output = process.readAllProcessOutput().trim();
    process.waitForProcessToFinish (20000);
    return output;
}

struct RenderToolsProgramTest : public projecttest::ProjectManagerFixture
{
    /** A song folder "<name>/<name>.zellbox" with the example's 8 s sine in its Recordings, the project holding the
        given tracks. */
    juce::File writeSong (const juce::String& name, const juce::String& tracks)
    {
        // "Song" becomes "Song/Song.zellbox" under the test's root. A second call with the same
        // name replaces the project in the same folder, so a loop over cases can reuse it.
        const auto project = root.getChildFile (name).getChildFile (name + ".zellbox");
        const auto sine = project.getSiblingFile ("Recordings/sine.wav");
        EXPECT_TRUE (sine.getParentDirectory().createDirectory().wasOk());
        EXPECT_TRUE (exampleSong().getSiblingFile ("Recordings/sine.wav").copyFileTo (sine));
        // The tracks go in as raw XML without escaping, so callers must pass well-formed elements.
        EXPECT_TRUE (project.replaceWithText (
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EDIT appVersion=\"0.1.0\">" + tracks + "</EDIT>\n"));
        return project;
    }

    childtest::Run runTool (const char* tool, const juce::File& project, const juce::File& out)
    {
        // Both tools take the project first and the output second. Each run uses the same log
        // path, so the text to check is the returned output.
        return childtest::runToEnd (tool,
                                    {project.getFullPathName().toStdString(), out.getFullPathName().toStdString()},
                                    root.getChildFile ("tool.log"));
    }

    /** Every name in a folder, hidden ones too. */
    static juce::StringArray namesIn (const juce::File& folder)
    {
        juce::StringArray names;

        // The search flags do not ask for hidden files to be skipped, so a leftover whose name
        // starts with a dot is listed as well.
        for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
            names.add (file.getFileName());

        // A folder is listed in no fixed order; sorting makes the joined names comparable.
        names.sort (false);
        return names;
    }
};

// Start and length are texts, so a test can write a value such as "1e300" into the project exactly
// as the tool will meet it. A bare source name like "sine.wav" is found in the song's Recordings
// folder.
juce::String audioClip (int id, const juce::String& source, const juce::String& start = "0",
                        const juce::String& length = "4")
{
    return "<AUDIOCLIP id=\"" + juce::String (id) + "\" source=\"" + source + "\" start=\"" + start + "\" length=\"" +
           length + "\"/>";
}

juce::String track (int id, const juce::String& clips)
{
    return "<TRACK id=\"" + juce::String (id) + "\">" + clips + "</TRACK>";
}
} // namespace

// The export made inside this process sets the expected level. Both tools must reach it from the
// example as it is delivered and from the copy the manager saved elsewhere, which makes four runs.
TEST_F (RenderToolsProgramTest, TheExampleSongSoundsFromBothToolsAsTheProgramExportsIt)
{
    ASSERT_TRUE (exampleSong().existsAsFile()) << exampleSong().getFullPathName();
    // The manager opens a copy, so nothing it writes beside the project lands in the delivered
    // example.
    const auto copy = root.getChildFile ("Night Drive");
    ASSERT_TRUE (exampleSong().getParentDirectory().copyDirectoryTo (copy));
    ASSERT_TRUE (manager->openProject (copy.getChildFile ("Night Drive.zellbox")).wasOk());
    settle();

    // The program's own export of the song it opened.
    const auto reference = root.getChildFile ("program.wav");
    const auto plan = zell::planMixExport (edit(), reference, {});
    // A refused plan has nothing to render, so its reason is shown and the test stops here.
    ASSERT_FALSE (plan.refusal.has_value()) << plan.refusal->text;
    juce::int64 frames = 0;
    juce::String error;
    ASSERT_TRUE (zell::renderMixExportHere (plan, frames, error)) << error;
    const auto expectedPeak = peakOf (reference);
    // Without this check, a silent reference and equally silent tools would agree with each other
    // and pass.
    ASSERT_GT (expectedPeak, -30.0) << "the program's own export is silent";

    dialogs->fileToSave = root.getChildFile ("Songs/Night Drive.zellbox");
    ASSERT_TRUE (save (true));
    const auto saved = manager->getProjectFile();
    // The chosen "Songs/Night Drive.zellbox" gets a folder of its own, so the tools must find the
    // recordings from the new place.
    ASSERT_EQ (saved, root.getChildFile ("Songs/Night Drive/Night Drive.zellbox"));

    for (const auto& project : {exampleSong(), saved})
        for (const auto* tool : tools)
        {
            SCOPED_TRACE (project.getFullPathName() + " through " + tool);
            const auto out = root.getChildFile ("tool.wav");
            // Removed before each run, so the peak measured below cannot come from the file of the
            // run before.
            out.deleteFile();
            const auto run = runTool (tool, project, out);
            ASSERT_TRUE (run.ending.ended) << run.output;
            ASSERT_EQ (run.ending.exitCode, 0) << run.output;
            // A source that was not found brings a message and may barely change the peak, so the
            // text is checked as well as the level.
            EXPECT_FALSE (run.output.contains ("warning")) << run.output;
            EXPECT_NEAR (peakOf (out), expectedPeak, 0.5) << run.output;
        }
}

TEST_F (RenderToolsProgramTest, MissingSourcesAreNamedOnceAndASongOfNothingElseIsRefused)
{
    // Opening a pipe that no one writes to would block, so a tool that opened it without looking
    // at its kind first would hang.
    const auto fifo = root.getChildFile ("pipe.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    // The project names this file only as "gone.wav"; the tools must report the full path they
    // looked for.
    const auto gone = root.getChildFile ("Song/Recordings/gone.wav");

    struct Case
    {
        const char* name;
        juce::String tracks;
        bool renders;
        juce::StringArray namedOnce; // each in the output exactly once
    };

    const auto missing = "\"" + gone.getFullPathName() + "\" (there is no such file)";
    const auto notRegular = "\"" + fifo.getFullPathName() + "\" (it is not a regular file)";
    // The first and last cases use "gone.wav" in two clips, and it must still be reported once.
    // "/dev/zero" exists and never ends, so testing for existence alone would not keep it out.
    // Only the last case has a playable clip, and only there is a render expected.
    const Case cases[] = {
        {"every source missing",
         track (1, audioClip (2, "gone.wav") + audioClip (3, "gone.wav", "4")) +
             track (4, audioClip (5, "/nonexistent/elsewhere.wav")),
         false,
         {missing, "\"/nonexistent/elsewhere.wav\" (there is no such file)"}},
        {"only a FIFO", track (1, audioClip (2, fifo.getFullPathName())), false, {notRegular}},
        {"only a device", track (1, audioClip (2, "/dev/zero")), false, {"\"/dev/zero\" (it is not a regular file)"}},
        {"some missing",
         track (1, audioClip (2, "sine.wav") + audioClip (3, "gone.wav", "4") + audioClip (4, "gone.wav", "6")) +
             track (5, audioClip (6, fifo.getFullPathName())),
         true,
         {"the clips playing " + missing + " are left out", "the clips playing " + notRegular + " are left out"}},
    };

    for (const auto& c : cases)
        for (const auto* tool : tools)
        {
            SCOPED_TRACE (juce::String (c.name) + " through " + tool);
            const auto project = writeSong ("Song", c.tracks);
            const auto out = root.getChildFile ("out.wav");
            out.deleteFile();
            const auto run = runTool (tool, project, out);
            // A run that did not end has no exit code to judge, so the test stops here with what
            // the tool had printed.
            ASSERT_TRUE (run.ending.ended) << "the tool hung: " << run.output;
            EXPECT_EQ (run.ending.exitCode, c.renders ? 0 : 1) << run.output;
            // A refused song must leave no output file at all, not even an empty one.
            EXPECT_EQ (out.existsAsFile(), c.renders);

            if (!c.renders)
                EXPECT_TRUE (run.output.contains ("every clip's source is missing")) << run.output;
            else
                EXPECT_GT (peakOf (out), -30.0);

            // Exactly one, so both a missing report and one repeated for each clip fail.
            for (const auto& name : c.namedOnce)
                EXPECT_EQ (countOf (run.output, name), 1) << name << "\n" << run.output;
        }
}

TEST_F (RenderToolsProgramTest, AClipPastFortyEightHoursIsLeftOutAndNeverRendered)
{
    // The number can be parsed and is finite, so a check for malformed text would let it through;
    // only the limit on the position catches it.
    const auto damaged = audioClip (2, "sine.wav", "1e300");
    // The message repeats the start as the project spells it, so the user can find it in the file.
    const auto held = "AUDIOCLIP (id 2): start \"1e300\" lies past the 48-hour limit";

    struct Case
    {
        const char* tool;
        bool withSaneClip;
        const char* expected;
    };

    // Alone, the damaged clip leaves a song without clips and each tool refuses in its own words.
    // Beside a sane clip of 4 s the length must be that of the sane one: 4 x 44100 = 176400
    // frames.
    const Case cases[] = {
        {ZELLBOX_RENDER_EDIT_PATH, false, "holds no clips, so there is nothing to render"},
        {ZELLBOX_EXPORT_MIX_PATH, false, "Nothing to export"},
        {ZELLBOX_RENDER_EDIT_PATH, true, "length: 4.000 s"},
        {ZELLBOX_EXPORT_MIX_PATH, true, ": 176400 frames at 44100 Hz"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.tool) + (c.withSaneClip ? " with a sane clip" : ""));
        const auto project = writeSong ("Far", track (1, damaged + (c.withSaneClip ? audioClip (3, "sine.wav") : "")));
        const auto out = root.getChildFile ("far.wav");
        out.deleteFile();
        // Under a cap on the file size, so a render that runs on to 48 hours fails here rather than filling the disk.
        const auto run =
            childtest::runToEnd ("/usr/bin/prlimit",
                                 {"--fsize=67108864", "--", c.tool, project.getFullPathName().toStdString(),
                                  out.getFullPathName().toStdString()},
                                 root.getChildFile ("tool.log"));
        // prlimit replaces itself with the tool, so the ending and the exit code seen here are the
        // tool's own.
        ASSERT_TRUE (run.ending.ended) << run.output;
        EXPECT_EQ (run.ending.exitCode, c.withSaneClip ? 0 : 1) << run.output;
        // The clip is reported in all four cases, also when the rest of the song renders.
        EXPECT_TRUE (run.output.contains (held)) << run.output;
        EXPECT_TRUE (run.output.contains (c.expected)) << run.output;
        // soxi -D prints the length in seconds. Comparing with an empty text where no render is
        // due checks in the same line that no file was written.
        EXPECT_EQ (out.existsAsFile() ? soxi ("-D", out) : juce::String(), c.withSaneClip ? "4.000000" : "");
    }
}

TEST_F (RenderToolsProgramTest, ARenderThatCannotFitIsRefusedBeforeItWritesAnything)
{
    // A file system of a known size, mounted in a mount namespace of the tool's own: no root and no trace outside.
    const auto mountPoint = root.getChildFile ("small");
    ASSERT_TRUE (mountPoint.createDirectory().wasOk());
    // Tries the namespace with a command that does nothing, so a system that forbids it skips the
    // test and is not mistaken for a failing tool.
    const auto probe = childtest::runToEnd ("/usr/bin/unshare", {"-rm", "true"}, root.getChildFile ("probe.log"));

    if (!probe.ending.ended || probe.ending.exitCode != 0)
        GTEST_SKIP() << "this system lets no one make a mount namespace: " << probe.output;

    // The 8 s stereo example takes 2.2 MB at 48 kHz and 24 bits (2.0 MB at 44.1 kHz); with the margin it needs more
    // than 2 MB.
    const char* const script = "mount -t tmpfs -o size=$1 tmpfs \"$2\" || exit 99\n"
                               "\"$3\" \"$4\" \"$2/out.wav\"; code=$?\n"
                               "echo \"left in the folder: [$(ls -A \"$2\")]\"; exit $code";
    // The script's exit code 99 stands for a failed mount and matches no case. It keeps the tool's
    // code in a variable before listing the folder, because the listing would overwrite "$?".
    struct Case
    {
        const char* tool;
        const char* size;
        int exitCode;
        const char* expected;
    };

    // 8 s x 48000 frames x 2 channels x 3 bytes is 2304000 bytes, about 2.2 MB, and the message
    // asks for 3.2, so the margin is about 1 MB. At 44100 frames it is 2.0 and 3.0. Sixteen
    // megabytes hold either, so the same song must then render.
    const Case cases[] = {
        {ZELLBOX_RENDER_EDIT_PATH, "2m", 1, "The render needs about 3.2 MB free, and the disk holding"},
        {ZELLBOX_EXPORT_MIX_PATH, "2m", 1, "The render needs about 3.0 MB free, and the disk holding"},
        {ZELLBOX_RENDER_EDIT_PATH, "16m", 0, "left in the folder: [out.wav]"},
        {ZELLBOX_EXPORT_MIX_PATH, "16m", 0, "left in the folder: [out.wav]"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.tool) + " on " + c.size);
        // The "sh" after the script becomes $0, so the size is $1, the mount point $2, the tool $3
        // and the song $4. The order here must follow the script.
        const auto run =
            childtest::runToEnd ("/usr/bin/unshare",
                                 {"-rm", "sh", "-c", script, "sh", c.size, mountPoint.getFullPathName().toStdString(),
                                  c.tool, exampleSong().getFullPathName().toStdString()},
                                 root.getChildFile ("tool.log"));
        ASSERT_TRUE (run.ending.ended) << run.output;
        EXPECT_EQ (run.ending.exitCode, c.exitCode) << run.output;
        EXPECT_TRUE (run.output.contains (c.expected)) << run.output;

        // The listing is made inside the namespace while the file system is still mounted, and
        // shows hidden names too, so a part file left behind would appear.
        if (c.exitCode != 0)
            EXPECT_TRUE (run.output.contains ("left in the folder: []")) << run.output;
    }

    // Outside the namespace the folder never had the mount, so the renders of the large cases must
    // not be visible here.
    EXPECT_EQ (namesIn (mountPoint).joinIntoString (" "), "") << "the small file system was not the tool's alone";
}

TEST_F (RenderToolsProgramTest, AStopSignalEndsTheRenderAndTakesItsPartFileAlong)
{
    // Sixteen tracks of an hour each: slow enough to be caught while the file grows, however fast the machine.
    juce::String tracks;

    // The 8 s sine is looped 450 times to fill each hour, so the song is long while its folder
    // stays small. Track ids run from 10 to 25 and clip ids from 100 to 115, so none repeats.
    for (int i = 0; i < 16; ++i)
        tracks << "<TRACK id=\"" << (10 + i) << "\"><AUDIOCLIP id=\"" << (100 + i)
               << "\" source=\"sine.wav\" start=\"0\" length=\"3600\" loopStart=\"0\" loopLength=\"8\"/></TRACK>";

    const auto project = writeSong ("Long", tracks);
    const auto folder = root.getChildFile ("renders");
    const auto out = folder.getChildFile ("song.wav");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    // An output already in place must survive a stopped render, so the tool may replace it only
    // once the new one is complete.
    ASSERT_TRUE (out.replaceWithText ("an older render"));

    struct Case
    {
        const char* tool;
        int signal;
        const char* name;
    };

    // SIGTERM is tried on both tools, SIGINT and SIGHUP on one each.
    const Case cases[] = {
        {ZELLBOX_RENDER_EDIT_PATH, SIGTERM, "SIGTERM"},
        {ZELLBOX_EXPORT_MIX_PATH, SIGTERM, "SIGTERM"},
        {ZELLBOX_RENDER_EDIT_PATH, SIGINT, "SIGINT"},
        {ZELLBOX_EXPORT_MIX_PATH, SIGHUP, "SIGHUP"},
    };

    // The log lies outside "renders", so the listing of that folder holds only what the tool left
    // there.
    const auto log = root.getChildFile ("tool.log");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.tool) + " " + c.name);
        // A "stopped by" line of the case before must not answer for this one.
        log.deleteFile();
        // Started without waiting, unlike the other tests, because the signal has to arrive while
        // the render runs.
        const auto child =
            childtest::startProgram (c.tool, {}, log.getFullPathName().toStdString(),
                                     {project.getFullPathName().toStdString(), out.getFullPathName().toStdString()});
        // The id goes to kill below, where 0 or a negative number addresses a whole group or every
        // process the user may signal.
        ASSERT_GT (child, 0);

        // The part file is there and has grown since it was first seen: the render is under way.
        juce::int64 firstSize = -1;
        const auto growing = childtest::waitFor (
            [&]
            {
                const auto parts = folder.findChildFiles (juce::File::findFiles, false, "*.part");

                // Nothing is there until the tool has opened its part file, so this simply means
                // looking again.
                if (parts.size() != 1)
                    return false;

                const auto size = parts[0].getSize();

                // The first sight only sets the mark and returns false; it takes a later look at a
                // larger file to count as growth.
                if (firstSize < 0)
                    firstSize = size;

                return size > firstSize;
            },
            60000);

        ::kill (child, c.signal);
        // The child is signalled and waited for before any check on the growth. A failed assertion
        // leaves the test at once and would otherwise leave the tool running.
        const auto ending = childtest::waitForChild (child, 60000);
        ASSERT_TRUE (growing) << log.loadFileAsString();
        ASSERT_TRUE (ending.ended) << log.loadFileAsString();
        // The tool must catch the signal and exit by itself; ended by the signal it could not have
        // removed its part file.
        EXPECT_FALSE (ending.bySignal);
        // The shell's convention for a stopped program: 143 for SIGTERM, 130 for SIGINT and 129
        // for SIGHUP.
        EXPECT_EQ (ending.exitCode, 128 + c.signal) << log.loadFileAsString();
        EXPECT_TRUE (log.loadFileAsString().contains (juce::String ("stopped by ") + c.name)) << log.loadFileAsString();
        EXPECT_EQ (namesIn (folder).joinIntoString (" "), "song.wav");
        EXPECT_EQ (out.loadFileAsString(), "an older render");
    }
}
// The plugins on the failed list beside the known-plugin list (they crashed or stopped the program) stay off in a
// render too: the tool names each with why, and the rest of the song sounds. Were one made, the tool would crash.
TEST_F (RenderToolsProgramTest, RenderEditLeavesThePluginsOfTheFailedListOffAndNamesThem)
{
    // The description is obtained without making the plugin, which would crash this test as well.
    const auto crash = engine::test::describeWithoutMaking ("ZellTestCrash");
    ASSERT_EQ (crash.name, "ZellTestCrash");
    // The tool is told only this path and finds the failed list by its place beside it, so both
    // files must share a folder.
    const auto known = root.getChildFile ("data/known_plugins.xml");
    juce::KnownPluginList list;
    list.addType (crash);
    ASSERT_TRUE (known.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (list.createXml()->writeTo (known));
    // One line holds the plugin's file, a tab and the reason. The reason ends in a full stop here,
    // and the expected message below shows it without one.
    ASSERT_TRUE (known.getSiblingFile ("PluginScanFailed.txt")
                     .replaceWithText (crash.fileOrIdentifier + "\tIt crashed Zellbox (SIGSEGV) on 4 Jan 2027."));

    // The file and the unique id, written in hexadecimal, are those of the listed description, so
    // the project's plugin is the one on the failed list.
    const auto plugin = "<PLUGIN type=\"vst\" id=\"9002\" name=\"ZellTestCrash\" manufacturer=\"Zellbox Tests\" "
                        "format=\"VST3\" fileOrIdentifier=\"" +
                        crash.fileOrIdentifier + "\" uid=\"" + juce::String::toHexString (crash.uniqueId) +
                        "\" isInstrument=\"0\"/>";
    // The plugin comes before the clip on its track, so that clip's sound has to pass through it.
    // The first track has no plugin.
    const auto project =
        writeSong ("Crashing", track (9001, audioClip (9003, "sine.wav")) +
                                   "<TRACK id=\"9004\" name=\"Trouble\">" + plugin + audioClip (9005, "sine.wav") +
                                   "</TRACK>");
    const auto out = root.getChildFile ("crashing.wav");
    const auto run = childtest::runToEnd (ZELLBOX_RENDER_EDIT_PATH,
                                          {"--known-plugins", known.getFullPathName().toStdString(),
                                           project.getFullPathName().toStdString(), out.getFullPathName().toStdString()},
                                          root.getChildFile ("tool.log"));
    // A tool that made the plugin would end by a signal, so that is ruled out before the exit code
    // is read.
    ASSERT_TRUE (run.ending.ended && !run.ending.bySignal) << run.ending.signal << "\n" << run.output;
    EXPECT_EQ (run.ending.exitCode, 0) << run.output;
    // The track, the plugin and the reason must appear together, and once only.
    EXPECT_EQ (countOf (run.output, "Track \"Trouble\": \"ZellTestCrash\" is off (It crashed Zellbox (SIGSEGV) on 4 "
                                    "Jan 2027), so the sound passes through it."),
               1)
        << run.output;
    EXPECT_GT (peakOf (out), -12.0) << run.output;
}
#endif
