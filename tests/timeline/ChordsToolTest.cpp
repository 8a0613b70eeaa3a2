/*
 * Runs the zellbox-chords executable as a separate process and checks its exit code and printed
 * text. The test saves an edit to a project file, then passes that file's path, with or without
 * pasted text, on the command line. The steps share one edit and one file, so their order matters:
 * the 6/8 runs need the metre changed and the project saved again first.
 */
#include "../engine/EngineTestSupport.h"

#include "engine/model/EditFileOperations.h"
#include "engine/model/MarkerManager.h"
#include "engine/model/TempoSequence.h"

// zellbox-chords on a saved project: the pasted text's chords in beats and the chart's sections, a 6/8 project in
// bars of 3 beats, and a clear refusal for a file it cannot read or a text without chords.
namespace
{
using ChordsToolTest = engine::test::EngineFixture;
} // namespace

TEST_F (ChordsToolTest, PrintsTheChordsAndTheChartOfAProject)
{
#ifndef ZELLBOX_CHORDS_PATH
    // The path macro is also used as an argument below, so without it the whole body must stay
    // uncompiled.
    GTEST_SKIP() << "zellbox-chords is not built";
#else
    const auto folder = getTempFolder ("chords-tool");
    auto& edit = createEdit();
    auto& markers = edit.getMarkerManager();
    markers.createMarker (markers.getNextUniqueID(), edit.tempoSequence.toTime (8.0))->setName ("Chorus");
    const auto project = folder.getChildFile ("song.zellbox");
    ASSERT_TRUE (engine::EditFileOperations::saveEdit (edit, project).wasOk());
    const auto before = project.loadFileAsString();

    juce::String output;
    ASSERT_EQ (engine::test::runProgram ({ZELLBOX_CHORDS_PATH, project.getFullPathName(), "--paste",
                                          "| C | Am | F  G | C |"},
                                         output),
               0)
        << output;
    // F and G share the third bar, so each gets 2 of its 4 beats: 8 to 10 and 10 to 12. The marker
    // at beat 8 starts "Chorus" there; each slash holds the chord one more beat.
    EXPECT_EQ (output, "0.0000 4.0000 C\n4.0000 8.0000 Am\n8.0000 10.0000 F\n10.0000 12.0000 G\n12.0000 16.0000 C\n"
                       "\nVerse: C / / / | Am / / /\nChorus: F / G / | C / / /\n");
    EXPECT_EQ (project.loadFileAsString(), before);

    ASSERT_TRUE (edit.tempoSequence.getTimeSig (0)->setStringTimeSig ("6/8"));
    ASSERT_TRUE (engine::EditFileOperations::saveEdit (edit, project).wasOk());
    ASSERT_EQ (engine::test::runProgram ({ZELLBOX_CHORDS_PATH, project.getFullPathName(), "--paste", "| D | Bm |"},
                                         output),
               0)
        << output;
    // A 6/8 bar lasts 3 beats but is charted in eighths: the chord plus five slashes.
    EXPECT_EQ (output, "0.0000 3.0000 D\n3.0000 6.0000 Bm\n\nVerse: D / / / / / | Bm / / / / /\n");

    // Earlier pastes never reached the file, so no chords are listed, and that still counts as
    // success.
    EXPECT_EQ (engine::test::runProgram ({ZELLBOX_CHORDS_PATH, project.getFullPathName()}, output), 0);
    EXPECT_EQ (output, "\n");

    EXPECT_EQ (engine::test::runProgram ({ZELLBOX_CHORDS_PATH, project.getFullPathName(), "--paste", "%"}, output),
               1);
    EXPECT_TRUE (output.contains ("No chords recognised in that text.")) << output;

    const auto bad = folder.getChildFile ("bad.zellbox");
    ASSERT_TRUE (bad.replaceWithText ("not a project"));
    EXPECT_EQ (engine::test::runProgram ({ZELLBOX_CHORDS_PATH, bad.getFullPathName()}, output), 1);
    EXPECT_TRUE (output.contains ("cannot read \"" + bad.getFullPathName() + "\"")) << output;
#endif
}
