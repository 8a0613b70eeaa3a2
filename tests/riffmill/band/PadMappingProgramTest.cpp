#include "../../app/MenuClicks.h"
#include "../ui/RiffmillProgramSupport.h"

#include "riffmill/ui/PadMappingPanel.h"

#include <gtest/gtest.h>

using namespace programtest;

namespace
{
/** A MIDI file of one note 36 on channel 10, struck a tenth of a second in. */
void writePadHit (const juce::File& file)
{
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::noteOn (10, 36, (juce::uint8)100), 48);
    track.addEvent (juce::MidiMessage::noteOff (10, 36), 240);
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (track);
    juce::FileOutputStream out (file);
    midi.writeTo (out);
}

/** The share of pixels in the mapping text's colour on an action's row of the Pad Mapping window: a pad's text
    lights many more than "-". */
double rowTextShare (const juce::Image& shot, const WindowInfo& window, int action = padFill)
{
    const auto layout = layoutPadMappingContent (470 - 28 - 8);
    const auto area = layout.rows[(size_t)action].mapping.translated (window.x + 14, window.y + 88);
    return shareNear (shot, area, juce::Colour (0xff97a0abu), 60);
}

/** Perform > "Pad Mapping (MIDI-learn)..." clicked on the Riffmill window's menu bar; the Pad Mapping window's id. */
juce::String openPadMappingFromTheMenu (const DisplayWithWindowManager& screen, const juce::String& riffmill,
                                        const MenuBarOnScreen::Shoot& shoot)
{
    screen.x ({"xdotool", "windowactivate", "--sync", riffmill});
    MenuBarOnScreen menuBar (screen, riffmill, shoot);

    if (!menuBar.findWords (5) || menuBar.words.size() < 5)
        return {};

    static const auto row = riffmillMenuRow (4, "Pad Mapping (MIDI-learn)...");
    EXPECT_TRUE (menuBar.choose (4, row, "perform-menu"));
    const auto window = [&screen] { return screen.mainWindow ("^Pad Mapping$"); };
    waitFor ([&] { return window().isNotEmpty(); }, 10000);
    return window();
}
} // namespace

// The real program: Perform > "Pad Mapping (MIDI-learn)..." opens "Pad Mapping" over the Riffmill window, once
// however often it is chosen; Learn on Fill and a note 36 on channel 10 played into the program's MIDI input make
// the row read "Note C2 (36)  ch10" and store "0:0:36:10;", which the next start shows again.
TEST (PadMappingProgram, LearnsAPadFromTheMenuAndKeepsItForTheNextStart)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    const auto shots = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zellbox-pad-mapping");
    shots.createDirectory();
    const auto shoot = [&] (const juce::String& window, const juce::String& name)
    { return shootWindow (screen, window, shots.getChildFile (name + ".png")); };
    const auto settings = screen.home.getChildFile (".config/Zellbox/Zellbox.settings");
    const auto hit = screen.home.getChildFile ("pad-hit.mid");
    writePadHit (hit);
    const auto played = screen.home.getChildFile ("play");

    {
        RiffmillProgram program (screen, {"wait-for " + played.getFullPathName(), "midi " + hit.getFullPathName()});
        ASSERT_TRUE (program.openRiffmill()) << program.log.loadFileAsString();
        const auto riffmill = program.window;

        const auto pads = openPadMappingFromTheMenu (screen, riffmill, shoot);
        ASSERT_TRUE (pads.isNotEmpty()) << program.log.loadFileAsString();
        const auto owner = screen.x ({"xprop", "-id", pads, "WM_TRANSIENT_FOR"});
        EXPECT_EQ (owner.fromLastOccurrenceOf ("# 0x", false, false).trim().getHexValue64(),
                   riffmill.getLargeIntValue())
            << owner;
        ASSERT_TRUE (waitFor ([&] { return windowInfo (screen, pads).width == 470; }, 5000));
        EXPECT_EQ (windowInfo (screen, pads).height, 620);

        EXPECT_EQ (openPadMappingFromTheMenu (screen, riffmill, shoot), pads);
        EXPECT_EQ (juce::StringArray::fromLines (
                       screen.x ({"xdotool", "search", "--onlyvisible", "--name", "^Pad Mapping$"}).trim())
                       .size(),
                   1);

        // Learn on Fill, then the note.
        screen.x ({"xdotool", "windowactivate", "--sync", pads});
        const auto box = windowInfo (screen, pads);
        const auto before = rowTextShare (shoot ("root", "before-learn"), box);
        // Learn lights up while it waits for a pad; a click lost on a busy machine is made again.
        const auto learn =
            layoutPadMappingContent (470 - 28 - 8).rows[padFill].learn.translated (box.x + 14, box.y + 88);
        const auto lit = [&] { return shareNear (shoot ("root", "learning"), learn, juce::Colour (0xff1abc9cu), 80); };
        auto waiting = false;

        for (int attempt = 0; attempt < 3 && !waiting; ++attempt)
        {
            screen.x ({"xdotool", "mousemove", juce::String (learn.getCentreX()), juce::String (learn.getCentreY()),
                       "click", "1"});
            waiting = waitFor ([&] { return lit() > 0.3; }, 3000);
        }

        ASSERT_TRUE (waiting) << "Learn on Fill never lit: " << shots.getFullPathName();
        ASSERT_TRUE (played.create());
        ASSERT_TRUE (waitFor ([&] { return settingWithPython (settings, "arrangerPadMap") == "0:0:36:10;"; }, 20000))
            << settingWithPython (settings, "arrangerPadMap") << "\n"
            << program.log.loadFileAsString();

        double after = 0;
        EXPECT_TRUE (waitFor (
            [&]
            {
                after = rowTextShare (shoot ("root", "learned-fill"), box);
                return after > 3 * before + 0.01;
            },
            5000))
            << "Fill's row shows no pad: " << before << " then " << after << " in " << shots.getFullPathName();

        ASSERT_TRUE (quitByClosingTheMainWindow (screen, program.program));
    }

    EXPECT_EQ (settingWithPython (settings, "arrangerPadMap"), "0:0:36:10;");

    // The next start reads the pad back: Fill's row shows it as soon as the window opens.
    RiffmillProgram again (screen);
    ASSERT_TRUE (again.openRiffmill()) << again.log.loadFileAsString();
    const auto riffmill = again.window;
    const auto pads = openPadMappingFromTheMenu (screen, riffmill, shoot);
    ASSERT_TRUE (pads.isNotEmpty()) << again.log.loadFileAsString();
    const auto box = windowInfo (screen, pads);
    EXPECT_TRUE (waitFor (
        [&]
        {
            const auto shot = shoot ("root", "next-start");
            return rowTextShare (shot, box) > 3 * rowTextShare (shot, box, padIntro) + 0.01;
        },
        5000))
        << shots.getFullPathName();
}
