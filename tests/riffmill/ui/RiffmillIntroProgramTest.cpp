/*
 * Runs the program at ZELLBOX_RIFFMILL_PATH as a child process and judges it by its exit code, its
 * printed text and the files it leaves. The fixture writes a small sketch into a fresh temporary
 * folder, and the tests hand that path to the "intro" command. One test follows the result down
 * the chain: the MIDI file is listed by a Python script, played to a WAV by the program at
 * ZELLBOX_PLAY_BAND_PATH, and that WAV is measured by a second script. The other gives bad input
 * and checks that an existing output file keeps its text. The tests are compiled only when both
 * paths are defined.
 */
#include "riffmill/model/SongJson.h"

#include "engine/EngineTestSupport.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <sys/mount.h>

#if defined(ZELLBOX_RIFFMILL_PATH) && defined(ZELLBOX_PLAY_BAND_PATH)

namespace
{
// The program's path goes in front, so callers pass just what follows it. The result is compared
// with 0 for success and 1 for a refusal.
int runProgram (const char* program, const juce::StringArray& arguments, juce::String& output)
{
    juce::StringArray command{program};
    command.addArray (arguments);
    return engine::test::runProgram (command, output, 120000);
}

/** The note-ons of the intro file as "tick:note:velocity", read by mido. */
const char* const introNotes = R"(
import sys, mido
midi = mido.MidiFile(sys.argv[1])
out, tick = [], 0
for message in midi.tracks[0]:
    tick += message.time
    if message.type == 'note_on' and message.velocity > 0:
        out.append('%d:%d:%d' % (tick, message.note, message.velocity))
print(midi.type, midi.ticks_per_beat, len(midi.tracks), ' '.join(out))
)";

/** The onsets of a WAV (seconds, where the level first rises past a twentieth of the peak after a quiet stretch)
    and the peak from argument 2 seconds on, in dBFS. */
const char* const onsetsAndTail = R"(
import sys, wave
import numpy as np
w = wave.open(sys.argv[1], 'rb')
rate, channels, width = w.getframerate(), w.getnchannels(), w.getsampwidth()
raw = np.frombuffer(w.readframes(w.getnframes()), dtype=np.uint8).reshape(-1, width)
values = (raw[:, 0].astype(np.int32) | (raw[:, 1].astype(np.int32) << 8) | (raw[:, 2].astype(np.int32) << 16))
values = np.where(values >= 1 << 23, values - (1 << 24), values) / float(1 << 23)
a = np.abs(values.reshape(-1, channels)).max(axis=1)
threshold = a.max() / 20
onsets, last = [], -1.0
for i in np.flatnonzero(a > threshold):
    t = i / rate
    if last < 0 or t - last > 0.15:
        onsets.append(t)
    last = t
tail = a[int(float(sys.argv[2]) * rate):]
print(' '.join('%.4f' % t for t in onsets), '|', '%.1f' % (20 * np.log10(max(tail.max() if len(tail) else 0, 1e-12))))
)";

class RiffmillIntroProgram : public ::testing::Test
{
protected:
    RiffmillIntroProgram()
    {
        folder.createDirectory();

        riffmill::Song song;
        song.bpm = 120;
        riffmill::Section verse;
        verse.id = "Verse";

        for (const auto* root : {"C", "G", "A", "F"})
        {
            riffmill::Chord chord;
            chord.note = root;
            verse.chords.add (chord);
        }

        song.sections.add (verse);
        // EXPECT is used because an ASSERT macro returns from the function, which a constructor
        // does not allow.
        EXPECT_TRUE (sketch.replaceWithText (juce::JSON::toString (riffmill::songToVar (song))));
    }

    ~RiffmillIntroProgram() override { folder.deleteRecursively(); }

    // Must stay above sketch, whose initialiser reads it: members are built in the order they are
    // declared.
    juce::File folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("riffmill-intro", {});
    juce::File sketch = folder.getChildFile ("song.json");
};
} // namespace

// The count-in of a 4/4 song at 120, written by the tool, read by mido and played by the band player: eight hits
// where the count falls, then silence.
TEST_F (RiffmillIntroProgram, WritesTheIntroThatTheBandPlayerSoundsOnTheCount)
{
    const auto count = folder.getChildFile ("count.mid");
    juce::String output;
    ASSERT_EQ (runProgram (ZELLBOX_RIFFMILL_PATH, {"intro", sketch.getFullPathName(), "count", "70",
                                                   count.getFullPathName()},
                           output),
               0)
        << output;
    EXPECT_EQ (output.trim(), "8");

    ASSERT_EQ (engine::test::runPython (introNotes, {count.getFullPathName()}, output), 0) << output;
    // Type 1, 480 ticks a beat, one track, then the eight hits the tool counted. At 120 a beat
    // lasts 0.5 s, so tick 240 falls at 0.25 s and tick 1920 at 2.0 s.
    EXPECT_EQ (output.trim(), "1 480 1 0:37:67 240:37:55 480:37:55 720:37:55 1920:37:70 2400:37:59 2880:37:59 3360:37:59");

    const auto roll = folder.getChildFile ("roll.mid");
    ASSERT_EQ (runProgram (ZELLBOX_RIFFMILL_PATH, {"intro", sketch.getFullPathName(), "tomRoll", "100",
                                                   roll.getFullPathName()},
                           output),
               0)
        << output;
    EXPECT_EQ (output.trim(), "10");

    const auto wav = folder.getChildFile ("count.wav");
    ASSERT_EQ (runProgram (ZELLBOX_PLAY_BAND_PATH, {count.getFullPathName(), wav.getFullPathName()}, output), 0)
        << output;
    // The tail is measured from 4.5 s, one second after the last hit at 3.5 s, which leaves that
    // hit time to die away.
    ASSERT_EQ (engine::test::runPython (onsetsAndTail, {wav.getFullPathName(), "4.5"}, output), 0) << output;

    const auto onsets = juce::StringArray::fromTokens (output.upToFirstOccurrenceOf ("|", false, false).trim(), " ", {});
    // The ticks above turned into seconds, tick / 480 * 0.5: 3360 gives 3.5. The closest hits are
    // 0.25 s apart, so the sound has to stay under the script's threshold for more than 0.15 s
    // between them to count as separate onsets.
    const double expected[] = {0.0, 0.25, 0.5, 0.75, 2.0, 2.5, 3.0, 3.5};
    ASSERT_EQ (onsets.size(), 8) << output;

    // The tolerance comes to about 5.3 ms.
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR (onsets[i].getDoubleValue(), expected[i], 256.0 / 48000.0) << "hit " << i + 1 << ": " << output;

    // The script floors the level at 1e-12, so full silence reads as -240.0 and not as minus
    // infinity.
    EXPECT_LT (output.fromFirstOccurrenceOf ("|", false, false).trim().getDoubleValue(), -60.0) << output;
}

TEST_F (RiffmillIntroProgram, BadArgumentsFailCleanlyAndLeaveTheOldFile)
{
    const auto out = folder.getChildFile ("intro.mid");
    ASSERT_TRUE (out.replaceWithText ("older file"));
    const auto notJson = folder.getChildFile ("notes.json");
    ASSERT_TRUE (notJson.replaceWithText ("just words"));

    struct Case
    {
        juce::StringArray arguments;
        const char* says;
    };

    // The first case leaves out the output path; the others spoil one argument each. "nan" has its
    // own case because common number parsers accept it as a number.
    const Case cases[] = {
        {{"intro", sketch.getFullPathName(), "count", "70"}, "usage:"},
        {{"intro", folder.getChildFile ("missing.json").getFullPathName(), "count", "70", out.getFullPathName()},
         "cannot read the sketch file"},
        {{"intro", notJson.getFullPathName(), "count", "70", out.getFullPathName()}, "is not a song sketch"},
        {{"intro", sketch.getFullPathName(), "count", "loud", out.getFullPathName()}, "is not a number"},
        {{"intro", sketch.getFullPathName(), "count", "nan", out.getFullPathName()}, "is not a number"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        juce::String output;
        EXPECT_EQ (runProgram (ZELLBOX_RIFFMILL_PATH, c.arguments, output), 1) << output;
        EXPECT_TRUE (output.contains (c.says)) << output;
        EXPECT_EQ (out.loadFileAsString(), "older file");
    }

    // A folder that takes no writes: the old file stays as it was.
    const auto locked = folder.getChildFile ("locked");
    ASSERT_TRUE (locked.createDirectory());
    const auto path = locked.getFullPathName().toStdString();

    // Skipping returns from the test here, after the argument cases above have run.
    if (::mount ("tmpfs", path.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "a small file system cannot be mounted here (needs root)";

    const auto older = locked.getChildFile ("intro.mid");
    EXPECT_TRUE (older.replaceWithText ("older file"));
    // The old file has to be written before the folder turns read-only. A read-only mount stops
    // root too, which permission bits would not. From the mount on the checks are EXPECT, so a
    // failed one still reaches the unmount and the fixture can delete the folder.
    EXPECT_EQ (::mount ("tmpfs", path.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k"), 0);

    juce::String output;
    EXPECT_EQ (runProgram (ZELLBOX_RIFFMILL_PATH, {"intro", sketch.getFullPathName(), "count", "70",
                                                   older.getFullPathName()},
                           output),
               1);
    EXPECT_TRUE (output.contains ("cannot write")) << output;
    EXPECT_EQ (older.loadFileAsString(), "older file");
    // A temporary file left beside the old one would make this 2.
    EXPECT_EQ (locked.getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
    ::umount (path.c_str());
}

#endif
