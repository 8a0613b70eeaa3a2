#include "RiffmillProgramSupport.h"

#include "engine/devices/DeviceTestSupport.h"
#include "riffmill/model/SketchFiles.h"
#include "riffmill/ui/RiffmillPanelLayout.h"
#include "riffmill/ui/SectionRowLayout.h"

using namespace programtest;

namespace
{
/** The ids and tempos of the sketch's sections, as "id:bpm,...". */
const char* const sectionsOf = R"(
import json, sys
d = json.load(open(sys.argv[1], encoding='utf-8'))
print(','.join('%s:%s' % (s['id'], s.get('bpm', -1)) for s in d['sections']), end='')
)";

} // namespace

// The real program on the JACK server: Loop and Play in the Riffmill window; the rows swapped while it plays (same
// timing, swapped in place) and the first row's tempo typed (new timing, queued for the next pass); Stop, then Play
// and Stop again. The band sounds from its first bar without a gap, falls silent after Stop, the screenshot shows
// the playing chord and Play lit, and the sketch saved by the second Play holds the edits.
TEST (JackRiffmillPreviewProgram, EditsWhilePlayingReachTheBandWithoutAGap)
{
    if (!engine::test::jackServerAnswers())
        GTEST_SKIP() << "No JACK server answers; start one (jackd -d dummy) and point JACK_DEFAULT_SERVER at it.";

    const engine::test::ScopedJackTestLock jackLock;
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    riffmill::Song song;
    song.bpm = 120;
    song.sections.add (twoBars ("Verse", "C", "G"));
    song.sections.add (twoBars ("Chorus", "F", "A"));

    const auto data = screen.home.getChildFile (".config").getChildFile ("Zellbox");
    ASSERT_TRUE (data.createDirectory());
    const auto scratch = data.getChildFile ("scratch_sketch.json");
    ASSERT_TRUE (riffmill::writeSketchFile (scratch, riffmill::sketchJsonText (song, {}, {}, {})));

    const auto portsBefore = engine::test::portsBeforeOpening();
    RiffmillProgram program (screen);
    const auto& log = program.log;
    ASSERT_TRUE (program.openRiffmill()) << log.loadFileAsString();
    const auto id = program.window;
    screen.x ({"xdotool", "windowactivate", "--sync", id});
    juce::Thread::sleep (500);

    const auto outputs = engine::test::waitForNewOutputPorts (portsBefore);
    ASSERT_EQ (outputs.size(), 2) << outputs.joinIntoString (", ") << "\n" << log.loadFileAsString();

    const auto info = windowInfo (screen, id);
    riffmill::PanelLayoutInput input;
    input.width = info.width;
    input.height = info.height - RiffmillWindow::menuBarHeight;
    input.featureRowsWanted = riffmill::wantedFeatureRows (song);
    const auto layout = riffmill::layoutPanel (input);
    const auto origin = juce::Point<int> (info.x, info.y + RiffmillWindow::menuBarHeight);
    const auto viewport = layout.viewport + origin;
    const auto row = riffmill::layoutSectionRow (viewport.getWidth() - 20, 2);
    const auto rowTop = [&] (int index) { return viewport.getY() + index * (row.height + 8); };

    const auto at = [] (juce::Point<int> p) { return juce::StringArray{juce::String (p.x), juce::String (p.y)}; };
    const auto move = [&] (juce::Point<int> p)
    {
        auto command = juce::StringArray{"xdotool", "mousemove"};
        command.addArray (at (p));
        screen.x (command);
    };
    const auto click = [&] (juce::Point<int> p)
    {
        move (p);
        screen.x ({"xdotool", "click", "1"});
    };
    const auto clickButton = [&] (juce::Rectangle<int> button) { click ((button + origin).getCentre()); };

    // jack_rec runs through the whole gesture; times are taken on the recording's clock.
    BandTake take (screen.home.getChildFile ("preview.wav"), outputs, 16);
    ASSERT_TRUE (take.started);

    take.until (1.0);
    clickButton (layout.loop);
    clickButton (layout.play);
    const auto played = take.since();

    // Play lit, and the first chord of the first row lit, while it plays.
    take.until (played + 1.0);
    const auto shot = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("zellbox-riffmill-preview.png"); // kept for a look after the run
    screen.x ({"import", "-window", "root", shot.getFullPathName()});
    const auto image = juce::ImageFileFormat::loadFrom (shot);
    ASSERT_TRUE (image.isValid());
    const juce::Colour accent (0xff1abc9cu);
    const auto firstChord = row.chords[0] + juce::Point<int> (viewport.getX(), rowTop (0));
    // The look and feel shades a button's face around its colour.
    EXPECT_GT (shareNear (image, firstChord.reduced (4), accent, 48), 0.5) << shot.getFullPathName();
    EXPECT_GT (shareNear (image, (layout.play + origin).reduced (6), accent, 48), 0.5) << shot.getFullPathName();
    EXPECT_LT (shareNear (image, (row.chords[1] + firstChord.getPosition() - row.chords[0].getPosition()).reduced (4),
                          accent, 48),
               0.1)
        << "only the playing chord is lit: " << shot.getFullPathName();
    EXPECT_LT (shareNear (image, (layout.stop + origin).reduced (6), accent, 48), 0.1) << shot.getFullPathName();

    // At 3 s the second row's handle goes above the first row.
    take.until (played + 3.0);
    const auto handle = row.handle.getCentre() + juce::Point<int> (viewport.getX(), rowTop (1));
    move (handle);
    screen.x ({"xdotool", "mousedown", "1"});

    for (int y = handle.y - 10; y >= rowTop (0) + 10; y -= 20)
    {
        move ({handle.x, y});
        juce::Thread::sleep (20);
    }

    move ({handle.x, rowTop (0) + 5});
    screen.x ({"xdotool", "mouseup", "1"});

    // At 6 s the first row (the chorus now) gets a tempo of 90.
    take.until (played + 6.0);
    click (row.tempo.getCentre() + juce::Point<int> (viewport.getX(), rowTop (0)));
    screen.x ({"xdotool", "type", "--delay", "30", "90"});
    screen.x ({"xdotool", "key", "Return"});

    take.until (played + 9.0);
    clickButton (layout.stop);
    const auto stopped = take.since();

    juce::String output;
    const auto fields = take.analyse (played, stopped, {}, output);
    ASSERT_EQ (fields.size(), 3) << output;
    EXPECT_NEAR (fields[0].getDoubleValue(), played, 0.75) << "the band starts with its first bar: " << output;
    EXPECT_LE (fields[1].getIntValue(), 5) << "no gap over 50 ms while it plays: " << output;
    EXPECT_LT (fields[2].getDoubleValue(), -60.0) << "silent 2 s after Stop: " << output;

    // Play saves the sketch as it is: the rows swapped, the first at 90.
    clickButton (layout.play);
    juce::Thread::sleep (1000);
    clickButton (layout.stop);

    const auto sections = [&] { return run ({"/usr/bin/python3", "-c", sectionsOf, scratch.getFullPathName()}); };
    EXPECT_TRUE (waitFor ([&] { return sections() == "Chorus:90,Verse:-1"; }, 5000)) << sections();
}
