#include "RiffmillProgramSupport.h"

#include "riffmill/engine/PatternCatalogue.h"
#include "riffmill/model/SketchFiles.h"
#include "riffmill/ui/ChordButton.h"
#include "riffmill/ui/ChordEditor.h"
#include "riffmill/ui/SectionRowLayout.h"

using namespace programtest;

namespace
{
/** Within the shading the look and feel gives a button face. */
bool near (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) +
               std::abs (a.getBlue() - b.getBlue()) <
           40;
}

/** The first pixel row holding a run of at least minRun pixels of the colour, with the run's middle; none: y -1. */
juce::Point<int> firstRun (const juce::Image& image, juce::Colour colour, int minRun)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0, run = 0; x < image.getWidth(); ++x)
        {
            run = near (image.getPixelAt (x, y), colour) ? run + 1 : 0;

            if (run >= minRun && (x + 1 == image.getWidth() || !near (image.getPixelAt (x + 1, y), colour)))
                return {x - run / 2, y};
        }

    return {0, -1};
}

riffmill::Chord chordOf (const char* note, const char* quality, double bars)
{
    riffmill::Chord chord;
    chord.note = note;
    chord.quality = quality;
    chord.barFraction = bars;
    return chord;
}
} // namespace

// In the running program, a C major scratch sketch's chord buttons show every mark; a click opens the chord editor
// over its chord in the family colours, a key chord there changes the chord, the chord menu deletes one, and the
// sketch file keeps both edits.
TEST (ChordButtonProgram, MarksEditorAndMenuOnAScratchSketch)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    const auto data = screen.home.getChildFile (".config").getChildFile ("Zellbox");
    ASSERT_TRUE (data.createDirectory());

    riffmill::Song song;
    song.key = "C";
    song.mode = "major";
    riffmill::Section verse;
    verse.id = "Verse";
    verse.lanePatterns.fillIn = riffmill::fillNames()[0];
    verse.lanePatterns.fill = riffmill::fillNames()[0];
    verse.chords.add (chordOf ("C", "maj", 0.75));
    verse.chords.getReference (0).pianoPat = "off";
    verse.chords.add (chordOf ("D", "min", 0.7));
    verse.chords.getReference (1).guitarPat = "off";
    verse.chords.add (chordOf ("E", "min", 0.5));
    verse.chords.getReference (2).fill = true;
    verse.chords.getReference (2).punch = 1;
    verse.chords.getReference (2).drumsPat = "off";
    verse.chords.add (chordOf ("F", "maj", 0.3));
    verse.chords.getReference (3).punch = 2;
    verse.chords.add (chordOf ("G", "maj", 0.25));
    verse.chords.getReference (4).punch = 3;
    song.sections.add (verse);

    const auto scratch = data.getChildFile ("scratch_sketch.json");
    ASSERT_TRUE (riffmill::writeSketchFile (scratch, riffmill::sketchJsonText (song, {}, {}, {})));

    const auto log = screen.home.getChildFile ("program.log");
    Program program (screen, {}, log, {"ZELLBOX_TEST_STEPS=riffmill"});

    const auto shown = waitForRiffmillWindow (screen, song, log);
    ASSERT_TRUE (shown.id.isNotEmpty()) << log.loadFileAsString();
    const auto id = shown.id;
    const auto viewport = shown.layout.viewport + shown.origin();
    const auto places = riffmill::layoutSectionRow (viewport.getWidth() - 20, 5).chords;
    const auto chordOnScreen = [&] (int i) { return places[(size_t)i] + viewport.getPosition(); };

    const auto tmp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto rowShot = tmp.getChildFile ("zellbox-riffmill-chord-marks.png"); // kept for a look after the run
    const auto editorShot = tmp.getChildFile ("zellbox-riffmill-chord-editor.png");
    const auto editedShot = tmp.getChildFile ("zellbox-riffmill-chords-edited.png");
    const auto grab = [&] (const juce::File& file)
    {
        screen.x ({"import", "-window", "root", file.getFullPathName()});
        return juce::ImageFileFormat::loadFrom (file);
    };

    // The pattern marks' bar under the first three chords, none under the fourth.
    const auto marksBar = [&] (int i)
    {
        const auto button = chordOnScreen (i);
        return juce::Rectangle<int> (button.getX() + 8, button.getBottom() - 4, button.getWidth() - 16, 1);
    };
    const juce::Colour marks (RiffmillNativePanel::ChordButton::marksArgb);
    juce::Image rowImage;
    EXPECT_TRUE (waitFor (
        [&]
        {
            rowImage = grab (rowShot);
            return rowImage.isValid() && shareNear (rowImage, marksBar (0), marks) > 0.9 &&
                   shareNear (rowImage, marksBar (2), marks) > 0.9;
        },
        10000))
        << "chord marks in " << rowShot.getFullPathName();
    EXPECT_GT (shareNear (rowImage, marksBar (1), marks), 0.9);
    EXPECT_LT (shareNear (rowImage, marksBar (3), marks), 0.1);

    const auto at = [&] (juce::Point<int> p) { return juce::StringArray{juce::String (p.x), juce::String (p.y)}; };
    const auto click = [&] (juce::Point<int> p, const char* button)
    {
        auto command = juce::StringArray{"xdotool", "mousemove"};
        command.addArray (at (p));
        command.addArray ({"click", button});
        screen.x (command);
    };

    // The second chord's editor: its core row of chords in the core colour, borrowed and tension below.
    click (chordOnScreen (1).getCentre(), "1");
    using Editor = RiffmillNativePanel::ChordEditor;
    const juce::Colour core (Editor::familyArgb[0]), borrowed (Editor::familyArgb[1]), tension (Editor::familyArgb[2]);
    juce::Image editorImage;
    juce::Point<int> coreRun;
    ASSERT_TRUE (waitFor (
        [&]
        {
            editorImage = grab (editorShot);
            coreRun = editorImage.isValid() ? firstRun (editorImage, core, 40) : juce::Point<int>{0, -1};
            return coreRun.y >= 0;
        },
        10000))
        << "no chord editor in " << editorShot.getFullPathName();

    EXPECT_GE (firstRun (editorImage, borrowed, 40).y, coreRun.y + 60);
    EXPECT_GE (firstRun (editorImage, tension, 40).y, coreRun.y + 120);
    // The call-out stands beside the clicked chord: its left edge by the chord's right, the chord within its height.
    const auto chord = chordOnScreen (1);
    const auto editorLeft = coreRun.x - 12 - 29;
    EXPECT_LT (std::abs (editorLeft - chord.getRight()), 80) << editorShot.getFullPathName();
    EXPECT_GT (chord.getCentreY(), coreRun.y);
    EXPECT_LT (chord.getCentreY(), coreRun.y + 700);

    // "Am", the sixth core chord: second row, second place.
    click ({coreRun.x + 64, coreRun.y + 34 + 12}, "1");
    juce::Thread::sleep (500);

    // A click beside the row closes the call-out; a right click on the fourth chord opens its menu.
    click ({viewport.getX() + 700, viewport.getBottom() - 40}, "1");
    juce::Thread::sleep (500);
    click (chordOnScreen (3).getCentre(), "3");
    juce::Thread::sleep (700);

    // Copy, Copy to end, Copy all, Cut, Delete: paste is off with the clipboard empty.
    for (int i = 0; i < 5; ++i)
    {
        screen.x ({"xdotool", "key", "Down"});
        juce::Thread::sleep (100);
    }

    screen.x ({"xdotool", "key", "Return"});
    juce::Thread::sleep (500);
    grab (editedShot);

    screen.x ({"xdotool", "windowactivate", "--sync", id, "key", "alt+F4"});
    ASSERT_TRUE (waitFor ([&] { return screen.mainWindow ("^Riffmill$").isEmpty(); }, 10000));

    const auto chords = [&]
    {
        return run ({"/usr/bin/python3", "-c",
                     "import json, sys; d = json.load(open(sys.argv[1], encoding='utf-8')); "
                     "print(' '.join(c['note'] + ':' + c['quality'] for c in d['sections'][0]['chords']), end='')",
                     scratch.getFullPathName()});
    };
    EXPECT_TRUE (waitFor ([&] { return chords() == "C:maj A:min E:min G:maj"; }, 10000)) << chords();
}
