#include "RiffmillProgramSupport.h"

#include "../engine/RenderTestSongs.h"
#include "riffmill/model/SketchFiles.h"

using namespace programtest;

namespace
{
/** How far along a horizontal slider's track its accent-coloured fill reaches, 0 to 1 of the track's width; -1
    when none shows. */
double filledShare (const juce::Image& image, juce::Rectangle<int> track)
{
    int right = -1;

    for (int x = track.getX(); x < track.getRight(); ++x)
        if (const auto c = image.getPixelAt (x, track.getCentreY()); c.getGreen() > c.getRed() + 60)
            right = x;

    return right < 0 ? -1.0 : (double)(right - track.getX()) / track.getWidth();
}
} // namespace

// In the running program, with the last sketch holding Verse, Chorus and Bridge: "Chorus" picked in the part box,
// then Send to Zellbox opens its menu of the whole song and the section; the section chosen saves the sketch. The
// master volume dragged to a quarter is written while it moves, and the window opened again starts there.
TEST (RiffmillToolbarProgram, SendsTheChosenPartAndKeepsTheMasterVolume)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    const auto data = screen.home.getChildFile (".config").getChildFile ("Zellbox");
    ASSERT_TRUE (data.createDirectory());
    const auto song =
        rendertest::songOf ({rendertest::section ("Verse", {"C", "G"}), rendertest::section ("Chorus", {"F", "C"}),
                             rendertest::section ("Bridge", {"A", "F"})});
    const auto sketch = data.getChildFile ("scratch_sketch.json");
    ASSERT_TRUE (riffmill::writeSketchFile (sketch, riffmill::sketchJsonText (song, {}, {}, {})));
    const auto settings = data.getChildFile ("Zellbox.settings");

    const auto go = screen.home.getChildFile ("go");
    const auto log = screen.home.getChildFile ("program.log");
    Program program (screen, {}, log, {"ZELLBOX_TEST_STEPS=riffmill\nwait-for " + go.getFullPathName() + "\nriffmill"});

    const auto shown = waitForRiffmillWindow (screen, song, log);
    ASSERT_TRUE (shown.id.isNotEmpty());
    const auto& layout = shown.layout;
    const auto origin = shown.origin();

    const auto shot = [&] (const juce::String& name) { return screenshot (screen, name); };
    // The pointer moved to a point of the panel, then the xdotool commands after it.
    const auto mouse = [&] (juce::Point<int> p, juce::StringArray after = {})
    {
        p += origin;
        juce::StringArray command{"xdotool", "mousemove", juce::String (p.x), juce::String (p.y)};
        command.addArray (after);
        screen.x (command);
    };
    const auto click = [&] (juce::Point<int> p)
    {
        mouse (p, {"click", "1"});
        juce::Thread::sleep (300);
    };

    // The part box's list opens below it with "Whole song" at the top, one item per box height less two.
    click (layout.partBox.getCentre());
    juce::Thread::sleep (500);
    const auto itemHeight = layout.partBox.getHeight() - 2;
    click ({layout.partBox.getX() + 20, layout.partBox.getBottom() + 2 + 2 * itemHeight + itemHeight / 2});
    juce::Thread::sleep (300);

    click (layout.send.getCentre());
    juce::Thread::sleep (700);
    const auto menu = shot ("zellbox-riffmill-send-menu.png");
    ASSERT_TRUE (menu.isValid());

    // The send saves the sketch: gone first, it comes back whole.
    ASSERT_TRUE (sketch.deleteFile());
    screen.x ({"xdotool", "key", "Down", "Down", "Return"});
    EXPECT_TRUE (waitFor ([&] { return sketch.existsAsFile(); }, 5000)) << "the section's send saved no sketch\n"
                                                                        << log.loadFileAsString();
    EXPECT_EQ (run ({"/usr/bin/python3", "-c",
                     "import json, sys; print(','.join(s['id'] for s in json.load(open(sys.argv[1]))['sections']), "
                     "end='')",
                     sketch.getFullPathName()}),
               "Verse,Chorus,Bridge");
    juce::Thread::sleep (1000);
    shot ("zellbox-riffmill-sent.png");

    // A press on the thumb at 0.75 and a drag in steps to a quarter of the track.
    const auto slider = layout.masterSlider;
    const auto indent = juce::jmin (12, slider.getHeight() / 2);
    const auto xFor = [&] (double value)
    { return slider.getX() + indent + juce::roundToInt (value * (slider.getWidth() - 2 * indent)); };
    const auto y = slider.getCentreY();
    mouse ({xFor (0.75), y}, {"mousedown", "1"});

    for (double value = 0.7; value > 0.24; value -= 0.05)
    {
        mouse ({xFor (value), y});
        juce::Thread::sleep (40);
    }

    mouse ({xFor (0.25), y});
    double during = -1.0;
    EXPECT_TRUE (waitFor (
        [&]
        {
            during = settingWithPython (settings, "rmMasterGain").getDoubleValue();
            return std::abs (during - 0.25) <= 0.02;
        },
        3000))
        << "while the button is held: " << during;
    screen.x ({"xdotool", "mouseup", "1"});
    juce::Thread::sleep (300);
    EXPECT_NEAR (settingWithPython (settings, "rmMasterGain").getDoubleValue(), 0.25, 0.02) << "after the drag";

    screen.x ({"xdotool", "windowactivate", "--sync", shown.id, "key", "alt+F4"});
    ASSERT_TRUE (waitFor ([&] { return screen.mainWindow ("^Riffmill$").isEmpty(); }, 10000));
    ASSERT_TRUE (go.create());
    ASSERT_TRUE (waitFor ([&] { return screen.mainWindow ("^Riffmill$").isNotEmpty(); }, 20000))
        << log.loadFileAsString();
    const auto again = screen.mainWindow ("^Riffmill$");
    screen.x ({"xdotool", "windowactivate", "--sync", again});
    juce::Thread::sleep (800);

    const auto info = windowInfo (screen, again);
    riffmill::PanelLayoutInput input;
    input.width = info.width;
    input.height = info.height - RiffmillWindow::menuBarHeight;
    input.featureRowsWanted = riffmill::wantedFeatureRows (song);
    const auto reopened = riffmill::layoutPanel (input).masterSlider +
                          juce::Point<int> (info.x, info.y + RiffmillWindow::menuBarHeight);
    const auto image = shot ("zellbox-riffmill-reopened.png");
    ASSERT_TRUE (image.isValid());
    const auto track = reopened.withTrimmedLeft (indent).withTrimmedRight (indent);
    EXPECT_NEAR (filledShare (image, track), 0.25, 0.05) << "the reopened window's master volume";
}
