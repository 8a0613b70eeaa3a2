/*
 * Drives a separately running program from the outside and judges it by its log, its windows and
 * the files it leaves. The fixture's edit is saved once as the starting project; after that the
 * running program changes the song and the test reads the project file back at the end. Numbered
 * marker files release rounds of logging steps, and the values in the newest round tell the test
 * when to go on and where to click. Mouse and keys go through xdotool, so positions from the log
 * or a picture must be turned into screen positions first. The order matters: the MIDI parts must
 * have their rows before the WAV arrives, or "Track 3" would not be the take's track.
 */
#include "../app/MenuClicks.h"
#include "../app/MenuPictures.h"
#include "../app/ProgramOnDisplay.h"
#include "../project/ProgramWindowSupport.h"
#include "TimelineProgramSupport.h"
#include "../tracks/ClipComponentTestSupport.h"

#include "engine/model/EditFileOperations.h"
#include "tracks/TrackHeaderMenu.h"

// The real program opened on an empty project with a MIDI file beside it on its command line, then handed a WAV by
// a second start: the parts come in on tracks of their own with the SoundFont instrument, the song takes the file's
// tempo, the WAV is copied into the song's "ImportedAudio" and put on a new track; the take's header menu inserts
// another WAV chosen in the chooser at the playhead; and Ctrl+S keeps it all.
namespace
{
using namespace programtest;

// Reads the whole log again on every call and lets later matches overwrite earlier ones, so the
// newest report wins. The key has to begin the line, and the result is empty when no line has it.
juce::String lastValue (const juce::File& log, const juce::String& key)
{
    juce::String found;

    for (const auto& line : juce::StringArray::fromLines (log.loadFileAsString()))
        if (line.startsWith (key))
            found = line.fromFirstOccurrenceOf (key, false, false);

    return found;
}

using FileDropsProgramFixture = cliptest::ClipFixture;
} // namespace

TEST_F (FileDropsProgramFixture, FilesFromOutsideLandOnTheTimelineAndAreSaved)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    const auto project = timelinetest::projectFileWithoutMixer (screen, "drops");
    ASSERT_NE (project, juce::File());
    // The fixture's own track goes before the save, so the song starts without it and the exact
    // list of three tracks checked at the end holds.
    edit.deleteTrack (track.get());
    track = nullptr;
    ASSERT_TRUE (engine::EditFileOperations::saveEdit (edit, project).wasOk());

    const auto outside = screen.home.getChildFile ("outside");
    ASSERT_TRUE (outside.createDirectory());
    const auto song = outside.getChildFile ("song.mid"), take = outside.getChildFile ("take.wav");
    juce::String output;
    // Both parts play eight notes of 240 ticks, one starting every 480 ticks, which is one beat.
    // The drum part has no instrument name on purpose: its clip is then expected to be named after
    // the file, "song", while the piano's takes "Acoustic Grand".
    ASSERT_EQ (engine::test::runPython (R"(
import sys, mido
f = mido.MidiFile(type=1, ticks_per_beat=480)
conductor = mido.MidiTrack(); conductor.append(mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(96)))
f.tracks.append(conductor)
for name, instrument, channel, pitch in (('Piano', 'Acoustic Grand', 0, 60), ('Drums', '', 9, 36)):
    t = mido.MidiTrack(); t.append(mido.MetaMessage('track_name', name=name))
    if instrument:
        t.append(mido.MetaMessage('instrument_name', name=instrument))
    for i in range(8):
        t.append(mido.Message('note_on', channel=channel, note=pitch, velocity=90, time=0 if i == 0 else 240))
        t.append(mido.Message('note_off', channel=channel, note=pitch, velocity=0, time=240))
    f.tracks.append(t)
f.save(sys.argv[1])
)",
                                        {song.getFullPathName()}, output),
               0)
        << output;
    ASSERT_EQ (engine::test::runProgram ({"sox", "-n", "-r", "48000", "-c", "1", "-b", "16", take.getFullPathName(),
                                          "synth", "2", "sine", "330", "vol", "0.3"},
                                         output),
               0)
        << output;

    // Report n comes once marker n is made.
    constexpr int reportsAtMost = 100;
    const auto marker = [&screen] (int n) { return screen.home.getChildFile ("go" + juce::String (n)); };
    const auto log = screen.home.getChildFile ("program.log");
    juce::StringArray steps;

    // The steps are handed over in the environment at launch, so all the rounds have to be written
    // out beforehand. "chooser" stands last in a round, which lets its log line mark the round as
    // complete.
    for (int n = 0; n < reportsAtMost; ++n)
        steps.addArray ({"wait-for " + marker (n).getFullPathName(), "timeline", "focus", "chooser"});

    Program program (screen, {project.getFullPathName(), song.getFullPathName()}, log,
                     {"ZELLBOX_TEST_STEPS=" + steps.joinIntoString ("\n")});

    juce::String id;
    ASSERT_TRUE (waitFor ([&] { return (id = screen.mainWindow ("drops")).isNotEmpty(); }, 30000))
        << log.loadFileAsString();
    // The result is not checked: a window that does not report itself maximised in time is still
    // used, with its position read afresh before clicking.
    waitFor ([&] { return windowInfo (screen, id).maximised; }, 5000);

    // Each report logs the rows, the keyboard focus and the chooser; the value of key in the newest one is checked.
    int reports = 0;
    // Returns the first value that passes the check, or the newest one once 30 s are over, whether
    // it passes or not. An empty string means that a report did not come within 20 s or that the
    // rounds are used up. Callers therefore have to test what they get back.
    const auto reportWhen = [&] (const juce::String& key, const std::function<bool (const juce::String&)>& check)
    {
        for (const auto end = juce::Time::getMillisecondCounter() + 30000; reports < reportsAtMost;)
        {
            const auto n = reports++;
            marker (n).create();

            // Round n is complete when the log has more than n chooser lines: for n = 0 one line,
            // for n = 1 two. Waiting for the marker step alone would let the rows or focus of the
            // round before be read as new.
            if (!waitFor ([&] { return log.loadFileAsString().contains ("Test step done: wait-for " +
                                                                         marker (n).getFullPathName()) &&
                                       logValues (log, "Chooser: ").size() > n; },
                          20000))
                return juce::String();

            const auto value = lastValue (log, key);

            if (check (value) || juce::Time::getMillisecondCounter() > end)
                return value;

            juce::Thread::sleep (200);
        }

        return juce::String();
    };
    const auto rowsWhen = [&] (const std::function<bool (const juce::String&)>& check)
    { return reportWhen ("Timeline rows: ", check); };

    const auto parts = rowsWhen ([] (const juce::String& rows) { return rows.contains ("Drums"); });
    EXPECT_TRUE (parts.contains ("Piano") && parts.contains ("Drums")) << log.loadFileAsString();

    // A second start hands the WAV over to the first and ends.
    {
        // It logs to a file of its own, so the counts and newest values read from the first
        // program's log stay undisturbed.
        Program second (screen, {take.getFullPathName()}, screen.home.getChildFile ("second.log"));
        EXPECT_TRUE (second.process.waitForProcessToFinish (30000));
    }

    const auto copy = project.getSiblingFile ("ImportedAudio").getChildFile ("take.wav");
    EXPECT_TRUE (waitFor ([&] { return copy.existsAsFile(); }, 20000)) << "no copy in ImportedAudio";
    const auto withTake = rowsWhen ([] (const juce::String& rows) { return rows.contains ("Track 3"); });
    EXPECT_TRUE (withTake.contains ("Track 3")) << log.loadFileAsString();

    // The take's header menu: "Insert audio file at the playhead..." found among the menu's rows in its picture.
    const auto insert = outside.getChildFile ("Insert").getChildFile ("insert.wav");
    ASSERT_TRUE (insert.getParentDirectory().createDirectory());
    ASSERT_EQ (engine::test::runProgram ({"sox", "-n", "-r", "48000", "-c", "1", "-b", "16", insert.getFullPathName(),
                                          "synth", "1", "sine", "550", "vol", "0.3"},
                                         output),
               0)
        << output;

    // Counts the entries above the wanted one without the separators, to match the rows found in
    // the menu's picture: after two entries, a separator and one more entry, the index is 3. The
    // spare track exists just to build the menu in this process, and the project file was saved
    // before it was made.
    size_t insertRow = 0;
    {
        auto spare = edit.insertNewAudioTrack ({});

        for (const auto& entry : zell::buildTrackHeaderMenu (*spare, {}))
            if (entry.id == zell::headerInsertFileId)
                break;
            else if (entry.kind != zell::HeaderMenuEntry::Kind::separator)
                ++insertRow;

        edit.deleteTrack (spare.get());
    }

    const auto window = windowInfo (screen, id);
    const auto timeline = juce::Rectangle<int>::fromString (lastValue (log, "Timeline bounds: "));
    juce::Point<int> header;

    // Row bounds are relative to the timeline and the timeline's to the window, so the three
    // origins are added up. A row at (0, 120) in a timeline at (0, 80) of a window at (10, 20)
    // gives a click at (80, 232), with the 70 and 12 pixels that lead into the header. The space
    // after "Track 3" keeps a name such as "Track 30" out.
    for (auto row : juce::StringArray::fromTokens (lastValue (log, "Timeline rows: "), "|", {}))
        if ((row = row.trim()).startsWith ("Track 3 "))
            header = juce::Rectangle<int>::fromString (row.fromFirstOccurrenceOf ("Track 3 ", false, false))
                         .getTopLeft() +
                     timeline.getTopLeft() + juce::Point<int> (window.x + 70, window.y + 12);

    ASSERT_NE (header, juce::Point<int>()) << lastValue (log, "Timeline rows: ");
    juce::String menu;

    // A right click that brings up no menu within 5 s is repeated, three tries in all.
    for (int attempt = 0; attempt < 3 && menu.isEmpty(); ++attempt)
    {
        screen.x ({"xdotool", "mousemove", juce::String (header.x), juce::String (header.y), "click", "3"});
        menu = waitForWindow (screen, "^menu$", 5000);
    }

    ASSERT_TRUE (menu.isNotEmpty()) << "no header menu";
    std::vector<int> rows;
    const auto menuShot = screen.home.getChildFile ("header-menu.png");
    // Waits for four rows more than the index needs, so that a picture of a half-drawn menu is not
    // taken too early. If they do not come, the last picture still serves as long as it has the
    // wanted row.
    waitFor ([&] { return (rows = menuRowsIn (shootWindow (screen, menu, menuShot))).size() > insertRow + 4; }, 10000);
    ASSERT_GT (rows.size(), insertRow) << "rows in the menu's picture";
    const auto menuBox = windowInfo (screen, menu);
    restAndClick (screen, {menuBox.x + 40, menuBox.y + rows[insertRow]});

    // The chooser takes several files, so its file name box takes no typing: its path box takes the folder, once it
    // has the keys, and the file is double-clicked in the list.
    const auto chooserShows = [] (const juce::String& c) { return c.startsWith ("Insert audio on \"Track 3\""); };
    auto chooser = reportWhen ("Chooser: ", chooserShows);
    ASSERT_TRUE (chooserShows (chooser)) << chooser << log.loadFileAsString();
    // The bars on both sides make the whole path match, so the parent folder "outside" does not
    // pass for "Insert".
    const auto folderShown = [&insert] (const juce::String& c)
    { return c.contains ("| folder " + insert.getParentDirectory().getFullPathName() + " |"); };

    // "window | component | text | active": a text field of the chooser with the keys.
    const auto typesHere = [] (const juce::String& f)
    {
        const auto parts = juce::StringArray::fromTokens (f, "|", {});
        return parts.size() == 4 && parts[0].startsWith ("Insert audio on") && parts[2].trim().isNotEmpty() &&
               parts[3].trim() == "active";
    };

    for (int attempt = 0; attempt < 3 && !folderShown (chooser); ++attempt)
    {
        const auto pathBox = juce::Rectangle<int>::fromString (
            chooser.fromFirstOccurrenceOf ("| path ", false, false).upToFirstOccurrenceOf (" |", false, false));
        screen.x ({"xdotool", "mousemove", juce::String (pathBox.getCentreX()), juce::String (pathBox.getCentreY()),
                   "click", "1"});

        // Keys go to whatever has the focus, so nothing is typed until the log shows a text field
        // of the chooser holding it; otherwise the next try clicks again.
        if (!typesHere (reportWhen ("Keyboard focus: ", typesHere)))
            continue;

        // Selecting the old path first makes the typed one replace it. Return is held back until
        // the box reports the full path or the wait runs out, and the folder shown afterwards
        // decides whether to try again.
        screen.x ({"xdotool", "key", "ctrl+a"});
        screen.x ({"xdotool", "type", "--delay", "20", insert.getParentDirectory().getFullPathName()});
        reportWhen ("Keyboard focus: ", [&insert] (const juce::String& f)
                    { return f.contains ("| " + insert.getParentDirectory().getFullPathName() + " |"); });
        screen.x ({"xdotool", "key", "Return"});
        chooser = reportWhen ("Chooser: ", [&] (const juce::String& c)
                              { return folderShown (c) && c.contains ("insert.wav "); });
    }

    ASSERT_TRUE (folderShown (chooser) && chooser.contains ("insert.wav ")) << chooser;
    // The file's bounds stand between its name and the next comma. Like the path box's, they are
    // used as screen positions as they are, without adding the window's origin.
    const auto fileRow = juce::Rectangle<int>::fromString (chooser.fromFirstOccurrenceOf ("insert.wav ", false, false)
                                                               .upToFirstOccurrenceOf (",", false, false));
    // Two clicks 80 ms apart make the double click that picks the file and closes the chooser.
    screen.x ({"xdotool", "mousemove", juce::String (fileRow.getX() + 40), juce::String (fileRow.getCentreY()),
               "click", "--repeat", "2", "--delay", "80", "1"});

    const auto inserted = project.getSiblingFile ("ImportedAudio").getChildFile ("insert.wav");
    EXPECT_EQ (reportWhen ("Chooser: ", [] (const juce::String& c) { return c == "none"; }), "none")
        << "the chooser stays";
    EXPECT_TRUE (waitFor ([&] { return inserted.existsAsFile(); }, 20000)) << "no copy of the inserted file";
    // Gives the new clip time to reach the timeline before saving, as the copied file alone does
    // not show that it has: two MIDI clips, the take and the insert make four fields.
    reportWhen ("Timeline clips: ", [] (const juce::String& clips)
                { return juce::StringArray::fromTokens (clips, "|", {}).size() >= 4; });

    const auto picture = screen.home.getChildFile ("zellbox-file-drops.png");
    EXPECT_TRUE (shootWindow (screen, id, picture).isValid());
    ASSERT_TRUE (timelinetest::saveWithCtrlS (screen, id, project)) << log.loadFileAsString();

    // Reads the saved file itself, independent of the engine: the first tempo, then a line per
    // track with its first plugin and its clips, where True means that the clip's source path
    // contains "ImportedAudio".
    ASSERT_EQ (engine::test::runPython (R"(
import sys, xml.etree.ElementTree as ET
edit = ET.parse(sys.argv[1]).getroot()
out = ['tempo %.1f' % float(edit.find('TEMPOSEQUENCE/TEMPO').get('bpm'))]
for track in edit.iter('TRACK'):
    plugins = [p.get('type') for p in track.findall('PLUGIN')]
    clips = [(c.tag, c.get('name'), c.get('source', '')) for c in track if c.tag in ('MIDICLIP', 'AUDIOCLIP')]
    out.append('%s %s %s' % (track.get('name'), plugins[0] if plugins else '-',
                             ','.join('%s:%s:%s' % (t, n, 'ImportedAudio' in s) for t, n, s in clips)))
print('\n'.join(out))
)",
                                        {project.getFullPathName()}, output),
               0)
        << output;
    // The whole text is compared, so an extra track, a clip in another order or a WAV used from
    // its original folder fails too. MIDI clips show False because they name no source file there.
    EXPECT_EQ (output.trim(), "tempo 96.0\nPiano soundFont MIDICLIP:Acoustic Grand:False\n"
                              "Drums soundFont MIDICLIP:song:False\nTrack 3 volume AUDIOCLIP:take:True,AUDIOCLIP:insert:True")
        << output;
}
