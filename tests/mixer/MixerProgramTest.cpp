#include "MixerProgramSupport.h"
#include "tracks/SongOnDisplayFixture.h"

#include "engine/model/EditFileOperations.h"
#include "mixer/MixerPanel.h"

// The real program on an X server of its own shows the docked mixer; a strip dragged, a mute click and a typed fader
// level change the song, and the program's Ctrl+S saves them.
namespace
{
const juce::Colour stripSurface (0xff2b2f38);

using mixertest::barCorner;

using MixerProgram = programtest::SongOnDisplayFixture;
} // namespace

TEST_F (MixerProgram, ADraggedStripAMuteClickAndATypedLevelAreSavedByCtrlS)
{
    const auto project = songFile ("mixer.zellbox");
    ASSERT_NE (project, juce::File());

    // A, B, a group bus between B and C, then two FX channels; each strip's bar has a colour of its own.
    track->setName ("A");
    auto b = edit.insertNewAudioTrack ({nullptr, track.get()});
    b->setName ("B");
    auto* bus = MixerPanel::createGroupBus (edit);
    ASSERT_NE (bus, nullptr);
    auto c = edit.insertNewAudioTrack ({nullptr, bus});
    c->setName ("C");
    MixerPanel::createFxChannel (edit);
    MixerPanel::createFxChannel (edit);

    struct Strip
    {
        const char* name;
        juce::Colour colour;
        juce::Point<int> corner;
    };

    std::vector<Strip> strips{{"A", juce::Colour (0xff3498db), {}},     {"B", juce::Colour (0xffe67e22), {}},
                              {"Bus 1", juce::Colour (0xff2ecc71), {}}, {"C", juce::Colour (0xff9b59b6), {}},
                              {"FX 1", juce::Colour (0xfff1c40f), {}},  {"FX 2", juce::Colour (0xff16a3bc), {}}};
    juce::StringArray names;

    for (auto* t : edit.getAudioTracks())
        names.add (t->getName());

    ASSERT_EQ (names.joinIntoString (","), "A,B,Bus 1,C,FX 1,FX 2");

    for (size_t i = 0; i < strips.size(); ++i)
        edit.getAudioTracks()[(int)i]->setColour (strips[i].colour);

    ASSERT_TRUE (engine::EditFileOperations::saveEdit (edit, project).wasOk());
    const auto savedBefore = project.getLastModificationTime();

    programtest::ProgramOnDisplay program (screen, home, project);
    const auto& log = program.log;
    ASSERT_TRUE (program.started);

    const auto window = showWindow ("^mixer  -  Zellbox");
    ASSERT_TRUE (window.isNotEmpty()) << log.loadFileAsString();

    const auto shot = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zellbox-mixer.png");
    juce::Image image;
    const auto shoot = [&]
    {
        image = screen.shoot (window, shot);
        return image.isValid();
    };

    // The ordinary strips stand in a row from the left, 120 pixels apart; the bus and the FX channels stand at the
    // right from the bus inwards, so the row ends 360 pixels short of them.
    // Measured only at the window's new size: a size the program takes late moves the row after the measuring, and
    // the drag then starts beside the strip. A window that is still settling may take its own size back, so the
    // size is asked for again until it holds. A shot may also catch a strip halfway through its repaint, short of
    // its lower part: two shots in a row must agree.
    int height = 0;
    const auto placed = [&]
    {
        const auto heightBefore = height;
        height = 0;

        if (!shoot())
            return false;

        if (image.getWidth() != 1400 || image.getHeight() != 800)
        {
            screen.x ({"xdotool", "windowsize", window, "1400", "800"});
            return false;
        }

        for (auto& s : strips)
            s.corner = barCorner (image, s.colour);

        const auto& a = strips[0].corner;

        // The strip's own surface runs down its first inner column to the bottom border.
        for (height = 9; a.y - 1 + height < image.getHeight() &&
                         cliptest::distance (image.getPixelAt (a.x, a.y - 1 + height), stripSurface) <= 6;)
            ++height;

        ++height;
        return height == heightBefore && a.x >= 0 && strips[1].corner == a.translated (120, 0) &&
               strips[3].corner == a.translated (240, 0) && strips[4].corner.y == a.y &&
               strips[4].corner.x - strips[5].corner.x == 120 && strips[2].corner.x - strips[4].corner.x == 120 &&
               strips[5].corner.x > a.x + 360;
    };
    ASSERT_TRUE (waveformtest::pumpUntil (placed, 30000)) << shot.getFullPathName()
                                                          << [&]
    {
        juce::String corners;
        for (const auto& s : strips)
            corners << " " << s.name << " " << s.corner.toString();
        return corners;
    }() << "\n" << log.loadFileAsString();

    ASSERT_GT (height, 150) << shot.getFullPathName();

    const auto move = [&] (juce::Point<int> p) {
        screen.x ({"xdotool", "mousemove", "--window", window, juce::String (p.x), juce::String (p.y)});
    };

    // A is dragged by its scale column, below the rack, to x 250 of the row: B's slot, so it lands behind B.
    // On a loaded machine the panels' split now and then settles after the measuring, or a drag reaches the
    // program as a click and the strip stays: the row is measured again and the user drags again, and so does the
    // test.
    const auto landed = [&] { return shoot() && barCorner (image, strips[0].colour) == strips[0].corner.translated (120, 0); };
    bool dragged = false;

    for (int attempt = 0; attempt < 3 && !dragged; ++attempt)
    {
        if (attempt > 0)
        {
            if (!(shoot() && barCorner (image, strips[0].colour).x == strips[0].corner.x))
                break; // moved sideways: no second drag's to mend

            ASSERT_TRUE (waveformtest::pumpUntil (placed, 10000)) << shot.getFullPathName();
        }

        const auto grip = strips[0].corner.translated (-1, -1).translated (86, height - 47);
        move (grip);
        screen.x ({"xdotool", "mousedown", "1"});
        juce::Thread::sleep (100);

        for (int step = 1; step <= 6; ++step)
        {
            juce::Thread::sleep (60);
            move (grip.translated (27 * step, 0));
        }

        juce::Thread::sleep (100);
        screen.x ({"xdotool", "mouseup", "1"});
        dragged = waveformtest::pumpUntil (landed, 5000);
    }

    ASSERT_TRUE (dragged) << shot.getFullPathName() << ": A at " << barCorner (image, strips[0].colour).toString()
                          << ", measured at " << strips[0].corner.toString();
    const auto origin = strips[0].corner.translated (-1, -1);

    // Its M button, then its dB readout double-clicked and -6 typed.
    const auto moved = origin.translated (120, 0);
    move (moved.translated (20, 34));
    screen.x ({"xdotool", "click", "1"});
    juce::Thread::sleep (300);
    move (moved.translated (36, height - 2 - 24 - 9));
    screen.x ({"xdotool", "click", "--repeat", "2", "--delay", "80", "1"});
    juce::Thread::sleep (400);
    screen.x ({"xdotool", "key", "--delay", "50", "minus", "6", "Return"});
    juce::Thread::sleep (400);
    shoot();

    screen.x ({"xdotool", "windowactivate", "--sync", window});
    screen.x ({"xdotool", "key", "--window", window, "ctrl+s"});
    ASSERT_TRUE (waveformtest::pumpUntil ([&] { return project.getLastModificationTime() > savedBefore; }, 20000))
        << log.loadFileAsString();
    juce::Thread::sleep (500);

    juce::String output;
    ASSERT_EQ (engine::test::runPython (R"(
import sys, math, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
tracks = [t for t in root.iter('TRACK') if t.get('name')]
a = [t for t in tracks if t.get('name') == 'A'][0]
volume = [p for p in a.findall('PLUGIN') if p.get('type') == 'volume'][0]
print(','.join(t.get('name') for t in tracks), a.get('mute', '0'),
      'fader' if abs(float(volume.get('volume', '1')) - math.exp(-0.6)) <= 1e-6 else volume.get('volume'))
)",
                                        {project.getFullPathName()}, output),
               0)
        << output;
    EXPECT_EQ (output.trim(), "B,A,Bus 1,C,FX 1,FX 2 1 fader") << shot.getFullPathName();
}
