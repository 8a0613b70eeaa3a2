#include "RiffmillOnJack.h"

#include "../../project/ProgramStartSupport.h"
#include "../ui/ChordPanelFixture.h"

#include "engine/plugins/TestVst3Support.h"
#include "riffmill/band/BandPlayerTestSupport.h"
#include "riffmill/band/BandRig.h"

using namespace programtest;

namespace
{
/** numpy on jack_rec's 16-bit WAV. "quiet FILE FROM" prints the loudest 10 ms window from FROM seconds on, and
    the loudest before it, in dBFS. "sine FILE FROM TO" prints, for the span, the strongest frequency, how far it
    is from the nearest equal-tempered note in cents, the share of the energy within 3 % of it and of its octave
    multiples (a sine's partials are none), and the peak. */
const char* const analyse = R"(
import sys, wave
import numpy as np
w = wave.open(sys.argv[2], 'rb')
rate, channels = w.getframerate(), w.getnchannels()
a = np.frombuffer(w.readframes(w.getnframes()), dtype='<i2').reshape(-1, channels)[:, 0] / 32768.0
if sys.argv[1] == 'quiet':
    size = rate // 100
    n = len(a) // size
    peak = np.abs(a[:n * size]).reshape(n, size).max(axis=1)
    cut = int(float(sys.argv[3]) * 100)
    db = lambda v: 20 * np.log10(max(v, 1e-9))
    print('%.1f %.1f' % (db(peak[cut:].max() if cut < n else 0), db(peak[:cut].max() if cut > 0 else 0)))
else:
    seg = a[int(float(sys.argv[3]) * rate):int(float(sys.argv[4]) * rate)]
    spectrum = np.abs(np.fft.rfft(seg * np.hanning(len(seg)))) ** 2
    freqs = np.fft.rfftfreq(len(seg), 1.0 / rate)
    f = freqs[np.argmax(spectrum[1:]) + 1]
    cents = 1200 * np.log2(f / 440.0)
    off = cents - 100 * np.round(cents / 100)
    near = np.abs(freqs - f) < 0.03 * f
    partials = np.zeros(len(freqs), dtype=bool)
    for k in range(2, 8):
        partials |= np.abs(freqs - k * f) < 0.03 * f
    print('%.2f %.1f %.4f %.4f' % (f, off, spectrum[near].sum() / spectrum.sum(), spectrum[partials].sum() / spectrum.sum()), end=' ')
    print('%.4f' % np.abs(seg).max())
)";

juce::StringArray analysed (const juce::StringArray& arguments)
{
    juce::String output;
    engine::test::runPython (analyse, arguments, output);
    return juce::StringArray::fromTokens (output.trim(), " ", {});
}
} // namespace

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
    const auto levels = analysed ({"quiet", take.file.getFullPathName(), juce::String (chosen + 2.0, 3)});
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
        shootWindow (screen, "root",
                     juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zellbox-" + name + ".png"));
        return analysed ({"sine", take.file.getFullPathName(), juce::String (played + 0.5, 3),
                          juce::String (played + 2.5, 3)});
    };

    const auto bar = playFirstBar ("sine-bass");
    ASSERT_EQ (bar.size(), 5) << bar.joinIntoString (" ") << "\n" << riffmill.log.loadFileAsString();
    // The strongest note is one of the C major chord's, in tune, with no partials above it.
    const auto semitones = 12.0 * std::log2 (bar[0].getDoubleValue() / 261.6256);
    const auto pitchClass = (int)std::lround (std::fmod (std::fmod (semitones, 12.0) + 12.0, 12.0)) % 12;
    EXPECT_TRUE (pitchClass == 0 || pitchClass == 4 || pitchClass == 7) << "not C, E or G: " << bar.joinIntoString (" ");
    EXPECT_LT (std::abs (bar[1].getDoubleValue()), 5.0) << bar.joinIntoString (" ");
    EXPECT_GT (bar[2].getDoubleValue(), 0.5) << bar.joinIntoString (" ");
    EXPECT_LT (bar[3].getDoubleValue(), 0.01) << "partials, as a SoundFont bass has: " << bar.joinIntoString (" ");
    // Program 2 plays at 0.125 (programs 0 and 1 at 0.25 and 0.5), under the band's master gain of 0.75.
    EXPECT_NEAR (bar[4].getDoubleValue(), 0.125 * 0.75, 0.125 * 0.75 * 0.1) << bar.joinIntoString (" ");

    // The Bass lane's menu: "Back to General MIDI" is the row above the greyed note on what a send applies.
    const auto shots = juce::File::getSpecialLocation (juce::File::tempDirectory);
    MenuBarOnScreen menus (screen, riffmill.program->window,
                           [&] (const juce::String& shown, const juce::String& name)
                           { return shootWindow (screen, shown, shots.getChildFile ("zellbox-sine-" + name + ".png")); });
    const auto& instrument = riffmill.layout.lanes[1].instrument;
    const auto menu = openPopupMenuAt (screen, menus,
                                       {riffmill.window.x + instrument.getCentreX(),
                                        riffmill.window.y + RiffmillWindow::menuBarHeight + instrument.getCentreY()});
    ASSERT_TRUE (menu.isNotEmpty()) << "no lane menu";
    const auto rows = menus.rowsOf (menu, 3, "bass-lane-menu");
    ASSERT_GE (rows.size(), 3u);
    ASSERT_TRUE (menus.clickRow (menu, rows[rows.size() - 2]));

    // The next Play has the SoundFont's bass back, partials and all.
    const auto gm = playFirstBar ("general-midi-bass");
    ASSERT_EQ (gm.size(), 5) << gm.joinIntoString (" ");
    EXPECT_GT (gm[3].getDoubleValue(), 0.02) << "still a sine: " << gm.joinIntoString (" ");
#endif
}
