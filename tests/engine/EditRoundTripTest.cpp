/*
 * Checks that saving an edit and loading it again gives back the same tree, and that a failed save
 * leaves the previous file as it was. The first test compares the saved bytes with the framework's
 * own XML output, reloads them into a second edit and has a separate Python parser read the same
 * file. The second provokes a real write error through a process-wide file-size limit, so the
 * limit must be lifted again before anything else writes a file.
 */
#include "EngineTestSupport.h"

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace engine;

using EngineEditRoundTrip = test::EngineFixture;

TEST_F (EngineEditRoundTrip, RichEditGivesTheSameTreeThroughAFileInTheDefaultXmlForm)
{
    auto& edit = createEdit();
    test::buildRichEdit (edit);
    // The snapshot is taken after the flush, so the reloaded tree is compared with the flushed
    // state.
    edit.flushState();
    const auto before = toXml (edit.state);

    auto folder = getTempFolder ("EditRoundTrip");
    auto file = folder.getChildFile ("rich.zellbox");
    // The target already exists, so the save has to replace a file rather than merely create one.
    file.replaceWithText ("an older version of the file");
    ASSERT_TRUE (EditFileOperations::saveEdit (edit, file).wasOk());

    // Nothing is left beside the target: the write went through a temporary file that replaced it.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1);

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto text = bytes.toString();

    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    // With each CR LF pair removed, a line feed that remains must have stood alone.
    EXPECT_EQ (text.replace ("\r\n", "").indexOfChar ('\n'), -1) << "every line ends in CR LF";
    EXPECT_TRUE (text.contains ("\r\n      ")) << "long attribute lists are wrapped";

    // Byte for byte the framework's default text form.
    auto xml = edit.state.createXml();
    juce::MemoryOutputStream expected;
    xml->writeTo (expected, juce::XmlElement::TextFormat());
    EXPECT_TRUE (expected.getMemoryBlock() == bytes);

    juce::String error;
    auto loaded = EditFileOperations::loadEditState (file, error);
    ASSERT_TRUE (loaded.isValid()) << error;
    auto& reloaded = createEdit (loaded);
    // An unavailable plugin is reported but must not be dropped: the tree comparison that follows
    // also covers its stored settings.
    EXPECT_EQ (
        reloaded.getLoadMessages(),
        juce::StringArray ("Plugin type \"zellLimiter\" is not available (1x); its settings are kept unchanged."));
    EXPECT_EQ (toXml (reloaded.state), before);

    // The objects see what was saved.
    EXPECT_EQ (reloaded.getAudioTracks().size(), 2);
    EXPECT_EQ (reloaded.tempoSequence.getNumTempos(), 3);
    EXPECT_EQ (reloaded.tempoSequence.getNumTimeSigs(), 2);
    EXPECT_EQ (reloaded.pitchSequence.getNumPitches(), 2);
    EXPECT_EQ (reloaded.getMarkerManager().getMarkers().size(), 2);
    EXPECT_EQ (reloaded.getChordTrack()->getClips().size(), 1);
    EXPECT_EQ (reloaded.getAuxBusName (0), "Reverb bus");

    // A reader nobody here wrote agrees on the structure.
    const auto script = "import sys, xml.etree.ElementTree as ET\n"
                        "root = ET.parse(sys.argv[1]).getroot()\n"
                        "assert root.tag == 'EDIT' and root.get('zellZoomX') == '1.25'\n"
                        "tracks = root.findall('.//TRACK')\n"
                        "notes = root.findall('.//NOTE')\n"
                        "print(len(tracks), len(notes), root.find('.//TRACK').get('zellRiffmillBand'))\n";
    juce::String output;
    // A failed Python assert ends the script with a non-zero exit code, so the root checks count
    // as well as the printed numbers.
    ASSERT_EQ (test::runPython (script, {file.getFullPathName()}, output), 0) << output;
    EXPECT_EQ (output.trim(), "2 9 bass");
}

TEST_F (EngineEditRoundTrip, FailedWriteLeavesTheOldFileWhole)
{
    auto& edit = createEdit();
    test::buildRichEdit (edit);

    auto folder = getTempFolder ("EditRoundTripFull");
    auto file = folder.getChildFile ("kept.zellbox");
    ASSERT_TRUE (file.replaceWithText ("old contents"));

    // A disk that fills up mid-write, even for root: a file-size limit makes every write past 1 KiB fail.
    rlimit previous {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &previous), 0);
    // Must come before the limit is set. The default action of SIGXFSZ ends the process, whereas
    // with the signal ignored the write simply returns an error.
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. An unprivileged process could not raise the hard limit again
    // afterwards. The rich edit must take more than 1024 bytes, or the save would succeed.
    rlimit small { 1024, previous.rlim_max };
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &small), 0);

    const auto result = EditFileOperations::saveEdit (edit, file);

    // Restored before the first expectation, since the limit applies to every file this process
    // writes, and before the signal handler, so no write can hit the limit with the default action
    // back in place.
    setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("unchanged")) << result.getErrorMessage();
    EXPECT_EQ (file.loadFileAsString(), "old contents");
}
