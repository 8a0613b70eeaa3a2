#include "RiffmillProgramSupport.h"

#include "engine/devices/DeviceTestSupport.h"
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

/** A C major sketch of one row whose chord buttons show every mark: the lead-in and last-chord fills, the
    fractions, own patterns, a fill and the three band hits. With soundingHits the shot and the rest are holds, so
    the band never falls silent on purpose while it plays the row. */
riffmill::Song markedSketch (bool soundingHits)
{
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
    verse.chords.getReference (3).punch = soundingHits ? 1 : 2;
    verse.chords.add (chordOf ("G", "maj", 0.25));
    verse.chords.getReference (4).punch = soundingHits ? 1 : 3;
    song.sections.add (verse);
    return song;
}

/** The scratch sketch's row in the running program's Riffmill window, driven with xdotool: its chord buttons, the
    chord editor's call-out and the chord menu. */
struct ScratchRowOnScreen
{
    using Editor = RiffmillNativePanel::ChordEditor;

    ScratchRowOnScreen (const DisplayWithWindowManager& display, const RiffmillOnScreen& window)
        : screen (display)
        , shown (window)
        , viewport (shown.layout.viewport + shown.origin())
        , places (riffmill::layoutSectionRow (viewport.getWidth() - 20, 5).chords)
    {
    }

    juce::Rectangle<int> chord (int i) const { return places[(size_t)i] + viewport.getPosition(); }

    juce::Image grab (const juce::File& file) const
    {
        screen.x ({"import", "-window", "root", file.getFullPathName()});
        return juce::ImageFileFormat::loadFrom (file);
    }

    void click (juce::Point<int> p, const char* button = "1") const
    {
        screen.x ({"xdotool", "mousemove", juce::String (p.x), juce::String (p.y), "click", button});
    }

    void clickButton (juce::Rectangle<int> panelButton) const { click ((panelButton + shown.origin()).getCentre()); }

    /** Clicks a chord and waits for its editor: the top middle of the core family's first row of chord buttons, y -1
        when none showed; the screenshot that found it is left in image. */
    juce::Point<int> openEditor (int i, const juce::File& shot, juce::Image& image) const
    {
        click (chord (i).getCentre());
        juce::Point<int> coreRun{0, -1};
        waitFor (
            [&]
            {
                image = grab (shot);
                coreRun = image.isValid() ? firstRun (image, juce::Colour (Editor::familyArgb[0]), 40)
                                          : juce::Point<int>{0, -1};
                return coreRun.y >= 0;
            },
            10000);
        return coreRun;
    }

    /** "Am", the sixth core chord (second row, second place), then a click beside the row to close the call-out. */
    void pickAmAndClose (juce::Point<int> coreRun) const
    {
        click ({coreRun.x + 64, coreRun.y + 34 + 12});
        juce::Thread::sleep (500);
        click ({viewport.getX() + 700, viewport.getBottom() - 40});
        juce::Thread::sleep (500);
    }

    /** "Delete chord" from the chord's menu: Copy, Copy to end, Copy all, Cut, Delete (paste is off with the
        clipboard empty). */
    void deleteChord (int i) const
    {
        click (chord (i).getCentre(), "3");
        juce::Thread::sleep (700);

        for (int step = 0; step < 5; ++step)
        {
            screen.x ({"xdotool", "key", "Down"});
            juce::Thread::sleep (100);
        }

        screen.x ({"xdotool", "key", "Return"});
        juce::Thread::sleep (500);
    }

    const DisplayWithWindowManager& screen;
    const RiffmillOnScreen& shown;
    const juce::Rectangle<int> viewport;
    const std::vector<juce::Rectangle<int>> places;
};

/** The song as the program's scratch sketch in the display's home; the file, or none when it could not be written. */
juce::File writeScratchSketch (const DisplayWithWindowManager& screen, const riffmill::Song& song)
{
    const auto data = screen.home.getChildFile (".config").getChildFile ("Zellbox");
    const auto scratch = data.getChildFile ("scratch_sketch.json");

    if (!data.createDirectory() || !riffmill::writeSketchFile (scratch, riffmill::sketchJsonText (song, {}, {}, {})))
        return {};

    return scratch;
}

/** The first row's chords in a sketch file, read by python3 json, as "C:maj A:min ...". */
juce::String chordsIn (const juce::File& sketch)
{
    return run ({"/usr/bin/python3", "-c",
                 "import json, sys; d = json.load(open(sys.argv[1], encoding='utf-8')); "
                 "print(' '.join(c['note'] + ':' + c['quality'] for c in d['sections'][0]['chords']), end='')",
                 sketch.getFullPathName()});
}

} // namespace

// In the running program, a C major scratch sketch's chord buttons show every mark; a click opens the chord editor
// over its chord in the family colours, a key chord there changes the chord, the chord menu deletes one, and the
// sketch file keeps both edits.
TEST (ChordButtonProgram, MarksEditorAndMenuOnAScratchSketch)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    const auto song = markedSketch (false);
    const auto scratch = writeScratchSketch (screen, song);
    ASSERT_TRUE (scratch.existsAsFile());

    const auto log = screen.home.getChildFile ("program.log");
    Program program (screen, {}, log, {"ZELLBOX_TEST_STEPS=riffmill"});

    const auto shown = waitForRiffmillWindow (screen, song, log);
    ASSERT_TRUE (shown.id.isNotEmpty()) << log.loadFileAsString();
    const ScratchRowOnScreen row (screen, shown);

    const auto tmp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto rowShot = tmp.getChildFile ("zellbox-riffmill-chord-marks.png"); // kept for a look after the run
    const auto editorShot = tmp.getChildFile ("zellbox-riffmill-chord-editor.png");
    const auto editedShot = tmp.getChildFile ("zellbox-riffmill-chords-edited.png");

    // The pattern marks' bar under the first three chords, none under the fourth.
    const auto marksBar = [&] (int i)
    {
        const auto button = row.chord (i);
        return juce::Rectangle<int> (button.getX() + 8, button.getBottom() - 4, button.getWidth() - 16, 1);
    };
    const juce::Colour marks (RiffmillNativePanel::ChordButton::marksArgb);
    juce::Image rowImage;
    EXPECT_TRUE (waitFor (
        [&]
        {
            rowImage = row.grab (rowShot);
            return rowImage.isValid() && shareNear (rowImage, marksBar (0), marks) > 0.9 &&
                   shareNear (rowImage, marksBar (2), marks) > 0.9;
        },
        10000))
        << "chord marks in " << rowShot.getFullPathName();
    EXPECT_GT (shareNear (rowImage, marksBar (1), marks), 0.9);
    EXPECT_LT (shareNear (rowImage, marksBar (3), marks), 0.1);

    // The second chord's editor: its core row of chords in the core colour, borrowed and tension below.
    using Editor = ScratchRowOnScreen::Editor;
    juce::Image editorImage;
    const auto coreRun = row.openEditor (1, editorShot, editorImage);
    ASSERT_GE (coreRun.y, 0) << "no chord editor in " << editorShot.getFullPathName();

    EXPECT_GE (firstRun (editorImage, juce::Colour (Editor::familyArgb[1]), 40).y, coreRun.y + 60);
    EXPECT_GE (firstRun (editorImage, juce::Colour (Editor::familyArgb[2]), 40).y, coreRun.y + 120);
    // The call-out stands beside the clicked chord: its left edge by the chord's right, the chord within its height.
    const auto chord = row.chord (1);
    const auto editorLeft = coreRun.x - 12 - 29;
    EXPECT_LT (std::abs (editorLeft - chord.getRight()), 80) << editorShot.getFullPathName();
    EXPECT_GT (chord.getCentreY(), coreRun.y);
    EXPECT_LT (chord.getCentreY(), coreRun.y + 700);

    row.pickAmAndClose (coreRun);
    row.deleteChord (3);
    row.grab (editedShot);

    screen.x ({"xdotool", "windowactivate", "--sync", shown.id, "key", "alt+F4"});
    ASSERT_TRUE (waitFor ([&] { return screen.mainWindow ("^Riffmill$").isEmpty(); }, 10000));
    EXPECT_TRUE (waitFor ([&] { return chordsIn (scratch) == "C:maj A:min E:min G:maj"; }, 10000))
        << chordsIn (scratch);
}

// The same edits on the JACK server while the band loops the row: Loop and Play, the second chord's editor (over
// its chord, in the family colours), "Am", "Delete chord" on the fourth, then Stop, Play, Stop. The band sounds
// within its first bar and without a gap under the chords through the edits, falls silent after Stop, and the
// sketch saved by the second Play holds both edits.
TEST (JackChordButtonProgram, EditsWhileTheRowLoopsKeepTheBandSounding)
{
    if (!engine::test::jackServerAnswers())
        GTEST_SKIP() << "No JACK server answers; start one (jackd -d dummy) and point JACK_DEFAULT_SERVER at it.";

    const engine::test::ScopedJackTestLock jackLock;
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    const auto song = markedSketch (true);
    const auto scratch = writeScratchSketch (screen, song);
    ASSERT_TRUE (scratch.existsAsFile());

    const auto portsBefore = juce::StringArray::fromLines (engine::test::runTool ({"jack_lsp"}));
    const auto log = screen.home.getChildFile ("program.log");
    Program program (screen, {}, log, {"ZELLBOX_TEST_STEPS=riffmill"});

    const auto shown = waitForRiffmillWindow (screen, song, log);
    ASSERT_TRUE (shown.id.isNotEmpty()) << log.loadFileAsString();
    const auto outputs = engine::test::waitForNewOutputPorts (portsBefore);
    ASSERT_EQ (outputs.size(), 2) << outputs.joinIntoString (", ") << "\n" << log.loadFileAsString();
    const ScratchRowOnScreen row (screen, shown);

    // jack_rec runs through the whole gesture; times are taken on the recording's clock.
    BandTake take (screen.home.getChildFile ("edits.wav"), outputs, 24);
    ASSERT_TRUE (take.started);

    // At 100 BPM a bar is 2.4 s. The row's lead-in fill makes every pass start with a count-in bar whose tom roll
    // comes on its fourth beat, 1.8 s in: the band's first sound, and otherwise silence by design. The chords
    // follow it: 6 s of them on the first pass, 5.28 s once the 0.3-bar chord is gone.
    constexpr double countIn = 2.4, firstHit = 1.8, firstPass = countIn + 6.0,
                     editedPassEnd = firstPass + countIn + 5.28;

    take.until (1.0);
    row.clickButton (shown.layout.loop);
    row.clickButton (shown.layout.play);
    const auto played = take.since();

    take.until (played + 1.5);
    const auto editorShot = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("zellbox-riffmill-chord-editor-playing.png"); // kept for a look
    juce::Image editorImage;
    const auto coreRun = row.openEditor (1, editorShot, editorImage);
    EXPECT_GE (coreRun.y, 0) << "no chord editor in " << editorShot.getFullPathName();
    EXPECT_GE (firstRun (editorImage, juce::Colour (ScratchRowOnScreen::Editor::familyArgb[2]), 40).y, coreRun.y + 120)
        << editorShot.getFullPathName();

    if (coreRun.y >= 0)
        row.pickAmAndClose (coreRun);

    row.deleteChord (3);

    // Stop well into the second pass's chords, which play the edited row once the delete was queued in time.
    take.until (played + editedPassEnd - 1.0);
    // The chords are heard up to the click (a loaded machine may return from it much later), less the difference
    // in lag between the Play and Stop clicks.
    const auto chordsTo = juce::jmin (take.since() - played - 0.25, editedPassEnd);
    row.clickButton (shown.layout.stop);
    const auto stopped = take.since();
    ASSERT_LT (stopped + 4.0, 24.0) << "the gesture outlasted the recording";

    juce::String output;
    const auto fields = take.analyse (played, stopped,
                                      {juce::String (firstHit), juce::String (countIn) + ":" + juce::String (firstPass),
                                       juce::String (firstPass + countIn) + ":" + juce::String (chordsTo, 3)},
                                      output);
    ASSERT_EQ (fields.size(), 3) << output;
    // Within the Play latency the preview's own JACK test allows (a loaded machine answers a click late), which
    // puts it inside the first bar.
    EXPECT_NEAR (fields[0].getDoubleValue(), played + firstHit, 0.75) << "the band starts in its first bar: " << output;
    EXPECT_LE (fields[1].getIntValue(), 5) << "no gap over 50 ms under the chords through the edits: " << output;
    EXPECT_LT (fields[2].getDoubleValue(), -60.0) << "silent 2 s after Stop: " << output;

    // Play saves the sketch as it is.
    row.clickButton (shown.layout.play);
    juce::Thread::sleep (1000);
    row.clickButton (shown.layout.stop);
    EXPECT_TRUE (waitFor ([&] { return chordsIn (scratch) == "C:maj A:min E:min G:maj"; }, 10000))
        << chordsIn (scratch);
}
