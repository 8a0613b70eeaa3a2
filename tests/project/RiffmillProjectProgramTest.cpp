#include "ProgramStartSupport.h"
#include "ProjectWithSong.h"

#include "../riffmill/ui/ChordPanelFixture.h"
#include "../riffmill/ui/RiffmillProgramSupport.h"


using namespace programtest;

namespace
{
/** python3: the chord roots of the song a project keeps, read with xml.etree and json; "none" without one. */
const char* const projectSongChords = R"(
import sys, json, xml.etree.ElementTree as ET
text = ET.parse(sys.argv[1]).getroot().get('rmSketch')
if not text:
    print('none')
else:
    print(' '.join(c['note'] for s in json.loads(text)['sections'] for c in s['chords']))
)";

juce::String songChordsIn (const juce::File& project)
{
    juce::String output;
    engine::test::runPython (projectSongChords, {project.getFullPathName()}, output);
    return output.trim();
}

juce::File projectWith (const juce::File& home, const juce::String& name, const juce::String& sketchJson)
{
    return projecttest::writeProjectWithSong (
        home.getChildFile ("songs").getChildFile (name).getChildFile (name + ".zellbox"), sketchJson);
}

/** The names of the display's windows, each once per window, from the whole tree (mapped or not). */
int windowsNamed (const DisplayWithWindowManager& screen, const juce::String& name)
{
    int count = 0;

    for (const auto& line : juce::StringArray::fromLines (screen.x ({"xwininfo", "-root", "-tree"})))
        count += line.contains ("\"" + name + "\"") ? 1 : 0;

    return count;
}
} // namespace

// A fresh program opens a project that keeps a song; Song > "Riffmill..." shows that song, the Song menu's transpose
// changes its chords and Ctrl+S writes them into the project. The next project, without a song, gets the offer of a
// fresh one and keeps nothing of the first. The band mix and Master FX windows go with the Riffmill window, and the
// next window, from the transport bar's button, makes a band mix window of its own.
TEST (RiffmillProjectProgram, TheProjectsSongIsShownSavedAndLeftBehindWithItsWindows)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    riffmill::Song song;
    song.key = "C";
    song.sections.add (chordtest::section ("Verse", {"C", "F", "G", "C"}));
    const auto withSong = projectWith (screen.home, "Kept", riffmill::sketchJsonText (song, {}, {}, {}));
    const auto without = projectWith (screen.home, "Bare", {});
    const auto seededBare = without.loadFileAsString();

    const auto go = [&screen] (int n) { return screen.home.getChildFile ("go" + juce::String (n)); };
    const juce::StringArray steps{"wait-for " + go (0).getFullPathName(),
                                  "menu Song|Riffmill...",
                                  "riffmill",
                                  "wait-for " + go (1).getFullPathName(),
                                  "open " + without.getFullPathName(),
                                  "wait-for " + go (2).getFullPathName(),
                                  "places"};
    ProgramStart program (screen, screen.home, "program.log", withSong, steps.joinIntoString ("\n"));
    const auto shots = juce::File::getSpecialLocation (juce::File::tempDirectory);

    const auto mainId = waitForWindow (screen, "^Kept  -  Zellbox", 30000);
    ASSERT_TRUE (mainId.isNotEmpty()) << windowNames (screen) << "\n" << program.logText();
    ASSERT_TRUE (go (0).create());

    auto shown = waitForRiffmillWindow (screen, song, program.log);
    ASSERT_TRUE (shown.id.isNotEmpty()) << program.logText();
    ASSERT_TRUE (waitFor ([&] { return logValue (program.log, "Riffmill chords:").isNotEmpty(); }, 10000));
    EXPECT_EQ (logValue (program.log, "Riffmill chords:"), "C F G C");
    EXPECT_TRUE (shootsText (screen, shown.id, "zellbox-riffmill-project-song"));

    // Song > "Transpose up a semitone", then Ctrl+S in the Riffmill window saves the project with the new chords.
    {
        RiffmillMenuBar menus (screen, shown.id, "zellbox-riffmill-project-menus");
        ASSERT_TRUE (menus.findWords());
        ASSERT_TRUE (menus.choose (2, riffmillMenuRow (2, "Transpose up a semitone"), "song-menu"));
    }
    screen.x ({"xdotool", "windowactivate", "--sync", shown.id, "key", "ctrl+s"});
    EXPECT_TRUE (waitFor ([&] { return songChordsIn (withSong) == "C# F# G# C#"; }, 15000))
        << songChordsIn (withSong) << "\n" << program.logText();

    // The next project has no song: Riffmill asks about the edited sketch shown, and Discard starts a fresh one.
    ASSERT_TRUE (go (1).create());
    const auto question = waitForWindow (screen, "^Unsaved sketch$", 20000);
    ASSERT_TRUE (question.isNotEmpty()) << windowNames (screen) << "\n" << program.logText();
    shootWindow (screen, "root", shots.getChildFile ("zellbox-riffmill-fresh-offer.png"));
    EXPECT_TRUE (waitFor (
        [&]
        {
            // Discard is the middle of the three buttons along the box's foot.
            const auto box = windowInfo (screen, question);

            for (int up : {22, 30, 38})
            {
                screen.x ({"xdotool", "mousemove", juce::String (box.x + box.width / 2),
                           juce::String (box.y + box.height - up), "click", "1"});
                juce::Thread::sleep (300);

                if (screen.mainWindow ("^Unsaved sketch$").isEmpty())
                    return true;
            }

            return false;
        },
        15000))
        << "Discard was not taken";

    ASSERT_TRUE (waitFor ([&] { return screen.mainWindow ("^Bare  -  Zellbox").isNotEmpty(); }, 15000));
    screen.x ({"xdotool", "windowactivate", "--sync", shown.id, "key", "ctrl+s"});
    EXPECT_TRUE (waitFor ([&] { return without.loadFileAsString() != seededBare; }, 15000)) << "Bare was not saved";
    EXPECT_EQ (songChordsIn (without), "none") << "the first project's song went into the next";

    // FX, then "Master settings…" of the band mix: both windows, which go with the Riffmill window.
    const auto click = [&] (juce::Point<int> p)
    { screen.x ({"xdotool", "mousemove", juce::String (p.x), juce::String (p.y), "click", "1"}); };
    const juce::Point<int> masterSettings{16 + 968 / 2 - 6 + 12 + 14 + 95, 16 + 36 + 10 + 26 + 6 * 84 + 14 + 94};
    screen.x ({"xdotool", "windowactivate", "--sync", shown.id});
    click ((shown.layout.fx + shown.origin()).getCentre());
    const auto bandMix = waitForWindow (screen, "^Band mix$");
    ASSERT_TRUE (bandMix.isNotEmpty()) << windowNames (screen) << "\n" << program.logText();
    juce::Thread::sleep (500);
    const auto mix = windowInfo (screen, bandMix);
    click (masterSettings + juce::Point<int> (mix.x, mix.y));
    ASSERT_TRUE (waitForWindow (screen, "^Master FX$").isNotEmpty()) << windowNames (screen);
    shootWindow (screen, "root", shots.getChildFile ("zellbox-riffmill-mix-windows-open.png"));

    screen.x ({"xdotool", "windowactivate", "--sync", shown.id, "key", "alt+F4"});
    ASSERT_TRUE (waitFor ([&] { return screen.mainWindow ("^Riffmill$").isEmpty(); }, 10000));
    EXPECT_TRUE (waitFor ([&] { return windowsNamed (screen, "Band mix") + windowsNamed (screen, "Master FX") == 0; },
                          10000))
        << screen.x ({"xwininfo", "-root", "-tree"});
    EXPECT_TRUE (waitFor (
        [&]
        {
            return screen.x ({"xdotool", "getactivewindow"}).trim().getLargeIntValue() ==
                   screen.mainWindow ("^Bare  -  Zellbox").getLargeIntValue();
        },
        10000))
        << "the main window is not active";

    // Opened again by the transport bar's Riffmill button: no old window comes back, and FX makes a new band mix
    // window.
    ASSERT_TRUE (go (2).create());
    ASSERT_TRUE (waitFor ([&] { return logValue (program.log, "Places Riffmill button:").isNotEmpty(); }, 10000));
    const auto button = juce::Rectangle<int>::fromString (logValue (program.log, "Places Riffmill button:"));
    ASSERT_FALSE (button.isEmpty()) << logValue (program.log, "Places Riffmill button:");
    screen.x ({"xdotool", "windowactivate", "--sync", screen.mainWindow ("^Bare  -  Zellbox")});
    restAndClick (screen, button.getCentre());
    shown = waitForRiffmillWindow (screen, riffmill::Song(), program.log);
    ASSERT_TRUE (shown.id.isNotEmpty()) << program.logText();
    EXPECT_TRUE (shootsText (screen, shown.id, "zellbox-riffmill-from-button"));
    EXPECT_EQ (windowsNamed (screen, "Band mix") + windowsNamed (screen, "Master FX"), 0);
    click ((shown.layout.fx + shown.origin()).getCentre());
    const auto freshMix = waitForWindow (screen, "^Band mix$");
    ASSERT_TRUE (freshMix.isNotEmpty()) << windowNames (screen);
    EXPECT_NE (freshMix, bandMix);
    EXPECT_TRUE (shootsText (screen, freshMix, "zellbox-riffmill-fresh-band-mix"));
    EXPECT_EQ (windowsNamed (screen, "Master FX"), 0);

    EXPECT_EQ (quitAnsweringNo (screen, program), 0) << program.logText();
}
