/*
 * Follows tempo detection from the sound to its users. Sox files go through a reader to the
 * detector, bare lists of beat and onset times go straight to the rules that accept or refuse a
 * tempo, a clip stores its result in the edit, and a command line tool prints the same kind of
 * result. The fixture makes the audio in a temporary folder that it deletes at the end. Refusal
 * matters as much as detection here, so steady sound, sparse beats and unreadable files are tried
 * too.
 */
#include "engine/playback/PlaybackTestSupport.h"

#include "engine/audio/AudioFileManager.h"
#include "engine/audio/TempoDetect.h"

namespace engine::test
{
namespace
{
/** Clicks of 20 ms white noise, bpm apart, for 40 beats; sox makes them. */
struct TempoDetectFixture : public PlaybackFixture
{
    ~TempoDetectFixture() override { folder.deleteRecursively(); }

    juce::File makeClicks (double bpm)
    {
        auto file = folder.getChildFile ("clicks" + juce::String (bpm) + ".wav");
        // The pad fills each beat after the 0.02 s burst: at 100 bpm it is 0.58 s, giving a 0.6 s
        // period. Repeating 39 times plays the burst 40 times in all.
        EXPECT_TRUE (runSox ({"-n", "-r", "44100", "-c", "1", file.getFullPathName(), "synth", "0.02", "whitenoise",
                              "vol", "0.7", "pad", "0", juce::String (60.0 / bpm - 0.02), "repeat", "39"}));
        return file;
    }

    juce::File makeSynth (const juce::String& name, const juce::String& kind)
    {
        auto file = folder.getChildFile (name + ".wav");
        EXPECT_TRUE (runSox ({"-n", "-r", "44100", "-c", "2", file.getFullPathName(), "synth", "20", kind, "vol", "0.5"}));
        return file;
    }

    TempoDetect::Result detect (const juce::File& file)
    {
        auto reader = engine.getAudioFileManager().createReaderFor (file);
        EXPECT_NE (reader, nullptr);
        // A missing reader is recorded as a failure, but the test goes on with a default result
        // instead of dereferencing null.
        return reader != nullptr ? TempoDetect::detect (*reader, {0, reader->lengthInSamples}) : TempoDetect::Result{};
    }

    juce::File folder = getTempFolder ("tempo-detect");
};

TEST_F (TempoDetectFixture, ClickTracksDetectWithinHalfABeatAMinuteAndSteadyToneOrNoiseDoesNot)
{
    // The beat tracker alone locks on to every second or third click of the faster tracks.
    for (const auto bpm : {70.0, 100.0, 128.0, 150.0})
    {
        SCOPED_TRACE (bpm);
        const auto result = detect (makeClicks (bpm));
        EXPECT_TRUE (result.ok);
        EXPECT_NEAR (result.bpm, bpm, 0.5);
        EXPECT_GT (result.confidence, 0.8f);
    }

    for (const auto* kind : {"sine", "whitenoise"})
    {
        SCOPED_TRACE (kind);
        EXPECT_FALSE (detect (makeSynth (kind, kind)).ok);
    }
}

// Feeds times in directly, so each rule can be tried without a beat tracker or a sound file in
// between.
TEST_F (TempoDetectFixture, TheRulesNeedEightSteadyBeatsInRange)
{
    // The jitter moves the odd entries only. With an interval of 0.5 and a jitter of 0.2 the times
    // are 0, 0.7, 1.0, 1.7, so the gaps alternate between 0.7 and 0.3 s.
    const auto evenly = [] (double interval, int count, double jitter = 0.0)
    {
        juce::Array<double> times;

        for (int i = 0; i < count; ++i)
            times.add (i * interval + ((i % 2) != 0 ? jitter : 0.0));

        return times;
    };

    struct Case
    {
        const char* what;
        juce::Array<double> beats, onsets;
        bool ok;
        // Zero means the tempo is not checked. A refused case can still name one: seven beats 0.5
        // s apart are too few to be ok, but must report 120.
        double bpm;
    };

    // Beats 1.5 s apart are 40 bpm on their own; with onsets each 0.5 s the answer must be three
    // times that, 120. In the last case beats at 0.5 s and onsets at 0.3 s meet exactly just once
    // in 1.5 s, on 4 of the 12 beats, which is too seldom to be ok.
    const Case cases[] = {
        {"steady beats on onsets", evenly (0.5, 12), evenly (0.5, 12), true, 120.0},
        {"seven beats", evenly (0.5, 7), evenly (0.5, 7), false, 120.0},
        {"uneven beats", evenly (0.5, 16, 0.2), evenly (0.5, 16, 0.2), false, 0.0},
        {"too slow", evenly (2.5, 12), evenly (2.5, 12), false, 24.0},
        {"beats on every third onset", evenly (1.5, 8), evenly (0.5, 24), true, 120.0},
        {"steady beats that nothing in the sound marks", evenly (0.5, 40), {0.0}, false, 120.0},
        {"beats between the onsets", evenly (0.5, 12), evenly (0.3, 40), false, 120.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto result = TempoDetect::fromTimes (c.beats, c.onsets);
        EXPECT_EQ (result.ok, c.ok);

        if (c.bpm > 0.0)
            EXPECT_NEAR (result.bpm, c.bpm, 1.0e-6);
    }

    EXPECT_FALSE (TempoDetect::fromTimes ({}, {}).ok);
}

TEST_F (TempoDetectFixture, PerformTempoDetectStoresTheTempoInOneUndoStepAndLeavesAFailedClipAlone)
{
    auto& edit = createEdit();
    auto track = addTrack (edit);
    auto clicks = addWaveClip (*track, makeClicks (100.0), 0.0, 10.0);
    auto tone = addWaveClip (*track, makeSynth ("tone", "sine"), 12.0, 10.0);
    // Keeps the clips' insertion out of the transaction that the detection writes to, so the
    // single undo below takes back the tempo and leaves the clips in the track.
    edit.getUndoManager().beginNewTransaction();

    ASSERT_TRUE (clicks->performTempoDetect());
    EXPECT_NEAR (clicks->getLoopInfo().getBpm(), 100.0, 0.5);

    EXPECT_FALSE (tone->performTempoDetect());
    EXPECT_EQ (tone->getLoopInfo().getBpm(), 0.0);

    ASSERT_TRUE (edit.getUndoManager().undo());
    EXPECT_EQ (clicks->getLoopInfo().getBpm(), 0.0);
    // Undo has to take away the child tree itself, not merely set its tempo back to zero.
    EXPECT_FALSE (clicks->state.getChildWithName (IDs::LOOPINFO).isValid());
}

#ifdef ZELLBOX_DETECT_TEMPO_PATH
TEST_F (TempoDetectFixture, TheToolPrintsTheTempoAndOnsetsAndRefusesAnUnreadableFile)
{
    juce::String output;
    ASSERT_EQ (runProgram ({ZELLBOX_DETECT_TEMPO_PATH, makeClicks (128.0).getFullPathName(), "--onsets"}, output), 0)
        << output;

    auto lines = juce::StringArray::fromLines (output.trim());
    ASSERT_FALSE (lines.isEmpty());
    EXPECT_TRUE (lines[0].matchesWildcard ("bpm=12?.?? confidence=?.?? ok=1", false)) << lines[0];
    EXPECT_NEAR (lines[0].fromFirstOccurrenceOf ("bpm=", false, false).getDoubleValue(), 128.0, 0.5);
    // The first line holds the tempo and the rest are onsets, one for each of the 40 clicks, so
    // with it gone the index of a line is the number of its click.
    lines.remove (0);
    EXPECT_EQ (lines.size(), 40);

    for (int i = 0; i < lines.size(); ++i)
    {
        ASSERT_TRUE (lines[i].matchesWildcard ("onset *.????", false)) << lines[i];
        EXPECT_NEAR (lines[i].substring (6).getDoubleValue(), i * 60.0 / 128.0, 0.03);
    }

    const auto junk = folder.getChildFile ("junk.wav");
    junk.replaceWithText ("not audio");
    EXPECT_NE (runProgram ({ZELLBOX_DETECT_TEMPO_PATH, junk.getFullPathName()}, output), 0);
    EXPECT_TRUE (output.contains ("cannot read")) << output;
}
#endif

} // namespace
} // namespace engine::test
