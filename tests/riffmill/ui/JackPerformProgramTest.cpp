#include "RiffmillProgramSupport.h"

#include "../../project/ProgramStartSupport.h"
#include "../../project/ProgramWindowSupport.h"

#include "engine/devices/DeviceTestSupport.h"
#include "riffmill/ui/PerformLayout.h"
#include "riffmill/ui/PerformRules.h"

using namespace programtest;

namespace
{
/** numpy on jack_rec's 16-bit WAV, over spans "from:to" in seconds of the recording. "low" prints the energy below
    100 Hz of each span in dB (the kick); "chroma" prints, for each span after the first, the semitones by which its
    pitch classes are best matched by the first span's moved up; "level" prints each span's peak in dBFS. */
const char* const analyse = R"(
import sys, wave
import numpy as np
w = wave.open(sys.argv[2], 'rb')
rate, channels = w.getframerate(), w.getnchannels()
a = np.frombuffer(w.readframes(w.getnframes()), dtype='<i2').reshape(-1, channels)[:, 0] / 32768.0
def seg(span):
    begin, end = (int(float(t) * rate) for t in span.split(':'))
    return a[begin:end]
def spectrum(x):
    s = np.abs(np.fft.rfft(x * np.hanning(len(x)))) ** 2
    return s, np.fft.rfftfreq(len(x), 1.0 / rate)
def chroma(x):
    s, f = spectrum(x)
    keep = (f > 120) & (f < 2000)
    pc = np.round(12 * np.log2(f[keep] / 261.6256)).astype(int) % 12
    c = np.bincount(pc, weights=s[keep], minlength=12)
    return c / (np.linalg.norm(c) + 1e-30)
spans = sys.argv[3:]
if sys.argv[1] == 'low':
    out = []
    for span in spans:
        s, f = spectrum(seg(span))
        out.append('%.1f' % (10 * np.log10(s[f < 100].sum() + 1e-20)))
    print(' '.join(out))
elif sys.argv[1] == 'chroma':
    first = chroma(seg(spans[0]))
    print(' '.join(str(int(np.argmax([np.dot(chroma(seg(s)), np.roll(first, r)) for r in range(12)]))) for s in spans[1:]),
          ' '.join('%.2f' % v for v in first), '|', ' '.join('%.2f' % v for v in chroma(seg(spans[-1]))))
else:
    print(' '.join('%.1f' % (20 * np.log10(np.abs(seg(s)).max() + 1e-12)) for s in spans))
)";

juce::StringArray analysed (const char* kind, const juce::File& take, const juce::StringArray& spans)
{
    juce::String output;
    juce::StringArray arguments{kind, take.getFullPathName()};
    arguments.addArray (spans);
    engine::test::runPython (analyse, arguments, output);
    return juce::StringArray::fromTokens (output.trim(), " ", {});
}

juce::String spanOf (double from, double to)
{
    return juce::String (from, 2) + ":" + juce::String (to, 2);
}

/** Piano and drums on C chords in two sections, so that a capo shows as the whole band moving up. */
riffmill::Song twoSectionSong()
{
    riffmill::Song song;
    song.bpm = 120;
    song.key = "C";
    song.mutePad = song.muteBass = song.muteGuitar = song.muteMelody = true;

    for (const auto* name : {"Verse", "Chorus"})
    {
        riffmill::Section section;
        section.id = name;

        for (int i = 0; i < 2; ++i)
        {
            riffmill::Chord chord;
            chord.note = "C";
            section.chords.add (chord);
        }

        song.sections.add (section);
    }

    return song;
}

/** Where the Perform screen puts its controls over a panel of the Riffmill window's size. */
riffmill::PerformLayout performLayoutFor (const WindowInfo& info, const riffmill::Song& song)
{
    riffmill::PerformLayoutInput input;
    input.width = info.width;
    input.height = info.height - RiffmillWindow::menuBarHeight;
    input.weights = riffmill::performPartLengths (song.sections);
    input.blockCount = song.sections.size() + 1;
    return riffmill::layoutPerform (input);
}

const juce::Colour performGround{0xff15171cu}, stopFace{0xff5b6472u}, songFace{0xff5aa06au}, muteLit{0xff6b3540u};
} // namespace

// The real program on the JACK server: a two-section sketch plays in the Riffmill window; its toolbar's "Perform"
// shows the Perform screen over the panel, the controls whose hooks are not filled yet dimmed. Its Drums mute takes
// the kick out of the band and lights the panel's own, capo 2 moves the playing band two semitones up, "Rec: MIDI" is
// kept in the settings, and "< Back to Editor" hides it while the band plays on under the title "(Capo 2: band sounds
// in D)". Perform > "Performance Panel..." opens it again, filling the window as it was resized meanwhile.
TEST (JackPerformProgram, ThePerformScreenDrivesTheBandOverTheRiffmillPanel)
{
    if (!engine::test::jackServerAnswers())
        GTEST_SKIP() << "No JACK server answers; start one (jackd -d dummy) and point JACK_DEFAULT_SERVER at it.";

    const engine::test::ScopedJackTestLock jackLock;
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    const auto song = twoSectionSong();
    const auto scratch = writeScratchSketch (screen.home, song);
    ASSERT_TRUE (scratch.existsAsFile());
    const auto back = screen.home.getChildFile ("back");
    const auto shots = juce::File::getSpecialLocation (juce::File::tempDirectory);

    const auto portsBefore = engine::test::portsBeforeOpening();
    ProgramStart program (screen, screen.home, "perform.log", {},
                          "menu Song|Riffmill...\nwait-for " + back.getFullPathName() + "\nriffmill");
    const auto shown = waitForRiffmillWindow (screen, song, program.log);
    ASSERT_TRUE (shown.id.isNotEmpty()) << program.logText();
    const auto outputs = engine::test::waitForNewOutputPorts (portsBefore);
    ASSERT_EQ (outputs.size(), 2) << outputs.joinIntoString (", ") << "\n" << program.logText();

    const auto origin = shown.origin();
    const auto perform = performLayoutFor (shown.info, song);
    const auto click = [&] (juce::Point<int> p)
    {
        screen.x ({"xdotool", "mousemove", juce::String (p.x), juce::String (p.y)});
        juce::Thread::sleep (150);
        screen.x ({"xdotool", "click", "1"});
    };
    const auto clickAt = [&] (juce::Rectangle<int> r) { click ((r + origin).getCentre()); };
    const auto shoot = [&] (const juce::String& name)
    { return shootWindow (screen, "root", shots.getChildFile (name)); };
    const auto performShows = [&] (const riffmill::PerformLayout& layout, const juce::String& name)
    {
        return waitFor (
            [&]
            {
                const auto image = shoot (name);
                return image.isValid() && shareNear (image, (layout.stop + origin).reduced (8), stopFace, 40) > 0.5 &&
                       shareNear (image, (layout.muteLabel + origin).withTrimmedLeft (400), performGround, 4) > 0.9;
            },
            10000);
    };

    MenuBarOnScreen menuBar (
        screen, shown.id,
        [&] (const juce::String& window, const juce::String& name)
        { return shootWindow (screen, window, shots.getChildFile ("zellbox-perform-" + name + ".png")); });

    /** Clicks a box of the Perform screen and the row'th row of its pop-up list. */
    const auto chooseInBox = [&] (juce::Rectangle<int> box, size_t row)
    { return menuBar.chooseIn (menuBar.openBy ([&] { clickAt (box); }), row, "box-list"); };

    BandTake take (screen.home.getChildFile ("perform.wav"), outputs, 48);
    ASSERT_TRUE (take.started);
    take.until (1.0);
    clickAt (shown.layout.loop);
    clickAt (shown.layout.play);
    const auto played = take.since();

    // The toolbar's Perform shows the screen over the panel.
    take.until (played + 2.0);
    clickAt (shown.layout.perform);
    ASSERT_TRUE (performShows (perform, "zellbox-perform-screen.png")) << program.logText();
    {
        const auto image = shoot ("zellbox-perform-screen.png");
        EXPECT_LT (shareNear (image, (perform.song + origin).reduced (8), songFace, 12), 0.2)
            << "SONG has no Song Mode behind it yet and shows dimmed";
    }
    // Thin lines a few pixels high: a small share of the strip.
    EXPECT_TRUE (waitFor (
        [&]
        {
            return shareNear (shoot ("zellbox-perform-scope.png"), perform.scope + origin, juce::Colour (0xff1abc9cu),
                              40) > 0.003;
        },
        5000))
        << "the scope shows the playing band's level";

    // Drums off: the kick goes.
    take.until (played + 5.0);
    const auto beforeMute = take.since();
    clickAt (perform.mutes[5]);
    const auto muted = take.since();
    // The look and feel shades a lit face around its colour, with the name over it.
    EXPECT_TRUE (waitFor (
        [&] {
            return shareNear (shoot ("zellbox-perform-mute.png"), (perform.mutes[5] + origin).reduced (8), muteLit,
                              60) > 0.3;
        },
        5000));

    // Capo 2: the band is rendered again two semitones up.
    // A whole pass of the song (four bars) on each side of the capo, so both hear the same notes of the piano.
    take.until (muted + 9.0);
    ASSERT_TRUE (chooseInBox (perform.capo, 2));
    const auto capoed = take.since();

    take.until (capoed + 3.0);
    ASSERT_TRUE (chooseInBox (perform.recordMode, 1));

    // Back to the editor: the band plays on.
    take.until (capoed + 4.0);
    clickAt (perform.back);
    const auto wentBack = take.since();
    EXPECT_TRUE (waitFor (
        [&]
        {
            const auto image = shoot ("zellbox-perform-back.png");
            return image.isValid() && shareNear (image, (perform.stop + origin).reduced (8), stopFace, 40) < 0.2;
        },
        10000));
    ASSERT_TRUE (back.create());
    EXPECT_TRUE (waitFor ([&] { return program.logText().contains ("Riffmill title line:"); }, 10000));
    const auto titleLine = program.logText()
                               .fromLastOccurrenceOf ("Riffmill title line: ", false, false)
                               .upToFirstOccurrenceOf ("\n", false, false)
                               .trim();
    EXPECT_TRUE (titleLine.endsWith ("(Capo 2: band sounds in D)")) << titleLine;
    {
        const auto image = shoot ("zellbox-perform-back.png");
        EXPECT_GT (shareNear (image, (shown.layout.lanes[5].mute + origin).reduced (3), muteLit, 30), 0.4)
            << "the panel's Drums mute is lit";
    }

    take.until (wentBack + 3.0);
    const auto settings = screen.home.getChildFile (".config/Zellbox/Zellbox.settings");
    EXPECT_EQ (settingWithPython (settings, "perfRecordMode").getDoubleValue(), 1.0) << "Rec: MIDI";

    // The window resized, Perform > "Performance Panel..." fills it.
    screen.x ({"xdotool", "windowsize", "--sync", shown.id, "1200", "860"});
    EXPECT_TRUE (waitFor ([&] { return windowInfo (screen, shown.id).width == 1200; }, 5000));
    ASSERT_TRUE (menuBar.findWords (4));
    screen.x ({"xdotool", "windowactivate", "--sync", shown.id});
    ASSERT_TRUE (menuBar.choose (4, 2, "perform-menu"));
    const auto resized = performLayoutFor (windowInfo (screen, shown.id), song);
    EXPECT_TRUE (performShows (resized, "zellbox-perform-resized.png")) << program.logText();

    take.recorder.waitForProcessToFinish (60000);

    const auto low =
        analysed ("low", take.file, {spanOf (beforeMute - 2.5, beforeMute - 0.5), spanOf (muted + 0.5, muted + 2.5)});
    ASSERT_EQ (low.size(), 2) << low.joinIntoString (" ");
    EXPECT_GE (low[0].getDoubleValue() - low[1].getDoubleValue(), 15.0)
        << "below 100 Hz before and after the Drums mute: " << low.joinIntoString (" ");

    const auto shift =
        analysed ("chroma", take.file, {spanOf (muted + 0.5, muted + 8.5), spanOf (capoed + 2.5, capoed + 10.5)});
    ASSERT_GE (shift.size(), 1) << shift.joinIntoString (" ");
    EXPECT_EQ (shift[0], "2") << "semitones the band moved with capo 2; the pitch classes before | after: "
                              << shift.joinIntoString (" ");

    const auto level = analysed ("level", take.file, {spanOf (wentBack + 0.5, wentBack + 2.5)});
    ASSERT_EQ (level.size(), 1);
    EXPECT_GT (level[0].getDoubleValue(), -30.0) << "the band plays on after Back";

    EXPECT_EQ (quitAnsweringNo (screen, program), 0) << program.logText();
}
