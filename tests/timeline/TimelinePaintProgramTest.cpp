/*
 * Builds a song in the fixture's edit, saves it and starts a separate program on that file, so the
 * checks rest on window pixels, the program's log and the file it saves back. Two empty files
 * steer the program's script: go lets it continue after the resize, done after the save. The
 * logged timeline bounds place the pixel searches, and the first shot finds the transport bar that
 * the clicks aim at. The steps therefore depend on their order: resize, bounds, lanes shot, play,
 * stop, save, read back.
 */
#include "../tracks/ClipComponentTestSupport.h"
#include "../tracks/SongWindowProgramSupport.h"

#include "engine/model/ChordClip.h"
#include "engine/model/ChordTrack.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/MarkerClip.h"
#include "engine/model/MarkerManager.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "timeline/TimelineDrawing.h"

// The real program on the test display and JACK's dummy server draws a song's tempo, key and chord lanes, its
// markers, loop range and volume lane; Play moves the playhead and the view follows it; Ctrl+S keeps a view that
// shows where playback stopped.
namespace
{
using namespace transportbartest;
using TimelinePaintProgramFixture = cliptest::ClipFixture;

} // namespace

TEST_F (TimelinePaintProgramFixture, JackLanesMarkersLoopAutomationAndThePlayheadFollowed)
{
    if (const auto why = whyNoDisplayOrJack(); why.isNotEmpty())
        GTEST_SKIP() << why;

    // Declared before the display and the program's stopper, so it is destroyed after them and the
    // lock outlasts both.
    engine::test::ScopedJackTestLock jackLock;
    OwnProgramDisplay screen;
    ASSERT_TRUE (screen.isReady()) << "no X server of the test's own";
    const auto home =
        makeProgramHome ("timeline-paint", {"showMixer=0", "showTempoTrack=1", "showKeyTrack=1", "gridAutomation=1"});
    ASSERT_NE (home, juce::File());
    const auto song = home.getChildFile ("songs/lanes.zellbox");

    // A tempo change at 3 s, D major chosen as the song key, two chords, two named markers, a loop range (off, so
    // that playback runs on) and a volume curve on a track with a clip; 240 px/s shows about 5 s.
    edit.tempoSequence.insertTempo (6.0, 100.0, 1.0f);
    auto* key = edit.pitchSequence.getPitch (0);
    key->setPitch (62);
    key->setSharp (true);
    // Without this property the key box is drawn grey with a question mark, and the search for the
    // green box below would fail.
    key->state.setProperty (zell::songKeySetProperty, true, nullptr);
    auto& chords = edit.ensureChordTrack();

    for (const auto& [name, start] : {std::pair{"Am", 0.0}, std::pair{"G", 2.0}})
    {
        auto clip = chords.insertNewClip (engine::ClipType::chord, name, {start, start + 2.0});
        ASSERT_NE (clip, nullptr);
        // The clip's name alone is not its chord: the pattern needs an item too. The cast is to a
        // reference, so a clip of another type throws instead of giving null.
        dynamic_cast<engine::ChordClip&> (*clip).getPatternGenerator()->insertItem (0, name, nullptr);
    }

    edit.getMarkerManager().createMarker (1, 1.0)->setName ("Intro");
    edit.getMarkerManager().createMarker (2, 3.5)->setName ("Verse");
    edit.getTransport().setLoopRange ({0.5, 2.5});
    edit.getTransport().setLooping (false);
    track->setName ("Lead");
    track->insertMIDIClip ({0.0, 4.0});
    auto& volume = track->getVolumePlugin()->volParam->getCurve();
    volume.addPoint (0.5, 0.3f, 0.0f, nullptr);
    volume.addPoint (3.0, 0.9f, 0.0f, nullptr);
    edit.state.setProperty ("zellZoomX", 240.0, nullptr);
    // At -10 the song's start sits 10 pixels right of the 185-pixel header, at x = 195. The saved
    // scroll must later be above 0, which only a moved view can give.
    edit.state.setProperty ("zellScrollX", -10.0, nullptr);
    ASSERT_TRUE (engine::EditFileOperations::saveEdit (edit, song).wasOk());

    const auto go = home.getChildFile ("go"), done = home.getChildFile ("done");
    const auto log = home.getChildFile ("program.log");
    // The script stops at go so that the timeline step logs the bounds of the resized window, then
    // stops at done so that it does not run out during playback and saving.
    const auto steps = "open " + song.getFullPathName() + "\nwait-for " + go.getFullPathName() +
                       "\ntimeline\nwait-for " + done.getFullPathName();
    const auto program = startProgramIn (home, steps, log);
    ASSERT_GT (program, 0);
    ProgramStopper stopper{program};

    const auto window = waitForWindow ("^lanes  -  Zellbox", 30000);
    ASSERT_TRUE (window.isNotEmpty()) << "the song's window did not show: " << log.loadFileAsString();
    ASSERT_TRUE (resizeWindow (window, 1400));
    juce::Thread::sleep (800);
    ASSERT_TRUE (go.create());

    juce::Rectangle<int> timeline;
    ASSERT_TRUE (childtest::waitFor (
        [&]
        {
            // Until the line is in the log the rectangle stays empty and the wait goes on.
            timeline = juce::Rectangle<int>::fromString (programtest::logValue (log, "Timeline bounds: "));
            return !timeline.isEmpty();
        },
        20000))
        << log.loadFileAsString();

    // A timeline 1400 pixels wide shows (1400 - 185) / 240 = about 5.06 s. The upper limit of 6.5
    // s keeps the view shorter than the 8 s played, so the playhead has to pass the right edge.
    const auto shownSeconds = (timeline.getWidth() - 185) / 240.0;
    EXPECT_GT (shownSeconds, 4.0);
    EXPECT_LT (shownSeconds, 6.5);

    const auto shots = home.getChildFile ("shots");
    shots.createDirectory();
    const auto keep = [&] (const juce::File& file)
    {
        if (const char* folder = std::getenv ("ZELLBOX_KEEP_SCREENSHOTS"); folder != nullptr && *folder != 0)
            file.copyFileTo (juce::File (folder).getChildFile (file.getFileName()));
    };

    // Every lane, the markers, the loop and the volume lane.
    const auto lanesFile = shots.getChildFile ("timeline-lanes.png");
    const auto lanes = shoot (window, lanesFile);
    keep (lanesFile);
    ASSERT_TRUE (lanes.image.isValid());
    ASSERT_GE (lanes.barTop, 0) << "no transport bar in " << lanesFile.getFullPathName();
    // Ruler 32, tempo lane 32, key lane 24 and chord lane 36 pixels: the rows begin 124 pixels
    // down.
    const auto top = timeline.withHeight (32 + 32 + 24 + 36);
    const auto rows = timeline.withTrimmedTop (top.getHeight()).withTrimmedLeft (185);

    struct Seen
    {
        const char* what;
        juce::Rectangle<int> where;
        juce::uint32 colour;
        int atLeast;
    };

    // The loop handles are looked for in grey because looping was saved switched off; with it on
    // they are yellow.
    for (const auto& seen :
         {Seen{"tempo box", top, 0xff3f7fbf, 200}, Seen{"time signature box", top, 0xff6b5bbf, 200},
          Seen{"chosen key", top, 0xff3f9f6f, 300}, Seen{"chord box", top, 0xff3a5169, 1000},
          Seen{"marker flag", top, 0xff4ad0ff, 300}, Seen{"loop handles", top, 0xff8d949d, 12},
          Seen{"volume curve", rows, 0xffffc233, 200}, Seen{"bar line in the ruler", top, 0xff97a0ab, 60}})
    {
        SCOPED_TRACE (seen.what);
        // Each channel may differ slightly from the colour, and the counts are lower limits, so
        // text or blended edges over a box do not fail the check.
        EXPECT_GE (uitest::countPixelsNear (lanes.image, seen.where, juce::Colour (seen.colour), 6), seen.atLeast)
            << lanesFile.getFullPathName();
    }

    // Play for 8 s: the playhead stays in view as it passes the right edge.
    const auto playArea = rows.withTrimmedBottom (20);
    const auto clickAt = [&] (int px)
    {
        x ({"xdotool", "mousemove", "--window", window, juce::String (px), juce::String (lanes.barTop + 24), "click",
            "1"});
    };
    clickAt (616); // Play

    for (int second = 2; second <= 8; second += 2)
    {
        juce::Thread::sleep (2000);
        const auto file = shots.getChildFile ("timeline-playing-" + juce::String (second) + ".png");
        int column = -1;

        // A shot may catch the screen halfway through a repaint after the view moved; the next one will not.
        for (int attempt = 0; attempt < 4 && column < 0; ++attempt)
            column = playheadColumn (shoot (window, file).image, playArea);

        keep (file);
        // Still -1 after four attempts means that no playhead was found, and it fails here too.
        EXPECT_GE (column, playArea.getX()) << file.getFullPathName();
    }

    // Stop, clicked once: the play button shows play again once the bar's refresh has seen the transport stop.
    const auto stoppedFile = shots.getChildFile ("timeline-stopped.png");
    // Kept outside the lambda so that the playhead is measured in the same shot that showed the
    // play button again.
    Shot stopped;
    clickAt (674); // Stop
    const auto stoppedShown = childtest::waitFor (
        [&]
        {
            stopped = shoot (window, stoppedFile);
            return isNear (stopped, 616, 24, 0xffeceef2);
        },
        10000);

    keep (stoppedFile);
    ASSERT_TRUE (stoppedShown) << "still playing 10 s after a click on Stop: " << stoppedFile.getFullPathName();
    const auto stoppedAt = playheadColumn (stopped.image, playArea);
    // Strictly greater, because a playhead before the view's start is drawn held to the header's
    // edge and would be found exactly there.
    EXPECT_GT (stoppedAt, playArea.getX()) << stoppedFile.getFullPathName();

    const auto savedBefore = song.getLastModificationTime();
    x ({"xdotool", "windowactivate", "--sync", window});
    x ({"xdotool", "key", "--window", window, "ctrl+s"});
    ASSERT_TRUE (childtest::waitFor ([&] { return song.getLastModificationTime() > savedBefore; }, 20000))
        << log.loadFileAsString();
    // The modification time can change before the file is completely written, so the program gets
    // a moment before it is ended.
    juce::Thread::sleep (500);
    ASSERT_TRUE (done.create());
    stopper.stop();

    juce::String output;
    // A missing zoom or scroll makes float() raise, so the script's exit code fails the assertion.
    // A missing position prints -1, which lands left of the view and fails the range check below.
    ASSERT_EQ (engine::test::runPython (R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
print(float(root.get('zellZoomX')), float(root.get('zellScrollX')), float(root.find('TRANSPORT').get('position', '-1')))
)",
                                        {song.getFullPathName()}, output),
               0)
        << output;
    const auto stored = juce::StringArray::fromTokens (output.trim(), " ", {});
    ASSERT_EQ (stored.size(), 3) << output;
    const auto zoom = stored[0].getDoubleValue(), scrollX = stored[1].getDoubleValue();
    const auto position = stored[2].getDoubleValue();
    EXPECT_EQ (zoom, 240.0);
    EXPECT_GT (scrollX, 0.0) << "the view did not follow the playhead";
    keep (song);
    // Position times zoom is the playhead's distance in pixels from the song's start. With a
    // scroll of 1200 and a width of 1400, a stop at 8 s gives 1920, inside 1200 to 2415.
    EXPECT_GE (position * zoom, scrollX) << output;
    EXPECT_LE (position * zoom, scrollX + timeline.getWidth() - 185);
}
