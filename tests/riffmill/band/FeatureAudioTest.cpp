#include "riffmill/band/BandPlayerTestSupport.h"

#include "../../engine/AllocationCounter.h"
#include "../../engine/EngineTestSupport.h"
#include "../../engine/playback/SeenOnAudioThread.h"
#include "engine/devices/NullAudioIODevice.h"
#include "riffmill/engine/ConductorEvents.h"
#include "riffmill/engine/SongRenderer.h"
#include "riffmill/engine/TaggedMetaEvent.h"

#include <gtest/gtest.h>

namespace band::test
{
namespace
{
/** Reads raw 32-bit float samples at 48 kHz: prints where the level first and last reaches half its peak (1 ms
    windows), the length between, the strongest frequency of the steady part and its RMS level. */
const char* const analyseTone = R"(
import sys
import numpy as np
x = np.fromfile(sys.argv[1], dtype='<f4').astype(np.float64)
rate, w = 48000, 48
env = np.sqrt(np.mean(x[:len(x) // w * w].reshape(-1, w) ** 2, axis=1))
above = np.nonzero(env >= 0.5 * env.max())[0]
onset, end = above[0] * w / rate, (above[-1] + 1) * w / rate
mid = x[int((onset + 0.1) * rate):int((end - 0.1) * rate)]
n = 1 << 20
spectrum = np.abs(np.fft.rfft(mid * np.hanning(len(mid)), n))
k = int(np.argmax(spectrum))
a, b, c = np.log(spectrum[k - 1:k + 2])
hz = (k + 0.5 * (a - c) / (a - 2 * b + c)) * rate / n
print(onset, end - onset, hz, np.sqrt(np.mean(mid ** 2)))
)";

struct Tone
{
    double onset = 0, length = 0, hertz = 0, rms = 0;
};
} // namespace

struct FeatureAudioTest : public BandPlayerFixture
{
    FeatureAudioTest()
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("zellbox-feature-audio", "");
        folder.createDirectory();
        tone = folder.getChildFile ("tone 440.wav");

        // sox's 440 Hz at 44.1 kHz, mono, half scale: three seconds.
        engine::test::runTool ({"sox", "-D", "-n", "-r", "44100", "-b", "16", "-c", "1", tone.getFullPathName(),
                                "synth", "3", "sine", "440", "vol", "0.5"});
    }

    ~FeatureAudioTest() override
    {
        player.reset();
        folder.deleteRecursively();
    }

    /** A band at 120 BPM whose second track holds audio references (beats, text) and lasts endBeats. */
    static juce::MemoryBlock referencingBand (const std::vector<std::pair<double, juce::String>>& references,
                                              double endBeats = 16)
    {
        std::vector<juce::MidiMessage> events;

        for (const auto& [beats, text] : references)
        {
            events.push_back (riffmill::makeTaggedMetaEvent ("ZBAU", text));
            events.back().setTimeStamp (beats);
        }

        return makeBand ({}, endBeats, -1, events);
    }

    juce::String reference (const juce::String& keys) const { return keys + ";path=" + tone.getFullPathName(); }

    /** Runs the next seconds of blocks and keeps the left output. */
    std::vector<float> record (double seconds)
    {
        std::vector<float> left;

        for (int b = 0; b < blockOf (seconds); ++b)
        {
            runBlock();
            const auto& last = device->getLastOutput();
            left.insert (left.end(), last.getReadPointer (0), last.getReadPointer (0) + blockSize);
        }

        return left;
    }

    /** numpy's view of a recording of the band. */
    Tone analyse (const std::vector<float>& samples)
    {
        const auto raw = folder.getChildFile ("take.f32");
        raw.replaceWithData (samples.data(), samples.size() * sizeof (float));
        juce::String output;
        EXPECT_EQ (engine::test::runPython (analyseTone, {raw.getFullPathName()}, output), 0) << output;
        const auto fields = juce::StringArray::fromTokens (output.trim(), " ", {});
        EXPECT_EQ (fields.size(), 4) << output;
        return {fields[0].getDoubleValue(), fields[1].getDoubleValue(), fields[2].getDoubleValue(),
                fields[3].getDoubleValue()};
    }

    static float peakOf (const std::vector<float>& samples)
    {
        float peak = 0;

        for (auto s : samples)
            peak = std::max (peak, std::abs (s));

        return peak;
    }

    juce::File folder, tone;
};

// The reference's every key at once: 1 s into the file, 5 % faster, 20 ms early, at level 90; the recording is at
// 44.1 kHz and the device at 48 kHz. A mono recording and a stereo one take different stretchers.
TEST_F (FeatureAudioTest, ARecordingPlaysFromItsOffsetStretchedEarlyAndAtItsLevel)
{
    ASSERT_TRUE (tone.existsAsFile()) << "sox made no tone";
    const auto stereo = folder.getChildFile ("tone 440 stereo.wav");
    engine::test::runTool ({"sox", "-D", "-n", "-r", "44100", "-b", "16", "-c", "2", stereo.getFullPathName(), "synth",
                            "3", "sine", "440", "vol", "0.5"});
    ASSERT_TRUE (stereo.existsAsFile()) << "sox made no stereo tone";

    for (const auto& recording : {tone, stereo})
    {
        SCOPED_TRACE (recording.getFileName());
        auto& p = makePlayer();
        p.playLoop (referencingBand (
                        {{2.0, "ch=5;file=1.0;speed=1.05;nudge=-0.02;level=90;path=" + recording.getFullPathName()}}),
                    0);
        const auto t = analyse (record (4.0));

        const auto block = (double)blockSize / rate;
        EXPECT_NEAR (t.hertz, 440.0, 4.4);
        EXPECT_NEAR (t.onset, 1.0 - 0.02, block);
        EXPECT_NEAR (t.length, 2.0 / 1.05, block);
        EXPECT_NEAR (juce::Decibels::gainToDecibels (t.rms / (0.5 / std::sqrt (2.0))),
                     juce::Decibels::gainToDecibels (std::pow (0.9, 3.0)), 0.2);
        EXPECT_EQ (p.getNumFeatureSources(), 1);
    }
}

TEST_F (FeatureAudioTest, SourcesAreSharedByPathChannelAndOffsetAndBadReferencesAreSilent)
{
    ASSERT_TRUE (tone.existsAsFile()) << "sox made no tone";
    auto& p = makePlayer();
    const auto band = referencingBand ({{0.0, reference ("ch=5;file=0.5")}});
    p.playLoop (band, 0);
    p.queueLoop (band);
    EXPECT_EQ (p.getNumFeatureSources(), 1);
    p.queueLoop (referencingBand ({{0.0, reference ("ch=5;file=0.50001")}})); // within 10^-4 s: the same
    EXPECT_EQ (p.getNumFeatureSources(), 1);
    p.queueLoop (referencingBand ({{0.0, reference ("ch=8;file=0.5")}, {0.0, reference ("ch=5;file=1.5")}}));
    EXPECT_EQ (p.getNumFeatureSources(), 3);

    struct Case
    {
        const char* name;
        juce::String text;
        int sources;
    };

    const Case cases[] = {
        {"an offset past the end", reference ("ch=5;file=10"), 1},
        {"no path part", "ch=5;file=0;level=100", 0},
        {"a missing file", "ch=5;path=" + folder.getChildFile ("none.wav").getFullPathName(), 0},
        {"a file no format reads", "ch=5;path=" + folder.getChildFile ("take.f32").getFullPathName(), 0},
    };

    folder.getChildFile ("take.f32").replaceWithText ("not audio");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& fresh = makePlayer();
        fresh.playLoop (referencingBand ({{0.0, c.text}}, 8), 0);
        EXPECT_EQ (fresh.getNumFeatureSources(), c.sources);
        EXPECT_LT (peakOf (record (3.0)), 1.0e-6f);
    }
}

// Aged by a clock the test sets: a recording no block names is kept until a minute after its opening and last use,
// then freed once the audio callback has run more than twice since.
TEST_F (FeatureAudioTest, AnUnusedRecordingRetiresAfterAMinuteAndIsFreedTwoCallbacksLater)
{
    ASSERT_TRUE (tone.existsAsFile()) << "sox made no tone";
    std::atomic<juce::uint32> now{1000};
    auto& p = makePlayer();
    p.setMillisecondClock ([&now] { return now.load(); });
    p.playLoop (referencingBand ({{0.0, reference ("ch=5")}}), 0);
    record (0.5); // playing touches it at 1000
    p.stopBand();
    runBlock();

    const auto silence = makeBand ({}, 4);
    now = 1000 + 59900;
    p.playLoop (silence, 0);
    EXPECT_EQ (p.getNumFeatureSources(), 1);

    now = 1000 + 60000;
    p.playLoop (silence, 0);
    EXPECT_EQ (p.getNumFeatureSources(), 0);
    EXPECT_EQ (p.getNumRetiredFeatureSources(), 1);

    runBlock();
    runBlock();
    p.playLoop (silence, 0);
    EXPECT_EQ (p.getNumRetiredFeatureSources(), 1); // a block that loaded it may still run

    runBlock();
    p.playLoop (silence, 0);
    EXPECT_EQ (p.getNumRetiredFeatureSources(), 0);

    // A recording in use is touched by every block and never ages out.
    p.playLoop (referencingBand ({{0.0, reference ("ch=8")}}), 0);
    now = 500000;
    record (1.0);
    now = 500000 + 60000 - 1;
    p.playLoop (silence, 0);
    EXPECT_EQ (p.getNumFeatureSources(), 1);
}

// A song's feature recording, rendered by the song renderer: it sounds from its bar at the song's tempo (a take at
// 100 BPM in a song at 120 plays 1.2 times as fast, at its own pitch).
TEST_F (FeatureAudioTest, ASketchsFeatureRecordingSoundsFromItsBarAtTheSongsTempo)
{
    ASSERT_TRUE (tone.existsAsFile()) << "sox made no tone";
    auto song = fourChordSong();
    song.features[0].audio = tone.getFullPathName();
    song.features[0].audioBpm = 100;
    song.features[0].startBar = 3;
    const auto bed = riffmill::renderSong (song);

    auto& p = makePlayer();

    for (int ch = 0; ch < 16; ++ch)
        if (ch != riffmill::featureTrackChannel (0) - 1)
            p.setChannelMuted (ch, true); // the band's own notes left out

    p.playLoop (bed.midiData, barSecondsOf (bed.midiData));
    const auto t = analyse (record (7.5));

    const auto block = (double)blockSize / rate;
    EXPECT_NEAR (t.onset, 2 * 2.0, block); // bar 3 at 120 BPM in 4/4
    EXPECT_NEAR (t.length, 3.0 / 1.2, block);
    EXPECT_NEAR (t.hertz, 440.0, 4.4);
}

// Two stretched and resampled recordings playing, restarting at the loop and one of them retired under the audio
// thread: the callback never touches the heap or a lock after its first block.
TEST_F (FeatureAudioTest, TheCallbackAllocatesAndLocksNothingWithFeatureAudio)
{
    ASSERT_TRUE (tone.existsAsFile()) << "sox made no tone";
    std::atomic<juce::uint32> now{0};
    auto& p = makePlayer();
    p.setListener (nullptr);
    p.setOfflineParallel (false); // the live path: every source on the calling thread
    p.setMillisecondClock ([&now] { return now.load(); });
    p.playLoop (
        referencingBand ({{0.0, reference ("ch=5;speed=1.05")}, {1.0, reference ("ch=8;speed=0.9;file=0.2")}}, 4), 0);
    runBlock();

    engine::test::SeenOnAudioThread seen (engine);

    for (int b = 0; b < blockOf (6.0); ++b)
    {
        if (b == blockOf (2.5))
        {
            now = 120000; // the second recording is no longer named: it retires while its channel plays
            p.queueLoopNow (referencingBand ({{0.0, reference ("ch=5;speed=1.05")}}, 4));
            EXPECT_EQ (p.getNumRetiredFeatureSources(), 1);
        }

        const engine::test::ScopedAllocationCounter counter;
        ASSERT_EQ (device->processBlocks (1), 1);
        seen.add (counter.getCounts());
    }

    EXPECT_TRUE (seen.isClean()) << seen.describe();
    EXPECT_GT (device->getLastOutput().getMagnitude (0, 0, blockSize), 0.05f);
}

} // namespace band::test
