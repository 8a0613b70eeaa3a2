#include "SongWindowProgramSupport.h"

// The real program on the test display and JACK's dummy server: its transport bar driven by mouse clicks and keys
// as a user gives them, the song saved through the program's own save and read back by an outside reader.
namespace
{
using namespace transportbartest;
} // namespace

TEST (JackTransportBarProgram, ClickedLoopPunchTempoMeterPlayAndStopAreSaved)
{
    if (const auto why = whyNoDisplayOrJack(); why.isNotEmpty())
        GTEST_SKIP() << why;

    engine::test::ScopedJackTestLock jackLock;
    OwnProgramDisplay screen;
    ASSERT_TRUE (screen.isReady()) << "no X server of the test's own";
    const auto home = makeProgramHome ("transport-bar", {"returnToStart=1"});
    ASSERT_NE (home, juce::File());
    const auto config = home.getChildFile (".config");
    const auto song = home.getChildFile ("songs/fixture.zellbox");
    ASSERT_TRUE (song.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EDIT appVersion=\"0.1.0\">"
                                       "<TRANSPORT position=\"3.5\" loopStart=\"1.0\" loopEnd=\"5.0\"/></EDIT>\n"));
    const auto done = home.getChildFile ("clicked");
    const auto log = home.getChildFile ("program.log");

    const auto steps = "open " + song.getFullPathName() + "\nwait-for " + done.getFullPathName() + "\nsave\n";
    const auto program = startProgramIn (home, steps, log);
    ASSERT_GT (program, 0);
    ProgramStopper stopper{program};

    const auto window = waitForWindow ("^fixture  -  Zellbox", 30000);
    ASSERT_TRUE (window.isNotEmpty()) << "the song's window did not show: " << log.loadFileAsString();
    const auto click = [&] (int px, int barTop, int py)
    {
        x ({"xdotool", "mousemove", "--window", window, juce::String (px), juce::String (barTop + py), "click", "1"});
        juce::Thread::sleep (400);
    };
    const auto shots = home.getChildFile ("shots");
    shots.createDirectory();

    // Wide: every tool in its place and no "⋯". A loaded machine lays the bar out at its new width a while after
    // the window took it: shots are taken until the bar shows the record glyph and the wide bar's gap.
    ASSERT_TRUE (resizeWindow (window, 1400));
    Shot wide;
    childtest::waitFor (
        [&]
        {
            wide = shoot (window, shots.getChildFile ("bar-1400.png"));
            return wide.barTop >= 0 && isNear (wide, 732, 24, 0xffe2504a) && isNear (wide, 779, 10, 0xff2b2f38);
        },
        10000);
    ASSERT_GE (wide.barTop, 0) << "no transport bar in the shot";
    EXPECT_TRUE (isNear (wide, 732, 24, 0xffe2504a)) << "record glyph";
    EXPECT_FALSE (isNear (wide, 960, 10, 0xff2b2f38, 4)) << "no chord-track button";

    // Narrow: the tools go and "⋯" comes, at the right edge, where the wide bar shows the gap after the record
    // button.
    ASSERT_TRUE (resizeWindow (window, 800));
    Shot narrow;
    childtest::waitFor (
        [&]
        {
            narrow = shoot (window, shots.getChildFile ("bar-800.png"));
            return narrow.barTop >= 0 && !isNear (narrow, 779, 10, 0xff2b2f38, 4);
        },
        10000);
    EXPECT_EQ (narrow.barTop, wide.barTop);
    EXPECT_FALSE (isNear (narrow, 779, 10, 0xff2b2f38, 4)) << "no button for the overflow";
    EXPECT_TRUE (isNear (wide, 779, 10, 0xff2b2f38)) << "a button in the wide bar's gap";

    ASSERT_TRUE (resizeWindow (window, 1400));
    juce::Thread::sleep (600);
    const auto top = wide.barTop;

    click (811, top, 24); // Loop
    click (865, top, 24); // Punch, which turns Loop off
    click (253, top, 24); // the tempo field
    x ({"xdotool", "type", "--delay", "60", "90"});
    x ({"xdotool", "key", "Return"});
    juce::Thread::sleep (300);
    // The meter box: its list opens in a window of its own, then from 4/4 three down to 6/8. A tooltip of a field
    // the mouse rested on is a window of its own too, one line high: the list is the new window taller than that.
    const auto windowsShown = [&]
    {
        return juce::StringArray::fromLines (
            x ({"xdotool", "search", "--onlyvisible", "--pid", juce::String (program), "."}).trim());
    };
    const auto before = windowsShown();
    click (372, top, 24);
    juce::String list;
    ASSERT_TRUE (childtest::waitFor (
        [&]
        {
            for (const auto& id : windowsShown())
                if (!before.contains (id) &&
                    x ({"xwininfo", "-id", id}).fromFirstOccurrenceOf ("Height:", false, false).getIntValue() > 60)
                    list = id;

            return list.isNotEmpty();
        },
        10000))
        << "the meter list did not open";
    // The list takes the keyboard only once it has handled its own showing; on a loaded machine that comes after
    // its window is mapped, and keys sent before reach the box, which keeps 4/4.
    juce::Thread::sleep (800);
    x ({"xdotool", "key", "--delay", "100", "Down", "Down", "Down", "Return"});
    ASSERT_TRUE (childtest::waitFor ([&] { return !windowsShown().contains (list); }, 10000))
        << "the meter list stays open";

    click (616, top, 24); // Play
    juce::Thread::sleep (2000);
    const auto playingFile = shots.getChildFile ("bar-playing.png");
    const auto playing = shoot (window, playingFile);
    // What the program saw of its device says why a click on Play may not have started it.
    const auto whyNotPlaying = [&]
    {
        return "the play button does not show pause: " + playingFile.getFullPathName() + "\n" +
               config.getChildFile ("Zellbox/AudioDeviceLog.txt").loadFileAsString() + log.loadFileAsString();
    };
    // The pause glyph leaves the middle of the play button free.
    EXPECT_FALSE (isNear (playing, 616, 24, 0xffeceef2, 30)) << whyNotPlaying();
    EXPECT_TRUE (isNear (playing, 611, 24, 0xffeceef2)) << whyNotPlaying();
    click (674, top, 24); // Stop
    // The save must not come while the click is still on its way.
    EXPECT_TRUE (childtest::waitFor (
        [&] { return isNear (shoot (window, shots.getChildFile ("bar-stopped.png")), 616, 24, 0xffeceef2); }, 10000))
        << "the play button still shows pause 10 s after a click on Stop";

    ASSERT_TRUE (done.replaceWithText ("done"));
    const auto saved =
        childtest::waitFor ([&] { return log.loadFileAsString().contains ("Test step done: save"); }, 20000);
    juce::Thread::sleep (500);
    stopper.stop();
    ASSERT_TRUE (saved) << log.loadFileAsString();

    juce::String output;
    ASSERT_EQ (engine::test::runPython (R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
transport = root.find('TRANSPORT')
tempo = root.find('TEMPOSEQUENCE/TEMPO')
meter = root.find('TEMPOSEQUENCE/TIMESIG')
print(transport.get('looping', '0'), transport.get('punch', '0'), float(transport.get('position')),
      float(tempo.get('bpm')), meter.get('numerator') + '/' + meter.get('denominator'))
)",
                                        {song.getFullPathName()}, output),
               0)
        << output;
    EXPECT_EQ (output.trim(), "0 1 3.5 90.0 6/8") << song.loadFileAsString();
}
