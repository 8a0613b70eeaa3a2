/*
 * Saves a two-track song, opens it in the program as a separate process and judges what the window
 * paints from screenshots. A script given at the start drives the program and pauses at marker
 * files, so creating go, move and done in that order releases its next steps. The program's log
 * says where the timeline, its rows and the counter lie, and those rectangles turn seconds and
 * rows into the pixels to check. The clip, meter and playhead phases share one running window, and
 * the last needs playback stopped again.
 */
#include "../tracks/ClipComponentTestSupport.h"
#include "../tracks/SongWindowProgramSupport.h"

#include "engine/model/EditFileOperations.h"
#include "engine/model/MidiClip.h"
#include "engine/plugins/FourOscPlugin.h"
#include "engine/plugins/PluginCache.h"
#include "tracks/TrackHeaderRules.h"

// The real program on the test display and JACK's dummy server, stopped, where the timeline repaints only what
// changed: a clip that a command elsewhere moves shows at its new place and is gone from its old one, a track's
// meter that played shows silence once playback stops, and the playhead stands where "Go to position" put it.
namespace
{
using namespace transportbartest;
using IdleProgramFixture = cliptest::ClipFixture;

/** The bright green of the header's meter, lit by any level above -60 dB. */
int meterGreen (const juce::Image& image, juce::Rectangle<int> header)
{
    // The layout is relative to the header's own corner, so the header's position is added to find
    // the meter in the screenshot.
    const auto meter = zell::layoutTrackHeader (header.getWidth(), header.getHeight(), false, false).meter;
    return uitest::countPixelsNear (image, meter + header.getPosition(), juce::Colour (0xff2ecc71), 40);
}
} // namespace

TEST_F (IdleProgramFixture, AStoppedProgramShowsAMovedClipASilencedMeterAndThePlayheadPutElsewhere)
{
    if (const auto why = whyNoDisplayOrJack(); why.isNotEmpty())
        GTEST_SKIP() << why;

    engine::test::ScopedJackTestLock jackLock;
    OwnProgramDisplay screen;
    ASSERT_TRUE (screen.isReady()) << "no X server of the test's own";
    const auto home = makeProgramHome ("timeline-idle", {"showMixer=0"});
    ASSERT_NE (home, juce::File());
    // The base name returns in the window title awaited below, so the two must change together.
    const auto song = home.getChildFile ("songs/idle.zellbox");

    // A synth playing chords for 8 s on the first track; on the second a clip at 2..4 s, moved later to 7 s.
    track->setName ("Synth");
    track->pluginList.insertPlugin (edit.getPluginCache().createNewPlugin (engine::FourOscPlugin::xmlTypeName, {}), 0);
    auto chords = track->insertMIDIClip ({0.0, 8.0});

    // Three notes on each of 16 beats, 48 in all, keep the synth sounding for as long as the meter
    // is watched.
    for (int beat = 0; beat < 16; ++beat)
        for (const auto pitch : {60, 64, 67})
            chords->getSequence().addNote (pitch, beat, 0.9, 110, 0, nullptr);

    auto second = edit.insertNewAudioTrack ({nullptr, track.get()});
    second->setName ("Moved");
    second->insertMIDIClip ({2.0, 4.0});
    // Zoom and scroll are saved with the song so that the program opens at a known scale: 100
    // pixels a second, with time zero 10 pixels right of the headers. xOf repeats these numbers.
    edit.state.setProperty ("zellZoomX", 100.0, nullptr);
    edit.state.setProperty ("zellScrollX", -10.0, nullptr);
    ASSERT_TRUE (engine::EditFileOperations::saveEdit (edit, song).wasOk());

    const auto go = home.getChildFile ("go"), moved = home.getChildFile ("move"), done = home.getChildFile ("done");
    const auto log = home.getChildFile ("program.log");
    // One command per line. The timeline step comes after go, and the final wait on done keeps the
    // script from running out before the last check.
    const auto steps = "open " + song.getFullPathName() + "\nwait-for " + go.getFullPathName() +
                       "\ntimeline\nwait-for " + moved.getFullPathName() + "\nmove-clip 2 1 7\nwait-for " +
                       done.getFullPathName();
    const auto program = startProgramIn (home, steps, log);
    ASSERT_GT (program, 0);
    // Declared after the lock and the display, so it is destroyed before them when a failed ASSERT
    // leaves the test early.
    ProgramStopper stopper{program};

    const auto window = waitForWindow ("^idle  -  Zellbox", 30000);
    ASSERT_TRUE (window.isNotEmpty()) << "the song's window did not show: " << log.loadFileAsString();
    // Resizing comes before go, so the rectangles logged afterwards belong to the 1400-pixel
    // window that the screenshots show.
    ASSERT_TRUE (resizeWindow (window, 1400));
    ASSERT_TRUE (go.create());
    // Only the counter's line is waited for; the timeline's bounds and rows are read right after
    // it and rely on being in the log by then.
    ASSERT_TRUE (
        childtest::waitFor ([&] { return programtest::logValue (log, "Transport counter: ").isNotEmpty(); }, 20000))
        << log.loadFileAsString();

    const auto timeline = juce::Rectangle<int>::fromString (programtest::logValue (log, "Timeline bounds: "));
    const auto counter = juce::Rectangle<int>::fromString (programtest::logValue (log, "Transport counter: "));
    const auto rows = juce::StringArray::fromTokens (programtest::logValue (log, "Timeline rows: "), "|", {});
    ASSERT_EQ (rows.size(), 2) << log.loadFileAsString();
    const auto headerOf = [&] (int row)
    {
        // Drops the entry's first word and parses the rest as a rectangle within the timeline,
        // then shifts it into window coordinates.
        const auto text = rows[row].trim().fromFirstOccurrenceOf (" ", false, false);
        return juce::Rectangle<int>::fromString (text) + timeline.getPosition();
    };
    const auto synthHeader = headerOf (0), movedRow = headerOf (1);
    // The 0.1 s is the 10 pixels of scroll at 100 pixels a second: 3 s lands 185 + 310 pixels
    // right of the timeline's left edge.
    const auto xOf = [&] (double seconds) { return timeline.getX() + 185 + (int)((seconds + 0.1) * 100.0); };

    const auto shots = home.getChildFile ("shots");
    shots.createDirectory();
    const auto keep = [&] (const juce::File& file)
    {
        // Called before the matching check, so a failing run leaves its picture too; without the
        // variable nothing is copied.
        if (const char* folder = std::getenv ("ZELLBOX_KEEP_SCREENSHOTS"); folder != nullptr && *folder != 0)
            file.copyFileTo (juce::File (folder).getChildFile (file.getFileName()));
    };
    const auto rowBackground = [] (const juce::Image& image, int px, int py)
    { return uitest::rgbDistance (image.getPixelAt (px, py), juce::Colour (0xff1d2026)) <= 6; };

    // The clip at 2..4 s, then moved by a command to 7 s: the old place shows the row again, the new one the clip.
    const auto clipY = movedRow.getCentreY();
    Shot before;
    ASSERT_TRUE (childtest::waitFor (
        [&]
        {
            before = shoot (window, shots.getChildFile ("idle-before.png"));
            return before.image.isValid() && !rowBackground (before.image, xOf (3.0), clipY);
        },
        10000))
        << "the clip does not show at 2..4 s";
    // The two-second clip will cover 7..9 s, so 8.5 s must be bare row now, or the later check
    // would prove nothing.
    ASSERT_TRUE (rowBackground (before.image, xOf (8.5), clipY));

    ASSERT_TRUE (moved.create());
    const auto movedFile = shots.getChildFile ("idle-clip-moved.png");
    Shot after;
    // Both places must be right in the same screenshot; a clip drawn twice or missing altogether
    // keeps the wait going until it times out.
    const auto movedShown = childtest::waitFor (
        [&]
        {
            after = shoot (window, movedFile);
            return after.image.isValid() && rowBackground (after.image, xOf (3.0), clipY) &&
                   !rowBackground (after.image, xOf (8.5), clipY);
        },
        10000);
    keep (movedFile);
    EXPECT_TRUE (movedShown) << "the moved clip does not show at its new place: " << movedFile.getFullPathName();

    // Two seconds of the synth light its meter; once stopped, the meter shows silence again.
    x ({"xdotool", "windowactivate", "--sync", window});
    x ({"xdotool", "key", "--window", window, "space"});
    const auto playingFile = shots.getChildFile ("idle-playing.png");
    const auto lit =
        childtest::waitFor ([&] { return meterGreen (shoot (window, playingFile).image, synthHeader) > 20; }, 10000);
    keep (playingFile);
    // Stops here if the meter stayed dark, since the silence check below would then pass without
    // any level having been cleared.
    ASSERT_TRUE (lit) << "the synth's meter never lit: " << playingFile.getFullPathName();

    x ({"xdotool", "key", "--window", window, "space"});
    const auto silentFile = shots.getChildFile ("idle-stopped-meter.png");
    const auto silenced =
        childtest::waitFor ([&] { return meterGreen (shoot (window, silentFile).image, synthHeader) == 0; }, 10000);
    keep (silentFile);
    EXPECT_TRUE (silenced) << "the meter still shows a level after the stop: " << silentFile.getFullPathName();

    // Go to position, from the counter's double-click, puts the stopped playhead at 5 s.
    const auto windowPosition = [&]
    {
        const auto info = x ({"xwininfo", "-id", window});
        return juce::Point<int> (info.fromFirstOccurrenceOf ("Absolute upper-left X:", false, false).getIntValue(),
                                 info.fromFirstOccurrenceOf ("Absolute upper-left Y:", false, false).getIntValue());
    }();
    // The logged counter is relative to the window while xdotool moves the pointer in screen
    // coordinates, hence the window's corner is added.
    const auto counterOnScreen = counter.getCentre() + windowPosition;
    // Two clicks 80 ms apart, close enough to count as one double-click.
    x ({"xdotool", "mousemove", juce::String (counterOnScreen.x), juce::String (counterOnScreen.y), "click", "--repeat",
        "2", "--delay", "80", "1"});
    ASSERT_TRUE (waitForWindow ("^Go to position$", 10000).isNotEmpty()) << log.loadFileAsString();
    juce::Thread::sleep (300);
    x ({"xdotool", "type", "--delay", "60", "0:05"});
    x ({"xdotool", "key", "Return"});

    const auto playheadFile = shots.getChildFile ("idle-go-to-position.png");
    // Cuts off the track headers and a strip above and below, so that only the clip area is
    // searched for the playhead.
    const auto area = timeline.withTrimmedTop (40).withTrimmedLeft (185).withTrimmedBottom (20);
    int column = -1;
    // The result is not used: column keeps the last reading, and the check below fails with that
    // number. Two pixels are 0.02 s here.
    childtest::waitFor (
        [&]
        {
            column = playheadColumn (shoot (window, playheadFile).image, area);
            return std::abs (column - xOf (5.0)) <= 2;
        },
        10000);
    keep (playheadFile);
    keep (log);
    EXPECT_NEAR (column, xOf (5.0), 2) << playheadFile.getFullPathName();

    ASSERT_TRUE (done.create());
    // The program is stopped before its home is deleted, because its log and the open song lie in
    // there.
    stopper.stop();
    home.deleteRecursively();
}
