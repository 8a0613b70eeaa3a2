/*
 * Drives a player block by block on a test device, saves what it played, and lets outside programs
 * judge the files, so that the writer is not checked by its own reader. The tests share a fixture
 * with a temporary folder for each test; a take is started before the blocks it should hold and
 * stopped or saved after them. Failed saves, a player destroyed in mid-take and the cost of
 * recording on the audio path are covered as well.
 */
#include "engine/AllocationCounter.h"
#include "engine/EngineTestSupport.h"
#include "engine/playback/SeenOnAudioThread.h"
#include "riffmill/band/BandPlayerTestSupport.h"

#include <gtest/gtest.h>

// Perform takes: the band's output into a WAV file that soxi reads, every note into a MIDI file that mido reads, the
// level meter, and the audio path with every effect and both takes on, which neither allocates nor locks.

namespace band::test
{

namespace
{
// The folder's initialiser runs before the constructor's body, which can therefore create it; the
// destructor removes it with every take in it, so nothing may be needed from there after the test.
struct PerformTakesTest : public BandPlayerFixture
{
    PerformTakesTest() { folder.createDirectory(); }
    ~PerformTakesTest() override { folder.deleteRecursively(); }

    /** Blocks run with their output kept, channel by channel. */
    std::array<std::vector<float>, 2> render (int blocks)
    {
        std::array<std::vector<float>, 2> out;

        for (int b = 0; b < blocks; ++b)
        {
            runBlock();
            // The device's output is copied after each block, before the next one runs, so that
            // the two vectors end up holding the whole run without gaps.
            const auto& last = device->getLastOutput();

            for (int ch = 0; ch < 2; ++ch)
                out[(size_t)ch].insert (out[(size_t)ch].end(), last.getReadPointer (ch),
                                        last.getReadPointer (ch) + blockSize);
        }

        return out;
    }

    // Runs a command and returns its trimmed output. A failure is recorded with EXPECT because
    // ASSERT needs a function that returns void; the caller then goes on with whatever was
    // printed.
    static juce::String tool (const juce::StringArray& command)
    {
        juce::String output;
        EXPECT_EQ (engine::test::runProgram (command, output), 0) << output;
        return output.trim();
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("zellbox-takes-" + juce::String (juce::Time::getMillisecondCounterHiRes()));
};

// Python has no 24-bit sample type here, so three little-endian bytes are joined and values from
// 2^23 up have 2^24 taken off: FF FF FF is 16777215, which becomes -1. The expected floats come as
// all of the left channel, then all of the right, and are turned into frames. It prints the frame
// count, the largest difference and the loudest expected sample.
const char* const readTake = R"(
import sys, wave
import numpy as np
w = wave.open(sys.argv[1], 'rb')
raw = np.frombuffer(w.readframes(w.getnframes()), dtype=np.uint8).reshape(-1, 3)
v = (raw[:, 0].astype(np.int32) | (raw[:, 1].astype(np.int32) << 8) | (raw[:, 2].astype(np.int32) << 16))
v = np.where(v >= 1 << 23, v - (1 << 24), v).reshape(-1, 2) / float(1 << 23)
want = np.fromfile(sys.argv[2], dtype=np.float32).reshape(2, -1).T
n = min(len(v), len(want))
print(len(v), np.max(np.abs(v[:n] - want[:n])), np.max(np.abs(want)))
)";
} // namespace

TEST_F (PerformTakesTest, AnAudioTakeHoldsThePlayersOutputAsA24BitStereoWav)
{
    auto& p = makePlayer();
    riffmill::BandMix mix;
    mix.lanes[1] = {80, 3, -2, 4, 40, 30};
    p.applyBandMix (mix);
    p.masterFx.setDelayOn (true);
    p.setMasterGain (0.8f);

    const auto wav = folder.getChildFile ("take.wav");
    // No block runs between this start and render, so the file's first frame is the first one
    // render keeps and the two can be compared sample by sample.
    ASSERT_TRUE (p.startAudioTake (wav).wasOk());
    EXPECT_TRUE (p.isTakeRecording());
    p.playLoop (makeBand ({{0, 60, 0.0, 4.0}, {1, 40, 0.0, 4.0}, {9, 36, 1.0, 0.2}}, 8.0), 2.0);
    const auto out = render ((int)(2.0 * rate / blockSize));
    EXPECT_EQ (p.stopAudioTake(), wav.getFullPathName());
    EXPECT_FALSE (p.isTakeRecording());
    EXPECT_EQ (p.stopAudioTake(), juce::String()); // none runs now

    EXPECT_EQ (tool ({"soxi", "-b", wav.getFullPathName()}), "24");
    EXPECT_EQ (tool ({"soxi", "-c", wav.getFullPathName()}), "2");
    EXPECT_EQ (tool ({"soxi", "-r", wav.getFullPathName()}), "48000");
    // render was given a whole number of blocks, rounded down from two seconds, so the length to
    // expect is what it kept and not simply 96000 frames.
    EXPECT_EQ (tool ({"soxi", "-s", wav.getFullPathName()}), juce::String (out[0].size()));

    const auto raw = folder.getChildFile ("out.f32");
    // Left first, then right appended: readTake splits the file into two halves in that order.
    raw.replaceWithData (out[0].data(), out[0].size() * sizeof (float));
    raw.appendData (out[1].data(), out[1].size() * sizeof (float));
    juce::String result;
    ASSERT_EQ (engine::test::runPython (readTake, {wav.getFullPathName(), raw.getFullPathName()}, result), 0) << result;
    const auto fields = juce::StringArray::fromTokens (result.trim(), " ", "");
    ASSERT_EQ (fields.size(), 3) << result;
    EXPECT_EQ (fields[0].getIntValue(), (int)out[0].size());
    EXPECT_LT (fields[1].getDoubleValue(), 2.0 / (1 << 23)) << result; // 24-bit rounding
    // Two silent signals would also agree, so the run must have made a sound.
    EXPECT_GT (fields[2].getDoubleValue(), 0.01) << result;

    // The meter saw the loudest sample and starts again from 0.
    float loudest = 0;

    for (const auto& ch : out)
        for (auto x : ch)
            loudest = std::max (loudest, std::abs (x));

    EXPECT_FLOAT_EQ (p.takePeakLevel(), loudest);
    EXPECT_EQ (p.takePeakLevel(), 0.0f);
}

TEST_F (PerformTakesTest, ATakeThatCannotBeWrittenSaysWhereAndNoneRuns)
{
    auto& p = makePlayer();
    // The parent folder is never created, so the file cannot be opened.
    const auto unwritable = folder.getChildFile ("no such folder").getChildFile ("take.wav");
    const auto result = p.startAudioTake (unwritable);
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains (unwritable.getFullPathName())) << result.getErrorMessage();
    EXPECT_FALSE (p.isTakeRecording());
    EXPECT_EQ (p.stopAudioTake(), juce::String());
}

TEST_F (PerformTakesTest, DestroyingThePlayerMidTakeLeavesACompleteWav)
{
    const auto wav = folder.getChildFile ("cut.wav");

    {
        auto& p = makePlayer();
        ASSERT_TRUE (p.startAudioTake (wav).wasOk());
        p.playLoop (makeBand ({{1, 40, 0.0, 4.0}}, 8.0), 2.0);
        render ((int)(rate / blockSize));
        // The take is not stopped first: finishing the WAV is left to the player's destruction.
        // The reference p is dead from here on, and the enclosing braces end its scope.
        player.reset();
    }

    // Every block that ran must be in the file. With blocks of 512, one second at 48000 would be
    // 93 blocks, or 47616 frames.
    EXPECT_EQ (tool ({"soxi", "-s", wav.getFullPathName()}), juce::String ((int)(rate / blockSize) * blockSize));
}

TEST_F (PerformTakesTest, ANoteTakeHasATrackPerChannelWithTempoAndNameAndEveryNotePaired)
{
    struct Case
    {
        double bpm;
        int microseconds;
    };

    // A MIDI tempo is 60,000,000 / BPM microseconds per beat, so 120 gives 500,000. For 10 that
    // would be 6,000,000, but 3,000,000 is expected, the tempo of 20 BPM: slower ones are held
    // there.
    for (const auto c : {Case{10, 3000000}, Case{120, 500000}})
    {
        SCOPED_TRACE (c.bpm);
        auto& p = makePlayer();
        p.startNoteTake();
        EXPECT_TRUE (p.isTakeRecording());

        // Melody and drums from the band, the bass held past the save, and a lead note of the player's own.
        p.setLeadProgram (80);
        p.playLoop (makeBand ({{4, 72, 0.0, 0.5}, {4, 74, 0.5, 0.5}, {9, 36, 0.0, 0.25}, {1, 40, 1.0, 20.0}}, 40.0),
                    2.0);
        runTo (0.6);
        // No note-off is posted for this note, so the save has to close it, as it does the held
        // bass.
        p.postLeadNote (true, 84, 90);
        runTo (1.0);
        const auto mid = folder.getChildFile ("take.mid");
        const auto saved = p.saveNoteTake (mid, c.bpm);
        ASSERT_EQ (saved.outcome, SongPreviewPlayer::NoteTakeSaved::written) << saved.error;
        EXPECT_FALSE (p.isTakeRecording());

        juce::String output;
        // Prints a line for the file, then one per track: name, tempo, its first two message
        // types, channels, paired notes, bad ends and notes left open. A note-on at velocity 0
        // counts as a note-off; an end is bad when no note was open or no time passed since its
        // start.
        ASSERT_EQ (engine::test::runPython (R"(
import sys, mido
f = mido.MidiFile(sys.argv[1])
print(f.type, f.ticks_per_beat, len(f.tracks))
for t in f.tracks:
    tempo = [m.tempo for m in t if m.type == 'set_tempo']
    name = [m.name for m in t if m.type == 'track_name']
    now, held, pairs, bad, channels = 0, {}, 0, 0, set()
    for m in t:
        now += m.time
        if m.type == 'note_on' and m.velocity > 0:
            held[m.note] = now; channels.add(m.channel)
        elif m.type in ('note_off', 'note_on'):
            start = held.pop(m.note, None)
            if start is None or now <= start: bad += 1
            else: pairs += 1
    first = [m.type for m in t[:2]]
    print('|'.join([name[0] if name else '-', str(tempo[0] if tempo else -1), ','.join(first),
                    ','.join(str(c) for c in sorted(channels)), str(pairs), str(bad), str(len(held))]))
)",
                                            {mid.getFullPathName()}, output),
                   0)
            << output;

        const auto lines = juce::StringArray::fromLines (output.trim());
        ASSERT_EQ (lines.size(), 5) << output;
        // Type 1, 960 ticks per quarter note and four tracks: there is no separate tempo track, as
        // each track carries the tempo itself.
        EXPECT_EQ (lines[0], "1 960 4");
        const juce::String tempo (c.microseconds);
        // Ascending channels: bass 1, melody 4, lead 6, drums 9; the held bass note closed after its start.
        EXPECT_EQ (lines[1], "Bass|" + tempo + "|set_tempo,track_name|1|1|0|0");
        EXPECT_EQ (lines[2], "Melody|" + tempo + "|set_tempo,track_name|4|2|0|0");
        EXPECT_EQ (lines[3], "Lead|" + tempo + "|set_tempo,track_name|6|1|0|0");
        EXPECT_EQ (lines[4], "Drums|" + tempo + "|set_tempo,track_name|9|1|0|0");
    }
}

TEST_F (PerformTakesTest, AFailedSaveNamesThePathAndKeepsTheNotesForASecondSave)
{
    auto& p = makePlayer();
    // No note take was started, so there is nothing to save and no file may appear.
    EXPECT_EQ (p.saveNoteTake (folder.getChildFile ("none.mid"), 120).outcome,
               SongPreviewPlayer::NoteTakeSaved::nothingCaptured);
    EXPECT_FALSE (folder.getChildFile ("none.mid").exists());

    p.startNoteTake();
    p.playLoop (makeBand ({{2, 60, 0.0, 0.25}, {2, 62, 0.5, 0.25}, {2, 64, 1.0, 4.0}}, 8.0), 2.0);
    runTo (1.5);

    const auto unwritable = folder.getChildFile ("missing").getChildFile ("take.mid");
    const auto failed = p.saveNoteTake (unwritable, 120);
    EXPECT_EQ (failed.outcome, SongPreviewPlayer::NoteTakeSaved::failed);
    EXPECT_TRUE (failed.error.contains (unwritable.getFullPathName())) << failed.error;

    const auto elsewhere = folder.getChildFile ("take.mid");
    // Neither a new take nor another block comes between the two saves, so these notes can only be
    // those the failed one kept.
    ASSERT_EQ (p.saveNoteTake (elsewhere, 120).outcome, SongPreviewPlayer::NoteTakeSaved::written);
    juce::String output;
    ASSERT_EQ (engine::test::runPython (R"(
import sys, mido
f = mido.MidiFile(sys.argv[1])
print(sorted(m.note for t in f.tracks for m in t if m.type == 'note_on' and m.velocity > 0),
      sum(1 for t in f.tracks for m in t if m.type == 'note_off' or (m.type == 'note_on' and m.velocity == 0)))
)",
                                        {elsewhere.getFullPathName()}, output),
               0)
        << output;
    // Note 64 is still sounding when the run ends, so the third note-off is one that the save
    // adds.
    EXPECT_EQ (output.trim(), "[60, 62, 64] 3");
}

TEST (TakeTrackNames, NameTheBandsChannels)
{
    // Indexed by channel counted from 0, so drums, MIDI channel 10, are at 9; the last has no part
    // of its own and is named by its number counted from 1.
    const juce::StringArray names{"Pad",       "Bass",      "Piano",     "Guitar",  "Melody",    "Feature 1",
                                  "Lead",      "Pattern 1", "Feature 2", "Drums",   "Pattern 2", "Pattern 3",
                                  "Pattern 4", "Feature 3", "Feature 4", "Track 16"};

    for (int channel = 0; channel < 16; ++channel)
        EXPECT_EQ (SongPreviewPlayer::takeTrackName (channel), names[channel]) << channel;
}

TEST_F (PerformTakesTest, TheAudioPathAllocatesAndLocksNothingWithEveryEffectAndBothTakesOn)
{
    auto& p = makePlayer();
    p.setListener (nullptr);
    p.setOfflineParallel (false); // the live path
    riffmill::BandMix mix;

    for (auto& lane : mix.lanes)
        lane = {120, 4, -3, 5, 60, 40};

    mix.duckBass = true;
    mix.reverbType = 2;
    p.applyBandMix (mix);
    p.masterFx.setEqOn (true);
    p.masterFx.setCompOn (true);
    p.masterFx.setDelayOn (true);
    p.masterFx.setReverbOn (true);

    // Both takes start before the counting does, so opening the file and setting up the capture
    // are not charged to the audio path.
    ASSERT_TRUE (p.startAudioTake (folder.getChildFile ("counted.wav")).wasOk());
    p.startNoteTake();
    std::vector<Note> notes;

    // Six channels strike on each of 16 beats and let go after 0.4, so notes keep starting and
    // ending while blocks are counted.
    for (int beat = 0; beat < 16; ++beat)
        for (const auto channel : {0, 1, 2, 3, 4, 9})
            notes.push_back ({channel, channel == 9 ? 36 : 48 + channel, (double)beat, 0.4});

    p.playLoop (makeBand (notes, 16.0), 2.0);
    runBlock();

    engine::test::SeenOnAudioThread seen (engine);

    for (int b = 0; b < 1500; ++b)
    {
        // Fifteen hits, at blocks 50, 150 and so on to 1450, are posted before the counter exists:
        // the posting is not counted, but the block that plays the hit is.
        if (b % 100 == 50)
            p.postDrumHit (36, 110, true);

        const engine::test::ScopedAllocationCounter counter;
        ASSERT_EQ (device->processBlocks (1), 1);
        seen.add (counter.getCounts());
    }

    // Judged once after the loop, so that the description covers all 1500 blocks.
    EXPECT_TRUE (seen.isClean()) << seen.describe();
    // A path and a written file show that both takes were still running while the blocks were
    // counted.
    EXPECT_FALSE (p.stopAudioTake().isEmpty());
    EXPECT_EQ (p.saveNoteTake (folder.getChildFile ("counted.mid"), 120).outcome,
               SongPreviewPlayer::NoteTakeSaved::written);
}

} // namespace band::test
