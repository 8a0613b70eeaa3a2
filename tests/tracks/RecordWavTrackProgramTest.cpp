/*
 * Runs the built record-wav program as a child process against a saved project and judges it from
 * outside, by its exit code, its printed lines and the project file it writes. The fixture uses
 * the engine to make the project and sox to make the audio, all inside one temporary folder, and
 * saves before any run, since the program sees nothing but files. One test follows a successful
 * take onto a named track, the other the two ways a track name can fail. All of it is compiled
 * only when the build supplies the program's path.
 */
#include "engine/devices/DeviceTestSupport.h"

#ifdef ZELLBOX_RECORD_WAV_PATH

namespace
{
using engine::test::runTool;

/** A saved project whose track Vox holds an older clip over 0..4 s and whose track Gtr is empty, and a stereo input
    of whole blocks. */
struct RecordWavTrackProgramTest : public engine::test::EngineFixture
{
    RecordWavTrackProgramTest()
    {
        root.getChildFile ("out").createDirectory();
        engine.getPluginManager().registerEngineBuiltInTypes();

        const auto old = root.getChildFile ("old.wav");
        runTool ({"sox", "-n", "-r", "48000", "-c", "1", "-b", "24", old.getFullPathName(), "synth", "4", "sine", "220",
                  "gain", "-6"});
        // At 48 kHz, 1.28 s is exactly 61440 frames, so the expected clip length can be written as
        // 1.280000 without a tolerance.
        runTool ({"sox", "-n", "-r", "48000", "-c", "2", "-b", "24", input.getFullPathName(), "synth", "1.28", "sine",
                  "330", "sine", "550", "gain", "-8"});

        auto& edit = createEdit();
        auto vox = edit.insertNewAudioTrack ({});
        vox->setName ("Vox");
        vox->insertWaveClip ("Old", old.getFullPathName(), {{0.0, 4.0}, 0.0});
        // Gtr is inserted after Vox so that a take track placed under Vox has to land between the
        // two.
        edit.insertNewAudioTrack ({nullptr, vox.get()})->setName ("Gtr");
        voxID = vox->itemID.toString();
        // A constructor cannot use the ASSERT macros, because they return a value on failure.
        EXPECT_TRUE (engine::EditFileOperations::saveEdit (edit, project).wasOk());
    }

    ~RecordWavTrackProgramTest() override { root.deleteRecursively(); }

    /** Runs the tool, giving its exit code and what it printed. */
    int run (const juce::StringArray& arguments, juce::String& output) const
    {
        juce::StringArray command{ZELLBOX_RECORD_WAV_PATH};
        command.addArray (arguments);
        juce::ChildProcess process;

        if (!process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return -1;

        // Reading comes before waiting: a child that fills its output pipe would block while
        // nobody reads it. The results -1, for a program that did not start, and -2, for one that
        // did not finish in time, stay apart from the program's own codes 1 and 2.
        output = process.readAllProcessOutput();
        return process.waitForProcessToFinish (120000) ? (int)process.getExitCode() : -2;
    }

    /** Records the input onto a track from a start, as fast as it goes. */
    int runOnto (const juce::String& trackName, const juce::String& start, const juce::File& out,
                 juce::String& output) const
    {
        return run ({project.getFullPathName(), input.getFullPathName(), start, out.getFullPathName(), "--speed", "0",
                     "--track", trackName},
                    output);
    }

    // Members are initialised in the order they are declared, so root has to stay above project
    // and input, which are built from it.
    juce::File root =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("record-track", {});
    juce::File project = root.getChildFile ("Song.zellbox"), input = root.getChildFile ("in.wav");
    juce::String voxID;
};

TEST_F (RecordWavTrackProgramTest, RecordsOntoTheNamedTrackAndPrintsTheTakeTrackItMade)
{
    const auto out = root.getChildFile ("out/Take.zellbox");
    juce::String output;
    ASSERT_EQ (runOnto ("Vox", "1", out, output), 0) << output;

    juce::StringArray clipLines, takeLines;

    // The two kinds of line are told apart by their tabs: a clip line has a start field after one,
    // and a take line begins with the word take and one.
    for (const auto& line : juce::StringArray::fromLines (output))
    {
        if (line.contains ("\tstart="))
            clipLines.add (line);
        else if (line.startsWith ("take\t"))
            takeLines.add (line);
    }

    ASSERT_EQ (clipLines.size(), 1) << output;
    EXPECT_TRUE (clipLines[0].contains ("\tstart=1.000000\toffset=0.000000\tlength=1.280000\t")) << clipLines[0];
    ASSERT_EQ (takeLines.size(), 1) << output;
    // The take names its source by the item ID that Vox had before saving, so this also needs the
    // ID to survive the trip through the file.
    EXPECT_EQ (takeLines[0], "take\tVox (take 2)\tzellTakeOf=" + voxID);
    EXPECT_TRUE (output.indexOf (clipLines[0]) < output.indexOf (takeLines[0])) << "clip lines come first";

    // The take track sits right under Vox and holds the take; Vox keeps its older clip whole.
    const auto saved = juce::XmlDocument::parse (out);
    ASSERT_NE (saved, nullptr);
    juce::StringArray order;

    // Tracks are visited in file order, and one without an audio clip is written as a dash. Starts
    // are compared as stored text, so 1.0 has to be spelt that way.
    for (auto* track : saved->getChildWithTagNameIterator ("TRACK"))
    {
        const auto* clip = track->getChildByName ("AUDIOCLIP");
        order.add (track->getStringAttribute ("name") + ":" +
                   (clip != nullptr ? clip->getStringAttribute ("start") : juce::String ("-")));
    }

    EXPECT_EQ (order.joinIntoString (" | "), "Vox:0.0 | Vox (take 2):1.0 | Gtr:-");
}

TEST_F (RecordWavTrackProgramTest, ATrackNameThatIsNotThereFailsClearly)
{
    const auto out = root.getChildFile ("out/x.zellbox");
    juce::String output;
    EXPECT_EQ (runOnto ("Drums", "0", out, output), 1);
    EXPECT_TRUE (output.contains ("has no audio track named \"Drums\"")) << output;
    EXPECT_FALSE (out.exists());

    // A --track with no name after it is a mistake in the command line and gives 2, while a name
    // the project lacks gives 1.
    EXPECT_EQ (
        run ({project.getFullPathName(), input.getFullPathName(), "0", out.getFullPathName(), "--track"}, output), 2);
}
} // namespace

#endif
