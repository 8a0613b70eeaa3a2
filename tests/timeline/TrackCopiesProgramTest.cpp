#include "../app/MenuClicks.h"
#include "../project/ProgramStartSupport.h"
#include "../tracks/ClipComponentTestSupport.h"
#include "TimelineProgramSupport.h"

#include "engine/model/EditFileOperations.h"
#include "engine/model/MidiClip.h"
#include "engine/plugins/PluginCache.h"
#include "timeline/TimelinePanel.h"
#include "tracks/AudioRecorder.h"
#include "tracks/ClipMenu.h"
#include "tracks/TakeTracks.h"

#include <map>

// The real program opened from the command line on a song with a take: the header menu's "Duplicate track" on
// "Keys", "Duplicate multiple" > "3 copies" on the "Strum" clip, and, after an Alt-dragged region over 10-14 s,
// "Send region to Comp track" on the take (screenshot of the rows). Ctrl+S, and python3's xml.etree reads the new
// tracks, their plugins and clips; then each Ctrl+Z takes one of the three back.
namespace
{
using namespace programtest;
using timelinetest::nthValue;
using timelinetest::placesOf;
using TrackCopiesProgramFixture = cliptest::ClipFixture;

/** The row (counted from 0, separators left out) of the first entry of a menu whose id or text is the one given. */
size_t rowOf (const zell::HeaderMenu& menu, int id, const juce::String& text = {})
{
    size_t row = 0;

    for (const auto& entry : menu)
    {
        if (entry.kind == zell::HeaderMenuEntry::Kind::separator)
            continue;

        if ((id != 0 && entry.id == id) || (text.isNotEmpty() && entry.text == text))
            return row;

        ++row;
    }

    ADD_FAILURE() << "no " << text << " (" << id << ") in the menu";
    return 0;
}

/** Each track of the saved song: "name|plugin types|clips" with clips as name@start+length~offset. */
juce::StringArray readTracks (const juce::File& song)
{
    juce::String output;
    EXPECT_EQ (engine::test::runPython (R"(
import sys, xml.etree.ElementTree as ET
for t in ET.parse(sys.argv[1]).getroot().iter('TRACK'):
    plugins = ','.join(p.get('type') for p in t.findall('PLUGIN'))
    clips = [c for c in t if c.tag in ('AUDIOCLIP', 'MIDICLIP')]
    clips.sort(key=lambda c: float(c.get('start')))
    placed = ','.join('%s@%g+%g~%g' % (c.get('name'), round(float(c.get('start')), 2),
                                      round(float(c.get('length')), 2), round(float(c.get('offset', '0')), 2))
                      for c in clips)
    print('%s|%s|%s' % (t.get('name'), plugins, placed))
)",
                                        {song.getFullPathName()}, output),
               0)
        << output;
    return juce::StringArray::fromLines (output.trim());
}
} // namespace

TEST_F (TrackCopiesProgramFixture, TracksAndClipsAreCopiedAndATakeSentToComp)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    // Alt with a drag must reach the program, not move its window.
    juce::ChildProcess quietWindowManager;
    ASSERT_TRUE (timelinetest::useOpenboxWithoutMouseBindings (screen, quietWindowManager))
        << "openbox was not replaced";

    const auto song = timelinetest::projectFileWithoutMixer (screen, "copies");
    ASSERT_NE (song, juce::File());
    const auto wav = song.getSiblingFile ("tone.wav");
    ASSERT_TRUE (waveformtest::writeWav (wav, 1, 30.0, waveformtest::loud));

    // Keys: an instrument and a reverb with a MIDI clip; Guitar: a clip at 2-6 s; Vox with its take shown.
    edit.state.setProperty ("zellZoomX", 50.0, nullptr);
    edit.state.setProperty ("zellTrackH", 70, nullptr);
    auto& keys = *track;
    keys.setName ("Keys");
    keys.pluginList.insertPlugin (edit.getPluginCache().createNewPlugin ("4osc", {}), 0);
    keys.pluginList.insertPlugin (edit.getPluginCache().createNewPlugin ("reverb", {}), 1);
    auto riff = keys.insertMIDIClip ({0.0, 4.0}, "Riff");
    riff->getSequence().addNote (60, 0.0, 2.0, 100, 0, nullptr);
    auto guitar = edit.insertNewAudioTrack ({nullptr, &keys});
    guitar->setName ("Guitar");
    guitar->insertWaveClip ("Strum", wav.getFullPathName(), {{2.0, 6.0}, 0.0});
    auto vox = edit.insertNewAudioTrack ({nullptr, guitar.get()});
    vox->setName ("Vox");
    vox->insertWaveClip ("Vox", wav.getFullPathName(), {{0.0, 2.0}, 0.0});
    auto take = edit.insertNewAudioTrack ({nullptr, vox.get()});
    take->setName ("Vox (take 1)");
    zell::markAsTakeOf (*take, *vox);
    take->insertWaveClip ("Take 1", wav.getFullPathName(), {{12.0, 20.0}, 1.0});
    ASSERT_TRUE (engine::EditFileOperations::saveEdit (edit, song).wasOk());

    // The menus' rows as the timeline builds them for these clips: "Duplicate multiple" on Strum, and "Send region
    // to Comp track" on the take while a region is marked.
    size_t duplicateRow = 0, compRow = 0;
    {
        AudioRecorder recorder{engine};
        TimelinePanel panel{engine, recorder};
        panel.setSize (1400, 800);
        panel.setEdit (&edit);
        const auto menuOf = [&panel] (const juce::String& clipName)
        {
            for (auto* component : panel.getClipComponents())
                if (component->getClip().getName() == clipName)
                    return zell::buildClipMenu (*component);

            ADD_FAILURE() << "no clip " << clipName;
            return zell::HeaderMenu();
        };
        duplicateRow = rowOf (menuOf ("Strum"), 0, "Duplicate multiple");
        panel.setTimeRegion (10.0, 14.0);
        compRow = rowOf (menuOf ("Take 1"), zell::clipSendToCompId);
        panel.setEdit (nullptr);
    }
    const auto duplicateTrackRow = rowOf (zell::buildTrackHeaderMenu (keys, {}), zell::headerDuplicateId);

    // Report n (rows and clips on screen) comes once marker n exists.
    const auto marker = [&screen] (int n) { return screen.home.getChildFile ("go-" + juce::String (n)); };
    juce::StringArray steps;

    for (int n = 0; n < 60; ++n)
        steps.addArray ({"wait-for " + marker (n).getFullPathName(), "timeline", "places"});

    const auto log = screen.home.getChildFile ("program.log");
    Program program (screen, {song.getFullPathName()}, log, {"ZELLBOX_TEST_STEPS=" + steps.joinIntoString ("\n")});

    const auto main = waitForWindow (screen, "^copies  -  Zellbox [0-9.]+$", 30000);
    ASSERT_TRUE (main.isNotEmpty()) << log.loadFileAsString();
    waitFor ([&] { return windowInfo (screen, main).maximised; }, 10000);

    const auto shots = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zellbox-copies");
    shots.createDirectory();
    const auto shoot = [&] (const juce::String& window, const juce::String& name)
    { return shootWindow (screen, window, shots.getChildFile (name + ".png")); };
    MenuBarOnScreen menus (screen, main, shoot);

    // Reports until one shows what is wanted; the rows and clips of the last one are kept.
    int next = 0;
    std::map<juce::String, juce::Rectangle<int>> rows, clips;
    juce::String clipLine;
    juce::Rectangle<int> timeline;
    const auto reportUntil = [&] (const std::function<bool()>& shown)
    {
        for (int tries = 0; tries < 15 && next < 60; ++tries)
        {
            const auto n = next++;
            marker (n).create();

            if (!waitFor ([&] { return nthValue (log, "Places clips: ", n).isNotEmpty(); }, 20000))
                return false;

            rows = placesOf (nthValue (log, "Timeline rows: ", n));
            clipLine = nthValue (log, "Places clips: ", n);
            clips = placesOf (clipLine);
            timeline = juce::Rectangle<int>::fromString (nthValue (log, "Timeline bounds: ", n));

            if (shown())
                return true;

            juce::Thread::sleep (300);
        }

        return false;
    };
    const auto rightClick = [&] (juce::Point<int> at)
    {
        return menus.openBy ([&] { screen.x ({"xdotool", "mousemove", juce::String (at.x), juce::String (at.y), "click", "3"}); });
    };

    ASSERT_TRUE (reportUntil ([&] { return rows.count ("Vox (take 1)") == 1 && clips.count ("Take 1") == 1; }))
        << log.loadFileAsString();
    screen.x ({"xdotool", "windowactivate", "--sync", main});

    // The header menu of Keys: "Duplicate track".
    const auto window = windowInfo (screen, main);
    const auto headerMenu = rightClick (rows["Keys"].getTopLeft() + timeline.getTopLeft() +
                                        juce::Point<int> (window.x + 70, window.y + 12));
    ASSERT_TRUE (menus.chooseIn (headerMenu, duplicateTrackRow, "header-menu"));
    ASSERT_TRUE (reportUntil ([&] { return rows.count ("Keys copy") == 1; })) << log.loadFileAsString();
    EXPECT_LT (rows["Keys"].getY(), rows["Keys copy"].getY());
    EXPECT_LT (rows["Keys copy"].getY(), rows["Guitar"].getY());

    // Strum's "Duplicate multiple" > "3 copies" (the second row of the submenu).
    const auto strumMenu = rightClick (clips["Strum"].getCentre());
    ASSERT_TRUE (strumMenu.isNotEmpty()) << windowNames (screen);
    const auto copiesMenu = menus.openSubmenu (strumMenu, duplicateRow, "strum-menu");
    ASSERT_TRUE (copiesMenu.isNotEmpty()) << windowNames (screen);
    ASSERT_TRUE (menus.chooseIn (copiesMenu, 1, "copies-menu"));
    const auto strums = [&]
    {
        int found = 0;

        for (const auto& entry : juce::StringArray::fromTokens (clipLine, "|", {}))
            found += entry.trim().startsWith ("Strum ") ? 1 : 0;

        return found;
    };
    ASSERT_TRUE (reportUntil ([&] { return strums() == 4; })) << clipLine;

    // Alt held, a drag along the ruler from 10 s to 14 s; the take starts at 12 s.
    const auto takeBox = clips["Take 1"];
    const auto pixelsPerSecond = takeBox.getWidth() / 8.0;
    const auto xOf = [&] (double seconds) { return takeBox.getX() + juce::roundToInt ((seconds - 12.0) * pixelsPerSecond); };
    const auto rulerY = window.y + timeline.getY() + 8;
    screen.x ({"xdotool", "windowactivate", "--sync", main});
    screen.x ({"xdotool", "keydown", "alt"});
    screen.x ({"xdotool", "mousemove", juce::String (xOf (10.0)), juce::String (rulerY), "mousedown", "1"});

    for (int step = 1; step <= 8; ++step)
    {
        juce::Thread::sleep (40);
        screen.x ({"xdotool", "mousemove", juce::String (xOf (10.0 + step * 0.5)), juce::String (rulerY)});
    }

    juce::Thread::sleep (100);
    screen.x ({"xdotool", "mouseup", "1"});
    screen.x ({"xdotool", "keyup", "alt"});
    EXPECT_TRUE (shoot (main, "region").isValid());

    // The take's "Send region to Comp track".
    const auto takeMenu = rightClick (takeBox.getCentre());
    ASSERT_TRUE (menus.chooseIn (takeMenu, compRow, "take-menu"));
    ASSERT_TRUE (reportUntil ([&] { return rows.count ("Comp") == 1 && clips.count ("Comp") == 1; }))
        << log.loadFileAsString();
    EXPECT_LT (rows["Comp"].getY(), rows["Keys"].getY()) << "the Comp track is made at the top";
    EXPECT_NEAR (clips["Comp"].getX(), xOf (12.0), 2);
    EXPECT_NEAR (clips["Comp"].getWidth(), 2.0 * pixelsPerSecond, 2);
    EXPECT_TRUE (shoot (main, "rows").isValid());

    const auto save = [&] { return timelinetest::saveWithCtrlS (screen, main, song); };
    ASSERT_TRUE (save()) << log.loadFileAsString();
    const juce::StringArray expected{
        "Comp|volume,level|Comp@12+2~1",
        "Keys|4osc,reverb,volume,level|Riff@0+4~0",
        "Keys copy|4osc,reverb,volume,level|Riff@0+4~0",
        "Guitar|volume,level|Strum@2+4~0,Strum@6+4~0,Strum@10+4~0,Strum@14+4~0",
        "Vox|volume,level|Vox@0+2~0",
        "Vox (take 1)|volume,level|Take 1@12+8~1",
    };
    EXPECT_EQ (readTracks (song).joinIntoString ("\n"), expected.joinIntoString ("\n"));

    // Each Ctrl+Z takes one command back whole: the comp, the three copies, the duplicated track.
    for (const auto* gone : {"Comp|", "Guitar|volume,level|Strum@2+4~0,Strum@6", "Keys copy|"})
    {
        screen.x ({"xdotool", "key", "--window", main, "ctrl+z"});
        const auto undone = [&] { return !readTracks (song).joinIntoString ("\n").contains (gone); };
        ASSERT_TRUE (waitFor ([&] { return save() && undone(); }, 30000)) << gone << "\n" << log.loadFileAsString();
    }

    const juce::StringArray original{"Keys|4osc,reverb,volume,level|Riff@0+4~0", "Guitar|volume,level|Strum@2+4~0",
                                     "Vox|volume,level|Vox@0+2~0", "Vox (take 1)|volume,level|Take 1@12+8~1"};
    EXPECT_EQ (readTracks (song).joinIntoString ("\n"), original.joinIntoString ("\n"));
}
