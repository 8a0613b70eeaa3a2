#include "../app/ProgramOnDisplay.h"
#include "EffectEditorTestSupport.h"
#include "MixerProgramSupport.h"

#include "engine/model/EditFileOperations.h"

// The real program opened on a track holding every built-in effect: a click on each rack slot opens the effect's
// window with its editor (a screenshot each), and a drag of the equaliser's first handle is saved with Ctrl+S.
namespace
{
using namespace programtest;
using EditorsProgram = editortest::EditorFixture;

/** The rack's plugins in order, with the titles of their windows. */
struct Slot
{
    const char* type;
    const char* title;
};

const Slot slots[] = {{"soundFont", "SoundFont"},
                      {"4bandEq", "Equaliser"},
                      {"compressor", "Compressor"},
                      {"zellLimiter", "Limiter"},
                      {"zellGate", "Noise Gate"},
                      {"delay", "Delay"},
                      {"lowpass", "Low/High-pass Filter"},
                      {"chorus", "Chorus"},
                      {"phaser", "Phaser"},
                      {"reverb", "Reverb"}};
} // namespace

TEST_F (EditorsProgram, EverySlotOpensItsEditorAndAnEqualiserDragIsSaved)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    const auto project = screen.home.getChildFile ("songs").getChildFile ("effects.zellbox");
    ASSERT_TRUE (project.getParentDirectory().createDirectory());
    const juce::Colour colourA (0xff3498db);
    auto track = addTrack (edit);
    track->setName ("A");
    track->setColour (colourA);

    for (const auto& slot : slots)
        track->pluginList.insertPlugin (edit.getPluginCache().createNewPlugin (slot.type, {}),
                                        track->pluginList.size() - 2);

    ASSERT_TRUE (engine::EditFileOperations::saveEdit (edit, project).wasOk());

    const auto log = screen.home.getChildFile ("program.log");
    const auto go = screen.home.getChildFile ("go");
    Program program (screen, {project.getFullPathName()}, log,
                     {"ZELLBOX_TEST_STEPS=wait-for " + go.getFullPathName() + "\nfocus"});

    juce::String id;
    ASSERT_TRUE (waitFor ([&] { return (id = screen.mainWindow ("^effects  -  Zellbox")).isNotEmpty(); }, 30000))
        << log.loadFileAsString();
    waitFor ([&] { return windowInfo (screen, id).maximised; }, 5000);

    juce::Image image;
    const auto shoot = [&] (const juce::String& name)
    {
        image = shootWindow (screen, "root",
                             juce::File::getSpecialLocation (juce::File::tempDirectory)
                                 .getChildFile ("zellbox-editors-" + name + ".png"));
        return image.isValid();
    };
    const auto findWindow = [&] (const juce::String& title)
    {
        return juce::StringArray::fromLines (
            screen.x ({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}).trim())[0];
    };

    // Strip A's origin on the screen, once two shots agree.
    const mixertest::ShootScreen shootScreen = [&] (const juce::String& name)
    { return shoot (name) ? image : juce::Image(); };
    auto strip = mixertest::settledStrip (shootScreen, colourA, "start", 30000);
    ASSERT_GE (strip.x, 0) << "no strip A in zellbox-editors-start.png\n" << log.loadFileAsString();

    // The docked mixer is low on a new window: its splitter bar is dragged up so the whole rack shows.
    strip = mixertest::raiseMixer (screen, shootScreen, colourA, strip, 60);
    ASSERT_GE (strip.x, 0) << "the mixer did not grow: zellbox-editors-tall.png\n" << log.loadFileAsString();

    // The rack starts 100 px down the strip, a slot every 25 px.
    const auto row = [&] (int r) { return strip + juce::Point<int> (52, 100 + 25 * r + 11); };

    for (int r = 0; r < (int)std::size (slots); ++r)
    {
        const juce::String title (slots[r].title);
        SCOPED_TRACE (title);
        juce::String window;

        // The first click after a drag may only end the drag's mouse state: a window that does not come is clicked for
        // again.
        for (int attempt = 0; attempt < 4 && window.isEmpty(); ++attempt)
        {
            screen.x ({"xdotool", "mousemove", juce::String (row (r).x), juce::String (row (r).y), "click", "1"});
            waitFor ([&] { return (window = findWindow (title)).isNotEmpty(); }, 8000);
        }

        if (window.isEmpty())
            shoot ("missing-" + juce::String (r));

        ASSERT_TRUE (window.isNotEmpty()) << "no window for slot " << r << ": zellbox-editors-missing-" << r << ".png\n"
                                          << log.loadFileAsString();

        // The window takes its editor's size, and the editor inside is painted: not black where its background is.
        WindowInfo box;
        EXPECT_TRUE (waitFor ([&] { return (box = windowInfo (screen, window)).width >= 380; }, 10000))
            << "a window of " << box.width << " px";
        const auto name = title.removeCharacters ("/ ").toLowerCase();
        ASSERT_TRUE (waitFor (
            [&]
            { return shoot (name) && image.getPixelAt (box.x + 4, box.y + box.height - 4) != juce::Colours::black; },
            10000))
            << "an unpainted editor in zellbox-editors-" << name << ".png";

        if (r == 1)
        {
            // The low band's handle sits at 80 Hz on the 0 dB line, the editor 30 px down under the preset bar:
            // dragged up 75 px, 10 dB.
            const auto handle = juce::Point<int> (
                box.x + 28 + juce::roundToInt (510.0 * std::log10 (80.0 / 20.0) / 3.0), box.y + 30 + 152);
            screen.x ({"xdotool", "mousemove", juce::String (handle.x), juce::String (handle.y), "mousedown", "1"});

            for (int step = 1; step <= 5; ++step)
            {
                juce::Thread::sleep (60);
                screen.x ({"xdotool", "mousemove", juce::String (handle.x), juce::String (handle.y - 15 * step)});
            }

            screen.x ({"xdotool", "mouseup", "1"});
            juce::Thread::sleep (200);
            shoot ("equaliser-dragged");
        }

        // Each window stays open, moved clear of the rack (a busy window manager may place a window at the top left).
        screen.x ({"xdotool", "windowmove", "--sync", window, "600", "100"});
    }

    // Asked again, the compressor's slot brings its window to the front rather than making a second one.
    const auto compressor = findWindow ("Compressor");
    screen.x ({"xdotool", "mousemove", juce::String (row (2).x), juce::String (row (2).y), "click", "1"});
    EXPECT_TRUE (waitFor ([&] { return screen.x ({"xdotool", "getactivewindow"}).trim() == compressor; }, 10000));
    EXPECT_EQ (juce::StringArray::fromLines (
                   screen.x ({"xdotool", "search", "--onlyvisible", "--name", "^Compressor$"}).trim())
                   .size(),
               1);
    shoot ("compressor-again");

    screen.x ({"xdotool", "windowactivate", "--sync", id});
    go.create();
    waitFor ([&] { return log.loadFileAsString().contains ("Keyboard focus"); }, 5000);
    const auto savedBefore = project.getLastModificationTime();
    screen.x ({"xdotool", "key", "--clearmodifiers", "ctrl+s"});
    const auto saved = waitFor ([&] { return project.getLastModificationTime() > savedBefore; }, 20000);
    shoot ("saved");
    ASSERT_TRUE (saved) << "not saved: zellbox-editors-saved.png\n" << log.loadFileAsString();
    juce::Thread::sleep (500);

    juce::String output;
    ASSERT_EQ (engine::test::runPython (R"(
import sys, xml.etree.ElementTree as ET
a = [t for t in ET.parse(sys.argv[1]).getroot().iter('TRACK') if t.get('name') == 'A'][0]
eq = [p for p in a.findall('PLUGIN') if p.get('type') == '4bandEq'][0]
print(eq.get('loGain', 'none'))
)",
                                        {project.getFullPathName()}, output),
               0)
        << output;
    EXPECT_NEAR (output.trim().getDoubleValue(), 10.0, 0.8) << output;
}
