/*
 * Drives the running program from outside: it is started on a display of its own, operated with
 * xdotool and judged by its windows, screenshots, log and saved song. saveSong() writes the song
 * in the test process before the program opens it. Steps given in ZELLBOX_TEST_STEPS run inside
 * the program, and each wait-for step holds back the ones after it until the test creates the
 * named file. The test therefore has to create go and then goNew, each only when its own clicks
 * and checks up to that point are finished.
 */
#include "../app/MenuPictures.h"
#include "../app/UiTestSupport.h"
#include "../project/ProgramStartSupport.h"
#include "../project/ProgramWindowSupport.h"
#include "MixerProgramSupport.h"

#include "engine/model/EditFileOperations.h"
#include "mixer/MasterPanelRules.h"
#include "mixer/MixerRackRules.h"
#include "mixer/StripParts.h"

// The real program opened from the command line on a song with a channel strip on its track and on the master: the
// mixer's "Channel Strip" slot and the master's "Master Strip" slot open their windows, the preset box applies "Lead
// vocal", which Ctrl+S keeps, and File > New closes the windows with the song.
namespace
{
using namespace programtest;

struct ChannelStripProgram : public cliptest::ClipFixture
{
    // The track's colour is also what the screenshots are searched for to find its strip in the
    // mixer.
    const juce::Colour colour{0xff3498db};
    // These files must not exist at the start, or the program's wait-for steps would pass at once.
    // goNew is derived from go and has to be declared after it.
    const juce::File go = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getNonexistentChildFile ("zellbox-strip-go", {}, false);
    const juce::File goNew = go.getSiblingFile (go.getFileName() + "-new");

    ~ChannelStripProgram() override
    {
        go.deleteFile();
        goNew.deleteFile();
    }

    /** The song, saved in the display's home. */
    juce::File saveSong (const DisplayWithWindowManager& screen)
    {
        track->setName ("Vocal");
        track->setColour (colour);
        zell::addChannelStrip (track->pluginList, zell::mixer::faderIndex (*track));
        // EXPECT is used because an ASSERT macro returns without a value, which a function
        // returning a file can't do.
        EXPECT_EQ (zell::mixer::addMasterStrip (edit.getMasterPluginList()), zell::mixer::MasterAddResult::added);
        // The file's name matters: the tests find the main window by a title that begins with
        // "strip".
        const auto project = screen.home.getChildFile ("songs").getChildFile ("strip.zellbox");
        EXPECT_TRUE (project.getParentDirectory().createDirectory());
        EXPECT_TRUE (engine::EditFileOperations::saveEdit (edit, project).wasOk());
        return project;
    }

    // Gives what follows key on the first line that starts with it. The result is empty as long as
    // the program hasn't logged that line, so callers can poll it.
    static juce::String logLine (const juce::File& log, const juce::String& key)
    {
        for (const auto& line : juce::StringArray::fromLines (log.loadFileAsString()))
            if (line.startsWith (key))
                return line.fromFirstOccurrenceOf (key, false, false);

        return {};
    }

    // The picture is kept in the temporary folder as zellbox-strip-<name>.png, the name the
    // failure messages quote; a later shot with the same name goes to the same file.
    static juce::Image shoot (const DisplayWithWindowManager& screen, const juce::String& window,
                              const juce::String& name)
    {
        return shootWindow (
            screen, window,
            juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zellbox-strip-" + name + ".png"));
    }

    /** Shoots a strip window until its bypass button shows "Strip ON" in its green; the last shot in image. */
    static bool showsStripOn (const DisplayWithWindowManager& screen, const juce::String& window,
                              const juce::String& name, juce::Image& image)
    {
        // A window can exist before it has painted, so shots are repeated for up to 10 seconds.
        // The pixel at (20, 15) lies within the bypass button, and a colour distance of up to 8 is
        // accepted.
        return waitFor (
            [&]
            {
                image = shoot (screen, window, name);
                return image.isValid() &&
                       cliptest::distance (image.getPixelAt (20, 15), juce::Colour (0xff2e7d5b)) <= 8;
            },
            10000);
    }

    static void click (const DisplayWithWindowManager& screen, juce::Point<int> p)
    {
        // The point is in screen coordinates, so callers add the window's position to places
        // inside a window.
        screen.x ({"xdotool", "mousemove", juce::String (p.x), juce::String (p.y), "click", "1"});
    }

    /** Clicks the master panel's strip slot, the row above its add button (whose place the "master" step logs). */
    static juce::String openMasterStrip (const DisplayWithWindowManager& screen, const juce::File& log,
                                         const juce::String& main)
    {
        // The line appears only after the program's "master" step, so go must have been created
        // before this is called. An empty result means failure, which the caller asserts on.
        if (!waitFor ([&] { return logLine (log, "Master add button: ").isNotEmpty(); }, 20000))
            return {};

        const auto add = juce::Rectangle<int>::fromString (logLine (log, "Master add button: "));
        const auto window = windowInfo (screen, main);
        // The logged rectangle is relative to the main window. With the button's centre at (100,
        // 400) and the window at (0, 30), the click goes to (100, 400 - 25 + 30) = (100, 405).
        click (screen, add.getCentre() - juce::Point<int> (0, 25) + juce::Point<int> (window.x, window.y));
        return waitForWindow (screen, "^Master Strip$", 15000);
    }
};

TEST_F (ChannelStripProgram, SlotsOpenTheStripWindowsAPresetIsSavedAndNewClosesThem)
{
    DisplayWithWindowManager screen ("1920x1080x24");
    ASSERT_TRUE (screen.ready) << "no X server with openbox";
    const auto project = saveSong (screen);
    const auto log = screen.home.getChildFile ("program.log");
    // The steps are separated by line breaks. The first wait keeps the master panel back until the
    // preset is applied, the second keeps File > New back until the saved song has been checked.
    Program program (screen, {project.getFullPathName()}, log,
                     {"ZELLBOX_TEST_STEPS=wait-for " + go.getFullPathName() + "\nmaster\nwait-for " +
                      goNew.getFullPathName() + "\nmenu File|New"});

    const auto main = waitForWindow (screen, "^strip  -  Zellbox", 30000);
    ASSERT_TRUE (main.isNotEmpty()) << log.loadFileAsString();
    // Only gives the window time to settle; the result isn't checked, and the strip is located
    // afterwards in fresh screenshots.
    waitFor ([&] { return windowInfo (screen, main).maximised; }, 5000);

    juce::Image image;
    const mixertest::ShootScreen shootScreen = [&] (const juce::String& name)
    { return image = shoot (screen, "root", name); };
    // A negative x means that no strip was found.
    auto strip = mixertest::settledStrip (shootScreen, colour, "start", 30000);
    ASSERT_GE (strip.x, 0) << "no strip in zellbox-strip-start.png\n" << log.loadFileAsString();
    // Growing the mixer moves the strip, so its position is taken anew before anything is clicked.
    strip = mixertest::raiseMixer (screen, shootScreen, colour, strip, 400);
    ASSERT_GE (strip.x, 0) << "the mixer did not grow: zellbox-strip-tall.png";

    // The rack's first row, 100 px down the strip, is the channel strip's slot.
    click (screen, strip + juce::Point<int> (52, 100 + 11));
    const auto trackStrip = waitForWindow (screen, "^Channel Strip  -  Vocal$", 15000);
    ASSERT_TRUE (trackStrip.isNotEmpty()) << windowNames (screen) << "\n" << log.loadFileAsString();

    // One column on a 1920 x 1080 screen: the whole editor fits.
    const auto info = windowInfo (screen, trackStrip);
    // The window is 14 px wider than the 480 px editor and as high as the complete single column.
    EXPECT_EQ (info.width, 494);
    EXPECT_EQ (info.height, 896);
    ASSERT_TRUE (showsStripOn (screen, trackStrip, "track-one-column", image))
        << "no \"Strip ON\" button in zellbox-strip-track-one-column.png";

    // Dragged past the middle of the two widths the window snaps to two columns, and back below it to one.
    struct Drag
    {
        // The middle lies at 734.5, so 800 snaps up to 975 and 700 back down to 494. The order
        // matters, as the second drag has to start from two columns.
        int width, snapped;
    };

    for (const auto& drag : {Drag{800, 975}, Drag{700, 494}})
    {
        SCOPED_TRACE (drag.width);
        screen.x ({"xdotool", "windowsize", trackStrip, juce::String (drag.width), "600"});
        EXPECT_TRUE (waitFor ([&] { return windowInfo (screen, trackStrip).width == drag.snapped; }, 10000))
            << "the window is " << windowInfo (screen, trackStrip).width << " wide";
        shoot (screen, trackStrip, "dragged-to-" + juce::String (drag.width));
    }

    // The preset box's list: its heading, then "Flat (reset)" and "Lead vocal".
    const auto menusBefore =
        juce::StringArray::fromLines (screen.x ({"xdotool", "search", "--onlyvisible", "--name", "^menu$"}).trim());
    // info was read before the resizes, so this relies on the window's top left corner having
    // stayed where it was.
    click (screen, {info.x + 250, info.y + 15});
    juce::String menu;
    ASSERT_TRUE (waitFor (
        [&]
        {
            // Other windows called "menu" may already be visible, so the list is recognised as one
            // that wasn't there before the click and is higher than 100 px.
            for (const auto& id : juce::StringArray::fromLines (
                     screen.x ({"xdotool", "search", "--onlyvisible", "--name", "^menu$"}).trim()))
                if (!menusBefore.contains (id) && windowInfo (screen, id).height > 100)
                    menu = id;
            return menu.isNotEmpty();
        },
        10000))
        << windowNames (screen);
    std::vector<int> rows;
    ASSERT_TRUE (waitFor (
        [&]
        {
            rows = menuRowsIn (shoot (screen, menu, "preset-menu"));
            // Waiting for at least 12 rows makes sure the list is painted before a row is picked
            // from it.
            return rows.size() >= 12;
        },
        5000))
        << "the preset list has " << rows.size() << " rows: see zellbox-strip-preset-menu.png";
    // A menu takes a click only once the pointer has come over the row.
    const auto menuBox = windowInfo (screen, menu);
    // Counting from 0, rows[2] is "Lead vocal", after the heading and "Flat (reset)".
    const auto rowY = juce::String (menuBox.y + rows[2]);
    screen.x ({"xdotool", "mousemove", juce::String (menuBox.x + 56), rowY});
    juce::Thread::sleep (250);
    screen.x ({"xdotool", "mousemove", juce::String (menuBox.x + 60), rowY});
    juce::Thread::sleep (250);
    screen.x ({"xdotool", "click", "1"});
    // The list has to be gone before the next clicks, which it could otherwise take.
    ASSERT_TRUE (waitFor ([&] { return screen.mainWindow ("^menu$") != menu; }, 5000));

    // The master's strip, from the master panel's slot.
    ASSERT_TRUE (go.create());
    const auto masterStrip = openMasterStrip (screen, log, main);
    ASSERT_TRUE (masterStrip.isNotEmpty()) << windowNames (screen) << "\n" << log.loadFileAsString();
    EXPECT_TRUE (shoot (screen, "root", "master-strip").isValid());

    // The master strip's window was opened last and may have the focus; --sync waits until the
    // main window is active, so that Ctrl+S goes there.
    screen.x ({"xdotool", "windowactivate", "--sync", main});
    // Read before the key is sent, so that a quick save can't be taken for the old state.
    const auto savedBefore = project.getLastModificationTime();
    screen.x ({"xdotool", "key", "--window", main, "ctrl+s"});
    ASSERT_TRUE (waitFor ([&] { return project.getLastModificationTime() > savedBefore; }, 20000))
        << log.loadFileAsString();
    // A newer modification time doesn't prove that writing has ended, so the file gets a moment
    // before it is parsed.
    juce::Thread::sleep (500);

    juce::String output;
    // The saved file is read as plain XML by Python, so the check doesn't depend on the engine's
    // own loading code.
    ASSERT_EQ (engine::test::runPython (R"(
import sys, xml.etree.ElementTree as ET
t = [t for t in ET.parse(sys.argv[1]).getroot().iter('TRACK') if t.get('name') == 'Vocal'][0]
eq = [p for p in t.findall('PLUGIN') if p.get('type') == '4bandEq'][0]
print(' '.join('%g' % float(eq.get(k)) for k in ('loGain', 'midGain1', 'midGain2', 'hiGain', 'midFreq2')))
)",
                                        {project.getFullPathName()}, output),
               0)
        << output;
    // The values stand in the order of the script's keys, from loGain to midFreq2. %g drops
    // trailing zeros, so -4.0 is printed as -4.
    EXPECT_EQ (output.trim(), "-4 -2.5 2.5 2.5 3500");

    // File > New takes the song away, and its strip windows with it.
    ASSERT_TRUE (goNew.create());
    EXPECT_TRUE (waitFor (
        [&] {
            return screen.mainWindow ("^Channel Strip  -  Vocal$").isEmpty() &&
                   screen.mainWindow ("^Master Strip$").isEmpty();
        },
        20000))
        << windowNames (screen) << "\n"
        << log.loadFileAsString();
    // The windows may close before the step has finished, so its log line is awaited as well.
    EXPECT_TRUE (waitFor ([&] { return log.loadFileAsString().contains ("Test step done: menu File|New"); }, 10000))
        << log.loadFileAsString();
    // An AddressSanitizer report ends up in the log if the program was built with it, and would
    // show memory errors made while the windows closed.
    EXPECT_FALSE (log.loadFileAsString().contains ("ERROR: AddressSanitizer")) << log.loadFileAsString();
}

TEST_F (ChannelStripProgram, OnALowScreenTheMasterStripOpensInTwoColumns)
{
    // A single column of 896 px would need a screen area 966 high, more than the 900 here, while
    // 1280 is wide enough for two columns.
    DisplayWithWindowManager screen ("1280x900x24");
    ASSERT_TRUE (screen.ready) << "no X server with openbox";
    const auto project = saveSong (screen);
    const auto log = screen.home.getChildFile ("program.log");
    // There is no second wait here: the test ends with the master strip open.
    Program program (screen, {project.getFullPathName()}, log,
                     {"ZELLBOX_TEST_STEPS=wait-for " + go.getFullPathName() + "\nmaster"});

    const auto main = waitForWindow (screen, "^strip  -  Zellbox", 30000);
    ASSERT_TRUE (main.isNotEmpty()) << log.loadFileAsString();
    waitFor ([&] { return windowInfo (screen, main).maximised; }, 5000);

    ASSERT_TRUE (go.create());
    const auto masterStrip = openMasterStrip (screen, log, main);
    ASSERT_TRUE (masterStrip.isNotEmpty()) << windowNames (screen) << "\n" << log.loadFileAsString();
    const auto info = windowInfo (screen, masterStrip);
    // 975 x 480 is the two-column window: the 961 px editor and 14 px more.
    EXPECT_EQ (info.width, 975);
    EXPECT_EQ (info.height, 480);

    // The compressor's heading stands at the top of the right column.
    juce::Image image;
    ASSERT_TRUE (showsStripOn (screen, masterStrip, "master-two-columns", image))
        << "see zellbox-strip-master-two-columns.png";
    // 489 is the left edge of the compressor editor in the wide layout. Text has blended edges, so
    // more than 20 pixels near the heading's colour are enough.
    EXPECT_GT (uitest::countPixelsNear (image, {489, 38, 120, 18}, juce::Colour (0xff1abc9c), 30), 20)
        << "no heading at the right column's top: see zellbox-strip-master-two-columns.png";
}
} // namespace
