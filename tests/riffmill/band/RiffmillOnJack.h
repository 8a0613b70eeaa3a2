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

/** The onsets of jack_rec's WAV (argument 1) from a second (argument 2) on, one a line in seconds: where the first
    channel first reaches a tenth of its peak after a quarter of a second below it. Then, on a line of its own, the
    loudest level from a second (argument 3) on, in dBFS. */
inline const char* const drumOnsetsScript = R"(
import sys, wave
import numpy as np
w = wave.open(sys.argv[1], 'rb')
rate = w.getframerate()
a = np.abs(np.frombuffer(w.readframes(w.getnframes()), dtype='<i2').reshape(-1, w.getnchannels())[:, 0] / 32768.0)
start, tail = int(float(sys.argv[2]) * rate), int(float(sys.argv[3]) * rate)
body = a[start:tail]
threshold = body.max() / 10 if len(body) else 1
quiet = int(0.25 * rate)
last = -quiet
for i in np.nonzero(body >= threshold)[0]:
    if i - last >= quiet:
        print('%.5f' % ((start + i) / rate))
    last = i
print('level %.1f' % (20 * np.log10(max(a[tail:].max() if len(a) > tail else 0, 1e-9))))
)";

/** The song's drums choice ("ovSongDrums") in a sketch file (argument 1), or "<none>". */
inline const char* const songDrumsScript = R"(
import sys, json
print(json.load(open(sys.argv[1])).get('ovSongDrums', '<none>'), end='')
)";

/** A sketch at 120 BPM, one section of C and G, whose band plays only drums. */
inline riffmill::Song drumsOnlySong()
{
    riffmill::Song song;
    song.bpm = 120;
    riffmill::Section verse;
    verse.id = "Verse";

    for (const auto* root : {"C", "G"})
    {
        riffmill::Chord chord;
        chord.note = root;
        verse.chords.add (chord);
    }

    song.sections.add (verse);
    auto& lanes = song.songLanePatterns;

    for (auto* lane : {&lanes.pad, &lanes.bass, &lanes.piano, &lanes.guitar, &lanes.melody})
        *lane = "off";

    return song;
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
