#include "../app/ProgramOnDisplay.h"
#include "TimelineProgramSupport.h"
#include "../tracks/ClipComponentTestSupport.h"

#include "engine/model/EditFileOperations.h"
#include "engine/model/MarkerManager.h"
#include "engine/playback/TransportControl.h"

// The real program on a song with markers at bars 1, 5 and 9 and its playhead saved in bar 5: Edit > "Copy section
// to..." opens "Copy a section" for bars 5-8, 13 typed into "dest" puts the copy at bar 13; Edit > "Insert bars..."
// puts 2 bars in at bar 3; Ctrl+S keeps it, and two Ctrl+Z give the song back.
namespace
{
using namespace programtest;
using SongSectionsProgramFixture = cliptest::ClipFixture;

/** The clips, markers and tempo points of a saved project as python3's xml.etree reads them. */
juce::String readSong (const juce::File& project)
{
    juce::String output;
    EXPECT_EQ (engine::test::runPython (R"(
import sys, xml.etree.ElementTree as ET
edit = ET.parse(sys.argv[1]).getroot()
clips = sorted((float(c.get('start')), float(c.get('length'))) for c in edit.iter('MIDICLIP'))
markers = sorted((float(m.get('start')), m.get('markerID')) for m in edit.iter('MARKERCLIP'))
tempos = [(float(t.get('startBeat', '0')), float(t.get('bpm'))) for t in edit.iter('TEMPO')]
print(' '.join('%g+%g' % c for c in clips), '|', ' '.join('%g#%s' % m for m in markers), '|',
      ' '.join('%g@%g' % t for t in tempos))
)",
                                        {project.getFullPathName()}, output),
               0)
        << output;
    return output.trim();
}
} // namespace

TEST_F (SongSectionsProgramFixture, CopySectionAndInsertBarsFromTheEditMenu)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    const auto project = timelinetest::projectFileWithoutMixer (screen, "sections");
    ASSERT_NE (project, juce::File());

    // 120 BPM in 4/4: a bar is 2 s. Three four-bar clips and a marker at the start of each.
    track->insertMIDIClip ({0.0, 8.0}, "intro");
    track->insertMIDIClip ({8.0, 16.0}, "verse");
    track->insertMIDIClip ({16.0, 24.0}, "outro");
    auto& markers = edit.getMarkerManager();
    markers.createMarker (1, 0.0)->setName ("Intro");
    markers.createMarker (2, 8.0)->setName ("Verse");
    markers.createMarker (3, 16.0)->setName ("Outro");
    edit.getTransport().setPosition (9.0);
    ASSERT_TRUE (engine::EditFileOperations::saveEdit (edit, project).wasOk());
    const auto fixture = readSong (project);
    ASSERT_EQ (fixture, "0+8 8+8 16+8 | 0#1 8#2 16#3 | 0@120");

    const auto log = screen.home.getChildFile ("program.log");
    Program program (screen, juce::StringArray{project.getFullPathName()}, log);

    juce::String id;
    ASSERT_TRUE (waitFor ([&] { return (id = screen.mainWindow ("^sections  -  Zellbox")).isNotEmpty(); }, 30000))
        << log.loadFileAsString();
    ASSERT_TRUE (waitFor ([&] { return windowInfo (screen, id).maximised; }, 5000));
    juce::Thread::sleep (800);

    // The Edit menu is reached from the File menu with Right; Up from the bottom counts only the items that can be
    // chosen: "Delete section", "Move section to...", "Copy section to...", "Duplicate section", "Insert bars...".
    const auto chooseFromEditMenu = [&] (int upPresses)
    {
        const auto info = windowInfo (screen, id);
        screen.x ({"xdotool", "windowactivate", "--sync", id});
        screen.x ({"xdotool", "mousemove", juce::String (info.x + 25), juce::String (info.y + 12), "click", "1"});
        ASSERT_TRUE (waitFor ([&] { return screen.mainWindow ("^menu$").isNotEmpty(); }, 10000));
        juce::Thread::sleep (400);
        screen.x ({"xdotool", "key", "Right"});
        juce::Thread::sleep (400);

        for (int i = 0; i < upPresses; ++i)
            screen.x ({"xdotool", "key", "Up"});

        juce::Thread::sleep (200);
        screen.x ({"xdotool", "key", "Return"});
        ASSERT_TRUE (waitFor ([&] { return screen.mainWindow ("^menu$").isEmpty(); }, 10000));
    };

    // The dialog is made the active window, and the keys are sent to it, so they reach the field with the caret.
    juce::String dialog;
    const auto waitForDialog = [&] (const juce::String& title)
    {
        if (!waitFor ([&] { return (dialog = screen.mainWindow ("^" + title + "$")).isNotEmpty(); }, 10000))
            return false;

        juce::Thread::sleep (500);
        screen.x ({"xdotool", "windowactivate", "--sync", dialog});
        juce::Thread::sleep (1000); // the caret goes into the field one message later
        return true;
    };
    const auto typeIntoDialog = [&] (const juce::String& text)
    {
        screen.x ({"xdotool", "type", "--window", dialog, "--delay", "100", text});
        juce::Thread::sleep (300);
    };
    const auto keyIntoDialog = [&] (const juce::String& key)
    {
        screen.x ({"xdotool", "key", "--window", dialog, key});
        juce::Thread::sleep (300);
    };
    // A field is clicked before typing: a click gives the window the keyboard as well as the field, which the caret
    // put there on opening does not always do on a busy machine. y is measured from the dialog's top (>= 0) or,
    // below 0, from its bottom.
    const auto typeIntoField = [&] (int y, const juce::String& text)
    {
        const auto box = windowInfo (screen, dialog);
        const auto fieldY = y >= 0 ? box.y + y : box.y + box.height + y;
        screen.x ({"xdotool", "mousemove", juce::String (box.x + box.width / 2), juce::String (fieldY), "click", "1"});
        juce::Thread::sleep (300);
        keyIntoDialog ("ctrl+a");
        typeIntoDialog (text);
    };

    chooseFromEditMenu (3);
    ASSERT_TRUE (waitForDialog ("Copy a section")) << log.loadFileAsString();

    const auto shot = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zellbox-copy-section.png");
    screen.x ({"import", "-window", "root", shot.getFullPathName()});
    EXPECT_TRUE (juce::ImageFileFormat::loadFrom (shot).isValid()) << shot.getFullPathName();

    if (const char* keep = std::getenv ("ZELLBOX_KEEP_SCREENSHOTS"); keep != nullptr && *keep != 0)
        shot.copyFileTo (juce::File (keep).getChildFile (shot.getFileName()));

    typeIntoField (-81, "13"); // "At bar:"
    keyIntoDialog ("Return");
    ASSERT_TRUE (waitFor ([&] { return screen.mainWindow ("^Copy a section$").isEmpty(); }, 10000));
    juce::Thread::sleep (300);

    chooseFromEditMenu (5);
    ASSERT_TRUE (waitForDialog ("Insert bars")) << log.loadFileAsString();
    typeIntoField (135, "3"); // "At bar:"
    typeIntoField (184, "2"); // "Number of bars:"
    keyIntoDialog ("Return");
    ASSERT_TRUE (waitFor ([&] { return screen.mainWindow ("^Insert bars$").isEmpty(); }, 10000));
    juce::Thread::sleep (300);

    ASSERT_TRUE (timelinetest::saveWithCtrlS (screen, id, project)) << log.loadFileAsString();
    // The copy of bars 5-8 at bar 13 (24 s) with a marker of its own; then 2 bars (4 s) from bar 3 (4 s) on.
    EXPECT_EQ (readSong (project), "0+4 8+4 12+8 20+8 28+8 | 0#1 12#2 20#3 28#4 | 0@120")
        << log.loadFileAsString();

    screen.x ({"xdotool", "key", "--window", id, "ctrl+z"});
    juce::Thread::sleep (300);
    screen.x ({"xdotool", "key", "--window", id, "ctrl+z"});
    juce::Thread::sleep (300);
    ASSERT_TRUE (timelinetest::saveWithCtrlS (screen, id, project)) << log.loadFileAsString();
    EXPECT_EQ (readSong (project), fixture);
}
