#include "ProgramStartSupport.h"

#include "../engine/EngineTestSupport.h"
#include "../tracks/TransportBarProgramSupport.h"

using namespace programtest;

namespace
{
/** numpy: the gaps between the clicks of a 16- or 24-bit WAV (as jack_rec and the renderer write), each onset where
    a click (after 0.2 s of quiet) first reaches half its own peak, as "GAP GAP ...". */
const char* const clickGapsScript = R"(
import sys, wave
import numpy as np
w = wave.open(sys.argv[1], 'rb')
width, channels, rate = w.getsampwidth(), w.getnchannels(), w.getframerate()
raw = w.readframes(w.getnframes())
if width == 2:
    a = np.frombuffer(raw, dtype='<i2').reshape(-1, channels)[:, 0] / 32768.0
else:
    b = np.frombuffer(raw, dtype=np.uint8).reshape(-1, channels, 3)[:, 0, :].astype(np.int32)
    a = ((b[:, 0] | (b[:, 1] << 8) | (b[:, 2] << 16)) << 8 >> 8) / 8388608.0
n = int(0.001 * rate)
env = np.sqrt(np.convolve(a * a, np.ones(n) / n, mode='same'))
onsets, last, quiet, reach = [], -10**9, int(0.2 * rate), int(0.03 * rate)
for i in np.nonzero(env > 0.1 * env.max())[0]:
    if i - last >= quiet and reach <= i < len(env) - reach:  # a click cut by the recording's ends is left out
        around = env[max(0, i - reach):i + reach]
        onsets.append((max(0, i - reach) + np.nonzero(around >= 0.5 * around.max())[0][0]) / rate)
    last = i
print(*np.round(np.diff(onsets), 4))
)";

struct JackTempoFollowProgramTest : public JackProgramTest
{
    /** The two output ports that appeared since before was listed. */
    static juce::StringArray newOutputs (const juce::StringArray& before)
    {
        juce::StringArray outputs;

        for (auto port : juce::StringArray::fromLines (engine::test::runTool ({"jack_lsp"})))
            if (!before.contains (port) && (port.endsWith (":out_1") || port.endsWith (":out_2")))
                outputs.add (port.trim());

        outputs.sort (false);
        return outputs;
    }

    static juce::StringArray gapsIn (const juce::File& wav, juce::String& output)
    {
        engine::test::runPython (clickGapsScript, {wav.getFullPathName()}, output);
        return juce::StringArray::fromTokens (output.trim(), " ", {});
    }

    /** Records the playing program for three seconds; the gaps between its clicks (a busy server now and then
        records a port it has not yet connected as silence, or jack_rec drops frames: another take is fair). */
    juce::StringArray recordGaps (const juce::StringArray& outputs, const juce::String& name)
    {
        const auto recording = screen->home.getChildFile (name + ".wav");
        juce::String output;
        juce::StringArray gaps;

        for (int attempt = 0; attempt < 3 && gaps.size() < 3; ++attempt)
        {
            recording.deleteFile();
            // jack_rec drops the frames its disk thread has no room for (and says so): a gap it cut short is no
            // fault of the playback, so such a take is taken again, with a buffer larger than the whole take.
            const auto said = engine::test::runTool ({"jack_rec", "-f", recording.getFullPathName(), "-d", "3", "-b",
                                                      "16", "-B", "262144", outputs[0], outputs[1]});

            if (said.contains ("overruns") || said.contains ("cannot write"))
                continue;

            gaps = gapsIn (recording, output);
        }

        return gaps;
    }

    static void expectGaps (const juce::StringArray& gaps, double seconds, const juce::String& what)
    {
        EXPECT_GE (gaps.size(), 3) << what;

        for (const auto& gap : gaps)
            // Each click lands on one of the stretcher's hops, within about 6 ms of its time.
            EXPECT_NEAR (gap.getDoubleValue(), seconds, 0.014) << what << ": " << gaps.joinIntoString (" ");
    }
};
} // namespace

// A 100 BPM song holding a 100 BPM click loop, opened from the command line and played through JACK: at a tempo
// of 120 typed into the transport bar the clip keeps its own time, until Preferences > "Warp audio to project tempo
// (all clips)" makes it follow; the song saved with Ctrl+S renders the same way.
TEST_F (JackTempoFollowProgramTest, JackAClipFollowsTheTempoOnceWarpIsOn)
{
    const auto& home = screen->home;
    const auto clicks = home.getChildFile ("clicks.wav");
    engine::test::runTool ({"sox", "-D", "-n", "-r", "48000", "-b", "16", "-c", "1", clicks.getFullPathName(), "synth", "0.01",
                            "sine", "2000", "vol", "0.5", "pad", "0", "0.59", "repeat", "39"});
    ASSERT_TRUE (clicks.existsAsFile());
    const auto song = home.getChildFile ("Songs/clicks.zellbox");
    ASSERT_TRUE (song.getParentDirectory().createDirectory());
    ASSERT_TRUE (song.replaceWithText (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EDIT appVersion=\"0.1.0\"><TEMPOSEQUENCE>"
        "<TEMPO startBeat=\"0\" bpm=\"100\"/><TIMESIG startBeat=\"0\" numerator=\"4\" denominator=\"4\"/>"
        "</TEMPOSEQUENCE><TRACK id=\"10\" name=\"Clicks\"><AUDIOCLIP id=\"11\" name=\"Clicks\" start=\"0\" "
        "length=\"24\" source=\"" +
        clicks.getFullPathName() + "\"/></TRACK></EDIT>\n"));

    const auto portsBefore = juce::StringArray::fromLines (engine::test::runTool ({"jack_lsp"}));
    // Preferences > "Warp audio to project tempo (all clips)" is chosen through the menu bar's own answer once the
    // test creates the file: which items of that menu are offered changes as commands come, so no walk by keys.
    const auto warp = home.getChildFile ("warp");
    program = std::make_unique<ProgramStart> (*screen, home, "program.log", song,
                                              "wait-for " + warp.getFullPathName() +
                                                  "\nmenu Preferences|Warp audio to project tempo");
    const auto id = waitForWindow (*screen, "^clicks  -  Zellbox [0-9.]+$");
    ASSERT_TRUE (id.isNotEmpty()) << program->logText();
    juce::StringArray outputs;
    ASSERT_TRUE (waitFor (
        [&]
        {
            outputs = newOutputs (portsBefore);
            return outputs.size() == 2;
        },
        30000))
        << engine::test::runTool ({"jack_lsp"});

    const auto info = windowInfo (*screen, id);
    const auto shots = home.getChildFile ("shots");
    shots.createDirectory();
    const auto barTop = transportbartest::waitForBarTop (
        [&] (const juce::File& shot) { screen->x ({"import", "-window", id, shot.getFullPathName()}); },
        shots.getChildFile ("window.png"));
    ASSERT_GE (barTop, 0) << "no transport bar in " << shots.getChildFile ("window.png").getFullPathName();

    const auto typeTempo = [&] (const juce::String& bpm)
    {
        screen->x ({"xdotool", "windowactivate", "--sync", id});
        screen->x ({"xdotool", "mousemove", juce::String (info.x + 253), juce::String (info.y + barTop + 24), "click",
                    "1"});
        juce::Thread::sleep (400);
        screen->x ({"xdotool", "key", "ctrl+a"});
        screen->x ({"xdotool", "type", "--delay", "60", bpm});
        screen->x ({"xdotool", "key", "Return"});
        juce::Thread::sleep (400);
    };
    const auto playAndRecord = [&] (const juce::String& name)
    {
        screen->x ({"xdotool", "windowactivate", "--sync", id});
        screen->x ({"xdotool", "mousemove", juce::String (info.x + info.width / 2), juce::String (info.y + 400)});
        screen->x ({"xdotool", "key", "space"});
        juce::Thread::sleep (600);
        auto gaps = recordGaps (outputs, name);
        screen->x ({"xdotool", "key", "space"});
        juce::Thread::sleep (600);
        return gaps;
    };
    const auto openPreferences = [&]
    {
        screen->x ({"xdotool", "windowactivate", "--sync", id});
        screen->x ({"xdotool", "mousemove", juce::String (info.x + 25), juce::String (info.y + 12), "click", "1"});
        EXPECT_TRUE (waitForWindow (*screen, "^menu$", 10000).isNotEmpty()) << windowNames (*screen);
        juce::Thread::sleep (400);
        screen->x ({"xdotool", "key", "--delay", "150", "Right", "Right", "Right"});
        juce::Thread::sleep (400);
    };

    typeTempo ("120");
    expectGaps (playAndRecord ("tempo-120"), 0.6, "the clip keeps its own tempo");

    screen->x ({"xdotool", "key", "ctrl+z"}); // back to 100 BPM
    juce::Thread::sleep (400);

    // Preferences: the warp item, then the menu opened to see its tick.
    ASSERT_TRUE (warp.create());
    ASSERT_TRUE (waitFor ([&] { return program->logText().contains ("Test step done: menu Preferences|"); }, 10000))
        << program->logText();
    openPreferences();
    const auto ticked = juce::File ("~/preferences-warp-ticked.png"); // kept with ZELLBOX_KEEP_TEST_HOME for a look
    screen->x ({"import", "-window", "root", ticked.getFullPathName()});
    EXPECT_TRUE (juce::ImageFileFormat::loadFrom (ticked).isValid());
    screen->x ({"xdotool", "key", "Escape"});
    juce::Thread::sleep (300);
    screen->x ({"xdotool", "key", "Escape"});
    juce::Thread::sleep (300);
    const auto settings = home.getChildFile (".config/Zellbox/Zellbox.settings");
    EXPECT_TRUE (waitFor ([&] { return settings.loadFileAsString().contains ("globalWarpAudio"); }, 5000))
        << settings.loadFileAsString();

    typeTempo ("120");
    expectGaps (playAndRecord ("warped-120"), 0.5, "the clip follows the tempo");

    screen->x ({"xdotool", "windowactivate", "--sync", id});
    screen->x ({"xdotool", "key", "ctrl+s"});
    ASSERT_TRUE (waitFor ([&] { return song.loadFileAsString().contains ("autoTempo=\"1\""); }, 10000))
        << song.loadFileAsString();

#ifdef ZELLBOX_RENDER_EDIT_PATH // the render program is built with the benchmarks
    const auto rendered = home.getChildFile ("saved.wav");
    juce::String output;
    ASSERT_EQ (engine::test::runProgram ({ZELLBOX_RENDER_EDIT_PATH, song.getFullPathName(), rendered.getFullPathName()},
                                         output),
               0)
        << output;
    expectGaps (gapsIn (rendered, output), 0.5, "the saved song rendered");
#endif
    EXPECT_EQ (quitAnsweringNo (*screen, *program), 0);
}
