#include "RiffmillProgramSupport.h"

#include "../../project/ProjectWithSong.h"

#include "riffmill/model/SketchFiles.h"
#include "riffmill/ui/RiffmillWindow.h"

using namespace programtest;

namespace
{
juce::String rootTagWithPython (const juce::File& file)
{
    return run ({"/usr/bin/python3", "-c",
                 "import sys, xml.etree.ElementTree as t; print(t.parse(sys.argv[1]).getroot().tag, end='')",
                 file.getFullPathName()});
}

juce::Rectangle<int> clientBounds (const DisplayWithWindowManager& screen, const juce::String& id)
{
    const auto info = windowInfo (screen, id);
    return {info.x, info.y, info.width, info.height};
}
} // namespace

// Opened the way the user opens it, the Riffmill window shows the project's sketch above the main window, once, and
// keeps the place the user gave it; Ctrl+S in it saves the project opened from the command line.
TEST (RiffmillWindowProgram, OpensOnceOverTheMainWindowAndKeepsItsPlace)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    const auto data = screen.home.getChildFile (".config").getChildFile ("Zellbox");
    ASSERT_TRUE (data.getChildFile ("Sketches").createDirectory());
    riffmill::Song song;
    riffmill::Section verse;
    verse.id = "Verse";
    verse.chords.add (riffmill::Chord());
    song.sections.add (verse);
    ASSERT_TRUE (riffmill::writeSketchFile (data.getChildFile ("Sketches").getChildFile ("Demo Song.json"),
                                            riffmill::sketchJsonText (song, {}, {}, {})));
    const auto settings = data.getChildFile ("Zellbox.settings");
    ASSERT_TRUE (settings.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                           "  <VALUE name=\"rmLastSketch\" val=\"Demo Song\"/>\n</PROPERTIES>\n"));

    // The project keeps the sketch as its song (a project without one would get a fresh song in Riffmill).
    auto kept = juce::JSON::parse (riffmill::sketchJsonText (song, {}, {}, {}));
    kept.getDynamicObject()->setProperty ("sketchName", "Demo Song");
    const auto project = projecttest::writeProjectWithSong (
        screen.home.getChildFile ("songs").getChildFile ("demo.zellbox"), juce::JSON::toString (kept));
    const auto seeded = project.loadFileAsString();

    const auto marker = [&screen] (int n) { return screen.home.getChildFile ("go" + juce::String (n)); };
    juce::StringArray steps;

    for (int n = 0; n < 3; ++n)
        steps.addArray ({"wait-for " + marker (n).getFullPathName(), "riffmill"});

    const auto log = screen.home.getChildFile ("program.log");
    Program program (screen, {project.getFullPathName()}, log, {"ZELLBOX_TEST_STEPS=" + steps.joinIntoString ("\n")});

    ASSERT_TRUE (waitFor ([&] { return screen.mainWindow ("^demo  -  Zellbox").isNotEmpty(); }, 30000))
        << log.loadFileAsString();
    const auto mainId = screen.mainWindow ("^demo  -  Zellbox");
    ASSERT_TRUE (marker (0).create());

    const auto riffmillWindow = [&screen] { return screen.mainWindow ("^Riffmill$"); };
    ASSERT_TRUE (waitFor ([&] { return riffmillWindow().isNotEmpty(); }, 20000)) << log.loadFileAsString();
    const auto id = riffmillWindow();
    ASSERT_TRUE (waitFor ([&] { return windowInfo (screen, id).width == 1120; }, 5000));
    EXPECT_EQ (windowInfo (screen, id).height, 760);
    const auto owner = screen.x ({"xprop", "-id", id, "WM_TRANSIENT_FOR"});
    EXPECT_EQ (owner.fromLastOccurrenceOf ("# 0x", false, false).trim().getHexValue64(), mainId.getLargeIntValue())
        << owner;
    EXPECT_TRUE (log.loadFileAsString().contains ("Riffmill title line: Riffmill  -  Demo Song"))
        << log.loadFileAsString();

    const auto shot = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("zellbox-riffmill-window.png"); // kept for a look after the run
    // Each area's share of pixels near its colour, in a fresh screenshot.
    const auto shares = [&] (std::initializer_list<std::pair<juce::Rectangle<int>, juce::Colour>> areas)
    {
        screen.x ({"import", "-window", "root", shot.getFullPathName()});
        const auto image = juce::ImageFileFormat::loadFrom (shot);
        const auto origin = clientBounds (screen, id).getPosition();
        std::vector<double> found;

        for (const auto& [area, colour] : areas)
            found.push_back (image.isValid() ? shareNear (image, area + origin, colour) : 0.0);

        return found;
    };
    const auto pixelsShow = [&] (std::initializer_list<std::pair<juce::Rectangle<int>, juce::Colour>> areas)
    {
        const auto found = shares (areas);
        return std::all_of (found.begin(), found.end(), [] (double share) { return share > 0.95; });
    };
    const auto window = juce::Colour (0xff15171c), panel = juce::Colour (0xff2b2f38),
               outline = juce::Colour (0xff121317);
    // The panel starts below the window's menu bar. The first feature button, drawn over the header where the strip
    // shows.
    const auto top = RiffmillWindow::menuBarHeight;
    const juce::Rectangle<int> firstStripButton (700, top + 106, 120, 12);
    const auto stripShows = [&] (bool shows)
    {
        const auto share = shares ({{firstStripButton, panel}}).front();
        return shows ? share < 0.05 : share > 0.95;
    };
    EXPECT_TRUE (waitFor (
        [&]
        {
            return pixelsShow ({{{0, top + 400, 8, 300}, window},
                                {{0, top + 40, 8, 200}, panel},
                                {{0, top + 282, 1120, 1}, outline},
                                {{0, top + 283, 1120, 1}, outline},
                                {{0, top + 290, 8, 40}, panel}}) &&
                   stripShows (true);
        },
        10000))
        << "header, lanes, strip, toolbar and section area in " << shot.getFullPathName();

    // A second Riffmill command raises the same window.
    ASSERT_TRUE (marker (1).create());
    juce::Thread::sleep (1000);
    EXPECT_EQ (riffmillWindow(), id);
    int riffmillWindows = 0;

    for (const auto& line : juce::StringArray::fromLines (screen.x ({"xwininfo", "-root", "-tree"})))
        riffmillWindows += line.contains ("\"Riffmill\"") ? 1 : 0;

    EXPECT_EQ (riffmillWindows, 1) << "one Riffmill window";

    // The strip shows at 1100 wide and hides at 1057.
    for (const auto& [width, shows] : {std::pair{1100, true}, std::pair{1057, false}})
    {
        SCOPED_TRACE (width);
        screen.x ({"xdotool", "windowsize", id, juce::String (width), "760"});
        ASSERT_TRUE (waitFor ([&] { return windowInfo (screen, id).width == width; }, 5000));
        EXPECT_TRUE (waitFor ([&] { return stripShows (shows); }, 5000));
    }

    // Ctrl+S typed into the Riffmill window saves the project.
    screen.x ({"xdotool", "windowactivate", "--sync", id, "key", "ctrl+s"});
    EXPECT_TRUE (waitFor ([&] { return project.loadFileAsString() != seeded; }, 10000)) << "the project was not saved";
    EXPECT_EQ (rootTagWithPython (project), "EDIT");

    // Moved and resized, closed and opened again, it comes back where the user left it.
    screen.x ({"xdotool", "windowsize", id, "1000", "650"});
    screen.x ({"xdotool", "windowmove", "--sync", id, "150", "120"});
    ASSERT_TRUE (
        waitFor ([&] { return windowInfo (screen, id).width == 1000 && windowInfo (screen, id).x != 0; }, 5000));
    juce::Thread::sleep (300);
    const auto left = clientBounds (screen, id);
    screen.x ({"xdotool", "windowactivate", "--sync", id, "key", "alt+F4"});
    ASSERT_TRUE (waitFor ([&] { return riffmillWindow().isEmpty(); }, 10000)) << "the close button closed nothing";

    // The window goes from the screen first and stores its place as it is deleted, just after.
    juce::String stored;
    EXPECT_TRUE (waitFor (
        [&]
        {
            stored = settingWithPython (settings, "win_riffmill");
            return stored.startsWith (left.toString());
        },
        5000))
        << stored << " for " << left.toString();

    ASSERT_TRUE (marker (2).create());
    ASSERT_TRUE (waitFor ([&] { return riffmillWindow().isNotEmpty(); }, 20000)) << log.loadFileAsString();
    EXPECT_TRUE (waitFor ([&] { return clientBounds (screen, riffmillWindow()) == left; }, 5000))
        << clientBounds (screen, riffmillWindow()).toString() << " for " << left.toString();
}
