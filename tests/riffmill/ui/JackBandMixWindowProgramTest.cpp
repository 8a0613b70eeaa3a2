#include "ChordPanelFixture.h"
#include "RiffmillProgramSupport.h"

#include "../../project/ProgramStartSupport.h"

#include "engine/devices/DeviceTestSupport.h"
#include "riffmill/ui/BandMixComponent.h"

using namespace programtest;

namespace
{
/** numpy on jack_rec's 16-bit WAV. "low FILE from:to ..." prints the energy below 150 Hz of each span (seconds of
    the recording) in dB. "echo FILE from to" prints the lag in milliseconds, between 100 and 800, at which the
    span is best predicted by its own past, and how well (the correlation): a delay's tail repeats itself exactly. */
const char* const analyse = R"(
import sys, wave
import numpy as np
w = wave.open(sys.argv[2], 'rb')
rate, channels = w.getframerate(), w.getnchannels()
a = np.frombuffer(w.readframes(w.getnframes()), dtype='<i2').reshape(-1, channels)[:, 0] / 32768.0
if sys.argv[1] == 'low':
    out = []
    for span in sys.argv[3:]:
        begin, end = (int(float(t) * rate) for t in span.split(':'))
        seg = a[begin:end] * np.hanning(end - begin)
        spectrum = np.abs(np.fft.rfft(seg)) ** 2
        freqs = np.fft.rfftfreq(len(seg), 1.0 / rate)
        out.append('%.1f' % (10 * np.log10(spectrum[freqs < 150].sum() + 1e-20)))
    print(' '.join(out))
else:
    begin, end = int(float(sys.argv[3]) * rate), int(float(sys.argv[4]) * rate)
    low, high = int(0.1 * rate), int(0.45 * rate)
    window = a[begin:end]
    past = a[begin - high:end]
    n = len(window)
    size = 1 << int(np.ceil(np.log2(len(past) + n)))
    corr = np.fft.irfft(np.fft.rfft(past, size) * np.conj(np.fft.rfft(window, size)), size)
    sums = np.concatenate(([0.0], np.cumsum(past ** 2)))
    best, lag = -1.0, 0
    for L in range(low, high + 1):
        start = high - L
        energy = sums[start + n] - sums[start]
        c = corr[start] / np.sqrt(energy * (window ** 2).sum() + 1e-30)
        if c > best:
            best, lag = c, L
    print('%.2f %.4f %.1f' % (lag * 1000.0 / rate, best, 20 * np.log10(np.abs(window).max() + 1e-12)))
)";

/** Whether no key "bandMix" stands anywhere in a JSON file, as python3's json reads it. */
const char* const withoutBandMix = R"(
import json, sys
def keys(v):
    if isinstance(v, dict):
        for k, x in v.items():
            yield k
            yield from keys(x)
    elif isinstance(v, list):
        for x in v:
            yield from keys(x)
print('none' if 'bandMix' not in set(keys(json.load(open(sys.argv[1], encoding='utf-8')))) else 'found')
)";

/** A settings file's value for a key, read by python3's xml.etree. */
const char* const settingValue = R"(
import sys, xml.etree.ElementTree as ET
print(''.join(v.get('val') for v in ET.parse(sys.argv[1]).getroot().findall('VALUE') if v.get('name') == sys.argv[2]))
)";

juce::String python (const char* script, const juce::StringArray& arguments)
{
    juce::String output;
    engine::test::runPython (script, arguments, output);
    return output.trim();
}

/** The echo analysis of a take from 1.0 to 1.6 s after Stop, when the delay's tail alone sounds: lag, correlation
    and peak. */
juce::StringArray echoAfterStop (const juce::File& take, double stopped)
{
    return juce::StringArray::fromTokens (
        python (analyse, {"echo", take.getFullPathName(), juce::String (stopped + 1.0), juce::String (stopped + 1.6)}),
        " ", {});
}


/** A start of the program that opens the Riffmill window through Song > "Riffmill...", with the two outputs it
    adds to the JACK server. */
struct RiffmillStart
{
    RiffmillStart (const DisplayWithWindowManager& screen, const riffmill::Song& song, const juce::String& logName)
        : portsBefore (engine::test::portsBeforeOpening())
        , program (screen, screen.home, logName, {}, "menu Song|Riffmill...")
        , shown (waitForRiffmillWindow (screen, song, program.log))
        , outputs (shown.id.isNotEmpty() ? engine::test::waitForNewOutputPorts (portsBefore) : juce::StringArray())
    {
    }

    bool ready() const { return shown.id.isNotEmpty() && outputs.size() == 2; }

    const juce::StringArray portsBefore;
    ProgramStart program;
    const RiffmillOnScreen shown;
    const juce::StringArray outputs;
};

/** Where the band mix puts the Bass row's low-cut slider and "Master settings…", and the Master FX window its
    Delay "On" switch, in their windows (the layouts of BandMixComponent::resized and MasterFxComponent::resized). */
const juce::Rectangle<int> bassLowCut{16 + 210 + 6, 16 + 36 + 10 + 26 + 84 + 10, 126 - 12, 42};
const juce::Point<int> masterSettings{16 + 968 / 2 - 6 + 12 + 14 + 95, 16 + 36 + 10 + 26 + 6 * 84 + 14 + 94};
const juce::Point<int> delayOn{16 + 328 - 30, 16 + 26 + 6 + 2 * 138 + 13};
} // namespace

// The real program on the JACK server: a bass-only sketch plays; FX opens "Band mix" above the Riffmill window; the
// Bass low cut dragged to 300 Hz takes the lows away and Ctrl+Z brings them back; "Master settings…" opens "Master
// FX", whose Delay On makes the band repeat itself 300 ms later. The switch is kept for the next start, the sketch
// keeps no mix, and the next start plays with the delay.
TEST (JackBandMixWindowProgram, TheMixIsHeardUndoneAndTheMasterDelayKept)
{
    if (!engine::test::jackServerAnswers())
        GTEST_SKIP() << "No JACK server answers; start one (jackd -d dummy) and point JACK_DEFAULT_SERVER at it.";

    const engine::test::ScopedJackTestLock jackLock;
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    const auto song = chordtest::bassOnlySong();
    const auto scratch = writeScratchSketch (screen.home, song);
    ASSERT_TRUE (scratch.existsAsFile());
    const auto data = scratch.getParentDirectory();

    const auto shots = juce::File::getSpecialLocation (juce::File::tempDirectory);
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
        juce::Thread::sleep (100);
        screen.x ({"xdotool", "click", "1"});
    };

    {
        RiffmillStart first (screen, song, "first.log");
        auto& program = first.program;
        const auto& shown = first.shown;
        const auto& outputs = first.outputs;
        ASSERT_TRUE (first.ready()) << outputs.joinIntoString (", ") << "\n" << program.logText();
        const auto button = [&] (juce::Rectangle<int> b) { return (b + shown.origin()).getCentre(); };

        BandTake take (screen.home.getChildFile ("mix.wav"), outputs, 40);
        ASSERT_TRUE (take.started);
        take.until (1.0);
        click (button (shown.layout.loop));
        click (button (shown.layout.play));

        // FX opens the band mix, owned by the Riffmill window.
        take.until (2.0);
        click (button (shown.layout.fx));
        const auto bandMix = waitForWindow (screen, "^Band mix$");
        ASSERT_TRUE (bandMix.isNotEmpty()) << windowNames (screen) << "\n" << program.logText();
        const auto owner = screen.x ({"xprop", "-id", bandMix, "WM_TRANSIENT_FOR"});
        EXPECT_EQ (owner.fromFirstOccurrenceOf ("# ", false, false).trim().getHexValue64(), shown.id.getLargeIntValue())
            << owner;
        EXPECT_EQ (windowInfo (screen, bandMix).width, 1014) << screen.x ({"xwininfo", "-id", bandMix});
        const auto mixAt = [&]
        {
            const auto i = windowInfo (screen, bandMix);
            return juce::Point<int> (i.x, i.y);
        };
        const auto lowCutLit = [&]
        {
            const auto image = shootWindow (screen, bandMix, shots.getChildFile ("zellbox-band-mix-program.png"));
            return image.isValid() ? shareNear (image, bassLowCut, juce::Colour (0xff1abc9cu), 48) : -1.0;
        };
        EXPECT_TRUE (waitFor (
            [&]
            {
                const auto lit = lowCutLit();
                return lit >= 0 && lit < 0.02;
            },
            10000));

        const auto before = take.since();
        take.until (before + 2.5);

        // The Bass low cut dragged over its whole track to 300 Hz.
        const auto track = bassLowCut + mixAt();
        move ({track.getX() + 4, track.getCentreY()});
        screen.x ({"xdotool", "mousedown", "1"});

        for (int x = track.getX() + 10; x <= track.getRight() + 40; x += 12)
        {
            move ({x, track.getCentreY()});
            juce::Thread::sleep (30);
        }

        screen.x ({"xdotool", "mouseup", "1"});
        const auto dragged = take.since();
        EXPECT_TRUE (waitFor ([&] { return lowCutLit() > 0.04; }, 10000)) << "the slider did not follow the mouse";
        take.until (dragged + 3.0);

        // Ctrl+Z in the Riffmill window brings the slider and the sound back.
        // (Once the window manager has handed it the focus: a key sent before goes to the band mix.)
        screen.x ({"xdotool", "windowactivate", "--sync", shown.id});
        EXPECT_TRUE (waitFor (
            [&] {
                return screen.x ({"xdotool", "getactivewindow"}).trim().getLargeIntValue() ==
                       shown.id.getLargeIntValue();
            },
            5000));
        juce::Thread::sleep (300);
        screen.x ({"xdotool", "key", "ctrl+z"});
        const auto undone = take.since();
        EXPECT_TRUE (waitFor (
            [&]
            {
                const auto lit = lowCutLit();
                return lit >= 0 && lit < 0.02;
            },
            10000))
            << "Ctrl+Z left the slider where it was";
        take.until (undone + 3.0);

        // "Master settings…" opens the Master FX window; its Delay On goes on.
        click (masterSettings + mixAt());
        const auto masterFx = waitForWindow (screen, "^Master FX$");
        ASSERT_TRUE (masterFx.isNotEmpty()) << windowNames (screen) << "\n" << program.logText();
        juce::Thread::sleep (500);
        const auto fxInfo = windowInfo (screen, masterFx);
        click (delayOn + juce::Point<int> (fxInfo.x, fxInfo.y));
        shootWindow (screen, masterFx, shots.getChildFile ("zellbox-master-fx-program.png"));
        shootWindow (screen, "root", shots.getChildFile ("zellbox-mix-windows-program.png"));
        take.until (take.since() + 2.0);

        // Both windows out of the way of Stop.
        screen.x ({"xdotool", "windowmove", masterFx, "1590", "990"});
        screen.x ({"xdotool", "windowmove", bandMix, "1590", "990"});
        juce::Thread::sleep (500);
        click (button (shown.layout.stop));
        const auto stopped = take.since();

        take.recorder.waitForProcessToFinish (60000);
        const auto low = juce::StringArray::fromTokens (
            python (analyse,
                    {"low", take.file.getFullPathName(), juce::String (before) + ":" + juce::String (before + 2.0),
                     juce::String (dragged + 0.7) + ":" + juce::String (dragged + 2.7),
                     juce::String (undone + 0.7) + ":" + juce::String (undone + 2.7)}),
            " ", {});
        ASSERT_EQ (low.size(), 3) << low.joinIntoString (" ");
        EXPECT_GE (low[0].getDoubleValue() - low[1].getDoubleValue(), 20.0)
            << "below 150 Hz before, with the low cut and after Ctrl+Z: " << low.joinIntoString (" ");
        EXPECT_LE (std::abs (low[0].getDoubleValue() - low[2].getDoubleValue()), 6.0) << low.joinIntoString (" ");

        const auto echo = echoAfterStop (take.file, stopped);
        ASSERT_EQ (echo.size(), 3) << echo.joinIntoString (" ");
        EXPECT_NEAR (echo[0].getDoubleValue(), 300.0, 1.0)
            << "lag, correlation, peak dBFS: " << echo.joinIntoString (" ");
        EXPECT_GT (echo[1].getDoubleValue(), 0.9) << echo.joinIntoString (" ");

        EXPECT_EQ (quitAnsweringNo (screen, program), 0) << program.logText();
    }

    const auto settings = data.getChildFile ("Zellbox.settings");
    const auto delaySetting = python (settingValue, {settings.getFullPathName(), "arrangerDelayOn"});
    EXPECT_EQ (delaySetting.getDoubleValue(), 1.0) << delaySetting;
    EXPECT_EQ (python (withoutBandMix, {scratch.getFullPathName()}), "none") << scratch.loadFileAsString();

    // The next start plays with the delay.
    RiffmillStart next (screen, song, "second.log");
    auto& program = next.program;
    const auto& shown = next.shown;
    const auto& outputs = next.outputs;
    ASSERT_TRUE (next.ready()) << outputs.joinIntoString (", ") << "\n" << program.logText();

    BandTake take (screen.home.getChildFile ("next.wav"), outputs, 10);
    ASSERT_TRUE (take.started);
    take.until (1.0);
    click ((shown.layout.play + shown.origin()).getCentre());
    const auto played = take.since();
    take.until (played + 3.0);
    click ((shown.layout.stop + shown.origin()).getCentre());
    const auto stopped = take.since();
    shootWindow (screen, "root", shots.getChildFile ("zellbox-band-mix-next-start.png"));
    juce::String band;
    take.analyse (played, stopped, {}, band);

    const auto echo = echoAfterStop (take.file, stopped);
    ASSERT_EQ (echo.size(), 3) << echo.joinIntoString (" ");
    EXPECT_NEAR (echo[0].getDoubleValue(), 300.0, 1.0) << echo.joinIntoString (" ") << "; the band: " << band;
    EXPECT_GT (echo[1].getDoubleValue(), 0.9) << echo.joinIntoString (" ");
    EXPECT_EQ (quitAnsweringNo (screen, program), 0) << program.logText();
}
