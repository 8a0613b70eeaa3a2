/*
 * Runs the program's feature-audio command as a separate process on recordings made by sox, then
 * checks its exit code, its printed answer and the files it leaves. The steps share one data
 * folder and build on each other, so their order matters.
 */
#include "../../engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#if defined(ZELLBOX_RIFFMILL_PATH)

// The tool keeps a recording in a data folder's "Feature Audio" by the import's rules and names the file there; a
// recording it cannot read is told of with a failing exit.
TEST (FeatureAudioTool, KeepsARecordingAndNamesIt)
{
    // A failed ASSERT returns before the deletion at the end, so a free name keeps a later run
    // clear of leftovers.
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                            .getNonexistentChildFile ("zellbox-feature-tool", {}, false);
    ASSERT_TRUE (folder.createDirectory());
    const auto flac = folder.getChildFile ("Take.flac"), wav = folder.getChildFile ("Song.wav");
    juce::String output;

    for (const auto& file : {flac, wav})
        ASSERT_EQ (engine::test::runProgram ({"sox", "-n", "-r", "22050", "-c", "2", "-b", "16", file.getFullPathName(),
                                              "synth", "1", "sine", "440"},
                                             output),
                   0)
            << output;

    const auto data = folder.getChildFile ("data");
    const auto keep = [&] (const juce::File& in)
    {
        return engine::test::runProgram ({ZELLBOX_RIFFMILL_PATH, "feature-audio", in.getFullPathName(),
                                          data.getFullPathName()},
                                         output);
    };

    ASSERT_EQ (keep (flac), 0) << output;
    EXPECT_EQ (output.trim(), "Take (flac).wav");
    EXPECT_TRUE (data.getChildFile ("Feature Audio").getChildFile ("Take (flac).wav").existsAsFile());
    // The second run must find the first conversion and not add a numbered copy.
    ASSERT_EQ (keep (flac), 0) << output;
    EXPECT_EQ (output.trim(), "Take (flac).wav") << "converted again";
    ASSERT_EQ (keep (wav), 0) << output;
    EXPECT_EQ (output.trim(), "Song.wav");

    EXPECT_EQ (keep (folder.getChildFile ("missing.wav")), 1);
    EXPECT_TRUE (output.contains ("Couldn't read that audio file.")) << output;
    ASSERT_TRUE (data.getChildFile ("Feature Audio").deleteRecursively());
    // A plain file under the folder's name stops the folder from being made. The recording itself
    // is readable, so the failure comes from the copying.
    ASSERT_TRUE (data.getChildFile ("Feature Audio").replaceWithText ("in the way"));
    EXPECT_EQ (keep (wav), 1);
    EXPECT_TRUE (output.contains ("Couldn't copy that recording into the Feature Audio folder.")) << output;
    folder.deleteRecursively();
}

#endif
