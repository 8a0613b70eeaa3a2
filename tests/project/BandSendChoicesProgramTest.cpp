#include "../riffmill/engine/RenderTestSongs.h"
#include "../riffmill/ui/RiffmillProgramSupport.h"
#include "../timeline/TimelineProgramSupport.h"
#include "BandSendTestSupport.h"
#include "WavLevelScript.h"

#include "engine/model/EditFileOperations.h"

#if defined(ZELLBOX_EXPORT_MIX_PATH) && defined(ZELLBOX_RENDER_SONG_PATH) && defined(ZELLBOX_SEND_BAND_PATH)
// The real program on its own wiring: a project with a piano part of its own gets the band of a first send (asking
// nothing) and is saved; the sketch's Bass then changes and Send asks "Send to Zellbox", whose "Replace it" swaps
// the Bass lane alone; with the sketch moved to D, "Replace it" is followed by the "Song key" question, whose "Move
// them" takes the piano part up with the key track. Saved projects are read by python's xml.etree, the band's own
// MIDI by mido and the mix by numpy.
namespace
{
using namespace programtest;

/** Per band lane track its key and notes ("lane 1 40@0.000 ..."), then the other tracks' notes and the first key. */
const char* const lanesAndParts = R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
for track in root.iter('TRACK'):
    key = track.get('zellRiffmillBand')
    notes = []
    for clip in track.iter('MIDICLIP'):
        for note in clip.iter('NOTE'):
            notes.append('%s@%.3f' % (note.get('p'), float(clip.get('start')) * 2.0 + float(note.get('b'))))
    if key is None:
        print('part', track.get('name'), ' '.join(notes))
    elif key.startswith('lane '):
        print(key, ' '.join(sorted(notes)))
pitch = next(root.iter('PITCH'), None)
print('key', pitch.get('pitch') if pitch is not None else '-')
)";

juce::StringArray linesOf (const juce::String& script, const juce::File& project)
{
    juce::String output;
    EXPECT_EQ (engine::test::runPython (script, {project.getFullPathName()}, output), 0) << output;
    return juce::StringArray::fromLines (output.trim());
}

/** The lines of one band lane, of the other parts, or the key. */
juce::StringArray linesStarting (const juce::StringArray& lines, const juce::String& start)
{
    juce::StringArray found;

    for (const auto& line : lines)
        if (line.startsWith (start))
            found.add (line);

    return found;
}

/** The song the saved project keeps, as a sketch file. */
juce::File keptSketch (const juce::File& project, const juce::File& sketch)
{
    const auto xml = juce::parseXML (project);
    EXPECT_NE (xml, nullptr);
    EXPECT_TRUE (sketch.replaceWithText (xml != nullptr ? xml->getStringAttribute ("rmSketch") : juce::String()));
    return sketch;
}

/** A project of the song with a piano part of its own ("My piano": C, E and G at the start). */
bool writeProject (const juce::File& project, const riffmill::Song& song)
{
    engine::Engine engine{nullptr, nullptr, std::make_unique<engine::test::HeadlessBehaviour>()};
    engine::Edit::Options options{engine, engine::Edit::createEmptyEditState ("0.1.0"), {}};
    auto edit = engine::Edit::createEdit (options);
    bandsendtest::addMidiClip (bandsendtest::addTrack (*edit, "My piano"), 0.0, 4.0, {60, 64, 67});
    edit->state.setProperty ("rmSketch", riffmill::sketchJsonText (song, {}, {}, {}), nullptr);
    const auto saved = engine::EditFileOperations::saveEdit (*edit, project).wasOk();
    edit.reset();
    engine.getPluginDeleter().deleteAllNow();
    return saved;
}

/** The question's window, its button of that text clicked (again while the question stays, as a click can come
    before the window takes it) once the program said where it is; false when the question never went. */
bool answer (const DisplayWithWindowManager& screen, const juce::File& log, const juce::String& title,
             const juce::String& button, int asked)
{
    const auto key = "Control " + title + "|" + button + ": ";
    juce::String id;

    if (!waitFor ([&] { return nthLogValue (log, key, asked).isNotEmpty(); }, 60000) ||
        !waitFor ([&] { return (id = screen.mainWindow ("^" + title + "$")).isNotEmpty(); }, 10000))
        return false;

    const auto place = juce::Rectangle<int>::fromString (nthLogValue (log, key, asked)).getCentre();
    return waitFor (
        [&]
        {
            const auto box = windowInfo (screen, id);
            screen.x (
                {"xdotool", "mousemove", juce::String (box.x + place.x), juce::String (box.y + place.y), "click", "1"});
            return waitFor ([&] { return screen.mainWindow ("^" + title + "$") != id; }, 3000);
        },
        20000);
}
} // namespace

TEST (BandSendChoicesProgram, ReplaceItSwapsTheChangedBassAndTheSongKeyQuestionMovesThePianoPart)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    const auto project = timelinetest::projectFileWithoutMixer (screen, "choices");
    ASSERT_NE (project, juce::File());
    const auto song =
        rendertest::songOf ({rendertest::section ("Verse", {"C", "G"}), rendertest::section ("Chorus", {"F", "C"})});
    ASSERT_TRUE (writeScratchSketch (screen.home, song).existsAsFile());
    ASSERT_TRUE (writeProject (project, song));

    // The questions' buttons are found by the program as they show; each send waits for the test's word.
    const auto go = [&screen] (int n) { return screen.home.getChildFile ("go" + juce::String (n)); };
    const auto log = screen.home.getChildFile ("program.log");
    const juce::StringArray steps{"watch-toasts",
                                  "wait-for " + go (0).getFullPathName(),
                                  "riffmill",
                                  "wait-for " + go (1).getFullPathName(),
                                  "control Send to Zellbox|Add to it",
                                  "control Send to Zellbox|New tracks",
                                  "control Send to Zellbox|Cancel",
                                  "control Send to Zellbox|Replace it",
                                  "wait-for " + go (2).getFullPathName(),
                                  "control Send to Zellbox|Replace it",
                                  "control Song key|Move them"};
    Program program (screen, {project.getFullPathName()}, log, {"ZELLBOX_TEST_STEPS=" + steps.joinIntoString ("\n")});

    juce::String mainId;
    ASSERT_TRUE (waitFor ([&] { return (mainId = screen.mainWindow ("^choices  -  Zellbox")).isNotEmpty(); }, 30000))
        << log.loadFileAsString();
    ASSERT_TRUE (go (0).create());
    const auto shown = waitForRiffmillWindow (screen, song, log);
    ASSERT_TRUE (shown.id.isNotEmpty()) << log.loadFileAsString();
    const auto sendButton = shown.layout.send.getCentre() + shown.origin();
    const auto send = [&]
    {
        screen.x ({"xdotool", "windowactivate", "--sync", shown.id});
        screen.x ({"xdotool", "mousemove", juce::String (sendButton.x), juce::String (sendButton.y), "click", "1"});
    };
    const auto sent = [&] (int sends)
    { return waitFor ([&] { return nthLogValue (log, "Send to Zellbox: ", sends - 1).isNotEmpty(); }, 60000); };

    // The first send asks nothing.
    send();
    ASSERT_TRUE (sent (1)) << log.loadFileAsString();
    ASSERT_TRUE (timelinetest::saveWithCtrlS (screen, mainId, project)) << log.loadFileAsString();
    const auto first = linesOf (lanesAndParts, project);
    ASSERT_EQ (linesStarting (first, "lane 1").size(), 1) << first.joinIntoString ("\n");

    // The Bass lane's pattern box: one of its patterns near the end of the list.
    const auto shots = juce::File::getSpecialLocation (juce::File::tempDirectory);
    MenuBarOnScreen menus (screen, shown.id,
                           [&] (const juce::String& window, const juce::String& name)
                           { return shootWindow (screen, window, shots.getChildFile (name + ".png")); });
    screen.x ({"xdotool", "windowactivate", "--sync", shown.id});
    const auto patterns = openPopupMenuAt (screen, menus, shown.origin() + shown.layout.lanes[1].pattern.getCentre());
    ASSERT_TRUE (patterns.isNotEmpty());
    const auto rows = menus.rowsOf (patterns, 5, "zellbox-send-choices-bass-patterns");
    ASSERT_GE (rows.size(), 5u);
    ASSERT_TRUE (menus.clickRow (patterns, rows[rows.size() - 2]));
    ASSERT_TRUE (waitFor ([&] { return !menus.programWindows().contains (patterns); }, 10000));

    // The second send asks what to do with the earlier band: a picture of the question with its four buttons.
    ASSERT_TRUE (go (1).create());
    send();
    ASSERT_TRUE (
        waitFor ([&] { return nthLogValue (log, "Control Send to Zellbox|Replace it: ", 0).isNotEmpty(); }, 60000))
        << log.loadFileAsString();

    for (const auto* button : {"Add to it", "New tracks", "Cancel"})
        EXPECT_TRUE (logValue (log, "Control Send to Zellbox|" + juce::String (button) + ": ").isNotEmpty()) << button;

    EXPECT_TRUE (shootWindow (screen, "root", shots.getChildFile ("zellbox-send-choices-question.png")).isValid());
    ASSERT_TRUE (answer (screen, log, "Send to Zellbox", "Replace it", 0)) << log.loadFileAsString();
    ASSERT_TRUE (sent (2)) << log.loadFileAsString();
    ASSERT_TRUE (timelinetest::saveWithCtrlS (screen, mainId, project)) << log.loadFileAsString();

    // One Bass lane track with the new Bass, as the band's own MIDI of the kept song holds it; the other lanes and
    // the piano part as they were.
    const auto replaced = linesOf (lanesAndParts, project);
    ASSERT_EQ (linesStarting (replaced, "lane 1").size(), 1) << replaced.joinIntoString ("\n");
    EXPECT_NE (linesStarting (replaced, "lane 1")[0], linesStarting (first, "lane 1")[0]);

    for (const auto* other : {"lane 0", "lane 2", "lane 3", "lane 4", "lane 5", "part", "key"})
        EXPECT_EQ (linesStarting (replaced, other), linesStarting (first, other)) << other;

    const auto bandMidi = screen.home.getChildFile ("band.mid");
    juce::String output;
    ASSERT_EQ (
        engine::test::runProgram ({ZELLBOX_RENDER_SONG_PATH,
                                   keptSketch (project, screen.home.getChildFile ("kept.json")).getFullPathName(),
                                   bandMidi.getFullPathName()},
                                  output),
        0)
        << output;
    ASSERT_EQ (engine::test::runPython (bandsendtest::bandNotesAgree,
                                        {project.getFullPathName(), bandMidi.getFullPathName(), "0"}, output),
               0)
        << output;
    const auto agreed = juce::StringArray::fromLines (output.trim());
    EXPECT_GE (agreed.size(), 4) << output;

    for (const auto& line : agreed)
        EXPECT_TRUE (line.endsWith (" ok")) << output;

    const auto mix = screen.home.getChildFile ("mix.wav");
    ASSERT_EQ (engine::test::runProgram (
                   {ZELLBOX_EXPORT_MIX_PATH, project.getFullPathName(), mix.getFullPathName(), "--bits", "16"}, output),
               0)
        << output;
    ASSERT_EQ (engine::test::runPython (wavLevelScript, {mix.getFullPathName()}, output), 0) << output;
    EXPECT_GT (output.upToFirstOccurrenceOf (" ", false, false).getDoubleValue(), -30.0) << output;

    // The sketch goes up two semitones into D (Song > "Transpose up a semitone" twice); Replace it, then the key.
    {
        RiffmillMenuBar riffmillMenus (screen, shown.id, "zellbox-send-choices-menus");
        ASSERT_TRUE (riffmillMenus.findWords());

        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE (riffmillMenus.choose (2, riffmillMenuRow (2, "Transpose up a semitone"), "song-menu"));
    }

    ASSERT_TRUE (go (2).create());
    send();
    ASSERT_TRUE (answer (screen, log, "Send to Zellbox", "Replace it", 1)) << log.loadFileAsString();
    ASSERT_TRUE (waitFor ([&] { return logValue (log, "Control Song key|Move them: ").isNotEmpty(); }, 60000))
        << log.loadFileAsString();
    EXPECT_TRUE (shootWindow (screen, "root", shots.getChildFile ("zellbox-send-choices-song-key.png")).isValid());
    ASSERT_TRUE (answer (screen, log, "Song key", "Move them", 0)) << log.loadFileAsString();
    ASSERT_TRUE (sent (3)) << log.loadFileAsString();
    ASSERT_TRUE (timelinetest::saveWithCtrlS (screen, mainId, project)) << log.loadFileAsString();

    EXPECT_TRUE (log.loadFileAsString().contains ("Toast: Key track: C -> D, 3 MIDI notes moved with it."))
        << log.loadFileAsString();
    const auto moved = linesOf (lanesAndParts, project);
    EXPECT_EQ (linesStarting (moved, "part"), juce::StringArray ("part My piano 62@0.000 66@0.000 69@0.000"))
        << moved.joinIntoString ("\n");
    EXPECT_EQ (linesStarting (moved, "key"), juce::StringArray ("key 62")) << moved.joinIntoString ("\n");

    // The command line's replace prints the six lanes again, its add none (every part joins its earlier track).
    const auto sketch = keptSketch (project, screen.home.getChildFile ("inD.json"));

    for (const auto* mode : {"1", "2"})
    {
        const auto out = project.getSiblingFile ("mode" + juce::String (mode) + ".zellbox");
        ASSERT_EQ (engine::test::runProgram ({ZELLBOX_SEND_BAND_PATH, sketch.getFullPathName(),
                                              project.getFullPathName(), out.getFullPathName(), "--mode", mode},
                                             output),
                   0)
            << output;
        const auto lines = juce::StringArray::fromLines (output.trim());
        int laneLines = 0;

        for (const auto& line : lines)
            laneLines += line.contains ("\tlane ") ? 1 : 0;

        EXPECT_EQ (laneLines, juce::String (mode) == "1" ? linesStarting (moved, "lane ").size() : 0) << output;
        EXPECT_TRUE (lines.contains ("markers 2")) << output;
    }
}
#endif
