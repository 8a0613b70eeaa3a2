/*
 * Starts the real program on a display of its own with a project built here, then works the track
 * header menus with simulated mouse clicks and keys. The program's log tells where the rows are,
 * and from it the test computes the points to click. The edits are saved with a key press, and a
 * Python script reads the project file back, so the checks cover what was stored and not what was
 * shown. The order matters: the window must be maximised before the positions are reported, and
 * all menu work comes before the save.
 */
#include "app/EngineStartup.h"
#include "engine/Engine.h"
#include "engine/model/Edit.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/MidiClip.h"
#include "engine/model/WaveAudioClip.h"
#include "engine/plugins/PluginCache.h"
#include "mixer/MixerIdentifiers.h"
#include "plugins/SoundFontPlugin.h"

#include "../app/ProgramOnDisplay.h"
#include "../engine/EngineTestSupport.h"

#include <gtest/gtest.h>

// The track header's menu in the real program, by the mouse and keys: a drum kit, the mono sum, a group bus and a
// deleted track reach the saved project.
namespace
{
using namespace programtest;

/** Keys and Guitar playing a sox-made sine, Drums a snare into the SoundFont instrument on channel 10, an empty
    Spare, and a group bus. */
juce::File makeProject (const juce::File& folder)
{
    const auto recordings = folder.getChildFile ("Recordings");
    recordings.createDirectory();
    const auto sine = recordings.getChildFile ("sine.wav");
    run ({"sox", "-n", "-r", "44100", "-c", "2", "-b", "24", sine.getFullPathName(), "synth", "2", "sine", "440",
          "gain", "-12"});

    auto engine = zell::makeOfflineEngine();
    const auto project = folder.getChildFile ("Headers.zellbox");
    engine::Edit::Options options{*engine, engine::Edit::createEmptyEditState ("0.1.0"), {}};
    options.editFileRetriever = [recordings] { return recordings.getChildFile ("Headers.zellbox"); };
    auto edit = engine::Edit::createEdit (options);
    // Each track is inserted after the one before it, which keeps the tracks in the order of the
    // list; the first has no predecessor.
    engine::Track* previous = nullptr;

    for (const auto* name : {"Keys", "Drums", "Guitar", "Spare", "Bus"})
    {
        auto track = edit->insertNewAudioTrack ({nullptr, previous});
        track->setName (name);
        previous = track.get();
        const juce::String text (name);

        if (text == "Keys" || text == "Guitar")
            track->insertWaveClip (name, sine.getFullPathName(), {{0.0, 2.0}, 0.0});

        if (text == "Drums")
        {
            // Position 0 puts the instrument ahead of the default volume and level plugins, the
            // order that the saved line for Drums is checked against.
            track->pluginList.insertPlugin (
                edit->getPluginCache().createNewPlugin (zell::SoundFontPlugin::xmlTypeName, {}), 0);
            auto clip = track->insertMIDIClip ({0.0, 2.0});
            clip->getSequence().setMidiChannel (10, nullptr);
            clip->getSequence().addNote (38, 0.0, 0.5, 110, 0, nullptr);
        }

        if (text == "Bus")
            track->state.setProperty (zell::IDs::zellGroupBus, true, nullptr);
    }

    EXPECT_TRUE (engine::EditFileOperations::saveEdit (*edit, project).wasOk());
    // The edit has to go first, since that releases its plugins; the engine's deleter is then
    // emptied while the engine still exists.
    edit.reset();
    engine->getPluginDeleter().deleteAllNow();
    return project;
}

/** The saved tracks: a line per track with its name, plugin types, drum kits and output. */
const char* const savedTracks = R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
ids = {t.get('id'): t.get('name') for t in root.iter('TRACK')}
for t in root.iter('TRACK'):
    plugins = t.findall('PLUGIN')
    kits = [p.get('drumKit', '0') for p in plugins if p.get('type') == 'soundFont']
    print(t.get('name'), ','.join(p.get('type') for p in plugins), 'kit=' + ','.join(kits),
          'out=' + ids.get(t.get('outputTrack', ''), '-'))
)";

juce::String logValue (const juce::File& log, const juce::String& key, int index)
{
    // The index is counted down only on lines that start with the key, because && stops before it
    // on the others. With index 1 the first match lowers it to 0 and the second is returned. A
    // missing line gives an empty string, which lets waitFor poll until the program has written
    // it.
    for (const auto& line : juce::StringArray::fromLines (log.loadFileAsString()))
        if (line.startsWith (key) && index-- == 0)
            return line.fromFirstOccurrenceOf (key, false, false).trim();

    return {};
}
} // namespace

TEST (TrackHeaderMenuProgram, TheMenuPicksAKitSumsToMonoRoutesToABusAndDeletes)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";
    const auto project = makeProject (screen.home.getChildFile ("Headers"));
    const auto log = screen.home.getChildFile ("program.log");
    const auto go = screen.home.getChildFile ("go");
    // The program holds its timeline step until the go file appears. The test creates that file
    // only after the window is maximised, so the reported bounds fit the window's final size.
    Program program (screen, {project.getFullPathName()}, log,
                     {"ZELLBOX_TEST_STEPS=wait-for " + go.getFullPathName() + "\ntimeline"});

    juce::String id;
    ASSERT_TRUE (waitFor ([&] { return (id = screen.mainWindow ("^Headers  -  Zellbox")).isNotEmpty(); }, 30000))
        << log.loadFileAsString();
    ASSERT_TRUE (waitFor ([&] { return windowInfo (screen, id).maximised; }, 5000));
    juce::Thread::sleep (500);
    ASSERT_TRUE (go.create());
    ASSERT_TRUE (waitFor ([&] { return logValue (log, "Timeline rows: ", 0).isNotEmpty(); }, 20000))
        << log.loadFileAsString();
    juce::Thread::sleep (500);

    // The headers' places on the screen, from the timeline's report.
    const auto window = windowInfo (screen, id);
    const auto timeline = juce::Rectangle<int>::fromString (logValue (log, "Timeline bounds: ", 0));
    std::map<juce::String, juce::Point<int>> headers;

    for (auto row : juce::StringArray::fromTokens (logValue (log, "Timeline rows: ", 0), "|", {}))
    {
        row = row.trim();
        const auto bounds = juce::Rectangle<int>::fromString (row.fromFirstOccurrenceOf (" ", false, false));
        // A row reads as a name, a space and its bounds, so the track names must not contain
        // spaces. The row's corner is added to the timeline's and the window's, then moved 70
        // right and 12 down to land inside the header.
        headers[row.upToFirstOccurrenceOf (" ", false, false)] =
            bounds.getTopLeft() + timeline.getTopLeft() + juce::Point<int> (window.x + 70, window.y + 12);
    }

    ASSERT_EQ (headers.count ("Drums"), 1u) << logValue (log, "Timeline rows: ", 0);

    // Enabled entries only take the keys: Delete, Freeze, Bounce, Duplicate, Insert audio track below, Insert audio
    // file at the playhead, Mono, Automate volume,
    // Automate pan, Automation mode, (Follow project tempo), (Drum kit), Colour, Audio output.
    const auto menuOn = [&] (const juce::String& track, const juce::StringArray& keys)
    {
        // The map's [] creates an entry at (0, 0) for an unknown name, which would send the click
        // to the corner of the screen; the names used here must therefore be rows that the log
        // reported.
        const auto at = headers[track];
        screen.x ({"xdotool", "mousemove", juce::String (at.x), juce::String (at.y), "click", "3"});
        EXPECT_TRUE (waitFor ([&] { return screen.mainWindow ("^menu$").isNotEmpty(); }, 10000)) << track;
        juce::Thread::sleep (300);
        juce::StringArray command{"xdotool", "key", "--delay", "150"};
        command.addArray (keys);
        screen.x (command);
        juce::Thread::sleep (300);
    };

    // The drum track's kits (screenshot with the submenu open), TR 808 the fifth.
    menuOn ("Drums", {"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Right"});
    const auto shot = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("zellbox-header-drum-kits.png"); // kept for a look after the run
    screen.x ({"import", "-window", "root", shot.getFullPathName()});
    EXPECT_TRUE (juce::ImageFileFormat::loadFrom (shot).isValid());
    // Opening the submenu with Right has already marked its first kit, so four steps down reach
    // the fifth.
    screen.x ({"xdotool", "key", "--delay", "150", "Down", "Down", "Down", "Down", "Return"});
    juce::Thread::sleep (500);

    // The counts follow the list of entries above: seven steps reach Mono. An entry added or
    // removed before the target shifts them.
    menuOn ("Keys", {"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Return"});
    // This track has an audio clip, so the tempo entry is present and the drum kit entry is not:
    // tempo is the 11th, Colour the 12th and Audio output the 13th. On Drums it is the other way
    // round, and the kit entry is the 11th.
    menuOn ("Guitar", {"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down",
                       "Down", "Right", "Return"});
    menuOn ("Spare", {"Down", "Return"});

    screen.x ({"xdotool", "key", "--window", id, "ctrl+s"});
    ASSERT_TRUE (waitFor ([&] { return screen.mainWindow ("^Headers  -  Zellbox").isNotEmpty(); }, 20000));
    juce::String output;
    // The project file from makeProject still lists Spare, so its disappearance is the sign that
    // the new save has reached the disk. Checking the lines straight after the key press could
    // read the old file.
    ASSERT_TRUE (waitFor (
        [&]
        {
            engine::test::runPython (savedTracks, {project.getFullPathName()}, output);
            return !output.contains ("Spare");
        },
        20000))
        << output << log.loadFileAsString();

    const auto lines = juce::StringArray::fromLines (output.trim());
    // With no instrument on the track the mono plugin comes first. The kit field is empty because
    // there is no SoundFont plugin, and "-" stands for an output that names no track in the file.
    EXPECT_TRUE (lines.contains ("Keys zellMono,volume,level kit= out=-")) << output;
    EXPECT_TRUE (lines.contains ("Drums soundFont,volume,level kit=25 out=-")) << output;
    EXPECT_TRUE (lines.contains ("Guitar volume,level kit= out=Bus")) << output;
    // Five tracks were made and Spare was deleted; the bus itself is the fourth line.
    EXPECT_EQ (lines.size(), 4) << output;
}
