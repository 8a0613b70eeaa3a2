#pragma once

#include "../ui/RiffmillProgramSupport.h"

#include "engine/devices/DeviceTestSupport.h"
#include "riffmill/model/SketchFiles.h"
#include "riffmill/ui/RiffmillPanelLayout.h"

#include <gtest/gtest.h>

namespace programtest
{

/** numpy on a 16-bit WAV (jack_rec's). "quiet FILE FROM" prints the loudest 10 ms window from FROM seconds on, and
    the loudest before it, in dBFS. "sine FILE FROM TO" prints, for the span, the strongest frequency, how far it
    is from the nearest equal-tempered note in cents, the share of the energy within 3 % of it and of its octave
    multiples (a sine's partials are none), and the peak. */
inline const char* const bandSpectrumScript = R"(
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

/** bandSpectrumScript's words for the arguments (empty when it failed). */
inline juce::StringArray analysedBand (const juce::StringArray& arguments)
{
    juce::String output;
    engine::test::runPython (bandSpectrumScript, arguments, output);
    return juce::StringArray::fromTokens (output.trim(), " ", {});
}

/** The pitch class (0 for C .. 11) nearest a frequency. */
inline int pitchClassOf (double hertz)
{
    const auto semitones = 12.0 * std::log2 (hertz / 261.6256);
    return (int)std::lround (std::fmod (std::fmod (semitones, 12.0) + 12.0, 12.0)) % 12;
}

/** The real program on the JACK server with a sketch open in its Riffmill window: the sketch is written into the
    data folder and chosen as the last one, the window opens by the test steps, and the program's two outputs are
    found among the server's ports. */
struct RiffmillOnJack
{
    static constexpr int width = 1120, height = 760;

    juce::File dataFolder() const { return screen.home.getChildFile (".config").getChildFile ("Zellbox"); }

    /** Starts it, with test steps to run once the window opened; check ready afterwards (a failure has been
        reported). */
    void start (const riffmill::Song& song, const juce::String& sketchName, const juce::StringArray& furtherSteps = {})
    {
        const auto data = dataFolder();
        ASSERT_TRUE (data.getChildFile ("Sketches").createDirectory());
        ASSERT_TRUE (riffmill::writeSketchFile (data.getChildFile ("Sketches").getChildFile (sketchName + ".json"),
                                                riffmill::sketchJsonText (song, {}, {}, {})));
        ASSERT_TRUE (data.getChildFile ("Zellbox.settings")
                         .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                           "  <VALUE name=\"rmLastSketch\" val=\"" +
                                           sketchName + "\"/>\n</PROPERTIES>\n"));

        const auto portsBefore = engine::test::portsBeforeOpening();
        program = std::make_unique<RiffmillProgram> (screen, furtherSteps);
        log = program->log;
        ASSERT_TRUE (program->openRiffmill()) << log.loadFileAsString();
        const auto id = program->window;
        outputs = engine::test::waitForNewOutputPorts (portsBefore);
        ASSERT_EQ (outputs.size(), 2) << outputs.joinIntoString (", ") << "\n" << log.loadFileAsString();

        riffmill::PanelLayoutInput input;
        input.width = width;
        input.height = height - RiffmillWindow::menuBarHeight;
        input.featureRowsWanted = riffmill::wantedFeatureRows (song);
        layout = riffmill::layoutPanel (input);
        window = windowInfo (screen, id);
        ready = true;
    }

    /** Clicks the middle of a part of the panel with xdotool. */
    void click (juce::Rectangle<int> area) const
    {
        screen.x ({"xdotool", "mousemove", juce::String (window.x + area.getCentreX()),
                   juce::String (window.y + RiffmillWindow::menuBarHeight + area.getCentreY()), "click", "1"});
    }

    const DisplayWithWindowManager& screen;
    std::unique_ptr<RiffmillProgram> program;
    juce::File log;
    juce::StringArray outputs; ///< the program's two outputs, in order
    riffmill::PanelLayout layout;
    WindowInfo window;
    bool ready = false;
};

} // namespace programtest
