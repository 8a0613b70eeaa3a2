#include "../app/ChildProcessSupport.h"
#include "../engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#if defined(ZELLBOX_DECLICK_PATH)

namespace
{
/** A song whose 2 s sine (made by sox) lies in its "Recordings" folder, named relatively. On the first track a clip
    from the file's start joined seamlessly by the next second's half, a clip cut inside the file at both ends, and
    the whole file with an automatic fade-in it no longer needs and a user's fade-out; a MIDI clip; in a folder, a
    second track with a clip cut at both ends. */
struct DeclickToolTest : public ::testing::Test
{
    juce::File root = juce::File::createTempFile ("declick-tool");
    juce::File project = root.getChildFile ("Song/Song.zellbox");
    juce::File sine = project.getSiblingFile ("Recordings/sine.wav");

    DeclickToolTest()
    {
        EXPECT_TRUE (sine.getParentDirectory().createDirectory().wasOk());
        juce::ChildProcess sox;
        EXPECT_TRUE (sox.start (juce::StringArray{"sox", "-n", "-r", "44100", "-c", "1", "-b", "16",
                                                  sine.getFullPathName(), "synth", "2", "sine", "220"}));
        sox.waitForProcessToFinish (20000);
        EXPECT_TRUE (sine.existsAsFile()) << "sox could not make the sine";

        const auto clip = [] (int id, double start, double length, double offset, const juce::String& more = {})
        {
            return "<AUDIOCLIP id=\"" + juce::String (id) + "\" name=\"c" + juce::String (id) +
                   "\" source=\"sine.wav\" start=\"" + juce::String (start) + "\" length=\"" + juce::String (length) +
                   "\" offset=\"" + juce::String (offset) + "\"" + more + "/>";
        };
        EXPECT_TRUE (project.replaceWithText (
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EDIT appVersion=\"0.1.0\">"
            "<TRACK id=\"10\" name=\"Guitar\">" +
            clip (11, 0.0, 1.0, 0.0) + clip (12, 1.0, 0.5, 1.0) + clip (13, 3.0, 0.5, 0.25) +
            clip (14, 5.0, 2.0, 0.0, " fadeIn=\"0.004\" zellAutoFadeIn=\"1\" fadeOut=\"0.01\"") +
            "<MIDICLIP id=\"15\" name=\"m\" start=\"8.0\" length=\"1.0\"/></TRACK>"
            "<FOLDERTRACK id=\"20\" name=\"Folder\"><TRACK id=\"21\" name=\"Keys\">" +
            clip (22, 0.0, 1.0, 0.5) + "</TRACK></FOLDERTRACK></EDIT>\n"));
    }

    ~DeclickToolTest() override { root.deleteRecursively(); }

    childtest::Run declick (const juce::File& in, const juce::File& out)
    {
        return childtest::runToEnd (ZELLBOX_DECLICK_PATH,
                                    {in.getFullPathName().toStdString(), out.getFullPathName().toStdString()},
                                    root.getChildFile ("declick.log"));
    }

    /** Per audio clip by python's XML parser: "<id> <fadeIn> <fadeOut> <in marked> <out marked> <source>". */
    static juce::String readClips (const juce::File& song)
    {
        juce::String output;
        EXPECT_EQ (engine::test::runPython (R"(
import sys, xml.etree.ElementTree as ET
for c in ET.parse(sys.argv[1]).getroot().iter('AUDIOCLIP'):
    print(c.get('id'), '%g' % float(c.get('fadeIn', '0')), '%g' % float(c.get('fadeOut', '0')),
          c.get('zellAutoFadeIn', '-'), c.get('zellAutoFadeOut', '-'), c.get('source'))
)",
                                            {song.getFullPathName()}, output),
                   0)
            << output;
        return output.trim();
    }
};
} // namespace

// Fades go where clips are cut inside the file, on tracks in folders too, and none where a clip starts at the file's
// start or joins its neighbour seamlessly; a fade no longer needed goes, a user's stays. Saved in another folder the
// song still names the sine; run again over its own output the tool finds nothing to do.
TEST_F (DeclickToolTest, FadesGoOnCutEdgesAndNotWhereClipsJoinSeamlessly)
{
    const auto out = root.getChildFile ("Elsewhere/Declicked.zellbox");
    auto run = declick (project, out);
    ASSERT_EQ (run.ending.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.trim().endsWith ("\n5 fades placed, 1 removed")) << run.output;

    const auto full = sine.getFullPathName();
    const juce::StringArray expected{"11 0 0 - - " + full, "12 0 0.004 - 1 " + full, "13 0.004 0.004 1 1 " + full,
                                     "14 0 0.01 - - " + full, "22 0.004 0.004 1 1 " + full};
    EXPECT_EQ (readClips (out), expected.joinIntoString ("\n"));

    run = declick (out, out);
    ASSERT_EQ (run.ending.exitCode, 0) << run.output;
    EXPECT_EQ (run.output.trim(), "0 fades placed, 0 removed") << "no word about the sine nor a repair either";

    // Beside the project, its sources stay as written.
    const auto beside = project.getSiblingFile ("Declicked.zellbox");
    ASSERT_EQ (declick (project, beside).ending.exitCode, 0);
    EXPECT_TRUE (readClips (beside).startsWith ("11 0 0 - - sine.wav\n12 0 0.004 - 1 sine.wav"));
}

// An unreadable project or an OUT that is a folder exits non-zero with a message that says so, and an older OUT is
// left as it was.
TEST_F (DeclickToolTest, AnUnreadableProjectIsRefusedAndTheOldOutputStays)
{
    const auto out = root.getChildFile ("Out.zellbox");
    ASSERT_TRUE (out.replaceWithText ("older"));
    const auto notXml = root.getChildFile ("notes.zellbox");
    ASSERT_TRUE (notXml.replaceWithText ("these are not the notes you are looking for"));

    struct Case
    {
        juce::File in, out;
        const char* says;
    };
    const Case cases[] = {
        {root.getChildFile ("missing.zellbox"), out, "cannot read"},
        {notXml, out, "cannot read"},
        {root, out, "cannot read"},
        {project, root, "is a folder"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.in.getFullPathName());
        const auto run = declick (c.in, c.out);
        EXPECT_EQ (run.ending.exitCode, 1) << run.output;
        EXPECT_TRUE (run.output.contains ("zellbox-declick: ") && run.output.contains (c.says)) << run.output;
        EXPECT_EQ (out.loadFileAsString(), "older");
    }
}

#endif
