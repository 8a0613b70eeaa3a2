#include "../project/ProgramStartSupport.h"
#include "../app/MenuPictures.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The real program on a display of its own: View > "Floating master (meter, volume, mono check)" opens the Master
// window beside the docked mixer and its master panel, and Preferences > "Audio & input settings..." the settings
// window. The shots are for a person to look at.
namespace
{
using namespace programtest;

} // namespace

TEST (MasterProgram, TheViewMenuOpensTheMasterMeterAndPreferencesTheAudioSettings)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";
    const auto song = screen.home.getChildFile ("songs/fixture/fixture.zellbox");
    ASSERT_TRUE (song.getParentDirectory().createDirectory());
    ASSERT_TRUE (song.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EDIT appVersion=\"0.1.0\">"
                                       "<TRACK id=\"1001\" name=\"Guitar\"/></EDIT>\n"));
    const auto shots = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zellbox-master");
    shots.createDirectory();
    const auto log = screen.home.getChildFile ("program.log");
    Program program (screen, {song.getFullPathName()}, log);
    const auto main = waitForWindow (screen, "^fixture  -  Zellbox [0-9.]+$", 30000);
    ASSERT_TRUE (main.isNotEmpty()) << log.loadFileAsString();
    ASSERT_TRUE (waitFor ([&] { return windowInfo (screen, main).maximised; }, 10000));

    const auto shoot = [&] (const juce::String& window, const juce::String& name)
    {
        const auto file = shots.getChildFile (name + ".png");
        screen.x ({"import", "-window", window, file.getFullPathName()});

        if (const char* keep = std::getenv ("ZELLBOX_KEEP_SCREENSHOTS"); keep != nullptr && *keep != 0)
            file.copyFileTo (juce::File (keep).getChildFile (file.getFileName()));

        return juce::ImageFileFormat::loadFrom (file);
    };

    std::vector<int> words;
    ASSERT_TRUE (waitFor (
        [&]
        {
            const auto shot = shoot (main, "window");
            words = shot.isValid() ? menuBarWordsIn (shot) : std::vector<int>{};
            return words.size() >= 6;
        },
        20000))
        << "no menu bar in " << shots.getChildFile ("window.png").getFullPathName();

    // A click that came while the window manager was still handing the focus over may be lost: asked again.
    const auto choose = [&] (int menuIndex, int downs, const juce::String& window)
    {
        juce::String found;

        for (int attempt = 0; attempt < 3 && found.isEmpty(); ++attempt)
        {
            screen.x ({"xdotool", "mousemove", "--window", main, juce::String (words[(size_t)menuIndex]), "15",
                       "click", "1"});
            juce::Thread::sleep (800);
            juce::StringArray keys{"xdotool", "key", "--delay", "80"};
            for (int i = 0; i < downs; ++i)
                keys.add ("Down");
            keys.add ("Return");
            screen.x (keys);
            found = waitForWindow (screen, window, 8000);
        }

        return found;
    };

    // View: Browser, Mixer, Keyboard, Tempo track, Key track, Chord track, then the floating master.
    const auto meter = choose (2, 7, "^Master$");
    ASSERT_TRUE (meter.isNotEmpty()) << windowNames (screen);
    const auto meterInfo = windowInfo (screen, meter);
    EXPECT_GE (meterInfo.width, 170);
    EXPECT_GE (meterInfo.height, 300);
    EXPECT_TRUE (shoot ("root", "master-meter").isValid());

    const auto settings = choose (3, 1, "^Audio & Input Settings$");
    ASSERT_TRUE (settings.isNotEmpty()) << windowNames (screen);
    EXPECT_TRUE (shoot ("root", "audio-settings").isValid());
}
