/*
 * Starts the whole program on a private X display with a prepared sketch, then works its section
 * rows with xdotool as a user would. What the rows show is judged from screenshots, by the share
 * of an area's pixels near an expected colour. The sketch and settings files must exist before the
 * program starts, since it reads them to decide what to open. The new row order is not read from
 * the screen: closing the window saves it, and the sketch file is then parsed.
 */
#include "RiffmillProgramSupport.h"

#include "riffmill/model/SketchFiles.h"
#include "riffmill/ui/SectionRowLayout.h"

using namespace programtest;

// In the running program, the section rows of a seeded sketch show, a click makes one the current part and a
// handle drag reorders them; closing the window writes the new order to the sketch file.
TEST (SectionRowProgram, RowsShowTakeAClickAndMoveByTheirHandle)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    const auto sketches = screen.home.getChildFile (".config").getChildFile ("Zellbox").getChildFile ("Sketches");
    ASSERT_TRUE (sketches.createDirectory());
    riffmill::Song song;

    for (const auto* name : {"Intro", "Verse", "Chorus", "Bridge", "Outro"})
    {
        riffmill::Section section;
        section.id = name;
        section.chords.add (riffmill::Chord());
        // One muted section and one in 6/8 give the rows some variety; both must come through the
        // reordering in their places.
        section.muted = section.id == "Bridge";

        if (section.id == "Chorus")
            riffmill::applySectionMeter (section, riffmill::meterSixEight);

        song.sections.add (section);
    }

    const auto sketch = sketches.getChildFile ("Five.json");
    ASSERT_TRUE (riffmill::writeSketchFile (sketch, riffmill::sketchJsonText (song, {}, {}, {})));
    // Names the sketch to open, which matches Five.json without its extension.
    ASSERT_TRUE (sketches.getParentDirectory()
                     .getChildFile ("Zellbox.settings")
                     .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                       "  <VALUE name=\"rmLastSketch\" val=\"Five\"/>\n</PROPERTIES>\n"));

    const auto log = screen.home.getChildFile ("program.log");
    Program program (screen, {}, log, {"ZELLBOX_TEST_STEPS=riffmill"});

    const auto riffmillWindow = [&screen] { return screen.mainWindow ("^Riffmill$"); };
    const auto shown = waitForRiffmillWindow (screen, song, log);
    ASSERT_TRUE (shown.id.isNotEmpty());
    const auto& id = shown.id;
    // Moves the viewport from window to screen coordinates, because both the screenshots and the
    // mouse positions refer to the root window.
    const auto viewport = shown.layout.viewport + shown.origin();

    // One chord each: every row is 84 high, 8 apart.
    const auto rowTop = [&] (int index) { return viewport.getY() + index * 92; };
    const auto shot = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("zellbox-riffmill-section-rows.png"); // kept for a look after the run
    // Takes a new screenshot on each call, so polling sees the current state. An unreadable image
    // counts as 0, which lets a wait try again.
    const auto share = [&] (juce::Rectangle<int> area, juce::Colour colour)
    {
        screen.x ({"import", "-window", "root", shot.getFullPathName()});
        const auto image = juce::ImageFileFormat::loadFrom (shot);
        return image.isValid() ? shareNear (image, area, colour) : 0.0;
    };
    // A band of a row's face right of its "+ Chord", and its left outline.
    const auto faceOf = [&] (int index)
    { return juce::Rectangle<int> (viewport.getX() + 200, rowTop (index) + 48, 300, 24); };
    // A single column of 40 pixels, so a share above 0.9 needs at least 37 of them in the accent
    // colour.
    const auto outlineOf = [&] (int index)
    { return juce::Rectangle<int> (viewport.getX() + 2, rowTop (index) + 20, 1, 40); };
    const juce::Colour face (0xff31353fu), currentFace (0xff434750u), accent (0xff1abc9cu);

    EXPECT_TRUE (waitFor ([&] { return share (faceOf (0), face) > 0.95 && share (faceOf (2), face) > 0.95; }, 10000))
        << "rows in " << shot.getFullPathName();

    const auto at = [&] (juce::Point<int> p) { return juce::StringArray{juce::String (p.x), juce::String (p.y)}; };
    const auto click = [&] (juce::Point<int> p)
    {
        auto command = juce::StringArray{"xdotool", "mousemove"};
        command.addArray (at (p));
        command.addArray ({"click", "1"});
        screen.x (command);
    };

    // Lands inside the band that faceOf measures, on the plain face of the row and clear of its
    // handle and "+ Chord".
    click ({viewport.getX() + 400, rowTop (1) + 60});
    EXPECT_TRUE (waitFor ([&] { return share (faceOf (1), currentFace) > 0.95; }, 5000))
        << "current part face in " << shot.getFullPathName();
    EXPECT_GT (share (outlineOf (1), accent), 0.9) << shot.getFullPathName();
    EXPECT_GT (share (faceOf (0), face), 0.95);

    // The first row's handle, dragged to below the third row's middle.
    const juce::Point<int> handle{viewport.getX() + 19, rowTop (0) + 24};
    // Presses without releasing, since the drag lasts until the mouseup further down.
    auto press = juce::StringArray{"xdotool", "mousemove"};
    press.addArray (at (handle));
    press.addArray ({"mousedown", "1"});
    screen.x (press);

    // Moves in steps of 20 with short pauses, so the program sees a drag and not one jump. From
    // the first row's top the pointer goes from 44 to 244 in eleven moves, past the third row's
    // middle at 184 + 42 = 226.
    for (int y = handle.y + 20; y <= rowTop (2) + 70; y += 20)
    {
        auto move = juce::StringArray{"xdotool", "mousemove"};
        move.addArray (at ({handle.x, y}));
        screen.x (move);
        juce::Thread::sleep (30);
    }

    // Gives the program time to handle the last move before the button is released there.
    juce::Thread::sleep (200);
    screen.x ({"xdotool", "mouseup", "1"});
    juce::Thread::sleep (300);
    // Not checked by the test; it leaves the result of the drag as the picture to look at.
    screen.x ({"import", "-window", "root", shot.getFullPathName()});

    screen.x ({"xdotool", "windowactivate", "--sync", id, "key", "alt+F4"});
    ASSERT_TRUE (waitFor ([&] { return screen.mainWindow ("^Riffmill$").isEmpty(); }, 10000));

    // Reads the file with Python's JSON parser, independently of the program's own code. A read
    // that comes too early does not give the expected text, so the wait below repeats it.
    const auto order = [&]
    {
        return run ({"/usr/bin/python3", "-c",
                     "import json, sys; d = json.load(open(sys.argv[1], encoding='utf-8')); "
                     "print(','.join(s['id'] for s in d['sections']), end='')",
                     sketch.getFullPathName()});
    };
    // Dropped below the middle of Chorus, Intro comes to stand after it, while Bridge and Outro
    // stay put.
    EXPECT_TRUE (waitFor ([&] { return order() == "Verse,Chorus,Intro,Bridge,Outro"; }, 10000)) << order();
}
