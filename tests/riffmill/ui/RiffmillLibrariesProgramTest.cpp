#include "RiffmillProgramSupport.h"

using namespace programtest;

namespace
{
/** The text after the last log line that starts with the prefix, or "<none>". */
juce::String logged (const juce::File& log, const juce::String& prefix)
{
    juce::String found ("<none>");

    for (const auto& line : juce::StringArray::fromLines (log.loadFileAsString()))
        if (line.startsWith (prefix))
            found = line.substring (prefix.length());

    return found;
}

std::map<juce::String, juce::MemoryBlock> bytesOf (const juce::File& folder)
{
    std::map<juce::String, juce::MemoryBlock> found;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.json*"))
        if (file.getFileName() != "scratch_sketch.json")
            file.loadFileAsData (found[file.getFileName()]);

    return found;
}

int topLevelWindows (const DisplayWithWindowManager& screen)
{
    return juce::StringArray::fromLines (screen.x ({"xwininfo", "-root", "-children"})).size();
}
} // namespace

// The real program over the user's libraries: the Bass button shows the rig's instrument with its effect mark,
// the Genre box lists the user's genre after the built-in ones, and quitting rewrites no library, nor makes a rig
// file where there was none.
TEST (RiffmillLibrariesProgram, ShowsTheUserRigAndGenreAndLeavesTheFilesAlone)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    const auto data = screen.home.getChildFile (".config").getChildFile ("Zellbox");
    ASSERT_TRUE (data.createDirectory());
    const std::pair<const char*, const char*> seeded[] = {
        {"drum_patterns.json", R"([{"name": "My beat", "kick": [0, 8]}])"},
        {"fill_patterns.json", R"([{"name": "Roll", "snare": [12, 14]}])"},
        {"guitar_patterns.json", R"([{"name": "Chop", "steps": [2], "voices": [7]}])"},
        {"bass_patterns.json", R"([{"name": "Walk", "steps": [0, 4], "degs": [0, 7]}])"},
        {"piano_patterns.json", R"([{"name": "Comp", "lhSteps": [0], "lhVoices": [3]}])"},
        {"riffmill_melodies.json", R"([{"name": "Hook", "steps": [0], "degs": [5]}])"},
        {"styles.json", R"([{"genre": "surf", "variation": "Reverb Wall", "bpm": 168}])"},
        {"band_rig.json", R"({"name": "Stage", "lanes": [{}, {"kind": "VSTi", "pluginId": "none", "pluginName":
             "Test Bass", "fx": [{"pluginId": "reverb", "name": "Reverb"}]}]})"},
    };

    for (const auto& [name, text] : seeded)
        ASSERT_TRUE (data.getChildFile (name).replaceWithText (text));

    const auto before = bytesOf (data);
    const auto log = screen.home.getChildFile ("program.log");
    {
        Program program (screen, {}, log, {"ZELLBOX_TEST_STEPS=riffmill"});
        const auto riffmillWindow = [&screen] { return screen.mainWindow ("^Riffmill$"); };
        ASSERT_TRUE (waitFor ([&] { return riffmillWindow().isNotEmpty(); }, 30000)) << log.loadFileAsString();
        ASSERT_TRUE (waitFor ([&] { return logged (log, "Riffmill genre box: ") != "<none>"; }, 10000))
            << log.loadFileAsString();

        const auto buttons = juce::StringArray::fromTokens (logged (log, "Riffmill instrument buttons: "), "|", "");
        ASSERT_EQ (buttons.size(), 5) << log.loadFileAsString();
        EXPECT_EQ (buttons[1].trim(), juce::String::fromUTF8 ("Test Bass  \xe2\x97\x8f"));
        EXPECT_EQ (buttons[0].trim(), "String Ensemble 1");

        const auto genres = juce::StringArray::fromTokens (logged (log, "Riffmill genres: "), ",", "");
        ASSERT_GT (genres.size(), 8);
        EXPECT_EQ (genres[0].trim(), "pop");
        EXPECT_EQ (genres[genres.size() - 1].trim(), "surf");
        EXPECT_EQ (genres.indexOf (" surf"), genres.size() - 1) << "listed once";

        // Opened as the user opens it, the Genre box shows its list.
        const auto id = riffmillWindow();
        ASSERT_TRUE (waitFor ([&] { return windowInfo (screen, id).width == 1120; }, 5000));
        juce::Thread::sleep (300);
        const auto info = windowInfo (screen, id);
        const auto box = juce::Rectangle<int>::fromString (logged (log, "Riffmill genre box: "));
        ASSERT_FALSE (box.isEmpty());
        const auto windowsBefore = topLevelWindows (screen);
        screen.x ({"xdotool", "mousemove", "--sync", juce::String (info.x + box.getCentreX()),
                   juce::String (info.y + box.getCentreY()), "click", "1"});
        EXPECT_TRUE (waitFor ([&] { return topLevelWindows (screen) > windowsBefore; }, 5000)) << "no list opened";
        juce::Thread::sleep (300);
        const auto shot = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("zellbox-riffmill-genres.png"); // kept for a look after the run
        screen.x ({"import", "-window", "root", shot.getFullPathName()});
        EXPECT_TRUE (shot.existsAsFile());
        screen.x ({"xdotool", "key", "Escape"});
        EXPECT_TRUE (waitFor ([&] { return topLevelWindows (screen) == windowsBefore; }, 5000)) << "the list stayed";

        screen.x ({"xdotool", "windowactivate", "--sync", id, "key", "alt+F4"});
        ASSERT_TRUE (waitFor ([&] { return riffmillWindow().isEmpty(); }, 10000)) << "the Riffmill window stayed";
        ASSERT_TRUE (quitByClosingTheMainWindow (screen, program)) << "the program did not quit";
    }

    EXPECT_TRUE (bytesOf (data) == before) << "a library file changed";

    // Without a rig file, the program makes none.
    ASSERT_TRUE (data.getChildFile ("band_rig.json").deleteFile());
    {
        const auto secondLog = screen.home.getChildFile ("second.log");
        Program program (screen, {}, secondLog, {"ZELLBOX_TEST_STEPS=riffmill"});
        ASSERT_TRUE (waitFor ([&] { return logged (secondLog, "Riffmill genre box: ") != "<none>"; }, 30000))
            << secondLog.loadFileAsString();
        EXPECT_EQ (logged (secondLog, "Riffmill instrument buttons: ").upToFirstOccurrenceOf (" | ", false, false),
                   "String Ensemble 1");
        ASSERT_TRUE (quitByClosingTheMainWindow (screen, program)) << "the program did not quit";
    }

    EXPECT_FALSE (data.getChildFile ("band_rig.json").exists());
}

namespace
{
/** Two user styles of "pop" in the data folder; the second sets 95 beats a minute. */
juce::File seedPopStyles (const DisplayWithWindowManager& screen)
{
    const auto data = screen.home.getChildFile (".config").getChildFile ("Zellbox");
    data.createDirectory();
    data.getChildFile ("styles.json").replaceWithText (R"([{"genre": "pop", "variation": "My Pop A", "bpm": 0},
                              {"genre": "pop", "variation": "My Pop B", "bpm": 95, "drums": "rock"}])");
    return data;
}

/** Opens the Riffmill window with the scratch "pop" song; returns its window id and logs its boxes. */
juce::String openRiffmill (const DisplayWithWindowManager& screen, const juce::File& log)
{
    juce::String id;
    waitFor (
        [&]
        {
            id = screen.mainWindow ("^Riffmill$");
            return id.isNotEmpty() && logged (log, "Riffmill variation box: ") != "<none>";
        },
        30000);
    waitFor ([&] { return windowInfo (screen, id).width == 1120; }, 5000);
    juce::Thread::sleep (300);
    return id;
}

/** Clicks the middle of a box of the window, given the box's place in the window. */
void clickBox (const DisplayWithWindowManager& screen, const juce::String& id, juce::Rectangle<int> box)
{
    const auto info = windowInfo (screen, id);
    screen.x ({"xdotool", "mousemove", "--sync", juce::String (info.x + box.getCentreX()),
               juce::String (info.y + box.getCentreY()), "click", "1"});
}
} // namespace

// The real program with two user styles of "pop": opened as the user opens it, the Variation box of a "pop" song
// lists them after the built-in variations.
TEST (RiffmillLibrariesProgram, ListsTheUserStylesAfterTheBuiltInVariations)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";
    seedPopStyles (screen);

    const auto log = screen.home.getChildFile ("program.log");
    Program program (screen, {}, log, {"ZELLBOX_TEST_STEPS=riffmill"});
    const auto id = openRiffmill (screen, log);
    ASSERT_TRUE (id.isNotEmpty()) << log.loadFileAsString();

    const auto variations = juce::StringArray::fromTokens (logged (log, "Riffmill variations: "), ",", "");
    ASSERT_GT (variations.size(), 2) << log.loadFileAsString();
    EXPECT_EQ (variations[variations.size() - 2].trim(), "My Pop A");
    EXPECT_EQ (variations[variations.size() - 1].trim(), "My Pop B");
    EXPECT_EQ (variations.indexOf (" My Pop A"), variations.size() - 2) << "listed once, after the built-in ones";

    const auto box = juce::Rectangle<int>::fromString (logged (log, "Riffmill variation box: "));
    ASSERT_FALSE (box.isEmpty());
    const auto windowsBefore = topLevelWindows (screen);
    clickBox (screen, id, box);
    EXPECT_TRUE (waitFor ([&] { return topLevelWindows (screen) > windowsBefore; }, 5000)) << "no list opened";
    juce::Thread::sleep (300);
    const auto shot = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("zellbox-riffmill-variations.png"); // kept for a look after the run
    screen.x ({"import", "-window", "root", shot.getFullPathName()});
    EXPECT_TRUE (shot.existsAsFile());
    screen.x ({"xdotool", "key", "Escape"});
    EXPECT_TRUE (waitFor ([&] { return topLevelWindows (screen) == windowsBefore; }, 5000)) << "the list stayed";

    ASSERT_TRUE (quitByClosingTheMainWindow (screen, program)) << "the program did not quit";
}

// Choosing the second user style in the Variation box and closing the window keeps that variation and the style's
// tempo in the sketch. Needs the Variation box's action (it applies the chosen style's sound).
TEST (RiffmillLibrariesProgram, ChoosingAUserStyleKeepsItAndItsTempoInTheSketch)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";
    const auto data = seedPopStyles (screen);

    const auto log = screen.home.getChildFile ("program.log");
    Program program (screen, {}, log, {"ZELLBOX_TEST_STEPS=riffmill"});
    const auto id = openRiffmill (screen, log);
    ASSERT_TRUE (id.isNotEmpty()) << log.loadFileAsString();
    const auto variations = juce::StringArray::fromTokens (logged (log, "Riffmill variations: "), ",", "");
    const auto chosen = variations.size() - 1;
    ASSERT_EQ (variations[chosen].trim(), "My Pop B");

    // The list opens on the song's variation, the first; the arrow keys walk down to the chosen one.
    const auto windowsBefore = topLevelWindows (screen);
    clickBox (screen, id, juce::Rectangle<int>::fromString (logged (log, "Riffmill variation box: ")));
    ASSERT_TRUE (waitFor ([&] { return topLevelWindows (screen) > windowsBefore; }, 5000)) << "no list opened";

    for (int i = 0; i < chosen; ++i)
        screen.x ({"xdotool", "key", "Down"});

    screen.x ({"xdotool", "key", "Return"});
    EXPECT_TRUE (waitFor ([&] { return topLevelWindows (screen) == windowsBefore; }, 5000)) << "the list stayed";
    juce::Thread::sleep (300);

    const auto sketch = data.getChildFile ("scratch_sketch.json");
    const auto savedBefore = sketch.getLastModificationTime();
    screen.x ({"xdotool", "windowactivate", "--sync", id, "key", "alt+F4"});
    ASSERT_TRUE (waitFor ([&] { return screen.mainWindow ("^Riffmill$").isEmpty(); }, 10000)) << "the window stayed";
    ASSERT_TRUE (waitFor ([&] { return sketch.getLastModificationTime() != savedBefore; }, 10000));

    const auto script = "import json, sys\n"
                        "s = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                        "print(s['variation'], s['bpm'], end='')";
    EXPECT_EQ (run ({"/usr/bin/python3", "-c", script, sketch.getFullPathName()}), juce::String (chosen) + " 95");

    ASSERT_TRUE (quitByClosingTheMainWindow (screen, program)) << "the program did not quit";
}
