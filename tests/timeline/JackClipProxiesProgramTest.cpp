#include "../project/ProgramStartSupport.h"

#include "../engine/EngineTestSupport.h"

using namespace programtest;

namespace
{
/** numpy: the best normalised correlation of a recording (16-bit WAV, first channel) with a reference (any WAV sox
    reads), over every lag. */
const char* const matchScript = R"(
import subprocess, sys, wave
import numpy as np
w = wave.open(sys.argv[1], 'rb')
raw = w.readframes(w.getnframes())
rec = np.frombuffer(raw, dtype='<i2').reshape(-1, w.getnchannels())[:, 0] / 32768.0
ref = np.frombuffer(subprocess.run(['sox', sys.argv[2], '-t', 'f32', '-c', '1', '-'], capture_output=True,
                                   check=True).stdout, dtype=np.float32).astype(np.float64)
piece = rec[len(rec) // 4:len(rec) // 4 + 24000]  # half a second from inside the take
if np.sqrt(np.mean(piece ** 2)) < 1e-3:
    print('silent'); sys.exit(0)
n = 1 << int(np.ceil(np.log2(len(ref) + len(piece))))
corr = np.fft.irfft(np.fft.rfft(ref, n) * np.conj(np.fft.rfft(piece, n)), n)[:len(ref) - len(piece)]
lag = int(np.argmax(corr))
window = ref[lag:lag + len(piece)]
print('%.4f' % (corr[lag] / np.sqrt(np.sum(piece ** 2) * np.sum(window ** 2))))
)";

juce::String toolOutput (const juce::StringArray& command)
{
    return engine::test::runTool (command);
}
} // namespace

// A song holding a reversed clip and a clip with a lowpass effect, opened from the command line: the timeline's
// badge counts the two clips being made ready, then hides; played through JACK, the reversed clip sounds backwards.
TEST_F (JackProgramTest, JackReversedAndEffectClipsGetReadyAndTheReversedOnePlaysBackwards)
{
    const auto& home = screen->home;
    const auto forwards = home.getChildFile ("forwards.flac"), filtered = home.getChildFile ("filtered.flac");

    // Long enough, and slow enough to decode, that making them ready takes a while.
    for (const auto& file : {forwards, filtered})
        toolOutput ({"sox", "-n", "-r", "48000", "-b", "16", "-c", "1", file.getFullPathName(), "synth", "300",
                     "whitenoise", "vol", "0.5"});

    ASSERT_TRUE (forwards.existsAsFile() && filtered.existsAsFile());
    const auto song = home.getChildFile ("Songs/proxies.zellbox");
    ASSERT_TRUE (song.getParentDirectory().createDirectory());
    ASSERT_TRUE (song.replaceWithText (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EDIT appVersion=\"0.1.0\"><TEMPOSEQUENCE>"
        "<TEMPO startBeat=\"0\" bpm=\"120\"/><TIMESIG startBeat=\"0\" numerator=\"4\" denominator=\"4\"/>"
        "</TEMPOSEQUENCE><TRACK id=\"10\" name=\"Backwards\"><AUDIOCLIP id=\"11\" name=\"Backwards\" start=\"0\" "
        "length=\"60\" offset=\"10\" isReversed=\"1\" source=\"" +
        forwards.getFullPathName() +
        "\"/></TRACK><TRACK id=\"20\" name=\"Muffled\"><AUDIOCLIP id=\"21\" name=\"Muffled\" start=\"120\" "
        "length=\"60\" effectsEnabled=\"1\" source=\"" +
        filtered.getFullPathName() +
        "\"><EFFECTS><EFFECT type=\"filter\"><PLUGIN type=\"lowpass\" id=\"22\" process=\"0\" frequency=\"1000\"/>"
        "</EFFECT></EFFECTS></AUDIOCLIP></TRACK></EDIT>\n"));

    const auto portsBefore = juce::StringArray::fromLines (toolOutput ({"jack_lsp"}));
    program = std::make_unique<ProgramStart> (*screen, home, "program.log", song,
                                              "proxy-badge shown\nproxy-badge hidden");
    const auto id = waitForWindow (*screen, "^proxies  -  Zellbox [0-9.]+$");
    ASSERT_TRUE (id.isNotEmpty()) << program->logText();

    ASSERT_TRUE (waitFor ([&] { return program->logText().contains ("Proxy badge: Getting"); }, 60000))
        << program->logText();
    const auto shot = shootWindow (*screen, id, home.getChildFile ("proxy-badge.png"));
    EXPECT_TRUE (shot.isValid());
    const auto badgeLine = program->logText().fromFirstOccurrenceOf ("Proxy badge: ", false, false).upToFirstOccurrenceOf ("\n", false, false);
    EXPECT_TRUE (badgeLine.startsWith (juce::String::fromUTF8 ("Getting 2 audio clips ready to play\xe2\x80\xa6")))
        << badgeLine;
    ASSERT_TRUE (waitFor ([&] { return program->logText().contains ("Proxy badge: hidden"); }, 60000))
        << program->logText();

    juce::StringArray outputs;
    ASSERT_TRUE (waitFor (
        [&]
        {
            outputs.clear();

            for (auto port : juce::StringArray::fromLines (toolOutput ({"jack_lsp"})))
                if (!portsBefore.contains (port) && (port.endsWith (":out_1") || port.endsWith (":out_2")))
                    outputs.add (port.trim());

            outputs.sort (false);
            return outputs.size() == 2;
        },
        30000))
        << toolOutput ({"jack_lsp"});

    // What the reversed clip should sound like: its 60 s of source from 10 s, backwards.
    const auto reference = home.getChildFile ("reference.wav");
    toolOutput ({"sox", forwards.getFullPathName(), reference.getFullPathName(), "trim", "10", "60", "reverse"});
    ASSERT_TRUE (reference.existsAsFile());

    screen->x ({"xdotool", "windowactivate", "--sync", id});
    screen->x ({"xdotool", "key", "space"});
    const auto recording = home.getChildFile ("played.wav");
    juce::String match;

    // A busy server now and then records a port not yet connected as silence: another take is fair.
    for (int attempt = 0; attempt < 3 && match.getDoubleValue() < 0.9; ++attempt)
    {
        recording.deleteFile();
        toolOutput ({"jack_rec", "-f", recording.getFullPathName(), "-d", "2", "-b", "16", "-B", "262144", outputs[0],
                     outputs[1]});
        engine::test::runPython (matchScript, {recording.getFullPathName(), reference.getFullPathName()}, match);
        match = match.trim();
    }

    screen->x ({"xdotool", "key", "space"});
    EXPECT_GT (match.getDoubleValue(), 0.9) << "the played audio against the source reversed: " << match;

    // Played forwards, the same source would not match: the check tells the two apart.
    const auto forwardsPiece = home.getChildFile ("forwards-piece.wav");
    toolOutput ({"sox", forwards.getFullPathName(), "-b", "16", forwardsPiece.getFullPathName(), "trim", "10", "2"});
    juce::String forwardsMatch;
    engine::test::runPython (matchScript, {forwardsPiece.getFullPathName(), reference.getFullPathName()},
                             forwardsMatch);
    EXPECT_LT (forwardsMatch.trim().getDoubleValue(), 0.5) << forwardsMatch;

    EXPECT_EQ (quitAnsweringNo (*screen, *program), 0);
}
