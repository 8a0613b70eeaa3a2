#include "../app/MenuClicks.h"
#include "../engine/EngineTestSupport.h"
#include "../project/ProgramStartSupport.h"

#include "app/EngineStartup.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/MidiClip.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The real program on a display of its own with a window manager, driven as a user drives it: File > Export >
// "Song as MIDI file..." with a name typed into the chooser (read back by mido), the Metronome's right-click "Add a
// click track", a MIDI clip double-clicked open in its floating piano roll (owned by the main window, brought back
// by a second double-click), and a chord added from the roll's chord lane through the chord picker; Ctrl+S, and
// python's XML parser reads the song.
namespace
{
using namespace programtest;

/** "x y w h" of a logged rectangle. */
juce::Rectangle<int> rectangleOf (const juce::String& text)
{
    const auto n = juce::StringArray::fromTokens (text.trim(), " ,", "");
    return n.size() >= 4
               ? juce::Rectangle<int> (n[0].getIntValue(), n[1].getIntValue(), n[2].getIntValue(), n[3].getIntValue())
               : juce::Rectangle<int>();
}

/** A song at 120 BPM with one MIDI track, "Keys", holding a clip of 64 beats (longer than the roll shows at once)
    with a note on every bar, shown at 30 pixels a second. */
juce::File makeSong (const juce::File& song)
{
    auto engine = zell::makeOfflineEngine();
    engine::Edit::Options options{*engine, engine::Edit::createEmptyEditState ("0.1.0"), {}};
    options.editFileRetriever = [song] { return song; };
    auto edit = engine::Edit::createEdit (options);
    // Zoomed out so that the whole clip shows on the timeline.
    edit->state.setProperty ("zellZoomX", 30.0, nullptr);
    auto track = edit->insertNewAudioTrack ({});
    track->setName ("Keys");
    auto clip = track->insertMIDIClip ({0.0, 32.0});
    clip->setName ("Keys");

    for (int bar = 0; bar < 16; ++bar)
        clip->getSequence().addNote (60 + bar % 5, bar * 4.0, 1.0, 100, 0, nullptr);

    EXPECT_TRUE (engine::EditFileOperations::saveEdit (*edit, song).wasOk());
    edit.reset();
    engine->getPluginDeleter().deleteAllNow();
    return song;
}
} // namespace

TEST (SongMidiProgram, ExportClickTrackPianoRollAndChordByMouse)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";
    const auto song = makeSong (screen.home.getChildFile ("songs/groove/groove.zellbox"));
    const auto exports = screen.home.getChildFile ("exports");
    ASSERT_TRUE (exports.createDirectory());
    const auto shots = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zellbox-song-midi");
    shots.createDirectory();

    const juce::File go[] = {screen.home.getChildFile ("go0"), screen.home.getChildFile ("go1"),
                             screen.home.getChildFile ("go2")};
    const auto steps = "wait-for " + go[0].getFullPathName() + "\nmenu View|Chord track\nmenu File|Song as MIDI file" +
                       "\nwait-for " + go[1].getFullPathName() + "\nplaces\nwait-for " + go[2].getFullPathName() +
                       "\nplaces";
    const auto log = screen.home.getChildFile ("program.log");
    Program program (screen, {song.getFullPathName()}, log, {"ZELLBOX_TEST_STEPS=" + steps});

    const auto main = waitForWindow (screen, "^groove  -  Zellbox [0-9.]+$", 30000);
    ASSERT_TRUE (main.isNotEmpty()) << log.loadFileAsString();
    ASSERT_TRUE (waitFor ([&] { return windowInfo (screen, main).maximised; }, 10000));
    juce::Thread::sleep (500);

    const auto shoot = [&] (const juce::String& window, const juce::String& name)
    { return shootWindow (screen, window, shots.getChildFile (name + ".png")); };

    const auto pid = screen.x ({"xdotool", "getwindowpid", main}).trim();
    const auto programWindows = [&] {
        return juce::StringArray::fromLines (
            screen.x ({"xdotool", "search", "--onlyvisible", "--pid", pid, "."}).trim());
    };

    // A menu of the program's that was not open before, once it shows. Of several, the first made (the lowest
    // window id): a menu opened under the pointer can open the submenu of the row under it as well.
    const auto newMenu = [&] (const juce::StringArray& before)
    {
        const auto newest = [&]
        {
            juce::String menu;

            for (const auto& id : programWindows())
                if (!before.contains (id) && screen.x ({"xdotool", "getwindowname", id}).trim() == "menu")
                    if (menu.isEmpty() || id.getLargeIntValue() < menu.getLargeIntValue())
                        menu = id;

            return menu;
        };
        juce::String menu;
        waitFor ([&] { return (menu = newest()).isNotEmpty(); }, 10000);
        juce::Thread::sleep (500);
        return menu.isEmpty() ? menu : newest();
    };

    const auto clickRow = [&] (const juce::String& menu, int row, const juce::String& shotName) -> bool
    {
        // The rows once two pictures of the menu agree: a loaded machine paints a new menu a while after it maps.
        std::vector<int> rows, previous{-1};
        waitFor (
            [&]
            {
                // A menu that closed meanwhile is not shot (import would wait for a click on the screen).
                if (!programWindows().contains (menu))
                {
                    rows.clear();
                    return true;
                }

                rows = menuRowsIn (shoot (menu, shotName));
                const auto same = rows == previous && (int)rows.size() > row;
                previous = rows;
                return same;
            },
            10000);

        if (rows.empty() || (int)rows.size() <= row)
            return false;

        const auto box = windowInfo (screen, menu);
        restAndClick (screen, {box.x + 40, box.y + (row < 0 ? rows.back() : rows[(size_t)row])});
        return true;
    };

    // File > Export > "Song as MIDI file...": the chooser, a name without extension typed in, the file mido reads.
    ASSERT_TRUE (go[0].create());
    const auto chooser = waitForWindow (screen, "Export song as MIDI", 20000);
    ASSERT_TRUE (chooser.isNotEmpty()) << windowNames (screen) << log.loadFileAsString();
    typeIntoSaveChooser (screen, chooser, exports.getChildFile ("groove"));

    const auto midi = exports.getChildFile ("groove.mid");
    ASSERT_TRUE (waitFor ([&] { return midi.existsAsFile() && midi.getSize() > 0; }, 20000))
        << windowNames (screen) << log.loadFileAsString();
    juce::Thread::sleep (300);
    shoot ("root", "exported-toast");

    juce::String output;
    ASSERT_EQ (engine::test::runPython (R"(
import sys, mido
f = mido.MidiFile(sys.argv[1])
names = [m.name for t in f.tracks for m in t if m.type == 'track_name']
ons = [m for m in f.tracks[1] if m.type == 'note_on'] if len(f.tracks) > 1 else []
print(f.type, f.ticks_per_beat, len(f.tracks), ','.join(names), len(ons))
)",
                                        {midi.getFullPathName()}, output),
               0)
        << output;
    EXPECT_EQ (output.trim(), "1 960 2 Keys 16");

    // The Metronome's right-click menu: "Add a click track" is its last row.
    ASSERT_TRUE (go[1].create());
    ASSERT_TRUE (waitFor ([&] { return log.loadFileAsString().contains ("Places piano rolls:"); }, 20000))
        << log.loadFileAsString();
    const auto metronome = rectangleOf (logValue (log, "Places metronome:"));
    ASSERT_FALSE (metronome.isEmpty()) << log.loadFileAsString();
    const auto clipsLine = logValue (log, "Places clips:");
    ASSERT_TRUE (clipsLine.startsWith ("Keys ")) << clipsLine;
    const auto keys = rectangleOf (clipsLine.fromFirstOccurrenceOf ("Keys ", false, false));
    ASSERT_FALSE (keys.isEmpty());

    auto before = programWindows();
    screen.x ({"xdotool", "mousemove", juce::String (metronome.getCentreX()), juce::String (metronome.getCentreY()),
               "click", "3"});
    const auto metronomeMenu = newMenu (before);
    ASSERT_TRUE (metronomeMenu.isNotEmpty()) << windowNames (screen);
    ASSERT_TRUE (clickRow (metronomeMenu, -1, "metronome-menu"));
    ASSERT_TRUE (waitFor ([&] { return !programWindows().contains (metronomeMenu); }, 10000));
    juce::Thread::sleep (500);
    shoot (main, "click-track");

    // A double-click at half the clip's width opens its roll there, owned by the main window.
    const auto clipMiddle = [&]
    {
        screen.x ({"xdotool", "mousemove", juce::String (keys.getX() + keys.getWidth() / 2),
                   juce::String (keys.getCentreY()), "click", "--repeat", "2", "--delay", "80", "1"});
    };
    clipMiddle();
    const auto roll = waitForWindow (screen, "^Piano Roll - Keys", 20000);
    ASSERT_TRUE (roll.isNotEmpty()) << windowNames (screen) << log.loadFileAsString();
    const auto transientFor = screen.x ({"xprop", "-id", roll, "WM_TRANSIENT_FOR"});
    EXPECT_TRUE (transientFor.containsIgnoreCase ("0x" + juce::String::toHexString (main.getLargeIntValue())))
        << transientFor << " main " << main;

    ASSERT_TRUE (go[2].create());
    ASSERT_TRUE (waitFor (
        [&]
        {
            const auto lines = juce::StringArray::fromLines (log.loadFileAsString());
            int count = 0;

            for (const auto& line : lines)
                count += line.startsWith ("Places piano rolls:") ? 1 : 0;

            return count >= 2;
        },
        20000));
    juce::String rollLine;

    for (const auto& line : juce::StringArray::fromLines (log.loadFileAsString()))
        if (line.startsWith ("Places piano rolls:"))
            rollLine = line.fromFirstOccurrenceOf ("Places piano rolls:", false, false).trim();

    ASSERT_TRUE (rollLine.startsWith ("Piano Roll - Keys")) << rollLine;
    const auto scroll = rollLine.fromFirstOccurrenceOf ("| scroll ", false, false).getDoubleValue();
    const auto visible = rollLine.fromFirstOccurrenceOf ("| visible ", false, false).getDoubleValue();
    ASSERT_GT (visible, 4.0) << rollLine;
    ASSERT_LT (visible, 32.0) << rollLine;
    // Beat 32 of 64 sits a quarter into the notes shown (the click lands within a pixel of the middle).
    EXPECT_NEAR (scroll + visible * 0.25, 32.0, 0.25) << rollLine;
    const auto lane = rectangleOf (rollLine.fromFirstOccurrenceOf ("| chord lane ", false, false));
    ASSERT_FALSE (lane.isEmpty()) << "the roll shows the chord lane: " << rollLine;

    // The same clip double-clicked again brings the same window to the front.
    screen.x ({"xdotool", "windowactivate", "--sync", main});
    juce::Thread::sleep (300);
    clipMiddle();
    EXPECT_TRUE (waitFor ([&] { return screen.x ({"xdotool", "getactivewindow"}).trim() == roll; }, 10000));
    EXPECT_EQ (juce::StringArray::fromLines (
                   screen.x ({"xdotool", "search", "--onlyvisible", "--name", "^Piano Roll - Keys"}).trim())
                   .size(),
               1);

    // The roll's chord lane: "Add a chord here...", then the picker's "A" (its row opens the submenu of kinds once
    // the pointer rests on it) and its "Am (minor)". Under openbox a menu that opens just as the one before it closes
    // can be closed again by the window manager's answer to that close: the chain is then begun again.
    const auto openMenus = [&]
    {
        juce::StringArray menus;

        for (const auto& id : programWindows())
            if (screen.x ({"xdotool", "getwindowname", id}).trim() == "menu")
                menus.add (id);

        return menus;
    };
    juce::String kinds;

    for (int attempt = 0; attempt < 3 && kinds.isEmpty(); ++attempt)
    {
        for (int escape = 0; escape < 4 && !openMenus().isEmpty(); ++escape)
        {
            screen.x ({"xdotool", "key", "Escape"});
            waitFor ([&] { return openMenus().isEmpty(); }, 2000);
        }

        before = programWindows();
        screen.x ({"xdotool", "mousemove", juce::String (lane.getX() + lane.getWidth() / 3),
                   juce::String (lane.getCentreY()), "click", "3"});
        const auto laneMenu = newMenu (before);

        if (laneMenu.isEmpty())
            continue;

        before = programWindows();

        if (!clickRow (laneMenu, 0, "chord-lane-menu"))
            continue;

        const auto picker = newMenu (before);

        if (picker.isEmpty())
            continue;

        before = programWindows();

        if (clickRow (picker, 9, "chord-picker"))
            kinds = newMenu (before);
    }

    ASSERT_TRUE (kinds.isNotEmpty()) << windowNames (screen);
    shoot ("root", "chord-picker-open");
    ASSERT_TRUE (clickRow (kinds, 1, "chord-picker-kinds"));
    ASSERT_TRUE (waitFor ([&] { return !programWindows().contains (kinds); }, 10000));
    juce::Thread::sleep (800);
    shoot (roll, "piano-roll");
    shoot ("root", "timeline-chord-lane");

    // Ctrl+S, and the song holds the Click track and the chord.
    const auto savedBefore = song.getLastModificationTime();
    screen.x ({"xdotool", "windowactivate", "--sync", main});
    juce::Thread::sleep (300);
    screen.x ({"xdotool", "key", "ctrl+s"});
    ASSERT_TRUE (waitFor ([&] { return song.getLastModificationTime() != savedBefore; }, 20000))
        << log.loadFileAsString();

    ASSERT_EQ (engine::test::runPython (R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
click = [t for t in root.iter('TRACK') if t.get('name') == 'Click']
clip = click[0].find('MIDICLIP') if click else None
seq = clip.find('SEQUENCE') if clip is not None else None
notes = [(float(n.get('b')), n.get('p'), n.get('v')) for n in seq.iter('NOTE')] if seq is not None else []
plugins = [p.get('type') for p in click[0].iter('PLUGIN')] if click else []
chords = [(c.get('name'), round(float(c.get('length', '0')), 3)) for c in root.iter('CHORDCLIP')]
print(len(click), clip.get('name') if clip is not None else '-', seq.get('channel') if seq is not None else '-',
      len(notes), sum(1 for n in notes if n[1] == '76' and n[2] == '110'), plugins[0] if plugins else '-', chords)
)",
                                        {song.getFullPathName()}, output),
               0)
        << output;
    // 64 beats of song: 64 clicks, the high block on each of the 16 bars; the chord two beats (1 s) long.
    EXPECT_EQ (output.trim(), "1 Click 10 64 16 soundFont [('Am', 1.0)]");
}
