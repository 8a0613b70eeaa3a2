#include "RiffmillOnJack.h"

#include "../../project/ProgramStartSupport.h"
#include "../ui/ChordPanelFixture.h"

#include "engine/plugins/TestVst3Support.h"
#include "riffmill/band/BandPlayerTestSupport.h"
#include "riffmill/band/BandRig.h"

using namespace programtest;

// The band plays; File > New silences it within 2 s, while Riffmill still asks about the sketch it shows: the band
// stops with the project it played for.
TEST (JackRiffmillBandProgram, NewStopsTheBand)
{
    if (!engine::test::jackServerAnswers())
        GTEST_SKIP() << "No JACK server answers; start one (jackd -d dummy) and point JACK_DEFAULT_SERVER at it.";

    const engine::test::ScopedJackTestLock jackLock;
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    // The scratch sketch, which Riffmill offers to keep before a fresh song replaces it.
    const auto song = band::test::fourChordSong();
    ASSERT_TRUE (writeScratchSketch (screen.home, song).existsAsFile());
    const auto portsBefore = engine::test::portsBeforeOpening();
    RiffmillProgram program (screen);
    ASSERT_TRUE (program.openRiffmill()) << program.log.loadFileAsString();
    const auto outputs = engine::test::waitForNewOutputPorts (portsBefore);
    ASSERT_EQ (outputs.size(), 2) << outputs.joinIntoString (", ");
    const auto shown = waitForRiffmillWindow (screen, song, program.log);
    ASSERT_TRUE (shown.id.isNotEmpty());
    const auto click = [&] (juce::Rectangle<int> area)
    {
        const auto p = (area + shown.origin()).getCentre();
        screen.x ({"xdotool", "mousemove", juce::String (p.x), juce::String (p.y), "click", "1"});
    };
    click (shown.layout.loop);
    click (shown.layout.play);

    // A tempo tapped in (T five times) makes the scratch sketch worth keeping: New's fresh song then waits for the
    // question about it, and the band must not play on meanwhile.
    screen.x ({"xdotool", "windowactivate", "--sync", shown.id});
    screen.x ({"xdotool", "key", "--delay", "400", "t", "t", "t", "t", "t"});

    constexpr int takeSeconds = 12;
    BandTake take (screen.home.getChildFile ("new.wav"), outputs, takeSeconds);
    ASSERT_TRUE (take.started);
    take.until (2.0);

    // File > New from the main window's own menu; a question about unsaved work is answered No.
    const auto mainId = screen.mainWindow();
    ASSERT_TRUE (mainId.isNotEmpty());
    MenuBarOnScreen menuBar (screen, mainId,
                             [&] (const juce::String& shown, const juce::String& name)
                             {
                                 return shootWindow (screen, shown,
                                                     juce::File::getSpecialLocation (juce::File::tempDirectory)
                                                         .getChildFile ("zellbox-new-stops-band-" + name + ".png"));
                             });
    screen.x ({"xdotool", "windowactivate", "--sync", mainId});
    ASSERT_TRUE (menuBar.findWords (4));
    ASSERT_TRUE (menuBar.choose (0, 0, "file-menu"));
    const auto chosen = take.since();
    ASSERT_LT (chosen + 4.0, takeSeconds) << "the menu took too long for the take to hear 2 s after it";

    if (const auto box = waitForWindow (screen, "^Unsaved changes$", 1500); box.isNotEmpty())
        screen.x ({"xdotool", "windowfocus", "--sync", box, "key", "--window", box, "n"});

    take.recorder.waitForProcessToFinish (30000);
    EXPECT_TRUE (waitForWindow (screen, "^Unsaved sketch$", 10000).isNotEmpty()) << windowNames (screen);
    const auto levels = analysedBand ({"quiet", take.file.getFullPathName(), juce::String (chosen + 2.0, 3)});
    ASSERT_EQ (levels.size(), 2) << levels.joinIntoString (" ") << "\n" << program.log.loadFileAsString();
    EXPECT_GT (levels[1].getDoubleValue(), -30.0) << "the band did not play before New";
    EXPECT_LT (levels[0].getDoubleValue(), -60.0) << "the band still sounds 2 s after New: " << levels[0];
}

// A rig whose Bass lane is the test sine at program 2 plays the bass as sines at the notes' pitches and at program
// 2's level; the lane menu's "Back to General MIDI" brings the SoundFont's bass back at the next Play.
TEST (JackRiffmillBandProgram, ARigVstBassIsHeardAsItsInstrument)
{
    if (!engine::test::jackServerAnswers())
        GTEST_SKIP() << "No JACK server answers; start one (jackd -d dummy) and point JACK_DEFAULT_SERVER at it.";

#ifndef ZELLBOX_SCAN_PLUGINS_PATH
    GTEST_SKIP() << "built without zellbox-scan-plugins";
#else
    const engine::test::ScopedJackTestLock jackLock;
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    // The known-plugin list as the program's scanner writes it, of a folder holding the sine alone.
    const auto plugins = screen.home.getChildFile ("plugins");
    ASSERT_TRUE (plugins.createDirectory());
    ASSERT_TRUE (engine::test::testVst3 ("ZellTestSine").copyDirectoryTo (plugins.getChildFile ("ZellTestSine.vst3")));
    const auto data = screen.home.getChildFile (".config").getChildFile ("Zellbox");
    ASSERT_TRUE (data.createDirectory());
    const auto known = data.getChildFile ("known_plugins.xml");
    const auto scanOutput =
        engine::test::runTool ({ZELLBOX_SCAN_PLUGINS_PATH, plugins.getFullPathName(), known.getFullPathName()});
    juce::KnownPluginList list;

    if (const auto xml = juce::parseXML (known))
        list.recreateFromXml (*xml);

    ASSERT_EQ (list.getNumTypes(), 1) << scanOutput;
    const auto sine = list.getTypes()[0];

    BandRig rig;
    rig.lanes[1].kind = 2;
    rig.lanes[1].pluginId = sine.createIdentifierString();
    rig.lanes[1].pluginName = sine.name;
    rig.lanes[1].pluginProgram = 2;
    ASSERT_TRUE (data.getChildFile ("band_rig.json").replaceWithText (juce::JSON::toString (rig.toVar())));

    const auto song = chordtest::bassOnlySong();
    RiffmillOnJack riffmill{screen};
    riffmill.start (song, "Sine Bass");
    ASSERT_TRUE (riffmill.ready);

    // Play, then Stop once jack_rec has taken 6 s: the first chord's bar (C, 2.67 s at 90 BPM) from half a second
    // after Play, as analysed's "sine".
    const auto playFirstBar = [&] (const juce::String& name)
    {
        BandTake take (screen.home.getChildFile (name + ".wav"), riffmill.outputs, 6);

        if (!take.started)
            return juce::StringArray();

        take.until (0.5);
        riffmill.click (riffmill.layout.play);
        const auto played = take.since();
        take.recorder.waitForProcessToFinish (30000);
        riffmill.click (riffmill.layout.stop);
        shootWindow (
            screen, "root",
            juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zellbox-" + name + ".png"));
        return analysedBand (
            {"sine", take.file.getFullPathName(), juce::String (played + 0.5, 3), juce::String (played + 2.5, 3)});
    };

    const auto bar = playFirstBar ("sine-bass");
    ASSERT_EQ (bar.size(), 5) << bar.joinIntoString (" ") << "\n" << riffmill.log.loadFileAsString();
    // The strongest note is one of the C major chord's, in tune, with no partials above it.
    const auto pitchClass = pitchClassOf (bar[0].getDoubleValue());
    EXPECT_TRUE (pitchClass == 0 || pitchClass == 4 || pitchClass == 7)
        << "not C, E or G: " << bar.joinIntoString (" ");
    EXPECT_LT (std::abs (bar[1].getDoubleValue()), 5.0) << bar.joinIntoString (" ");
    EXPECT_GT (bar[2].getDoubleValue(), 0.5) << bar.joinIntoString (" ");
    EXPECT_LT (bar[3].getDoubleValue(), 0.01) << "partials, as a SoundFont bass has: " << bar.joinIntoString (" ");
    // Program 2 plays at 0.125 (programs 0 and 1 at 0.25 and 0.5), under the band's master gain of 0.75.
    EXPECT_NEAR (bar[4].getDoubleValue(), 0.125 * 0.75, 0.125 * 0.75 * 0.1) << bar.joinIntoString (" ");

    // The Bass lane's menu: "Back to General MIDI" is the row above "Effects..." and the greyed note on what a send
    // applies.
    const auto shots = juce::File::getSpecialLocation (juce::File::tempDirectory);
    MenuBarOnScreen menus (screen, riffmill.program->window,
                           [&] (const juce::String& shown, const juce::String& name)
                           { return shootWindow (screen, shown, shots.getChildFile ("zellbox-sine-" + name + ".png")); });
    const auto& instrument = riffmill.layout.lanes[1].instrument;
    const auto menu = openPopupMenuAt (screen, menus,
                                       {riffmill.window.x + instrument.getCentreX(),
                                        riffmill.window.y + RiffmillWindow::menuBarHeight + instrument.getCentreY()});
    ASSERT_TRUE (menu.isNotEmpty()) << "no lane menu";
    const auto rows = menus.rowsOf (menu, 4, "bass-lane-menu");
    ASSERT_GE (rows.size(), 4u);
    ASSERT_TRUE (menus.clickRow (menu, rows[rows.size() - 3]));

    // The next Play has the SoundFont's bass back, partials and all.
    const auto gm = playFirstBar ("general-midi-bass");
    ASSERT_EQ (gm.size(), 5) << gm.joinIntoString (" ");
    EXPECT_GT (gm[3].getDoubleValue(), 0.02) << "still a sine: " << gm.joinIntoString (" ");
#endif
}
