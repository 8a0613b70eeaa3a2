/*
 * Runs the song-edit program as a child process on a small song in a temporary folder and judges
 * it by exit code, printed text and the song it writes. Each run reads the same project and writes
 * to another file, so commands do not build on one another. One test reads clips and markers from
 * the written XML; the other renders the old and new songs and compares samples. Without both
 * program paths defined, no test here is compiled.
 */
#include "../app/ChildProcessSupport.h"
#include "../engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#if defined(ZELLBOX_SONG_EDIT_PATH) && defined(ZELLBOX_RENDER_EDIT_PATH)

namespace
{
/** An audio-only song at 120 BPM in 4/4 (a bar is 2 s): one track playing 24 s of noise from 0, no fades, and
    markers at bars 1, 5 and 9. */
struct SongEditProgramTest : public ::testing::Test
{
    // createTempFile only picks an unused name; the folder comes into being when the constructor
    // creates the Recordings folder inside it. The project path is derived from root, so root must
    // be declared first.
    juce::File root = juce::File::createTempFile ("song-edit");
    juce::File project = root.getChildFile ("Song/Song.zellbox");

    SongEditProgramTest()
    {
        const auto noise = project.getSiblingFile ("Recordings/noise.wav");
        EXPECT_TRUE (noise.getParentDirectory().createDirectory().wasOk());
        juce::ChildProcess sox;
        // Noise does not repeat from bar to bar, so a section copied from the wrong place would
        // not match by chance. The 24 s fill 12 bars of 2 s.
        EXPECT_TRUE (sox.start (juce::StringArray{"sox", "-n", "-r", "48000", "-c", "1", "-b", "16",
                                                  noise.getFullPathName(), "synth", "24", "whitenoise", "vol", "0.5"}));
        sox.waitForProcessToFinish (20000);
        EXPECT_TRUE (noise.existsAsFile()) << "sox could not make the noise";

        // Clip and marker starts are in seconds, while tempos and meters are placed in beats: bar
        // 5 starts at (5 - 1) * 2 = 8 s and bar 9 at 16 s.
        EXPECT_TRUE (project.replaceWithText (
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EDIT appVersion=\"0.1.0\">"
            "<TEMPOSEQUENCE><TEMPO startBeat=\"0.0\" bpm=\"120.0\" curve=\"1.0\"/>"
            "<TIMESIG numerator=\"4\" denominator=\"4\" startBeat=\"0.0\"/></TEMPOSEQUENCE>"
            "<MARKERTRACK id=\"10\"><MARKERCLIP id=\"11\" name=\"Intro\" start=\"0.0\" length=\"0.0\" markerID=\"1\"/>"
            "<MARKERCLIP id=\"12\" name=\"Verse\" start=\"8.0\" length=\"0.0\" markerID=\"2\"/>"
            "<MARKERCLIP id=\"13\" name=\"Outro\" start=\"16.0\" length=\"0.0\" markerID=\"3\"/></MARKERTRACK>"
            "<TRACK id=\"20\" name=\"Noise\"><AUDIOCLIP id=\"21\" name=\"noise\" source=\"noise.wav\" "
            "start=\"0.0\" length=\"24.0\" offset=\"0.0\" fadeIn=\"0.0\" fadeOut=\"0.0\"/></TRACK>"
            "</EDIT>\n"));
    }

    ~SongEditProgramTest() override { root.deleteRecursively(); }

    childtest::Run songEdit (const juce::File& out, const std::vector<std::string>& args)
    {
        // The program takes the input and output paths first, then the command and its numbers.
        std::vector<std::string> all{project.getFullPathName().toStdString(), out.getFullPathName().toStdString()};
        all.insert (all.end(), args.begin(), args.end());
        return childtest::runToEnd (ZELLBOX_SONG_EDIT_PATH, all, root.getChildFile ("song-edit.log"));
    }

    childtest::Run render (const juce::File& song, const juce::File& wav)
    {
        return childtest::runToEnd (ZELLBOX_RENDER_EDIT_PATH,
                                    {song.getFullPathName().toStdString(), wav.getFullPathName().toStdString()},
                                    root.getChildFile ("render.log"));
    }
};
} // namespace

// The tool runs the timeline's own commands: it prints the command's notice and writes the song, or prints the
// refusal and writes nothing; python3's xml.etree reads the clips and markers where the bars put them.
TEST_F (SongEditProgramTest, TheToolRunsTheCommandsAndRefusesWithTheirNotices)
{
    const auto out = project.getSiblingFile ("Out.zellbox");

    // Bars 5-8 end where bar 9 begins, so moving them to bar 9 would leave them where they are.
    auto run = songEdit (out, {"move", "5", "8", "9"});
    EXPECT_EQ (run.ending.exitCode, 1) << run.output;
    EXPECT_TRUE (run.output.contains ("Bar 9 is inside the section or right next to it, so it wouldn't move.")) << run.output;
    // This says something only while no earlier command has succeeded, since the later runs write
    // the same file.
    EXPECT_FALSE (out.existsAsFile());

    run = songEdit (out, {"duplicate", "5", "8"});
    ASSERT_EQ (run.ending.exitCode, 0) << run.output;
    EXPECT_EQ (run.output.trim(),
               "Copied bars 5-8 to bar 9; everything after it moved 4 bars later. Ctrl+Z puts it back.");

    // Prints each clip as start+length@offset and each marker as start#id, both sorted by start,
    // so the order of elements in the XML does not matter.
    const juce::String script = R"(
import sys, xml.etree.ElementTree as ET
edit = ET.parse(sys.argv[1]).getroot()
clips = sorted((float(c.get('start')), float(c.get('length')), float(c.get('offset', '0'))) for c in edit.iter('AUDIOCLIP'))
markers = sorted((float(m.get('start')), m.get('markerID')) for m in edit.iter('MARKERCLIP'))
print(' '.join('%g+%g@%g' % c for c in clips))
print(' '.join('%g#%s' % m for m in markers))
)";
    juce::String output;
    ASSERT_EQ (engine::test::runPython (script, {out.getFullPathName()}, output), 0) << output;
    // Bars 5-8 are 8 s to 16 s. The copy plays from 16 s with offset 8, and the rest of the clip
    // moves on to 24 s with offset 16. Marker 2 is copied to 16 s under the new id 4, and marker 3
    // moves from 16 s to 24 s.
    EXPECT_EQ (output.trim(), "0+16@0 16+8@8 24+8@16\n0#1 8#2 16#4 24#3");

    run = songEdit (out, {"insert", "3", "2"});
    ASSERT_EQ (run.ending.exitCode, 0) << run.output;
    EXPECT_EQ (run.output.trim(), "Inserted 2 bars at bar 3.");
    ASSERT_EQ (engine::test::runPython (script, {out.getFullPathName()}, output), 0) << output;
    // Bar 3 starts at 4 s and two bars last 4 s, so the clip is split at 4 s and its remaining 20
    // s start at 8 s. Three markers again, not four, show that this run began from the original
    // project.
    EXPECT_EQ (output.trim(), "0+4@0 8+20@4\n0#1 12#2 20#3");

    run = songEdit (out, {"insert", "0", "2"});
    EXPECT_EQ (run.ending.exitCode, 1);
    EXPECT_EQ (run.output.trim(), "Type a bar number from 1 up, and from 1 to 999 bars to insert.");
}

// Heard: after "duplicate bars 5-8" bars 9-12 of the render are bars 5-8 of the old one, and bars 13-16 the old
// 9-12, sample for sample (numpy on the two renders).
TEST_F (SongEditProgramTest, ADuplicatedSectionSoundsTheSameBarsAgain)
{
    // The new song lies beside the project, so the same Recordings folder is next to it when it is
    // rendered.
    const auto out = project.getSiblingFile ("Duplicated.zellbox");
    const auto run = songEdit (out, {"duplicate", "5", "8"});
    ASSERT_EQ (run.ending.exitCode, 0) << run.output;

    const auto before = root.getChildFile ("before.wav"), after = root.getChildFile ("after.wav");
    auto rendered = render (project, before);
    ASSERT_EQ (rendered.ending.exitCode, 0) << rendered.output;
    rendered = render (out, after);
    ASSERT_EQ (rendered.ending.exitCode, 0) << rendered.output;

    // Each sample's bytes go to the top of a 32-bit integer and are shifted down again, which
    // keeps the sign for any width up to four bytes. Slices past the end of an array come out
    // short without an error, so the lengths are checked too: bar 16 ends at 32 s.
    const juce::String script = R"(
import sys, wave, numpy as np
def read(path):
    w = wave.open(path, 'rb')
    n, ch, width, rate = w.getnframes(), w.getnchannels(), w.getsampwidth(), w.getframerate()
    raw = np.frombuffer(w.readframes(n), dtype=np.uint8).reshape(-1, width)
    padded = np.zeros((raw.shape[0], 4), dtype=np.uint8)
    padded[:, 4 - width:] = raw
    return padded.view('<i4').reshape(-1, ch)[:, 0] >> (8 * (4 - width)), rate
old, rate = read(sys.argv[1])
new, _ = read(sys.argv[2])
bar = 2 * rate
def part(x, first, last):
    return x[(first - 1) * bar:last * bar]
a, b = part(new, 9, 12), part(old, 5, 8)
c, d = part(new, 13, 16), part(old, 9, 12)
print(len(a) == len(b) == 4 * bar, len(c) == len(d) == 4 * bar, int(np.abs(a - b).max()), int(np.abs(c - d).max()),
      int(np.abs(b).max()) > 1000)
)";
    juce::String output;
    ASSERT_EQ (engine::test::runPython (script, {before.getFullPathName(), after.getFullPathName()}, output), 0)
        << output;
    // The zeros are the largest differences found. The last True means the old section peaks above
    // 1000, so two silent renders could not pass as equal.
    EXPECT_EQ (output.trim(), "True True 0 0 True");
}

#endif
