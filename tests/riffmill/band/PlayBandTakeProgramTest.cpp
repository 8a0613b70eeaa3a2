/*
 * Runs the play-band tool under a temporary home folder, so that a settings file written there
 * steers it, and measures the WAV and MIDI files it leaves with soxi, numpy and mido. The fixture
 * writes the sketch and builds the command line; the tests add settings or a take path. One test
 * compares the levels of two complete runs, the other kills a run midway and reads the unfinished
 * take.
 */
#include "../../app/ChildProcessSupport.h"
#include "engine/EngineTestSupport.h"
#include "riffmill/band/BandPlayerTestSupport.h"
#include "riffmill/model/SongJson.h"

#include <gtest/gtest.h>

// zellbox-play-band with the program's settings and Perform takes: the master gain from the settings, takes that
// sox and mido read, and a take that a kill cuts short still readable up to its last second.

#ifdef ZELLBOX_PLAY_BAND_PATH
namespace band::test
{

namespace
{
struct PlayBandTakes : public ::testing::Test
{
    PlayBandTakes()
    {
        home.createDirectory();
        sketch = home.getChildFile ("song.json");
        sketch.replaceWithText (juce::JSON::toString (riffmill::songToVar (fourChordSong())));
    }

    ~PlayBandTakes() override { home.deleteRecursively(); }

    /** The tool under a home of the test's own, so the settings are the test's. */
    juce::StringArray command (const juce::StringArray& args) const
    {
        // env sets both variables for the tool alone and then replaces itself with it, so killing
        // the started process reaches the tool and not a wrapper.
        juce::StringArray c{"env", "HOME=" + home.getFullPathName(),
                            "XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName(),
                            ZELLBOX_PLAY_BAND_PATH};
        c.addArray (args);
        return c;
    }

    // The values are pasted in as they are, so they must be whole VALUE elements ending in a
    // newline. A failed write ends only this function, not the test that called it.
    void setSettings (const juce::String& values) const
    {
        const auto file = home.getChildFile (".config/Zellbox/Zellbox.settings");
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n" + values +
                                           "</PROPERTIES>\n"));
    }

    // A script that fails is recorded as a test failure but does not stop the test; the caller
    // still gets whatever was printed, error text included.
    static juce::String python (const juce::String& script, const juce::StringArray& args)
    {
        juce::String output;
        EXPECT_EQ (engine::test::runPython (script, args, output), 0) << output;
        return output.trim();
    }

    juce::File home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("play-band-takes", "", false);
    juce::File sketch;
};

// Prints the RMS level of a 24-bit WAV in dBFS, over both channels together. Three little-endian
// bytes make one sample, and values from 2^23 up are negative: FF FF FF is 16777215, less 2^24
// gives -1.
const char* const rmsOf = R"(
import sys, wave
import numpy as np
w = wave.open(sys.argv[1], 'rb')
raw = np.frombuffer(w.readframes(w.getnframes()), dtype=np.uint8).reshape(-1, 3)
v = (raw[:, 0].astype(np.int32) | (raw[:, 1].astype(np.int32) << 8) | (raw[:, 2].astype(np.int32) << 16))
v = np.where(v >= 1 << 23, v - (1 << 24), v) / float(1 << 23)
print(20 * np.log10(np.sqrt(np.mean(v ** 2))))
)";
} // namespace

TEST_F (PlayBandTakes, TheMasterGainComesFromTheSettingsAndTheTakesHoldThePlay)
{
    // The default 0.75, then 0.375 from the settings: 6 dB less.
    const auto plain = home.getChildFile ("plain.wav"), quieter = home.getChildFile ("quieter.wav");
    juce::String said;
    ASSERT_EQ (
        engine::test::runProgram (command ({sketch.getFullPathName(), plain.getFullPathName(), "--loop", "4"}), said),
        0)
        << said;
    EXPECT_TRUE (said.contains ("played 4.00 s in")) << said;

    // Written between the two runs, so only the second one sees it.
    setSettings ("  <VALUE name=\"rmMasterGain\" val=\"0.375\"/>\n");
    const auto base = home.getChildFile ("take").getFullPathName();
    ASSERT_EQ (
        engine::test::runProgram (
            command ({sketch.getFullPathName(), quieter.getFullPathName(), "--loop", "4", "--take", base}), said),
        0)
        << said;
    EXPECT_TRUE (said.contains ("played 4.00 s in")) << said;

    const auto level = [] (const juce::File& f) { return python (rmsOf, {f.getFullPathName()}).getDoubleValue(); };
    // Half the gain is 20 * log10(0.75 / 0.375) = 6.02 dB less.
    EXPECT_NEAR (level (plain) - level (quieter), 6.02, 0.05);

    // The audio take is what the tool wrote; the note take starts with the song's tempo and holds the band's notes.
    const auto wav = home.getChildFile ("take.wav"), mid = home.getChildFile ("take.mid");
    juce::String info;
    engine::test::runProgram ({"soxi", wav.getFullPathName()}, info);
    EXPECT_TRUE (info.contains ("Channels       : 2")) << info;
    EXPECT_TRUE (info.contains ("Precision      : 24-bit")) << info;
    // Four seconds at 48000 frames a second: 4 * 48000 = 192000.
    EXPECT_TRUE (info.contains ("192000 samples")) << info;
    EXPECT_NEAR (level (wav), level (quieter), 0.01);

    // Prints tempo, note count and track names separated by spaces, so a space within a name would
    // break the count of three fields below. A note_on of velocity 0 is a note's end and is not
    // counted. A track without a name makes next raise, and the script fails.
    const auto notes = python (R"(
import sys, mido
f = mido.MidiFile(sys.argv[1])
tempo = next(m.tempo for m in f.tracks[0] if m.type == 'set_tempo')
names = [next(m.name for m in t if m.type == 'track_name') for t in f.tracks]
print(tempo, sum(1 for t in f.tracks for m in t if m.type == 'note_on' and m.velocity > 0), ','.join(names))
)",
                               {mid.getFullPathName()});
    const auto fields = juce::StringArray::fromTokens (notes, " ", "");
    ASSERT_EQ (fields.size(), 3) << notes;
    // MIDI tempo is in microseconds per beat: 60000000 / 120 = 500000.
    EXPECT_EQ (fields[0], "500000"); // 120 BPM
    EXPECT_GT (fields[1].getIntValue(), 20);
    EXPECT_TRUE (fields[2].contains ("Bass") && fields[2].contains ("Drums")) << notes;
}

TEST_F (PlayBandTakes, ATakeCutShortByAKillReadsUpToItsLastSecond)
{
    const auto base = home.getChildFile ("killed");
    const auto wav = base.withFileExtension ("wav");
    juce::ChildProcess tool;
    // The loop of 20 s reaches well beyond the kill. With the stream flags at 0 no output is
    // piped, so nothing has to be read while the tool runs.
    ASSERT_TRUE (tool.start (command ({sketch.getFullPathName(), home.getChildFile ("out.wav").getFullPathName(),
                                       "--loop", "20", "--take", base.getFullPathName()}),
                             0));
    // The clock starts when the take's file appears, so a slow program start does not shorten the
    // three seconds.
    ASSERT_TRUE (childtest::waitFor ([&] { return wav.existsAsFile(); }, 30000));

    // Three seconds into the take, as a crash would.
    juce::Thread::sleep (3000);
    ASSERT_TRUE (tool.kill());
    tool.waitForProcessToFinish (10000);

    juce::String seconds;
    ASSERT_EQ (engine::test::runProgram ({"soxi", "-D", wav.getFullPathName()}, seconds), 0) << seconds;
    // Of about three seconds played, up to one may be missing at the end. The upper bound leaves
    // half a second for delays around the sleep and the kill.
    EXPECT_GE (seconds.trim().getDoubleValue(), 2.0) << seconds;
    EXPECT_LT (seconds.trim().getDoubleValue(), 3.5) << seconds;
    juce::String info;
    engine::test::runProgram ({"soxi", wav.getFullPathName()}, info);
    EXPECT_TRUE (info.contains ("Precision      : 24-bit")) << info;
}

} // namespace band::test
#endif
